// A restore cut during its file swap, at every step: stopped there by the
// swap's seam, and killed there for real in a process of its own. The next
// start finishes or undoes the swap, and the data is always whole: the
// backup's or the previous, never a mix and never a missing file. A rename
// that fails is undone, and when the undoing fails too the message says
// where every file is and the next start completes it.

#include "backupfixture.h"
#include "testhelpers.h"

#include <QProcess>
#include <QScopeGuard>

using namespace Ferolin;
using namespace BackupTests;

namespace {

// Thrown by the seam to leave the swap where it stands, as a cut would.
struct Cut
{
};

// The moment restoreTime gives the safety folder, as the cutter uses it too.
const QDateTime restoreTime(QDate(2026, 12, 20), QTime(9, 0));
const QString safetyName = QStringLiteral("kopie/przed-przywroceniem-2026-12-20-090000");

// The installation's data: "przed" (the work after the backup: 15 notes, no
// class, two timetables), "po" (the backup's: 10 notes, one class, one
// timetable), or what is wrong with it.
QString dataState(Fixture &fixture)
{
    for (const QString &name : Backup::databaseFiles + QStringList{"plany"})
        if (!QFileInfo::exists(fixture.installation.filePath(name)))
            return QStringLiteral("brak ") + name;
    const qint64 notes = count(fixture.installation.connect("dyrdb.gdb"), "org");
    const qint64 classes = count(fixture.installation.connect("dyrdb.gdb"), "klasy");
    const qint64 hours = count(fixture.installation.connect("bazadyrplan.fdb"), "godziny");
    fixture.closeConnections();
    const QByteArray first = readFile(fixture.installation.filePath("plany/1"));
    const bool second = QFileInfo::exists(fixture.installation.filePath("plany/2"));
    if (hours < 0)
        return QStringLiteral("bazadyrplan.fdb nie otwiera się");
    if (notes == 15 && classes == 0 && first == "pon;Fizyka\n" && second)
        return QStringLiteral("przed");
    if (notes == 10 && classes == 1 && first == "pon;Matematyka\n" && !second)
        return QStringLiteral("po");
    return QStringLiteral("mieszane: %1 notatek, %2 klas, plan 1 „%3”, plan 2 %4")
        .arg(notes)
        .arg(classes)
        .arg(QString::fromUtf8(first).trimmed(), second ? "jest" : "brak");
}

QStringList missingEntries(const TestInstallation &installation)
{
    QStringList missing;
    for (const QString &name : Backup::databaseFiles + QStringList{"plany"})
        if (!QFileInfo::exists(installation.filePath(name)))
            missing << name;
    return missing;
}

// After the next start: nothing of the swap left, and the previous data in
// the safety folder when the backup's took its place.
void checkLeftAfterStart(Fixture &fixture, const QString &state);

// The next start on the installation: what it says and the data it leaves.
void checkStart(Fixture &fixture, const QString &said, const QString &state)
{
    const QString told = Backup::recoverInterruptedWork(fixture.installation.folder());
    Backup::sweepLeftovers(fixture.installation.folder(), fixture.backupFolder());
    if (said.isEmpty())
        QCOMPARE(told, QString());
    else
        QVERIFY2(told.contains(said), qPrintable(told));
    QCOMPARE(dataState(fixture), state);
    checkLeftAfterStart(fixture, state);
}

void checkLeftAfterStart(Fixture &fixture, const QString &state)
{
    const QDir program(fixture.installation.folder());
    QVERIFY(!program.exists(".przywracanie.dziennik"));
    QVERIFY(!program.exists(".przywracanie.dziennik.nowy"));
    QVERIFY(!program.exists(".przywracanie"));
    if (state == "po")
        QCOMPARE(readFile(program.filePath(safetyName + "/plany/2")), QByteArray("wt;Chemia\n"));
    else
        QVERIFY(!program.exists(safetyName));
}

} // namespace

class TestRestoreSwap : public QObject
{
    Q_OBJECT

private slots:
    void cutAtEveryStep_data();
    void cutAtEveryStep();
    void killedAtEveryStep_data();
    void killedAtEveryStep();
    void swapThatCannotBeFinishedIsUndone();
    void failedRenameIsPutBack_data();
    void failedRenameIsPutBack();
};

void TestRestoreSwap::cutAtEveryStep_data()
{
    // Six renames: dyrdb.gdb, bazadyrplan.fdb and plany aside, then the
    // backup's three in place; step -1 is the journal written beside its
    // name, step 0 the journal in place, step 7 the journal gone and the
    // working folder not yet.
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("said");  // a part of what the start says; empty: nothing
    QTest::addColumn<QString>("state"); // the data after the start
    QTest::newRow("journal drafted") << -1 << "" << "przed";
    QTest::newRow("journal written") << 0 << "zanim zmieniło jakikolwiek plik" << "przed";
    for (int step = 1; step <= 6; ++step)
        QTest::addRow("rename %d", step) << step << "dokończono je" << "po";
    QTest::newRow("journal removed") << 7 << "" << "po";
}

void TestRestoreSwap::cutAtEveryStep()
{
    QFETCH(int, step);
    QFETCH(QString, said);
    QFETCH(QString, state);

    Fixture fixture;
    const Backup::Item item = fixture.backupThenWork();
    const QString folder = fixture.installation.folder();
    Backup::setSwapStepHook([step](int done) {
        if (done == step)
            throw Cut();
    });
    const auto noHook = qScopeGuard([] { Backup::setSwapStepHook({}); });
    bool cut = false;
    try {
        Backup::restore(item.path, folder, restoreTime, 3, {});
    } catch (const Cut &) {
        cut = true;
    }
    QVERIFY(cut);
    // Whatever is missing now, the start knows that data existed.
    if (step >= 0 && step < 7)
        QVERIFY(!Backup::traceOfData(folder).isEmpty());

    checkStart(fixture, said, state);
}

void TestRestoreSwap::killedAtEveryStep_data()
{
    cutAtEveryStep_data();
}

void TestRestoreSwap::killedAtEveryStep()
{
    QFETCH(int, step);
    QFETCH(QString, said);
    QFETCH(QString, state);

    Fixture fixture;
    const Backup::Item item = fixture.backupThenWork();
    const QString folder = fixture.installation.folder();
    QProcess cutter;
    cutter.setProcessChannelMode(QProcess::ForwardedChannels);
    cutter.start(QStringLiteral(CUTTER_PATH), {"restore", item.path, folder, QString::number(step)});
    QVERIFY(cutter.waitForFinished(120000));
    QCOMPARE(cutter.exitStatus(), QProcess::CrashExit);
    const QStringList missing = missingEntries(fixture.installation);
    qInfo("killed after step %d: missing before the start: %s", step,
          missing.isEmpty() ? "nothing" : qPrintable(missing.join(", ")));
    checkStart(fixture, said, state);
}

void TestRestoreSwap::swapThatCannotBeFinishedIsUndone()
{
    // Cut after the backup's first file took its place; the backup's
    // timetables then went missing from the working folder, so the swap
    // cannot be finished: it is undone.
    Fixture fixture;
    const Backup::Item item = fixture.backupThenWork();
    const QString folder = fixture.installation.folder();
    Backup::setSwapStepHook([](int done) {
        if (done == 4)
            throw Cut();
    });
    const auto noHook = qScopeGuard([] { Backup::setSwapStepHook({}); });
    QVERIFY_THROWS_EXCEPTION(Cut, Backup::restore(item.path, folder, restoreTime, 3, {}));
    QVERIFY(QDir(fixture.installation.filePath(".przywracanie/plany")).removeRecursively());

    const QString told = Backup::recoverInterruptedWork(folder);
    QVERIFY2(told.contains("wycofano je"), qPrintable(told));
    QCOMPARE(dataState(fixture), QStringLiteral("przed"));
    checkLeftAfterStart(fixture, "przed");
}

void TestRestoreSwap::failedRenameIsPutBack_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("putBack");
    // The backup's first file went missing from the working folder after
    // the previous files went aside: they come back.
    QTest::newRow("backup's file cannot move") << "backup's file gone" << true;
    // Something took the place of bazadyrplan.fdb after dyrdb.gdb was
    // placed: that file cannot come back either.
    QTest::newRow("previous file cannot come back") << "folder in the way" << false;
}

void TestRestoreSwap::failedRenameIsPutBack()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, putBack);

    Fixture fixture;
    const Backup::Item item = fixture.backupThenWork();
    const QString folder = fixture.installation.folder();
    const QString staging = fixture.installation.filePath(".przywracanie");
    const QString inTheWay = fixture.installation.filePath("bazadyrplan.fdb");
    Backup::setSwapStepHook([&](int done) {
        if (obstacle == "backup's file gone" && done == 3)
            QFile::remove(staging + "/dyrdb.gdb");
        if (obstacle == "folder in the way" && done == 4)
            QDir().mkpath(inTheWay + "/zajęte");
    });
    const auto noHook = qScopeGuard([] { Backup::setSwapStepHook({}); });
    const QString error = errorOf([&] { Backup::restore(item.path, folder, restoreTime, 3, {}); });

    if (putBack) {
        QVERIFY2(error.contains("przywrócono poprzednie dane"), qPrintable(error));
        QCOMPARE(dataState(fixture), QStringLiteral("przed"));
        checkLeftAfterStart(fixture, "przed");
        return;
    }
    // Never "put back" when it was not; the message says where the file is.
    QVERIFY2(!error.contains("przywrócono poprzednie dane"), qPrintable(error));
    const QString safetyFile = QDir::toNativeSeparators(fixture.installation.filePath(safetyName + "/bazadyrplan.fdb"));
    QVERIFY2(error.contains("„bazadyrplan.fdb” sprzed przywracania jest w „" + safetyFile + "”"), qPrintable(error));
    QVERIFY(QFileInfo::exists(safetyFile));

    // Once the way is clear, the next start puts it back.
    QVERIFY(QDir(inTheWay).removeRecursively());
    const QString told = Backup::recoverInterruptedWork(folder);
    QVERIFY2(told.contains("wycofano je"), qPrintable(told));
    QCOMPARE(dataState(fixture), QStringLiteral("przed"));
    checkLeftAfterStart(fixture, "przed");
}

QTEST_GUILESS_MAIN(TestRestoreSwap)
#include "tst_restoreswap.moc"
