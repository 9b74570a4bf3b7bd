// Moving an embedded installation onto a server: every row of every table of
// both databases arrives, the settings point at the server only after the
// copies were counted, and a move that fails on the way leaves the
// installation as it was and nothing of its own on the server. The classes'
// timetable files arrive in the plan database byte for byte.

#include "connection.h"
#include "databaselocation.h"
#include "datamodule.h"
#include "dberror.h"
#include "firebirdservices.h"
#include "gridfile.h"
#include "killedmove.h"
#include "privateserver.h"
#include "servermove.h"
#include "testhelpers.h"
#include "testinstallation.h"
#include "timetablefiles.h"
#include "timetablestore.h"
#include "upgrades.h"

#include <QDate>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSet>
#include <QSqlRecord>
#include <QTest>

using namespace Ferolin;

namespace {

const QStringList databaseFiles{Schema::mainDatabaseFile, Schema::planDatabaseFile};

QStringList userTables(Connection &db)
{
    QStringList tables;
    db.run(QStringLiteral("select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 "
                          "and rdb$view_blr is null order by 1"),
           {}, [&](QSqlQuery &query) {
               while (query.next())
                   tables << query.value(0).toString();
           });
    return tables;
}

// A value of the column's type for row n: Polish letters in text, a long
// text in blobs, so that the move has to carry more than plain ASCII.
QVariant valueFor(int type, int length, int n)
{
    switch (type) {
    case 7: case 8: case 16:
        return n;
    case 10: case 27:
        return n + 0.5;
    case 12:
        return QDate(2026, 9, 1).addDays(n);
    case 13:
        return QTime(8, n % 60);
    case 35:
        return QDateTime(QDate(2026, 9, 1).addDays(n), QTime(7, 45));
    case 23:
        return n % 2 == 0;
    case 261:
        return QStringLiteral("Notatka %1: zażółć gęślą jaźń. ").arg(n).repeated(40);
    default:
        return QStringLiteral("Źdźbło %1 ąęłńóśżź").arg(n).left(length > 0 ? length : 1);
    }
}

// Two rows in every table of the database, every column filled.
void fillEveryTable(Connection &db)
{
    for (const QString &table : userTables(db)) {
        QStringList columns;
        QList<std::pair<int, int>> types;
        db.run(QStringLiteral("select trim(rf.rdb$field_name), f.rdb$field_type, coalesce(f.rdb$character_length, 0) "
                              "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                              "where rf.rdb$relation_name = ? and f.rdb$computed_blr is null "
                              "order by rf.rdb$field_position"),
               {table}, [&](QSqlQuery &query) {
                   while (query.next()) {
                       columns << query.value(0).toString();
                       types.append({query.value(1).toInt(), query.value(2).toInt()});
                   }
               });
        // The version table holds one row, its own.
        if (table == QLatin1String("WERSJA_SCHEMATU"))
            continue;
        const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(table, columns.join(QLatin1Char(',')),
                                     QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        for (int n = 1001; n <= 1002; ++n) {
            QVariantList values;
            for (const auto &[type, length] : std::as_const(types))
                values << valueFor(type, length, n);
            db.execute(sql, values);
        }
    }
}

// Every row of every table, each as one line of its values, sorted: what
// the database holds, whatever order the engine returns it in.
QMap<QString, QStringList> everyRow(Connection &db)
{
    QMap<QString, QStringList> rows;
    for (const QString &table : userTables(db)) {
        QStringList lines;
        db.run(QStringLiteral("select * from ") + table, {}, [&](QSqlQuery &query) {
            while (query.next()) {
                QStringList values;
                for (int i = 0; i < query.record().count(); ++i)
                    values << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
                lines << values.join(QLatin1Char('|'));
            }
        });
        lines.sort();
        rows.insert(table, lines);
    }
    return rows;
}

QMap<QString, QStringList> localRows(const QString &file)
{
    Connection db(QStringLiteral("local"));
    db.setDatabase(file);
    db.connect();
    return everyRow(db);
}

QMap<QString, QStringList> serverRows(const PrivateServer &server, const QString &name)
{
    Connection db(QStringLiteral("server"));
    db.setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
    db.setDatabase(name);
    db.connect();
    return everyRow(db);
}

QByteArray bytesOf(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Drops what a test made on the server, whatever happened to it.
struct ServerCleanup
{
    const Firebird::Services &services;
    QStringList names;
    ~ServerCleanup()
    {
        for (const QString &name : std::as_const(names)) {
            if (services.exists(name))
                services.drop(name);
        }
    }
};

} // namespace

class TestServerMove : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyRowArrives();
    void failedMoveChangesNothing_data();
    void failedMoveChangesNothing();
    void theMoverWorksAsTheHead();
    void timetablesArriveByteForByte();
    void moveKilledHalfWayIsNamedAndClearedByTheNext();
    void leftoversStayNamedUntilTheyAreDropped();
    void moveCutByTheServersStopNamesWhatItMade();
    void aLargeLibraryGoesAndComesBack();

private:
    // An embedded installation with two rows in every table of both files.
    void fill(const TestInstallation &installation);
};

void TestServerMove::initTestCase()
{
    PrivateServer server;
}

void TestServerMove::fill(const TestInstallation &installation)
{
    for (const QString &file : databaseFiles) {
        Connection db(QStringLiteral("fill"));
        db.setDatabase(installation.filePath(file));
        db.connect();
        fillEveryTable(db);
    }
}

void TestServerMove::everyRowArrives()
{
    PrivateServer server;
    const Firebird::Services services(server.host(), server.port(), server.sysdba());
    TestInstallation installation;
    fill(installation);
    QMap<QString, QMap<QString, QStringList>> before;
    for (const QString &file : databaseFiles)
        before.insert(file, localRows(installation.filePath(file)));
    QVERIFY(before.value(Schema::mainDatabaseFile).value(QStringLiteral("KSIAZKI")).size() >= 2);

    const DatabaseLocation target = server.freshLocation();
    ServerCleanup cleanup{services, {target.mainDatabase(), target.planDatabase()}};
    const ServerMover mover;
    QList<int> percents;
    moveToServer(installation.folder(), target, mover.login,
                 [&](int percent, const QString &) { percents << percent; });

    QCOMPARE(DatabaseLocation::read(installation.folder()), target);
    QCOMPARE(percents.last(), 100);
    for (const QString &file : databaseFiles) {
        const QString name = file == Schema::mainDatabaseFile ? target.mainDatabase() : target.planDatabase();
        const QMap<QString, QStringList> moved = serverRows(server, name);
        QCOMPARE(moved.keys(), before.value(file).keys());
        for (const QString &table : moved.keys())
            QCOMPARE(moved.value(table), before.value(file).value(table));
        // The local files stay, with their data, until the user removes them.
        QCOMPARE(localRows(installation.filePath(file)), before.value(file));
    }
    // No working files left in the installation.
    QCOMPARE(QDir(installation.folder()).entryList({QStringLiteral(".sprawdzanie-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
    // Nothing of its own is on the server, and nothing is said to be.
    QCOMPARE(unfinishedMoveNotice(installation.folder()), QString());
}

void TestServerMove::failedMoveChangesNothing_data()
{
    QTest::addColumn<bool>("mainTaken");
    QTest::addColumn<bool>("planTaken");
    QTest::addColumn<bool>("wrongPassword");
    QTest::addColumn<bool>("asSysdba");
    QTest::addColumn<QString>("said");
    const QString notMoved = QStringLiteral("nie została przeniesiona");
    // The plan database is the second: the main one is on the server by then.
    QTest::newRow("plan database name taken") << false << true << false << false << notMoved;
    QTest::newRow("main database name taken") << true << false << false << false << notMoved;
    QTest::newRow("password refused") << false << false << true << false << notMoved;
    // Nobody could work with what it moved: the program never logs in as it.
    QTest::newRow("server's administrator") << false << false << false << true << QStringLiteral("(SYSDBA)");
}

void TestServerMove::failedMoveChangesNothing()
{
    QFETCH(bool, mainTaken);
    QFETCH(bool, planTaken);
    QFETCH(bool, wrongPassword);
    QFETCH(bool, asSysdba);
    QFETCH(QString, said);
    PrivateServer server;
    const Firebird::Services services(server.host(), server.port(), server.sysdba());
    TestInstallation installation;
    fill(installation);
    const QString settings = DatabaseLocation::settingsFile(installation.folder());
    {
        QFile out(settings);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("[wypozyczenia]\ndni=14\n");
    }
    const QByteArray settingsBefore = bytesOf(settings);
    QMap<QString, QMap<QString, QStringList>> before;
    for (const QString &file : databaseFiles)
        before.insert(file, localRows(installation.filePath(file)));

    const DatabaseLocation target = server.freshLocation();
    ServerCleanup cleanup{services, {target.mainDatabase(), target.planDatabase()}};
    // A database another school keeps under the name given.
    QString taken;
    if (mainTaken || planTaken) {
        taken = mainTaken ? target.mainDatabase() : target.planDatabase();
        QTemporaryDir work;
        const QString backup = work.filePath(QStringLiteral("inna.fbk"));
        Firebird::Services().backup(installation.filePath(Schema::planDatabaseFile), backup);
        services.restore(backup, taken);
    }
    const QMap<QString, QStringList> takenBefore = taken.isEmpty() ? QMap<QString, QStringList>() : serverRows(server, taken);

    const ServerMover mover;
    ServerLogin login = asSysdba ? server.sysdba() : mover.login;
    if (wrongPassword)
        login.password += QStringLiteral("x");
    const QString message = errorOf([&] { moveToServer(installation.folder(), target, login); });
    QVERIFY2(message.contains(said), qPrintable(message));
    if (!taken.isEmpty())
        QVERIFY2(message.contains(taken), qPrintable(message));
    QVERIFY2(!message.contains(server.sysdba().password), qPrintable(message));

    QCOMPARE(bytesOf(settings), settingsBefore);
    QCOMPARE(DatabaseLocation::read(installation.folder()), DatabaseLocation::embedded());
    for (const QString &file : databaseFiles)
        QCOMPARE(localRows(installation.filePath(file)), before.value(file));
    for (const QString &name : {target.mainDatabase(), target.planDatabase()}) {
        if (name == taken)
            QCOMPARE(serverRows(server, name), takenBefore); // untouched
        else
            QVERIFY2(!services.exists(name), qPrintable(name));
    }
    QCOMPARE(QDir(installation.folder()).entryList({QStringLiteral(".sprawdzanie-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// The login that moved the installation is its head on the server: the
// program opens the moved databases with it, in the role DYREKTOR, and it
// may make the school's backups and users.
void TestServerMove::theMoverWorksAsTheHead()
{
    PrivateServer server;
    const Firebird::Services services(server.host(), server.port(), server.sysdba());
    TestInstallation installation;
    fill(installation);
    const DatabaseLocation target = server.freshLocation();
    ServerCleanup cleanup{services, {target.mainDatabase(), target.planDatabase()}};
    const ServerMover mover;
    moveToServer(installation.folder(), target, mover.login);

    DataModule ndb;
    ndb.setServerLogin(mover.login);
    ndb.connectDatabases(installation.folder());
    QCOMPARE(ndb.role(), Role::Dyrektor);
    QCOMPARE(ndb.ZConnection1->role(), QStringLiteral("DYREKTOR"));
    ndb.openDataSets();
    QCOMPARE(ndb.readableDataSets(), ndb.dataSets());
    QVERIFY(ndb.qksiazki->isActive());
    QCOMPARE(ndb.qksiazki->recordCount(), 2);
    QCOMPARE(ndb.tplandyr->isActive(), true);
    // Backups and the school's users ask for RDB$ADMIN in both databases.
    for (const QString &database : {target.mainDatabase(), target.planDatabase()}) {
        Connection admin(QStringLiteral("admin"));
        admin.setServer(server.host(), server.port(), mover.login.user, mover.login.password);
        admin.setRole(Roles::administrator());
        admin.setDatabase(database);
        admin.connect();
        admin.run(QStringLiteral("select trim(current_role) from rdb$database"), {},
                  [](QSqlQuery &query) { QVERIFY(query.next()); QCOMPARE(query.value(0).toString(), QStringLiteral("RDB$ADMIN")); });
    }
}

// Each class's timetable file of "plany" is a row of the server's plan
// database afterwards, byte for byte, and the timetable window's store
// opens it there; what is not named by a class's key stays behind.
void TestServerMove::timetablesArriveByteForByte()
{
    PrivateServer server;
    const Firebird::Services services(server.host(), server.port(), server.sysdba());
    TestInstallation installation;
    QVERIFY(QDir(installation.folder()).mkpath(timetableFolder));
    QMap<qlonglong, TextGrid> grids;
    for (const qlonglong id : {1, 2, 17}) {
        TextGrid grid(9, 8);
        grid.setCell(0, 1, QStringLiteral("Poniedziałek"));
        grid.setCell(1, 0, QStringLiteral("8:00"));
        grid.setCell(1, 1, QStringLiteral("Język polski %1").arg(id));
        grid.setCell(id % 9, 5, QStringLiteral("Wychowanie fizyczne — sala gimnastyczna"));
        writeGridFile(grid, timetableFile(installation.folder(), id));
        grids.insert(id, grid);
    }
    {
        QFile scratch(installation.folder() + timetableFolder + QStringLiteral("/kopia.txt"));
        QVERIFY(scratch.open(QIODevice::WriteOnly));
        scratch.write("nie plan");
    }
    const DatabaseLocation target = server.freshLocation();
    ServerCleanup cleanup{services, {target.mainDatabase(), target.planDatabase()}};
    const ServerMover mover;
    moveToServer(installation.folder(), target, mover.login);

    const QStringList stored = serverRows(server, target.planDatabase()).value(QStringLiteral("PLANY_PLIKI"));
    QCOMPARE(stored.size(), grids.size());
    Connection plan(QStringLiteral("server-plan"));
    plan.setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
    plan.setDatabase(target.planDatabase());
    plan.connect();
    for (const qlonglong id : grids.keys()) {
        QByteArray bytes;
        plan.run(QStringLiteral("select tresc from plany_pliki where idklasy = ?"), {id}, [&](QSqlQuery &query) {
            QVERIFY(query.next());
            bytes = query.value(0).toByteArray();
        });
        QCOMPARE(bytes, bytesOf(timetableFile(installation.folder(), id)));
    }

    DataModule ndb;
    ndb.setServerLogin(mover.login);
    ndb.connectDatabases(installation.folder());
    // Away from the folder, so that only the server can answer.
    QVERIFY(QDir(installation.folder() + timetableFolder).removeRecursively());
    const std::unique_ptr<TimetableStore> store = timetableStoreFor(ndb, installation.folder());
    QVERIFY(store->isDatabase());
    TextGrid read;
    QVERIFY(store->read(17, read));
    QCOMPARE(gridFileBytes(read), gridFileBytes(grids.value(17)));
}

// Killed with both databases on the server, before the settings were
// written: the next start names them and the server, and the next move to
// that server removes them first instead of being refused for their names.
void TestServerMove::moveKilledHalfWayIsNamedAndClearedByTheNext()
{
    PrivateServer server;
    const Firebird::Services services(server.host(), server.port(), server.sysdba());
    TestInstallation installation;
    fill(installation);
    const DatabaseLocation target = server.freshLocation();
    ServerCleanup cleanup{services, {target.mainDatabase(), target.planDatabase()}};
    const ServerMover mover;
    QVERIFY(killMoveHalfWay(QStringLiteral(CUTTER_PATH), installation.folder(), server, target, mover.login));
    QVERIFY(services.exists(target.mainDatabase()));
    QVERIFY(services.exists(target.planDatabase()));
    QCOMPARE(DatabaseLocation::read(installation.folder()), DatabaseLocation::embedded());

    const QString notice = unfinishedMoveNotice(installation.folder());
    for (const QString &named : {target.mainDatabase(), target.planDatabase(), server.host()})
        QVERIFY2(notice.contains(named), qPrintable(notice));
    QVERIFY2(!notice.contains(mover.login.password), qPrintable(notice));

    moveToServer(installation.folder(), target, mover.login);
    QCOMPARE(DatabaseLocation::read(installation.folder()), target);
    QCOMPARE(unfinishedMoveNotice(installation.folder()), QString());
    QCOMPARE(serverRows(server, target.mainDatabase()), localRows(installation.filePath(Schema::mainDatabaseFile)));
}

// What a killed move left stays named until the server has really dropped
// it: a removal the server refuses (a wrong password, a login that may not
// drop another's database) and a move with a wrong password keep both
// named and on the server; the administrator's removal drops both.
void TestServerMove::leftoversStayNamedUntilTheyAreDropped()
{
    PrivateServer server;
    const Firebird::Services services(server.host(), server.port(), server.sysdba());
    TestInstallation installation;
    const DatabaseLocation target = server.freshLocation();
    ServerCleanup cleanup{services, {target.mainDatabase(), target.planDatabase()}};
    ServerMover mover;
    QVERIFY(killMoveHalfWay(QStringLiteral(CUTTER_PATH), installation.folder(), server, target, mover.login));
    const QString folder = installation.folder();
    const QStringList both{target.mainDatabase(), target.planDatabase()};
    const auto stillNamed = [&] {
        const QList<UnfinishedMove> left = unfinishedMoves(folder);
        return left.size() == 1 && left[0].host == server.host() && left[0].port == server.port()
               && QSet<QString>(left[0].databases.cbegin(), left[0].databases.cend()) == QSet<QString>(both.cbegin(), both.cend())
               && services.exists(both[0]) && services.exists(both[1]);
    };
    QVERIFY(stillNamed());
    const UnfinishedMove move = unfinishedMoves(folder).constFirst();

    const ServerLogin wrongPassword{mover.login.user, mover.login.password + QStringLiteral("x")};
    const ServerLogin secretary = mover.other.addUser(Role::Sekretariat, QStringLiteral("obcy"));
    const struct
    {
        QString what;
        std::function<void()> action;
        QString secret;
        QString said;
    } refused[] = {
        {QStringLiteral("removal, wrong password"), [&] { removeUnfinishedMove(folder, move, wrongPassword); },
         wrongPassword.password, QStringLiteral("odrzucił logowanie")},
        {QStringLiteral("removal by another login"), [&] { removeUnfinishedMove(folder, move, secretary); },
         secretary.password, QStringLiteral("nie ma prawa usunąć")},
        {QStringLiteral("move, wrong password"), [&] { moveToServer(folder, target, wrongPassword); },
         wrongPassword.password, QStringLiteral("odrzucił logowanie")},
    };
    for (const auto &each : refused) {
        const QString message = errorOf(each.action);
        QVERIFY2(message.contains(each.said), qPrintable(each.what + QLatin1Char('\n') + message));
        QVERIFY2(!message.contains(each.secret), qPrintable(each.what));
        QVERIFY2(stillNamed(), qPrintable(each.what));
        QCOMPARE(DatabaseLocation::read(folder), DatabaseLocation::embedded());
    }

    removeUnfinishedMove(folder, move, server.sysdba());
    QVERIFY(!services.exists(both[0]));
    QVERIFY(!services.exists(both[1]));
    QCOMPARE(unfinishedMoves(folder).size(), 0);
    QCOMPARE(unfinishedMoveNotice(folder), QString());
    // Gone already: a second removal finds nothing to do.
    removeUnfinishedMove(folder, move, server.sysdba());
}

// The server stops while the move counts the main database on it: what it
// restored there cannot be dropped, so it is not said to be, and stays named
// until the server is back and it is removed.
void TestServerMove::moveCutByTheServersStopNamesWhatItMade()
{
    OwnServer own;
    const PrivateServer &server = own.server();
    const Firebird::Services services(server.host(), server.port(), server.sysdba());
    ServerInstallation other(server);
    const ServerLogin mover = other.addUser(Role::Dyrektor, QStringLiteral("przenosi"));
    TestInstallation installation;
    const DatabaseLocation target = server.freshLocation();
    ServerCleanup cleanup{services, {target.mainDatabase(), target.planDatabase()}};

    const QString message = errorOf([&] {
        moveToServer(installation.folder(), target, mover, [&](int, const QString &step) {
            if (step.startsWith(QStringLiteral("Porównywanie")) && step.contains(Schema::mainDatabaseFile))
                own.halt();
        });
    });
    QVERIFY2(message.contains(QStringLiteral("nie została przeniesiona")), qPrintable(message));
    QVERIFY2(message.contains(target.mainDatabase()), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("usunięto")), qPrintable(message));
    QCOMPARE(DatabaseLocation::read(installation.folder()), DatabaseLocation::embedded());
    const QList<UnfinishedMove> left = unfinishedMoves(installation.folder());
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].databases, QStringList{target.mainDatabase()});

    own.resume();
    QVERIFY(services.exists(target.mainDatabase()));
    removeUnfinishedMove(installation.folder(), left[0], server.sysdba());
    QVERIFY(!services.exists(target.mainDatabase()));
    QCOMPARE(unfinishedMoveNotice(installation.folder()), QString());
}

// A library whose backup is several megabytes: the restore is fed in many
// pieces and the server's backup comes back in many answers. Every row of
// the books and of the long texts arrives on the server, and a backup made
// there restores on this computer to the same rows.
void TestServerMove::aLargeLibraryGoesAndComesBack()
{
    PrivateServer server;
    const Firebird::Services services(server.host(), server.port(), server.sysdba());
    TestInstallation installation;
    const QString mainFile = installation.filePath(Schema::mainDatabaseFile);
    {
        Connection db(QStringLiteral("fill"));
        db.setDatabase(mainFile);
        db.connect();
        QSqlDatabase sql = db.sqlDatabase();
        QVERIFY(sql.transaction());
        QSqlQuery book(sql);
        QVERIFY(book.prepare(QStringLiteral("insert into ksiazki (nrinw, tytul, autor, wypoz) values (?, ?, ?, ?)")));
        for (int i = 0; i < 6000; ++i) {
            book.addBindValue(QStringLiteral("B-%1").arg(i, 6, 10, QLatin1Char('0')));
            book.addBindValue(QStringLiteral("Źdźbło i wieża, tom %1").arg(i));
            book.addBindValue(QStringLiteral("Łucja Żółtowska-%1").arg(i % 97));
            book.addBindValue(i % 3);
            QVERIFY2(book.exec(), qPrintable(book.lastError().text()));
        }
        // About 3.5 MB of text that does not repeat within a piece of the feed.
        QSqlQuery text(sql);
        QVERIFY(text.prepare(QStringLiteral("insert into bhp (statut, notatki) values (?, ?)")));
        for (int i = 0; i < 40; ++i) {
            QString body;
            for (int line = 0; line < 2500; ++line)
                body += QStringLiteral("%1/%2 zażółć gęślą jaźń\n").arg(i).arg(line * 7919 % 100003);
            text.addBindValue(body);
            text.addBindValue(body.left(1000 + i));
            QVERIFY2(text.exec(), qPrintable(text.lastError().text()));
        }
        QVERIFY(sql.commit());
    }
    const QMap<QString, QStringList> before = localRows(mainFile);
    QCOMPARE(before.value(QStringLiteral("KSIAZKI")).size(), 6000);

    const DatabaseLocation target = server.freshLocation();
    ServerCleanup cleanup{services, {target.mainDatabase(), target.planDatabase()}};
    const ServerMover mover;
    moveToServer(installation.folder(), target, mover.login);
    QCOMPARE(serverRows(server, target.mainDatabase()), before);

    QTemporaryDir work;
    const QString backup = work.filePath(QStringLiteral("serwer.fbk"));
    const qint64 size = services.backup(target.mainDatabase(), backup);
    QCOMPARE(size, QFileInfo(backup).size());
    QVERIFY2(size > 3 * 1024 * 1024, qPrintable(QString::number(size)));
    const QString back = work.filePath(QStringLiteral("z-serwera.fdb"));
    Firebird::Services().restore(backup, back);
    QCOMPARE(localRows(back), before);
}

QTEST_GUILESS_MAIN(TestServerMove)
#include "tst_servermove.moc"
