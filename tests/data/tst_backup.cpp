// Backups: one consistent moment while rows are being written, a damaged
// item caught by reading it back (and never left looking good), a restore
// round trip with its safety folder, a failed restore leaving the current
// files, the folder's keeping rule and the reminder's rule.

#include "backup.h"
#include "dberror.h"
#include "sqlhelpers.h"
#include "testhelpers.h"
#include "testinstallation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;

namespace {

const QDateTime moment(QDate(2026, 12, 12), QTime(18, 30, 5));

qint64 count(QSqlDatabase db, const QString &table)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("select count(*) from ") + table);
    return query.next() ? query.value(0).toLongLong() : -1;
}

void addNotes(QSqlDatabase db, int from, int to)
{
    for (int id = from; id < to; ++id)
        exec(db, QStringLiteral("insert into org (id, tytul) values (%1, 'Notatka %1')").arg(id));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray hashOf(const QString &path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

// The engine's own view of whether a database is still frozen for a backup.
int backupState(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("select mon$backup_state from mon$database"));
    return query.next() ? query.value(0).toInt() : -1;
}

// An installation with some notes, classes and a timetable file, and a
// backup folder beside it.
struct Fixture
{
    TestInstallation installation;
    QTemporaryDir backups;

    Fixture()
    {
        QSqlDatabase db = installation.connect(QStringLiteral("dyrdb.gdb"));
        addNotes(db, 1, 11);
        exec(db, QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
        writeFile(installation.filePath(QStringLiteral("plany/1")), "pon;Matematyka\n");
    }

    QString backupFolder() const { return backups.path(); }

    Backup::Item makeBackup(const QDateTime &at = moment)
    {
        Backup::Run run(installation.folder(), backupFolder(), at, 3);
        return run.finish({});
    }

    void closeConnections()
    {
        installation.connect(QStringLiteral("dyrdb.gdb")).close();
        installation.connect(QStringLiteral("bazadyrplan.fdb")).close();
    }
};

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void backupHoldsOneMomentWhileRowsAreWritten();
    void verifyCatchesDamage_data();
    void verifyCatchesDamage();
    void damageFoundWhileMakingRemovesTheItem();
    void unusableFolderIsRefusedAndLeavesNothingFrozen();
    void interruptedBackupIsThawed();
    void restoreRoundTrip();
    void failedRestoreLeavesCurrentFiles_data();
    void failedRestoreLeavesCurrentFiles();
    void oldItemsAreRemoved();
    void reminderRule_data();
    void reminderRule();
};

void TestBackup::backupHoldsOneMomentWhileRowsAreWritten()
{
    Fixture fixture;
    QSqlDatabase db = fixture.installation.connect(QStringLiteral("dyrdb.gdb"));
    Backup::Run run(fixture.installation.folder(), fixture.backupFolder(), moment, 3);
    QCOMPARE(backupState(db), 1); // frozen: changes go to the delta file

    // Rows written after the moment, while the copy is being made.
    int next = 11;
    const Backup::Item item = run.finish([&](int, const QString &) {
        if (next < 40)
            addNotes(db, next, next + 1), ++next;
    });
    QVERIFY(next > 11);
    QCOMPARE(backupState(db), 0); // thawed, with every row kept
    QCOMPARE(count(db, "org"), qint64(next - 1));

    QVERIFY(item.verified);
    QCOMPARE(QFileInfo(item.path).fileName(), QStringLiteral("kopia-2026-12-12-183005"));
    const Backup::Manifest manifest = Backup::Manifest::read(QDir(item.path).filePath(Backup::manifestFileName));
    QVERIFY(manifest.verified);
    QCOMPARE(manifest.schemaVersion, 3);
    const int org = int(manifest.databases[0].tables.indexOf(QStringLiteral("ORG")));
    QCOMPARE(manifest.databases[0].rows[org], qint64(10)); // the moment, not what came after
    QCOMPARE(manifest.timetables.keys(), QStringList({"1"}));

    const QList<Backup::Item> listed = Backup::itemsIn(fixture.backupFolder());
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].madeAt, moment);
    QVERIFY(listed[0].verified);
    QVERIFY(listed[0].size > 0);
}

void TestBackup::verifyCatchesDamage_data()
{
    QTest::addColumn<QString>("file");    // in the item
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message"); // a part of the report

    QTest::newRow("bytes changed in a database") << "dyrdb.gdb" << "overwrite" << "dyrdb.gdb";
    QTest::newRow("database truncated") << "bazadyrplan.fdb" << "truncate" << "bazadyrplan.fdb";
    QTest::newRow("timetable edited") << "plany/1" << "overwrite" << "Plan zajęć „1”";
    QTest::newRow("timetable added") << "plany/7" << "create" << "planów zajęć";
    QTest::newRow("description removed") << "kopia.ini" << "remove" << "kopia.ini";
    QTest::newRow("row count edited by hand") << "kopia.ini" << "rows" << "Tabela ORG";
}

void TestBackup::verifyCatchesDamage()
{
    QFETCH(QString, file);
    QFETCH(QString, damage);
    QFETCH(QString, message);

    Fixture fixture;
    const Backup::Item item = fixture.makeBackup();
    const QString path = QDir(item.path).filePath(file);
    if (damage == "overwrite") {
        QFile target(path);
        QVERIFY(target.open(QIODevice::ReadWrite));
        target.seek(target.size() / 2);
        target.write(QByteArray(64, '\xab'));
    } else if (damage == "truncate") {
        QVERIFY(QFile::resize(path, QFileInfo(path).size() / 3));
    } else if (damage == "create") {
        writeFile(path, "wt;Fizyka\n");
    } else if (damage == "remove") {
        QVERIFY(QFile::remove(path));
    } else if (damage == "rows") {
        QSettings ini(path, QSettings::IniFormat);
        QStringList rows = ini.value("baza-dyrdb.gdb/wiersze").toStringList();
        QStringList tables = ini.value("baza-dyrdb.gdb/tabele").toStringList();
        rows[tables.indexOf("ORG")] = "11";
        ini.setValue("baza-dyrdb.gdb/wiersze", rows);
        // The hash check of the files passes: only the engine's count can tell.
    }

    QTemporaryDir work;
    const QString error = errorOf([&] { Backup::verify(item.path, work.path(), {}); });
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(QDir(work.path()).entryList(QDir::Files).isEmpty()); // no restored file left behind
}

void TestBackup::damageFoundWhileMakingRemovesTheItem()
{
    Fixture fixture;
    Backup::Run run(fixture.installation.folder(), fixture.backupFolder(), moment, 3);
    // The medium spoils the copy after it was written: the check that
    // follows must catch it.
    bool spoiled = false;
    const QString error = errorOf([&] {
        run.finish([&](int, const QString &step) {
            if (!spoiled && step.startsWith(QStringLiteral("Sprawdzanie pliku dyrdb.gdb"))) {
                const QString copy = QDir(fixture.backupFolder()).filePath("kopia-2026-12-12-183005.tworzona/dyrdb.gdb");
                QFile file(copy);
                QVERIFY(file.open(QIODevice::ReadWrite));
                file.seek(40000);
                file.write(QByteArray(20000, '\xab'));
                spoiled = true;
            }
        });
    });
    QVERIFY(spoiled);
    QVERIFY2(error.contains(QStringLiteral("dyrdb.gdb")), qPrintable(error));
    // Nothing that looks like a backup is left.
    QVERIFY(Backup::itemsIn(fixture.backupFolder()).isEmpty());
    QVERIFY(QDir(fixture.backupFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestBackup::unusableFolderIsRefusedAndLeavesNothingFrozen()
{
    Fixture fixture;
    const QString notAFolder = QDir(fixture.backupFolder()).filePath("plik");
    writeFile(notAFolder, "x");
    const QString error = errorOf([&] { Backup::Run(fixture.installation.folder(), notAFolder, moment, 3); });
    QVERIFY2(error.contains(QStringLiteral("Nie można utworzyć kopii w folderze")), qPrintable(error));
    QCOMPARE(backupState(fixture.installation.connect(QStringLiteral("dyrdb.gdb"))), 0);
    QCOMPARE(backupState(fixture.installation.connect(QStringLiteral("bazadyrplan.fdb"))), 0);

    // A database the engine cannot open: the first one is thawed again.
    fixture.closeConnections();
    QVERIFY(QFile::remove(fixture.installation.filePath("bazadyrplan.fdb")));
    QVERIFY(!errorOf([&] { Backup::Run(fixture.installation.folder(), fixture.backupFolder(), moment, 3); }).isEmpty());
    QCOMPARE(backupState(fixture.installation.connect(QStringLiteral("dyrdb.gdb"))), 0);
    QVERIFY(QDir(fixture.backupFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

void TestBackup::interruptedBackupIsThawed()
{
    // The program ended while the main file was frozen; a note was written
    // after that, into the delta file.
    Fixture fixture;
    QSqlDatabase db = fixture.installation.connect(QStringLiteral("dyrdb.gdb"));
    exec(db, QStringLiteral("alter database begin backup"));
    addNotes(db, 11, 12);
    QCOMPARE(backupState(db), 1);
    QVERIFY(!errorOf([&] { fixture.makeBackup(); }).isEmpty());
    fixture.closeConnections();

    QCOMPARE(Backup::thawInterruptedBackups(fixture.installation.folder()),
             QStringList{fixture.installation.filePath("dyrdb.gdb")});
    QCOMPARE(Backup::thawInterruptedBackups(fixture.installation.folder()), QStringList());
    QCOMPARE(backupState(fixture.installation.connect(QStringLiteral("dyrdb.gdb"))), 0);
    QVERIFY(!QFileInfo::exists(fixture.installation.filePath("dyrdb.gdb.delta")));

    // The next backup is made, and holds the note written while frozen.
    fixture.closeConnections();
    const Backup::Item item = fixture.makeBackup();
    const Backup::Manifest manifest = Backup::Manifest::read(QDir(item.path).filePath("kopia.ini"));
    const Backup::Manifest::Database &main = manifest.databases.at(0);
    QCOMPARE(main.name, QStringLiteral("dyrdb.gdb"));
    QCOMPARE(main.rows.value(main.tables.indexOf("ORG")), 11);
}

void TestBackup::restoreRoundTrip()
{
    Fixture fixture;
    const Backup::Item item = fixture.makeBackup();

    // Work goes on after the backup. (Every attachment of the process is
    // closed before a restore, as the program closes its own.)
    {
        QSqlDatabase db = fixture.installation.connect(QStringLiteral("dyrdb.gdb"));
        addNotes(db, 11, 16);
        exec(db, QStringLiteral("delete from klasy"));
    }
    writeFile(fixture.installation.filePath(QStringLiteral("plany/1")), "pon;Fizyka\n");
    writeFile(fixture.installation.filePath(QStringLiteral("plany/2")), "wt;Chemia\n");
    fixture.closeConnections();

    const QDateTime later = moment.addDays(3);
    const QString safety = Backup::restore(item.path, fixture.installation.folder(), later, 3, {});

    // The backup's data is back.
    QSqlDatabase db = fixture.installation.connect(QStringLiteral("dyrdb.gdb"));
    QCOMPARE(count(db, "org"), qint64(10));
    QCOMPARE(count(db, "klasy"), qint64(1));
    QCOMPARE(readFile(fixture.installation.filePath("plany/1")), QByteArray("pon;Matematyka\n"));
    QVERIFY(!QFile::exists(fixture.installation.filePath("plany/2")));
    QVERIFY(!QFile::exists(fixture.installation.filePath(".przywracanie")));

    // The safety folder holds what was there before, dated.
    QCOMPARE(safety, fixture.installation.filePath("kopie/przed-przywroceniem-2026-12-15-183005"));
    QCOMPARE(readFile(safety + "/plany/2"), QByteArray("wt;Chemia\n"));
    QSqlDatabase before = QSqlDatabase::addDatabase("QIBASE", "before");
    before.setDatabaseName(safety + "/dyrdb.gdb");
    before.setUserName("SYSDBA");
    QVERIFY2(before.open(), qPrintable(before.lastError().text()));
    QCOMPARE(count(before, "org"), qint64(15));
    QCOMPARE(count(before, "klasy"), qint64(0));
    before.close();
    before = QSqlDatabase();
    QSqlDatabase::removeDatabase("before");
}

void TestBackup::failedRestoreLeavesCurrentFiles_data()
{
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged item") << "damage" << "uszkodzony";
    QTest::newRow("newer schema") << "schema" << "nowszej wersji programu";
}

void TestBackup::failedRestoreLeavesCurrentFiles()
{
    QFETCH(QString, spoil);
    QFETCH(QString, message);

    Fixture fixture;
    const Backup::Item item = fixture.makeBackup();
    if (spoil == "damage") {
        QFile copy(QDir(item.path).filePath("dyrdb.gdb"));
        QVERIFY(copy.open(QIODevice::ReadWrite));
        copy.seek(copy.size() / 2);
        copy.write("zepsute");
    } else {
        QSettings(QDir(item.path).filePath(Backup::manifestFileName), QSettings::IniFormat).setValue("kopia/schemat", 4);
    }
    addNotes(fixture.installation.connect(QStringLiteral("dyrdb.gdb")), 11, 13);
    fixture.closeConnections();
    const QByteArray main = hashOf(fixture.installation.filePath("dyrdb.gdb"));
    const QByteArray plan = hashOf(fixture.installation.filePath("bazadyrplan.fdb"));

    const QString error = errorOf([&] { Backup::restore(item.path, fixture.installation.folder(), moment, 3, {}); });
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(hashOf(fixture.installation.filePath("dyrdb.gdb")), main);
    QCOMPARE(hashOf(fixture.installation.filePath("bazadyrplan.fdb")), plan);
    QCOMPARE(readFile(fixture.installation.filePath("plany/1")), QByteArray("pon;Matematyka\n"));
    QVERIFY(!QFile::exists(fixture.installation.filePath(".przywracanie")));
}

void TestBackup::oldItemsAreRemoved()
{
    Fixture fixture;
    for (int day = 0; day < 4; ++day)
        fixture.makeBackup(moment.addDays(day));
    // An unverified one older than the newest verified: a leftover.
    QVERIFY(QDir(fixture.backupFolder()).mkdir("kopia-2026-12-01-120000"));

    QCOMPARE(Backup::removeOldItems(fixture.backupFolder(), 2), 3);
    QStringList left;
    for (const Backup::Item &item : Backup::itemsIn(fixture.backupFolder()))
        left << QFileInfo(item.path).fileName();
    QCOMPARE(left, QStringList({"kopia-2026-12-15-183005", "kopia-2026-12-14-183005"}));
}

void TestBackup::reminderRule_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDateTime>("last");
    QTest::addColumn<bool>("due");

    QTest::newRow("never made") << true << 7 << QDateTime() << true;
    QTest::newRow("a day short of a week") << true << 7 << moment.addDays(-6) << false;
    QTest::newRow("a week") << true << 7 << moment.addDays(-7) << true;
    QTest::newRow("switched off") << false << 7 << moment.addDays(-30) << false;
    QTest::newRow("one day, yesterday") << true << 1 << moment.addDays(-1) << true;
}

void TestBackup::reminderRule()
{
    QFETCH(bool, enabled);
    QFETCH(int, days);
    QFETCH(QDateTime, last);
    QFETCH(bool, due);
    const std::optional<QDateTime> lastVerified = last.isValid() ? std::optional<QDateTime>(last) : std::nullopt;
    QCOMPARE(Backup::reminderDue(enabled, days, lastVerified, moment), due);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
