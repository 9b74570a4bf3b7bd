// Closing the program with text typed in place that cannot be stored (here:
// someone else changed the record meanwhile): the program ends all the same,
// the text is kept in a file of the installation, and the next start shows
// it once, naming the file.

#include "dataedits.h"
#include "datamodule.h"
#include "mainwindow.h"
#include "startedprogram.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>

using namespace Ferolin;

namespace {

// Reads the whole file as UTF-8, or gives an empty string when it will not open, so a missing file
// makes the later contains() checks fail with the empty text printed.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestClosing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusedTextInPlaceIsKeptAndShownAtTheNextStart();
};

void TestClosing::refusedTextInPlaceIsKeptAndShownAtTheNextStart()
{
    StartedProgram program;
    // The class and the pupil with an old note go in straight through SQL; closing and starting
    // the school again makes the data module load that pupil, as the name check confirms.
    QSqlQuery(program.db()).exec(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
    QSqlQuery(program.db()).exec(
        QStringLiteral("insert into uczniowie (idu, nazwisko, notatki) values (1, 'Nowak Jan', 'dawna notatka')"));
    program.closeDb();
    program.startSchool();
    DataModule &ndb = *program.app->ndb;
    QCOMPARE(ndb.quczniowie->value(QStringLiteral("nazwisko")).toString(), QStringLiteral("Nowak Jan"));

    auto *memo = program.named<DataMemo>(QStringLiteral("DBAdvMemo2"));
    memo->selectAll();
    typeText(memo, QStringLiteral("moja notatka o uczniu"));
    // The typed text sits only in the data set, which is now in Edit state and not yet stored.
    QCOMPARE(ndb.quczniowie->state(), DataSet::State::Edit);
    // The notes change behind the data set, so the stored row no longer matches what it read, and
    // saving at close fails.
    ndb.ZConnection1->execute(QStringLiteral("update uczniowie set notatki = 'ich notatka'"));

    // One OK press is queued; pending() being 0 afterwards proves exactly that box came up and
    // took it.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    auto *window = program.named<QMainWindow>(QStringLiteral("Form1"));
    window->close();
    QVERIFY(!window->isVisible());
    QCOMPARE(program.answers.pending(), 0);
    const ModalAnswers::Seen box = program.answers.messageBoxes().value(0);
    QCOMPARE(box.headline, QStringLiteral("Nie udało się zapisać zmian przed zamknięciem programu."));
    const QString pending = program.installation.filePath(QStringLiteral("odzyskane-teksty.txt"));
    QVERIFY2(box.details.contains(QDir::toNativeSeparators(pending)), qPrintable(box.details));
    const QString kept = fileText(pending);
    QVERIFY2(kept.contains(QStringLiteral("moja notatka o uczniu")), qPrintable(kept));
    QVERIFY2(kept.contains(QStringLiteral("Nowak Jan")), qPrintable(kept));
    QCOMPARE(program.scalar(QStringLiteral("select notatki from uczniowie")).toString(), QStringLiteral("ich notatka"));
    // Closing the database and dropping the application ends this run before the next start.
    program.closeDb();
    program.app.reset();

    // The next start tells of it once; the text stays in a file of its own.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.start();
    QCOMPARE(program.answers.pending(), 0);
    // Index 1, since the box from the close is still the first one recorded.
    const QString note = program.answers.messageBoxes().value(1).text;
    QVERIFY2(note.startsWith(QStringLiteral("Przy ostatnim zamknięciu programu")), qPrintable(note));
    QVERIFY2(note.contains(QStringLiteral("moja notatka o uczniu")), qPrintable(note));
    QVERIFY(!QFile::exists(pending));
    const QStringList dated = QDir(program.installation.folder()).entryList({QStringLiteral("odzyskane-teksty-*.txt")});
    QCOMPARE(dated.size(), 1);
    QVERIFY(note.contains(dated.first()));
    QVERIFY(fileText(program.installation.filePath(dated.first())).contains(QStringLiteral("moja notatka o uczniu")));
    // A third start must add no box, so the count stays at 2.
    program.app.reset();
    program.start();
    QCOMPARE(program.answers.messageBoxes().size(), 2);
}

QTEST_MAIN(TestClosing)
#include "tst_closing.moc"
