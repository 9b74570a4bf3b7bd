// The error box of a failed action and the log behind it: a headline that
// names the action, the engine's text below it, one line in ferolin.log with
// the failing statement and the engine's status, never a value or a password.

#include "controlerrors.h"
#include "dataset.h"
#include "errorbox.h"
#include "errorlog.h"
#include "modalanswers.h"
#include "openeddatamodule.h"
#include "smalldisk.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Ferolin;

class TestErrorBox : public QObject
{
    Q_OBJECT

private slots:
    void refusedPostNamesTheActionAndLogsTheStatement_data();
    void refusedPostNamesTheActionAndLogsTheStatement();
    void anUnknownErrorHasOneText();
    void failureReportedAsTextIsShownAndLogged();
    void fullDiskIsSaidInPolish();
    void logRotates_data();
    void logRotates();
    void logNeverHoldsThePassword();
};

namespace {

// Returns an empty string when the file cannot be opened, so a missing log fails the line-count
// checks instead of stopping the test.
QString contentsOf(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

} // namespace

// In the "too long" row the statement and status columns are empty. QString::contains("") is true,
// so those two log checks always pass for that row.
void TestErrorBox::refusedPostNamesTheActionAndLogsTheStatement_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("details");   // in the box, below the headline
    QTest::addColumn<QString>("statement"); // in the log; empty when none ran
    QTest::addColumn<QString>("status");    // in the log
    QTest::newRow("too long a text") << "too long" << "jest za długi" << "" << "";
    // The fixture inserts a row with id 7 before the post, so posting another 7 collides on the
    // key. The box's details must name PK_KLASY, and the log line must hold the statement and the
    // engine's status text.
    QTest::newRow("constraint violation") << "duplicate key" << "PK_KLASY" << "insert into" << "SQLCODE -803";
}

void TestErrorBox::refusedPostNamesTheActionAndLogsTheStatement()
{
    QFETCH(QString, refusal);
    QFETCH(QString, details);
    QFETCH(QString, statement);
    QFETCH(QString, status);

    // qScopeGuard stops the log even when a QCOMPARE returns early from this function.
    OpenedDataModule fixture;
    QTemporaryDir logFolder;
    ErrorLog::start(logFolder.path());
    const auto stopLog = qScopeGuard([] { ErrorLog::stop(); });
    QSqlQuery(fixture.db).exec(QStringLiteral("insert into klasy (id, klasa) values (7, '1a')"));

    ModalAnswers answers;
    // Closes the one error box that guard raises.
    answers.then(ModalAnswers::pressOkInMessageBox());
    const QString headline = QStringLiteral("Nie udało się zapisać klasy.");
    const QString secret = QStringLiteral("Wiśniewska-tajne");
    // guard runs the lambda and returns false when it fails, after showing the box under the
    // headline given here.
    const bool done = guard(headline, [&] {
        DataSet *classes = fixture.ndb.tklasy;
        classes->append();
        if (refusal == QLatin1String("too long")) {
            // 16 characters repeated 200 times, 3200 in all.
            classes->setValue(QStringLiteral("klasa"), secret.repeated(200));
        } else {
            classes->setValue(QStringLiteral("id"), 7);
            classes->setValue(QStringLiteral("klasa"), secret.left(10));
        }
        classes->post();
    });
    // Drops the failed append, so the fixture's dataset does not stay in an insert state.
    fixture.ndb.tklasy->cancel();

    QVERIFY(!done);
    QCOMPARE(answers.pending(), 0);
    const QList<ModalAnswers::Seen> boxes = answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].objectName, QStringLiteral("errorBox"));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].headline, headline);
    QVERIFY2(boxes[0].details.contains(details), qPrintable(boxes[0].details));

    const QString log = contentsOf(QDir(logFolder.path()).filePath(QStringLiteral("ferolin.log")));
    const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly one log line per failure.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(headline) && lines[0].contains(details), qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(statement, Qt::CaseInsensitive), qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(status), qPrintable(lines[0]));
    // Dated, and without the values being written.
    QVERIFY(QDateTime::fromString(lines[0].left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    // In the "too long" row the same ten characters begin the repeated text, so one check covers
    // both rows.
    QVERIFY2(!log.contains(secret.left(10)), qPrintable(log));
}

// A thrown int carries no text. Both guard and ControlErrors::guard must report it with
// unknownErrorText under their headline.
void TestErrorBox::anUnknownErrorHasOneText()
{
    ModalAnswers answers;
    answers.then(ModalAnswers::pressOkInMessageBox());
    QVERIFY(!guard(QStringLiteral("Nie udało się usunąć ucznia."), [] { throw 42; }));
    QCOMPARE(answers.messageBoxes().size(), 1);
    QCOMPARE(answers.messageBoxes()[0].headline, QStringLiteral("Nie udało się usunąć ucznia."));
    QCOMPARE(answers.messageBoxes()[0].details, unknownErrorText);

    // The controls' reports say the same.
    QStringList reported;
    ControlErrors::setHandler([&](const QString &headline, const std::exception &error) {
        reported << headline << QString::fromUtf8(error.what());
    });
    QVERIFY(!ControlErrors::guard(QStringLiteral("Nie udało się zapisać zmian w wierszu."), [] { throw 42; }));
    ControlErrors::setHandler({});
    QCOMPARE(reported, (QStringList{QStringLiteral("Nie udało się zapisać zmian w wierszu."), unknownErrorText}));
}

void TestErrorBox::failureReportedAsTextIsShownAndLogged()
{
    // A failure that reaches the page as a text (a backup made in the
    // background, a printout) gets the same box and log line as guard's.
    QTemporaryDir logFolder;
    ErrorLog::start(logFolder.path());
    const auto stopLog = qScopeGuard([] { ErrorLog::stop(); });
    ModalAnswers answers;
    answers.then(ModalAnswers::pressOkInMessageBox());
    const QString headline = QStringLiteral("Nie udało się utworzyć kopii zapasowej.");
    // The trailing newline is trimmed. The box shows the text with a full stop added, and the log
    // line shows it without one.
    reportFailure(headline, QStringLiteral("Brak miejsca na dysku\n"));

    const QList<ModalAnswers::Seen> boxes = answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].objectName, QStringLiteral("errorBox"));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].headline, headline);
    QCOMPARE(boxes[0].details, QStringLiteral("Brak miejsca na dysku."));
    const QStringList lines = contentsOf(QDir(logFolder.path()).filePath(QStringLiteral("ferolin.log")))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    // The log line ends with the headline, " | ", and then the trimmed text.
    QVERIFY2(lines[0].endsWith(headline + QStringLiteral(" | Brak miejsca na dysku")), qPrintable(lines[0]));
}

void TestErrorBox::fullDiskIsSaidInPolish()
{
    // The databases on a disk that fills up: the engine's failed write,
    // in its English, is said as a full disk in Polish, and the record
    // typed stays in the dataset to be written once there is room.
    TestInstallation installation;
    // 24 << 20 is 25165824 bytes.
    SmallDisk disk(24 << 20);
    // Skips rather than fails on machines where the small disk cannot be mounted.
    if (!disk.isMounted())
        QSKIP("A small disk cannot be mounted here (mounting needs root).");
    // Both database files are copied onto the small disk so that their writes land there.
    for (const QString &name : {QStringLiteral("dyrdb.gdb"), QStringLiteral("bazadyrplan.fdb")})
        QVERIFY(QFile::copy(installation.filePath(name), disk.filePath(name)));
    QTemporaryDir logFolder;
    ErrorLog::start(logFolder.path());
    const auto stopLog = qScopeGuard([] { ErrorLog::stop(); });
    DataModule ndb;
    ndb.connectDatabases(disk.path() + QLatin1Char('/'));
    ndb.openDataSets();
    // The disk is filled only after the databases and datasets are open, so that opening succeeds.
    disk.fill();

    ModalAnswers answers;
    answers.then(ModalAnswers::pressOkInMessageBox());
    const QString headline = QStringLiteral("Nie udało się zapisać notatki.");
    // 30000 characters per note, so each post takes real room on the disk.
    const QString text = QString(30000, QLatin1Char('x'));
    int written = 0;
    // Posts notes until guard returns false or 2000 have been written. written then counts the
    // stored notes, and the refused note carries the title "Notatka <written>".
    while (written < 2000 && guard(headline, [&] {
               ndb.torg->append();
               ndb.torg->setValue(QStringLiteral("tytul"), QStringLiteral("Notatka %1").arg(written));
               ndb.torg->setValue(QStringLiteral("opis"), text);
               ndb.torg->post();
           }))
        ++written;
    QVERIFY2(written < 2000, "the full disk never refused a write");
    // The refused note is still the dataset's current record, with its title as typed.
    QCOMPARE(ndb.torg->value(QStringLiteral("tytul")).toString(), QStringLiteral("Notatka %1").arg(written));

    const QList<ModalAnswers::Seen> boxes = answers.messageBoxes();
    // The loop stops at the first refusal, so exactly one box is shown.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].headline, headline);
    // The details start with the disk's folder and the free space. The headline is the one passed
    // to guard.
    QVERIFY2(boxes[0].details.startsWith(QStringLiteral("Na dysku z folderem „%1” zabrakło miejsca. Wolne: ")
                                             .arg(disk.path())),
             qPrintable(boxes[0].details));
    // The engine does not say how much room it wanted: no figure is made up.
    QVERIFY2(!boxes[0].details.contains(QStringLiteral("Potrzeba")), qPrintable(boxes[0].details));
    QVERIFY2(!boxes[0].details.contains(QStringLiteral("I/O error")), qPrintable(boxes[0].details));
    QVERIFY2(!boxes[0].details.contains(QStringLiteral("write")), qPrintable(boxes[0].details));
    // The engine's own words stay in the log.
    const QString log = contentsOf(QDir(logFolder.path()).filePath(QStringLiteral("ferolin.log")));
    // The engine's wording, which the box hides, must still reach the log.
    QVERIFY2(log.contains(QStringLiteral("write"), Qt::CaseInsensitive), qPrintable(log));

    // Once there is room, the same record is written.
    disk.makeRoom();
    // After room is made, posting the same record again succeeds with no further input.
    QVERIFY(guard(headline, [&] { ndb.torg->post(); }));
}

void TestErrorBox::logRotates_data()
{
    // Sizes in bytes of ferolin.log, .1, .2, .3 before and after one line of
    // 10 bytes (with its line end) is written with a limit of 100; -1: none.
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("no log yet") << QList<int>{-1, -1, -1, -1} << QList<int>{10, -1, -1, -1};
    QTest::newRow("room left") << QList<int>{80, -1, -1, -1} << QList<int>{90, -1, -1, -1};
    // 90 + 10 = 100 is not over the limit, so the line is appended.
    QTest::newRow("exactly full") << QList<int>{90, -1, -1, -1} << QList<int>{100, -1, -1, -1};
    // 91 + 10 = 101 is over the limit of 100. The old 91 bytes move to .1, and the new line starts
    // a fresh log of 10 bytes.
    QTest::newRow("one byte over") << QList<int>{91, -1, -1, -1} << QList<int>{10, 91, -1, -1};
    QTest::newRow("older parts move up") << QList<int>{95, 96, 97, -1} << QList<int>{10, 95, 96, 97};
    // At most three older parts are kept. The 98-byte .3 is dropped, and the others each move up
    // one place.
    QTest::newRow("the oldest goes") << QList<int>{95, 96, 97, 98} << QList<int>{10, 95, 96, 97};
}

void TestErrorBox::logRotates()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("ferolin.log"));
    // Part 0 is ferolin.log itself, and part n is ferolin.log.n.
    const auto nameOf = [&](int part) { return part == 0 ? log : QStringLiteral("%1.%2").arg(log).arg(part); };
    for (int part = 0; part < 4; ++part) {
        if (before[part] < 0)
            continue;
        QFile file(nameOf(part));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each QFile closes when its loop iteration ends, so the sizes are on disk before append
        // runs.
        file.write(QByteArray(before[part], 'a'));
    }

    // Nine characters plus the line end make the 10 bytes of the table's comment, and 100 is the
    // limit.
    ErrorLog::append(log, QStringLiteral("123456789"), 100);

    QList<int> sizes;
    for (int part = 0; part < 4; ++part)
        sizes << (QFileInfo::exists(nameOf(part)) ? int(QFileInfo(nameOf(part)).size()) : -1);
    QCOMPARE(sizes, after);
    QVERIFY(contentsOf(log).endsWith(QStringLiteral("123456789\n")));
    // Neither the group nor others may read the log.
    QCOMPARE(QFileInfo(log).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
}

void TestErrorBox::logNeverHoldsThePassword()
{
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("ferolin.log"));
    // Called without a size limit. The text after "SYSDBA/" must be replaced by three asterisks.
    ErrorLog::append(log, QStringLiteral("attach failed for SYSDBA/masterkey"));
    QCOMPARE(contentsOf(log), QStringLiteral("attach failed for SYSDBA/***\n"));
}

QTEST_MAIN(TestErrorBox)
#include "tst_errorbox.moc"
