// The main database written anew after anonymising: the replaced name and
// the cleared notes are gone from the file's bytes, every record is still
// there, and a compaction cut at any step of its swap leaves the data whole
// at the next start (the previous file or the compacted one, nothing else
// left behind).

#include "backupfixture.h"

#include <QScopeGuard>

#include <sys/stat.h>

using namespace Ferolin;
using namespace BackupTests;

namespace {

struct Cut
{
};

const QDateTime compactTime(QDate(2026, 12, 20), QTime(9, 0));
const QByteArray oldName = "Zapomniany Zenobiusz";
const QByteArray oldNotes = "Przeprowadza się do Zakopanego";

// A leaver anonymised the way the program does it: the name replaced, the
// notes cleared. The old text stays in the file's pages.
void anonymiseLeaver(Fixture &fixture)
{
    QSqlDatabase db = fixture.installation.connect(QStringLiteral("dyrdb.gdb"));
    exec(db, QStringLiteral("insert into uczniowie (rid, nazwisko, notatki, absolwent_rok, absolwent_klasa) "
                            "values (1, '%1', '%2', '2019/2020', '8a')")
                 .arg(QString::fromUtf8(oldName), QString::fromUtf8(oldNotes)));
    exec(db, QStringLiteral("update uczniowie set nazwisko = 'Absolwent 2019/2020 nr 1', notatki = null, "
                            "absolwent_nr = 1 where rid = 1"));
    fixture.closeConnections();
}

// "przed": the file as it was, old text in it; "po": written anew, without
// it; either with every record. Otherwise what is wrong.
QString dataState(Fixture &fixture)
{
    const QString file = fixture.installation.filePath(QStringLiteral("dyrdb.gdb"));
    if (!QFileInfo::exists(file))
        return QStringLiteral("brak dyrdb.gdb");
    QSqlDatabase db = fixture.installation.connect(QStringLiteral("dyrdb.gdb"));
    const qint64 notes = count(db, QStringLiteral("org"));
    const qint64 classes = count(db, QStringLiteral("klasy"));
    QSqlQuery query(db);
    query.exec(QStringLiteral("select nazwisko from uczniowie where rid = 1"));
    const QString leaver = query.next() ? query.value(0).toString() : QString();
    query.finish();
    fixture.closeConnections();
    if (notes != 10 || classes != 1 || leaver != QLatin1String("Absolwent 2019/2020 nr 1"))
        return QStringLiteral("niepełne: %1 notatek, %2 klas, absolwent „%3”").arg(notes).arg(classes).arg(leaver);
    const QByteArray bytes = readFile(file);
    const bool oldText = bytes.contains(oldName) || bytes.contains(oldNotes);
    return oldText ? QStringLiteral("przed") : QStringLiteral("po");
}

// Nothing of the swap left beside the data, nor the previous file anywhere.
void checkNothingLeft(Fixture &fixture)
{
    const QDir program(fixture.installation.folder());
    for (const char *name : {".przywracanie.dziennik", ".przywracanie.dziennik.nowy", ".przywracanie"})
        QVERIFY2(!program.exists(name), name);
    QCOMPARE(QDir(program.filePath("kopie")).entryList({"przed-*"}, QDir::Dirs), QStringList());
}

// Which file a name stands for: a file put in its place has another number.
ino_t fileNumber(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

class TestCompaction : public QObject
{
    Q_OBJECT

private slots:
    void oldTextGoneRecordsKept();
    void cutAtEveryStep_data();
    void cutAtEveryStep();
};

void TestCompaction::oldTextGoneRecordsKept()
{
    Fixture fixture;
    anonymiseLeaver(fixture);
    const QString timetable = fixture.installation.filePath("plany/1");
    const ino_t planBefore = fileNumber(fixture.installation.filePath("bazadyrplan.fdb"));
    // The fault shown first: anonymised, the old text is still in the file.
    QCOMPARE(dataState(fixture), QStringLiteral("przed"));

    QList<int> steps;
    Backup::compactMainDatabase(fixture.installation.folder(), compactTime,
                                [&steps](int percent, const QString &) { steps << percent; });
    QCOMPARE(steps.value(steps.size() - 1), 100);
    QCOMPARE(dataState(fixture), QStringLiteral("po"));
    checkNothingLeft(fixture);
    // Only the main database is written anew.
    QCOMPARE(fileNumber(fixture.installation.filePath("bazadyrplan.fdb")), planBefore);
    QCOMPARE(readFile(timetable), QByteArray("pon;Matematyka\n"));
    // The next start finds nothing to do.
    QCOMPARE(Backup::recoverInterruptedWork(fixture.installation.folder()), QString());
}

void TestCompaction::cutAtEveryStep_data()
{
    // Two renames: the file aside, the compacted one in place; step -1 is
    // the journal written beside its name, 0 the journal in place, 3 the
    // journal gone and the previous file not yet.
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("state");
    QTest::newRow("journal drafted") << -1 << "" << "przed";
    QTest::newRow("journal written") << 0 << "Zagęszczanie bazy danych zostało przerwane, zanim zmieniło" << "przed";
    QTest::newRow("file aside") << 1 << "Zagęszczanie bazy danych zostało przerwane w trakcie zamiany plików; dokończono je"
                                << "po";
    QTest::newRow("compacted in place") << 2 << "dokończono je" << "po";
    QTest::newRow("journal removed") << 3 << "" << "po";
}

void TestCompaction::cutAtEveryStep()
{
    QFETCH(int, step);
    QFETCH(QString, said);
    QFETCH(QString, state);

    Fixture fixture;
    anonymiseLeaver(fixture);
    const QString folder = fixture.installation.folder();
    Backup::setSwapStepHook([step](int done) {
        if (done == step)
            throw Cut();
    });
    const auto noHook = qScopeGuard([] { Backup::setSwapStepHook({}); });
    QVERIFY_THROWS_EXCEPTION(Cut, Backup::compactMainDatabase(folder, compactTime, {}));

    // The next start.
    const QString told = Backup::recoverInterruptedWork(folder);
    Backup::sweepLeftovers(folder, fixture.backupFolder());
    if (said.isEmpty())
        QCOMPARE(told, QString());
    else
        QVERIFY2(told.contains(said), qPrintable(told));
    QCOMPARE(dataState(fixture), state);
    checkNothingLeft(fixture);
}

QTEST_MAIN(TestCompaction)
#include "tst_compaction.moc"
