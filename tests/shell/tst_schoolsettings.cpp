// The school's settings in the database: an installation of an earlier
// version has its .ini values moved there by the upgrade, and from then on
// they are the ones used, whatever the old files say; a new installation
// starts from the defaults.

#include "backupsettings.h"
#include "connection.h"
#include "firebirdenv.h"
#include "loansettings.h"
#include "schoolsettings.h"
#include "testinstallation.h"
#include "upgrades.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestSchoolSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Firebird::prepareEnvironment(); }
    void earlierFilesAreMovedAndNoLongerRead_data();
    void earlierFilesAreMovedAndNoLongerRead();
};

void TestSchoolSettings::earlierFilesAreMovedAndNoLongerRead_data()
{
    QTest::addColumn<QByteArray>("library"); // ustawienia-biblioteki.ini; empty: no file
    QTest::addColumn<QByteArray>("backups"); // ustawienia-kopii.ini
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("keep");
    QTest::addColumn<bool>("onClose");
    QTest::addColumn<bool>("remind");
    QTest::addColumn<int>("remindDays");
    QTest::addColumn<QDateTime>("firstSeen");

    QTest::newRow("both files")
        << QByteArray("[General]\nokresWypozyczeniaDni=21\n")
        << QByteArray("[General]\nfolder=/srv/kopie\nprzechowuj=5\nprzyZamykaniu=true\nprzypominaj=false\n"
                      "przypominajPoDniach=30\npierwszeUruchomienie=2026-03-01T08:15:00\n")
        << 21 << 5 << true << false << 30 << QDateTime(QDate(2026, 3, 1), QTime(8, 15));
    QTest::newRow("no files: the defaults") << QByteArray() << QByteArray() << 14 << 10 << false << true << 7
                                            << QDateTime();
    QTest::newRow("some keys only")
        << QByteArray("[General]\n") << QByteArray("[General]\nprzyZamykaniu=true\n")
        << 14 << 10 << true << true << 7 << QDateTime();
}

void TestSchoolSettings::earlierFilesAreMovedAndNoLongerRead()
{
    QFETCH(QByteArray, library);
    QFETCH(QByteArray, backups);
    QFETCH(int, period);
    QFETCH(int, keep);
    QFETCH(bool, onClose);
    QFETCH(bool, remind);
    QFETCH(int, remindDays);
    QFETCH(QDateTime, firstSeen);

    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    createFirstVersionInstallation(folder);
    const QString libraryFile = folder + QStringLiteral("ustawienia-biblioteki.ini");
    const QString backupFile = folder + QStringLiteral("ustawienia-kopii.ini");
    if (!library.isEmpty())
        writeFile(libraryFile, library);
    if (!backups.isEmpty())
        writeFile(backupFile, backups);

    QVERIFY(!Schema::upgradeInstallation(folder).isEmpty());
    Connection db(QStringLiteral("school"));
    db.setDatabase(folder + Schema::mainDatabaseFile);
    db.connect();

    const auto check = [&] {
        QCOMPARE(loanPeriodDays(db), period);
        const BackupSettings settings = BackupSettings::load(folder, db);
        QCOMPARE(settings.keep, keep);
        QCOMPARE(settings.onClose, onClose);
        QCOMPARE(settings.remind, remind);
        QCOMPARE(settings.remindDays, remindDays);
        QCOMPARE(settings.firstSeen, firstSeen);
    };
    check();
    // Where this computer keeps its backups stays in its file.
    QCOMPARE(BackupSettings::load(folder, db).folder, backups.contains("folder=") ? QStringLiteral("/srv/kopie")
                                                                                 : QString());

    // The old files changed by hand change nothing: they are no longer read.
    writeFile(libraryFile, "[General]\nokresWypozyczeniaDni=40\n");
    writeFile(backupFile, "[General]\nprzechowuj=9\nprzyZamykaniu=false\nprzypominaj=true\nprzypominajPoDniach=2\n");
    check();

    // Nor written: a new period goes to the database alone.
    setLoanPeriodDays(db, 30);
    QCOMPARE(loanPeriodDays(db), 30);
    QCOMPARE(SchoolSettings::value(db, SchoolSettings::loanPeriodDays).toString(), QStringLiteral("30"));
    QFile file(libraryFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("=40"));
}

QTEST_GUILESS_MAIN(TestSchoolSettings)
#include "tst_schoolsettings.moc"
