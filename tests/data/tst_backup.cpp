// Backups: one consistent moment while rows are being written, checked in a
// private folder of the installation, a damaged item caught by reading it
// back (and never left looking good), a database left frozen thawed whatever
// froze it, a restore round trip with its safety folder, a failed restore
// leaving the current files, the keeping rule for backups and safety
// folders, the sweep of what interrupted work left, and the reminder's rule.

#include "backupfixture.h"
#include "dberror.h"
#include "diskspace.h"
#include "smalldisk.h"
#include "sqlhelpers.h"
#include "testhelpers.h"
#include "testinstallation.h"

#include "firebirdtools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QFile>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/time.h>

using namespace Ferolin;

using namespace BackupTests;

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void backupHoldsOneMomentWhileRowsAreWritten();
    void verifyCatchesDamage_data();
    void verifyCatchesDamage();
    void damageFoundWhileMakingRemovesTheItem();
    void unusableFolderIsRefusedAndLeavesNothingFrozen();
    void backupFailedOnAFullDiskEndsItsFreeze_data();
    void backupFailedOnAFullDiskEndsItsFreeze();
    void interruptedBackupIsThawed_data();
    void interruptedBackupIsThawed();
    void freezeCutWhileItsDeltaIsWrittenIsThawed_data();
    void freezeCutWhileItsDeltaIsWrittenIsThawed();
    void integerOfNoRowOrNull();
    void restoreRoundTrip();
    void failedRestoreLeavesCurrentFiles_data();
    void failedRestoreLeavesCurrentFiles();
    void restoreOnAFullDiskSaysTheRoomItNeeds();
    void oldItemsAreRemoved();
    void leftoversAreSwept();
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
    QStringList checkFolders;
    const Backup::Item item = run.finish([&](int, const QString &step) {
        if (next < 40)
            addNotes(db, next, next + 1), ++next;
        // The check restores personal data: in a folder of the installation
        // that only the user may enter, never in the shared /tmp.
        if (step.startsWith(QStringLiteral("Odtwarzanie bazy")) && checkFolders.isEmpty()) {
            const QDir folder(fixture.installation.folder());
            for (const QFileInfo &entry : folder.entryInfoList({".sprawdzanie-*"}, QDir::Dirs | QDir::Hidden))
                checkFolders << entry.fileName() + QString::number(entry.permissions() & 0x0777, 16);
        }
    });
    QCOMPARE(checkFolders.size(), 1);
    QVERIFY2(checkFolders[0].endsWith("700"), qPrintable(checkFolders[0]));
    QVERIFY(QDir(fixture.installation.folder()).entryList({".sprawdzanie-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
    QCOMPARE(Backup::damageOf(item.path), QString());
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

    // The check of the files alone, as the restore list runs it, finds the
    // same; a row count only the engine can tell.
    const QString found = Backup::damageOf(item.path);
    if (damage == "rows")
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.contains(message), qPrintable(found));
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

namespace {

void copyFolder(const QString &from, const QString &to)
{
    QVERIFY(QDir().mkpath(to));
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir())
            copyFolder(entry.filePath(), target);
        else
            QVERIFY(QFile::copy(entry.filePath(), target));
    }
}

} // namespace

void TestBackup::backupFailedOnAFullDiskEndsItsFreeze_data()
{
    // The installation and its backups share a disk that runs out of room
    // while the copy is made. The room left: enough for part of the copy
    // (its removal makes room to merge the changes back), or none.
    QTest::addColumn<bool>("roomForPartOfTheCopy");
    QTest::newRow("room for part of the copy") << true;
    QTest::newRow("no room at all") << false;
}

void TestBackup::backupFailedOnAFullDiskEndsItsFreeze()
{
    QFETCH(bool, roomForPartOfTheCopy);
    Fixture fixture;
    fixture.closeConnections();
    const qint64 mainSize = QFileInfo(fixture.installation.filePath("dyrdb.gdb")).size();
    const qint64 planSize = QFileInfo(fixture.installation.filePath("bazadyrplan.fdb")).size();
    SmallDisk disk(2 * (mainSize + planSize) + (10 << 20));
    if (!disk.isMounted())
        QSKIP("A small disk cannot be mounted here (mounting needs root).");
    const QString program = disk.filePath("szkola");
    const QString backups = disk.filePath("kopie");
    copyFolder(fixture.installation.folder(), program);
    // A timetable file big enough to count in the room the backup takes.
    writeFile(QDir(program).filePath(QStringLiteral("plany/duzy")), QByteArray(600 * 1000, 'x'));
    const QString main = QDir(program).filePath("dyrdb.gdb");

    QString error;
    qint64 backupRoom = 0;
    {
        Backup::Run run(program, backups, moment, 3);
        QCOMPARE(Firebird::backupState(main).value_or(-1), 1);
        // Written while frozen: new pages, which the delta file holds until
        // they are merged back.
        {
            Firebird::Attachment database(main);
            for (int id = 11; id < 400; ++id)
                database.execute(QStringLiteral("insert into org (id, tytul, opis) values (%1, 'Notatka', '%2')")
                                     .arg(id)
                                     .arg(QString(2000, QLatin1Char('x'))));
        }
        disk.fill(roomForPartOfTheCopy ? mainSize / 2 : 0);
        // The room the whole backup takes: its frozen databases (the freeze
        // may have grown them) and its timetable files.
        backupRoom = 0;
        for (const QFileInfo &file : QDir(QDir(program).filePath(QStringLiteral("plany")))
                                         .entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            backupRoom += file.size();
        for (const char *name : {"dyrdb.gdb", "bazadyrplan.fdb"})
            backupRoom += QFileInfo(QDir(program).filePath(name)).size();
        error = errorOf([&] { run.finish({}); });
    }
    QVERIFY2(error.contains(QStringLiteral("zabrakło miejsca")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("Potrzeba około %1, wolne ").arg(DiskSpace::sizeText(backupRoom))),
             qPrintable(error));
    QCOMPARE(QDir(backups).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    // Asked of the engine: the freeze ended with the backup, or the message
    // said it did not.
    const int state = Firebird::backupState(main).value_or(-1);
    if (roomForPartOfTheCopy)
        QCOMPARE(state, 0);
    else if (state != 0)
        QVERIFY2(error.contains(QStringLiteral("pozostaje zamrożona")), qPrintable(error));

    // In the same session, once there is room, the next backup is made and
    // holds every note written while frozen.
    disk.makeRoom();
    const Backup::Item item = Backup::Run(program, backups, moment.addSecs(60), 3).finish({});
    QCOMPARE(Firebird::backupState(main).value_or(-1), 0);
    QVERIFY(!QFileInfo::exists(main + ".delta"));
    const Backup::Manifest manifest = Backup::Manifest::read(QDir(item.path).filePath("kopia.ini"));
    const Backup::Manifest::Database &database = manifest.databases.at(0);
    QCOMPARE(database.rows.value(database.tables.indexOf("ORG")), 399);
}

void TestBackup::interruptedBackupIsThawed_data()
{
    // Frozen with no marker of a backup anywhere: no unfinished item, no
    // settings, only the engine's state. Thawed by the start, or, in the
    // session that froze it, by the next backup before it freezes anew.
    QTest::addColumn<bool>("killed");
    QTest::addColumn<bool>("byTheStart");
    QTest::newRow("frozen by a connection that ended, start") << false << true;
    QTest::newRow("frozen by a process killed while frozen, start") << true << true;
    QTest::newRow("frozen by a connection that ended, next backup") << false << false;
}

void TestBackup::interruptedBackupIsThawed()
{
    QFETCH(bool, killed);
    QFETCH(bool, byTheStart);
    Fixture fixture;
    const QString main = fixture.installation.filePath("dyrdb.gdb");
    if (killed) {
        fixture.closeConnections();
        QProcess cutter;
        cutter.setProcessChannelMode(QProcess::ForwardedChannels);
        cutter.start(QStringLiteral(CUTTER_PATH), {"freeze", main});
        QVERIFY(cutter.waitForFinished(60000));
        QCOMPARE(cutter.exitStatus(), QProcess::CrashExit);
        QSqlDatabase db = fixture.installation.connect(QStringLiteral("dyrdb.gdb"));
        QCOMPARE(backupState(db), 1);
        addNotes(db, 11, 12);
    } else {
        QSqlDatabase db = fixture.installation.connect(QStringLiteral("dyrdb.gdb"));
        exec(db, QStringLiteral("alter database begin backup"));
        QCOMPARE(backupState(db), 1); // the statement took: the thaw below has work to do
        addNotes(db, 11, 12);
    }
    QVERIFY(QFileInfo::exists(main + ".delta"));
    fixture.closeConnections();
    if (byTheStart) {
        QCOMPARE(Backup::thawInterruptedBackups(fixture.installation.folder()).files, QStringList{main});
        QCOMPARE(Backup::thawInterruptedBackups(fixture.installation.folder()).files, QStringList());
        QCOMPARE(backupState(fixture.installation.connect(QStringLiteral("dyrdb.gdb"))), 0);
        QVERIFY(!QFileInfo::exists(main + ".delta"));
        fixture.closeConnections();
    }

    // The next backup is made (never "already in backup mode"), holds the
    // note written while frozen, and leaves the database thawed.
    const Backup::Item item = fixture.makeBackup();
    QCOMPARE(backupState(fixture.installation.connect(QStringLiteral("dyrdb.gdb"))), 0);
    QVERIFY(!QFileInfo::exists(main + ".delta"));
    const Backup::Manifest manifest = Backup::Manifest::read(QDir(item.path).filePath("kopia.ini"));
    const Backup::Manifest::Database &database = manifest.databases.at(0);
    QCOMPARE(database.name, QStringLiteral("dyrdb.gdb"));
    QCOMPARE(database.rows.value(database.tables.indexOf("ORG")), 11);
}

void TestBackup::freezeCutWhileItsDeltaIsWrittenIsThawed_data()
{
    // The freeze killed before its delta file's n-th page write: with none
    // written the engine never took the freeze (an empty delta is left);
    // with one or two it reads as frozen yet refuses to end it ("not in the
    // physical backup mode") at every later start.
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("pagesWritten");
    QTest::addColumn<bool>("fixedUp");
    QTest::newRow("main, no page") << "dyrdb.gdb" << 0 << false;
    QTest::newRow("main, one page") << "dyrdb.gdb" << 1 << true;
    QTest::newRow("main, two pages") << "dyrdb.gdb" << 2 << true;
    QTest::newRow("plan, two pages") << "bazadyrplan.fdb" << 2 << true;
}

void TestBackup::freezeCutWhileItsDeltaIsWrittenIsThawed()
{
    QFETCH(QString, database);
    QFETCH(int, pagesWritten);
    QFETCH(bool, fixedUp);
    Fixture fixture;
    fixture.closeConnections();
    const QString file = fixture.installation.filePath(database);
    QProcess cutter;
    cutter.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", DELTA_CUT_PATH);
    environment.insert("FEROLIN_CUT_DELTA_WRITE", QString::number(pagesWritten + 1));
    cutter.setProcessEnvironment(environment);
    cutter.start(QStringLiteral(CUTTER_PATH), {"freeze", file});
    QVERIFY(cutter.waitForFinished(60000));
    QCOMPARE(cutter.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFileInfo::exists(file + ".delta"));
    QCOMPARE(QFileInfo(file + ".delta").size() > 0, pagesWritten > 0);
    if (fixedUp) {
        // The state the start met: frozen, and the engine will not end it.
        QCOMPARE(Firebird::backupState(file).value_or(-1), 1);
        const QString refused =
            errorOf([&] { Firebird::Attachment(file).execute("alter database end backup"); });
        QVERIFY2(refused.contains("not in the physical backup mode"), qPrintable(refused));
    }

    const Backup::ThawedDatabases thawed = Backup::thawInterruptedBackups(fixture.installation.folder());
    QVERIFY2(thawed.failures.isEmpty(), qPrintable(thawed.failures.join("\n")));
    QCOMPARE(thawed.files, fixedUp ? QStringList{file} : QStringList());
    QCOMPARE(thawed.fixedUp, thawed.files);
    QCOMPARE(thawed.notice().contains(file), fixedUp);
    QCOMPARE(Firebird::backupState(file).value_or(-1), 0);
    QVERIFY(!QFileInfo::exists(file + ".delta"));
    QCOMPARE(Firebird::validate(file), QStringList());

    // The data is whole and works: written to, and backed up.
    QSqlDatabase db = fixture.installation.connect(QStringLiteral("dyrdb.gdb"));
    QCOMPARE(count(db, "org"), qint64(10));
    addNotes(db, 11, 12);
    fixture.closeConnections();
    const Backup::Item item = fixture.makeBackup();
    QVERIFY(item.verified);
    QCOMPARE(Firebird::backupState(file).value_or(-1), 0);
}

void TestBackup::integerOfNoRowOrNull()
{
    // A null is no value, as no row is; neither is a failure.
    Fixture fixture;
    fixture.closeConnections();
    Firebird::Attachment database(fixture.installation.filePath("dyrdb.gdb"));
    QCOMPARE(database.integer("select max(id) from org").value_or(-1), qint64(10));
    QVERIFY(!database.integer("select max(id) from org where id < 0").has_value());
    QVERIFY(!database.integer("select id from org where id < 0").has_value());
    QVERIFY(!errorOf([&] { database.integer("select no_such_column from org"); }).isEmpty());
}

void TestBackup::restoreRoundTrip()
{
    Fixture fixture;
    // Work goes on after the backup. (Every attachment of the process is
    // closed before a restore, as the program closes its own.)
    const Backup::Item item = fixture.backupThenWork();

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

void TestBackup::restoreOnAFullDiskSaysTheRoomItNeeds()
{
    Fixture fixture;
    const Backup::Item item = fixture.makeBackup();
    fixture.closeConnections();
    qint64 itemRoom = 0;
    for (const char *name : {"dyrdb.gdb", "bazadyrplan.fdb", "plany/1"})
        itemRoom += QFileInfo(QDir(item.path).filePath(name)).size();
    // The installation on a disk with room for itself and little more.
    const qint64 installationRoom = QFileInfo(fixture.installation.filePath("dyrdb.gdb")).size()
                                    + QFileInfo(fixture.installation.filePath("bazadyrplan.fdb")).size();
    SmallDisk disk(installationRoom + itemRoom + (8 << 20));
    if (!disk.isMounted())
        QSKIP("A small disk cannot be mounted here (mounting needs root).");
    const QString program = disk.filePath("szkola") + QLatin1Char('/');
    copyFolder(fixture.installation.folder(), program);
    disk.fill(itemRoom / 4);
    const QByteArray main = hashOf(program + "dyrdb.gdb");

    const QString error = errorOf([&] { Backup::restore(item.path, program, moment.addDays(1), 3, {}); });
    QVERIFY2(error.startsWith(QStringLiteral("Nie można odtworzyć bazy ")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("zabrakło miejsca. Potrzeba około %1, wolne ")
                                .arg(DiskSpace::sizeText(itemRoom))),
             qPrintable(error));
    QVERIFY2(error.endsWith(QStringLiteral("Bieżące dane pozostały bez zmian.")), qPrintable(error));
    QCOMPARE(hashOf(program + "dyrdb.gdb"), main);
    QCOMPARE(readFile(program + "plany/1"), QByteArray("pon;Matematyka\n"));
    QVERIFY(!QFile::exists(program + ".przywracanie"));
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

    // The safety folders of restores, under the same rule.
    const QDir safeties(fixture.installation.filePath("kopie"));
    for (const char *name : {"przed-przywroceniem-2026-12-01-080000", "przed-przywroceniem-2026-12-03-080000",
                             "przed-przywroceniem-2026-12-02-080000"}) {
        QVERIFY(safeties.mkpath(name));
        writeFile(safeties.filePath(QString(name) + "/dyrdb.gdb"), "x");
    }
    QCOMPARE(Backup::removeOldSafetyCopies(fixture.installation.folder(), 2), 1);
    QCOMPARE(safeties.entryList({"przed-przywroceniem-*"}, QDir::Dirs, QDir::Name),
             QStringList({"przed-przywroceniem-2026-12-02-080000", "przed-przywroceniem-2026-12-03-080000"}));
}

void TestBackup::leftoversAreSwept()
{
    Fixture fixture;
    const QDir program(fixture.installation.folder());
    const QDir backups(fixture.backupFolder());
    // A backup killed while it was made (its lock stale), and one another
    // program is making now (its lock held).
    QVERIFY(backups.mkpath("kopia-2026-12-10-100000.tworzona"));
    writeFile(backups.filePath("kopia-2026-12-10-100000.tworzona/dyrdb.gdb"), QByteArray(4096, 'x'));
    QVERIFY(backups.mkpath("kopia-2026-12-11-100000.tworzona"));
    QLockFile busy(backups.filePath("kopia-2026-12-11-100000.tworzona/" + Backup::lockFileName));
    QVERIFY(busy.tryLock(0));
    // A check and an upgrade's copy cut short, a restore's working folder
    // whose swap ended, and a check of an earlier version in /tmp.
    QVERIFY(program.mkpath(".sprawdzanie-abc123"));
    writeFile(program.filePath(".sprawdzanie-abc123/dyrdb.gdb"), "x");
    writeFile(program.filePath("dyrdb.gdb.kopia-2026-12-09-100000.tworzona"), "x");
    QVERIFY(program.mkpath(".przywracanie/plany"));
    QTemporaryDir oldCheck(QDir::tempPath() + "/ferolin-sprawdzanie-XXXXXX");
    const struct timeval longAgo[2] = {{1700000000, 0}, {1700000000, 0}};
    QCOMPARE(::utimes(QFile::encodeName(oldCheck.path()).constData(), longAgo), 0);
    QTemporaryDir recentCheck(QDir::tempPath() + "/ferolin-sprawdzanie-XXXXXX");

    const QStringList removed = Backup::sweepLeftovers(fixture.installation.folder(), fixture.backupFolder());
    QCOMPARE(removed.size(), 5);
    QCOMPARE(backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"kopia-2026-12-11-100000.tworzona"});
    QVERIFY(!program.exists(".sprawdzanie-abc123"));
    QVERIFY(!program.exists("dyrdb.gdb.kopia-2026-12-09-100000.tworzona"));
    QVERIFY(!program.exists(".przywracanie"));
    QVERIFY(!QFileInfo::exists(oldCheck.path()));
    QVERIFY(QFileInfo::exists(recentCheck.path()));
    QVERIFY(program.exists("dyrdb.gdb") && program.exists("bazadyrplan.fdb") && program.exists("plany/1"));

    // A restore's working folder stays while a database is missing: it may
    // be all that is left of the data.
    fixture.closeConnections();
    QVERIFY(program.mkpath(".przywracanie/plany"));
    QVERIFY(QFile::rename(program.filePath("dyrdb.gdb"), program.filePath(".przywracanie/dyrdb.gdb")));
    Backup::sweepLeftovers(fixture.installation.folder(), fixture.backupFolder());
    QVERIFY(program.exists(".przywracanie/dyrdb.gdb"));
    QCOMPARE(Backup::traceOfData(fixture.installation.folder()), QStringList{program.filePath(".przywracanie")});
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
