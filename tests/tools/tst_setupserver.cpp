// ferolin-setup --server as an administrator runs it against the private
// Firebird server of the test run: a new installation whose databases are on
// the server, and refusals that name what is wrong and leave nothing behind.
// ferolin-setup --join for the school's next computer: a folder pointing at
// the databases there, which the program then opens after "Logowanie".

#include "application.h"
#include "datamodule.h"
#include "firebirdscript.h"
#include "mainwindow.h"
#include "modalanswers.h"
#include "privateserver.h"
#include "schoolusers.h"
#include "testhelpers.h"
#include "upgrades.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using Ferolin::DatabaseLocation;

namespace {

// Runs the ferolin-setup executable as a child process, gives it its passwords on standard input,
// and checks its exit code, its output, the folder it leaves and which databases exist on a
// private Firebird server started once for the whole test case. serverArgs and joinArgs build the
// command lines; the address defaults to that server and the head to a fresh login. school()
// builds one server installation on first use, the join tests share it, and cleanupTestCase drops
// it. Exit code 0 means done, 1 a refusal and 2 a usage error. Each refusal must leave the folder
// as it was and create no database, and the tests check that no password given appears in what the
// program prints.
struct Run
{
    // The child's exit code, or -1 when it did not exit normally, so a crash never passes as the
    // expected 1 or 2.
    int exitCode;
    // Standard output and standard error, decoded as UTF-8 so the Polish messages compare with
    // QString literals.
    QString out;
    QString err;
};

// The passwords go in on standard input, one a line (the administrator's,
// then the new head's), as an administrator's script would give them, never
// as arguments.
Run runSetup(const QStringList &args, const QString &password, const QString &headPassword = QStringLiteral("Dyr-Haslo-1"))
{
    QProcess process;
    process.start(QStringLiteral(FEROLIN_SETUP_PATH), args);
    // Both lines are written before the channel closes, so the program sees end of input after the
    // second. Join runs pass an empty head password, which still gives an empty second line.
    process.write(password.toUtf8() + '\n' + headPassword.toUtf8() + '\n');
    process.closeWriteChannel();
    // Waits at most 120000 ms, two minutes, for the program to end.
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Whether a database of that name is on the server.
bool onServer(const PrivateServer &server, const QString &name)
{
    // Connects with the server's sysdba login, so a refusal cannot come from a weaker user's
    // rights.
    Ferolin::Connection db(QStringLiteral("probe"));
    db.setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
    db.setDatabase(name);
    // True only when connecting raised no error; a missing database and any other failure both
    // read as false.
    return errorOf([&] { db.connect(); }).isEmpty();
}

} // namespace

class TestSetupServer : public QObject
{
    Q_OBJECT

private slots:
    // One private server serves every test; tests keep apart by taking fresh database and login
    // names from it.
    void initTestCase() { m_server = std::make_unique<PrivateServer>(); }
    // The shared school's installation is removed here, once every test has run, while the server
    // still exists.
    void cleanupTestCase() { m_school.reset(); }
    void makesAServerInstallation();
    void refusals_data();
    void refusals();
    void refusesADatabaseTheServerHasAlready();
    void joinsTheSchoolsServer();
    void joinRefusals_data();
    void joinRefusals();
    void usage();

private:
    // Builds "--server ADDRESS --main M --plan P --head H FOLDER". An empty address becomes the
    // private server's "host:port" and an empty head a fresh login made from "szef", so a row can
    // override either alone.
    QStringList serverArgs(const QString &main, const QString &plan, const QString &folder,
                           const QString &address = {}, const QString &head = {}) const
    {
        return {QStringLiteral("--server"),
                address.isEmpty() ? QStringLiteral("%1:%2").arg(m_server->host()).arg(m_server->port()) : address,
                QStringLiteral("--main"), main, QStringLiteral("--plan"), plan,
                QStringLiteral("--head"), head.isEmpty() ? m_server->freshLogin(QStringLiteral("szef")).user : head,
                folder};
    }

    // Builds the join command line for the shared school, passing its login name in lower case;
    // the folder comes last, as in serverArgs.
    QStringList joinArgs(const QString &main, const QString &plan, const QString &folder,
                         const QString &address = {}) const
    {
        return {QStringLiteral("--join"),
                address.isEmpty() ? QStringLiteral("%1:%2").arg(m_server->host()).arg(m_server->port()) : address,
                QStringLiteral("--main"), main, QStringLiteral("--plan"), plan, QStringLiteral("--user"),
                school().login().user.toLower(), folder};
    }

    // A school already on the server, which the next computer joins.
    ServerInstallation &school() const
    {
        // Made on first use only, so tests that never join need no school; m_school is mutable so
        // this const helper can create it.
        if (!m_school)
            m_school = std::make_unique<ServerInstallation>();
        return *m_school;
    }

    // Owns the server process for the whole test case.
    std::unique_ptr<PrivateServer> m_server;
    mutable std::unique_ptr<ServerInstallation> m_school;
};

void TestSetupServer::makesAServerInstallation()
{
    QTemporaryDir temp;
    // The folder name holds a blank and a Polish letter, so paths with both are covered.
    const QString folder = temp.filePath(QStringLiteral("szkoła na serwerze"));
    const QString password = m_server->sysdba().password;
    // A new server login that becomes the head; its password goes in as the second line of input.
    const Ferolin::ServerLogin head = m_server->freshLogin(QStringLiteral("szef"));
    // The head's name goes in lower case, yet the output checked below must contain it as created.
    const Run run = runSetup(serverArgs(PrivateServer::mainAlias(), PrivateServer::planAlias(), folder, {},
                                        head.user.toLower()),
                             password, head.password);
    // On failure the program's standard error is shown.
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("ferolin_glowna")) && run.out.contains(head.user), qPrintable(run.out));
    // Neither the SYSDBA password nor the head's may be echoed on either stream.
    for (const QString &secret : {password, head.password})
        QVERIFY(!run.out.contains(secret) && !run.err.contains(secret));

    // The folder gets the program, its help and its settings. With the databases on the server,
    // neither local database file may appear.
    for (const char *name : {"pomoc.pdf", "ferolin", "ferolin.ini"})
        QVERIFY2(QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isFile(), name);
    for (const char *name : {"plany", "dokumenty", "moje dokumenty"})
        QVERIFY2(QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isDir(), name);
    for (const char *name : {"dyrdb.gdb", "bazadyrplan.fdb"})
        QVERIFY2(!QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name)), name);

    // The settings must name the private server and the two aliases.
    const DatabaseLocation location = DatabaseLocation::read(folder);
    QCOMPARE(location, DatabaseLocation::onServer(m_server->host(), m_server->port(), PrivateServer::mainAlias(),
                                                  PrivateServer::planAlias()));
    QFile settings(DatabaseLocation::settingsFile(folder));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray written = settings.readAll();
    // The settings hold the location only; no password is written to them.
    QVERIFY(!written.contains(password.toUtf8()) && !written.contains(head.password.toUtf8()));

    {
        // The program opens it as any installation, at the latest schema,
        // for the head, who works as DYREKTOR.
        Ferolin::DataModule ndb;
        ndb.setServerLogin(head);
        ndb.connectDatabases(folder + QLatin1Char('/'));
        QCOMPARE(ndb.role(), Ferolin::Role::Dyrektor);
        ndb.openDataSets();
        const auto &steps = Ferolin::Schema::upgradeSteps();
        // A stored version equal to the count of upgrade steps means every step has run: with 7
        // main steps, the stored version must be 7.
        QCOMPARE(Ferolin::Schema::storedVersion(*ndb.ZConnection1), int(steps.main.size()));
        QCOMPARE(Ferolin::Schema::storedVersion(*ndb.ZConnection2), int(steps.plan.size()));
        // The new installation holds exactly one ttyp record.
        QCOMPARE(ndb.ttyp->recordCount(), 1);
    }

    // A second run on the same folder is refused before the server is asked.
    const Run again = runSetup(serverArgs(QStringLiteral("inna_glowna"), QStringLiteral("inne_plany"), folder), password);
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("jest już instalacją")), qPrintable(again.err));
    // The second run was given fresh names, so a database made anyway would show up here.
    QVERIFY(!onServer(*m_server, QStringLiteral("inna_glowna")));

    const DatabaseLocation aliases = DatabaseLocation::onServer(m_server->host(), m_server->port(),
                                                                PrivateServer::mainAlias(), PrivateServer::planAlias());
    // Clean-up for later tests on the same server: the head's login is removed through the
    // school's databases first, and then both databases are dropped.
    Ferolin::SchoolUsers(aliases, m_server->sysdba()).remove(head.user);
    for (const QString &alias : {PrivateServer::mainAlias(), PrivateServer::planAlias()})
        Ferolin::Setup::dropServerDatabase({m_server->host(), m_server->port(), alias, m_server->sysdba()});
}

void TestSetupServer::refusals_data()
{
    QTest::addColumn<QString>("address"); // empty: the private server's
    QTest::addColumn<QString>("plan");    // empty: a fresh name
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("password"); // empty: the right one
    QTest::addColumn<QString>("expected");

    // Each row's expected text must appear in standard error, and every refusal exits with 1.
    QTest::newRow("wrong password") << "" << "" << QStringList() << "zle-haslo" << "odrzucił logowanie";
    // Port 1 on the local host, where nothing listens.
    QTest::newRow("port closed") << "127.0.0.1:1" << "" << QStringList() << "" << "nie odpowiada na porcie 1";
    QTest::newRow("host with Polish letters") << "serwer-szkoła" << "" << QStringList() << "" << "polskie litery";
    QTest::newRow("database name with blanks") << "" << "plany szkoly" << QStringList() << "" << "zawiera odstęp";
    QTest::newRow("user name with a quote")
        << "" << "" << QStringList{QStringLiteral("--user"), QStringLiteral("SYS'DBA")} << ""
        << "zawiera niedozwolone znaki";
    // In UTF-8 each "ą" takes two bytes, so this password is 400 bytes long.
    QTest::newRow("password of 200 Polish letters") << "" << "" << QStringList() << QString(200, QChar(0x0105))
                                                    << "Hasło jest za długie";
    QTest::newRow("head's name with a quote")
        << "" << "" << QStringList{QStringLiteral("--head"), QStringLiteral("o'brien")} << "" << "niedozwolone znaki";
    QTest::newRow("head named SYSDBA")
        << "" << "" << QStringList{QStringLiteral("--head"), QStringLiteral("sysdba")} << "" << "zarezerwowana";
    // The server refuses the second file (outside the folders it may use)
    // after it made the first: the first goes again.
    QTest::newRow("plan database refused") << "" << "/nie/wolno/tutaj.fdb" << QStringList() << ""
                                           << "nie pozwala na bazę danych „/nie/wolno/tutaj.fdb”";
    // A mistyped alias ("ferolin_plany" is the server's) would be a file in
    // the server's own folder: refused, with where it would have gone.
    QTest::newRow("alias the server does not know")
        << "" << "ferolin_plny" << QStringList() << "" << "nie zna aliasu bazy danych „ferolin_plny”";
}

void TestSetupServer::refusals()
{
    QFETCH(QString, address);
    QFETCH(QString, plan);
    QFETCH(QStringList, extra);
    QFETCH(QString, password);
    QFETCH(QString, expected);

    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("nowa"));
    const QString main = m_server->freshDatabaseName(QStringLiteral("setup"));
    QString head;
    // A --head row goes in through serverArgs' head parameter, so the command line holds one
    // --head instead of two. Any other extra argument, --user here, goes in front of the usual
    // arguments.
    if (extra.size() == 2 && extra[0] == QLatin1String("--head"))
        head = extra.takeLast(), extra.clear();
    // An empty plan takes a fresh name, so each row starts from databases the server does not
    // have.
    QStringList args = extra + serverArgs(main, plan.isEmpty() ? m_server->freshDatabaseName(QStringLiteral("setup")) : plan,
                                          folder, address, head);
    // The password actually sent, checked below not to be echoed in the error.
    const QString secret = password.isEmpty() ? m_server->sysdba().password : password;
    const Run run = runSetup(args, secret);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(expected), qPrintable(run.err));
    QVERIFY(!run.err.contains(secret));
    // A refusal must not even create the folder.
    QVERIFY(!QFileInfo::exists(folder));
    // Neither database may remain on the server, not even one made before the refusal.
    QVERIFY(!onServer(*m_server, main));
    if (!plan.isEmpty())
        QVERIFY(!onServer(*m_server, plan));
}

void TestSetupServer::refusesADatabaseTheServerHasAlready()
{
    // A complete server installation of its own; the new setup is given its main database.
    ServerInstallation existing;
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("druga"));
    const Run run = runSetup(serverArgs(existing.location().mainDatabase(), m_server->freshDatabaseName(QStringLiteral("x")),
                                        folder),
                             m_server->sysdba().password);
    QCOMPARE(run.exitCode, 1);
    // The refusal names the existing database, and nothing is made locally.
    QVERIFY2(run.err.contains(QStringLiteral("jest już baza danych")), qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(folder));

    // The existing installation is whole.
    Ferolin::DataModule ndb;
    ndb.setServerLogin(existing.login());
    ndb.connectDatabases(existing.folder());
    ndb.openDataSets();
    QCOMPARE(ndb.ttyp->recordCount(), 1);
}

// The next computer: the folder laid out as the first computer's, its
// settings as the first computer's, no database made anywhere; the program
// started on it asks who is working and opens the school's databases.
void TestSetupServer::joinsTheSchoolsServer()
{
    const DatabaseLocation location = school().location();
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("drugi komputer"));
    const QString password = school().login().password;
    // The empty third argument makes the head password line empty, since joining makes no head.
    const Run run = runSetup(joinArgs(location.mainDatabase(), location.planDatabase(), folder), password, {});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The output names the school's main database and says no database was created.
    QVERIFY2(run.out.contains(location.mainDatabase()) && run.out.contains(QStringLiteral("nie utworzono żadnej bazy")),
             qPrintable(run.out));
    QVERIFY(!run.out.contains(password) && !run.err.contains(password));

    for (const char *name : {"pomoc.pdf", "ferolin", "ferolin.ini"})
        QVERIFY2(QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isFile(), name);
    for (const char *name : {"plany", "dokumenty", "moje dokumenty"})
        QVERIFY2(QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isDir(), name);
    for (const char *name : {"dyrdb.gdb", "bazadyrplan.fdb"})
        QVERIFY2(!QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name)), name);
    const auto bytes = [](const QString &file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
    };
    // The settings are byte for byte those of the first computer, so both point at the same
    // databases.
    QCOMPARE(bytes(DatabaseLocation::settingsFile(folder)), bytes(DatabaseLocation::settingsFile(school().folder())));

    {
        // Every modal dialog that start-up opens goes to this handler. The login dialog
        // "Logowanie" is filled with the school's user and password and submitted; any other
        // dialog is closed.
        ModalAnswers answers;
        answers.then([&](QWidget *dialog) {
            if (dialog->objectName() != QLatin1String("Logowanie"))
                return dialog->close(), void();
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("uzytkownik")), school().login().user);
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("haslo")), password);
            dialog->findChild<QPushButton *>(QStringLiteral("zaloguj"))->click();
        });
        // A school, so that start-up does not ask for the institution type.
        school().administration(location.mainDatabase())->execute(QStringLiteral("update ver set typ2 = ?"), {2});
        Ferolin::Application app(folder + QLatin1Char('/'));
        app.start();
        // Every expected answer was used, no dialog came unasked and no message box appeared.
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(answers.messageBoxes().size(), 0);
        // The program is attached to the school's databases on the server and works as DYREKTOR.
        QVERIFY(app.ndb->ZConnection1->isOnServer() && app.ndb->ZConnection1->isConnected());
        QCOMPARE(app.ndb->role(), Ferolin::Role::Dyrektor);
        // The block ends only once background reading has stopped, waiting up to 60 s, before app
        // goes out of scope.
        QTRY_VERIFY_WITH_TIMEOUT(!app.ndb->isReadingInBackground(), 60000);
    }

    // Joined once, the folder is an installation: a second join is refused.
    const Run again = runSetup(joinArgs(location.mainDatabase(), location.planDatabase(), folder), password, {});
    // The refusal is the same one a second server-mode run gets.
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("jest już instalacją")), qPrintable(again.err));
}

void TestSetupServer::joinRefusals_data()
{
    QTest::addColumn<QString>("folderHolds"); // "", "database" or "installation"
    QTest::addColumn<QString>("address");     // empty: the private server's
    QTest::addColumn<QString>("main");        // "main"/"plan": the school's; else as given, "fresh": a new name
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("password");    // empty: the right one
    QTest::addColumn<QString>("expected");

    // "database" puts a file dyrdb.gdb in the folder; "installation" writes settings pointing at
    // another server.
    QTest::newRow("folder holds a database") << "database" << "" << "main" << "plan" << "" << "jest już baza danych";
    QTest::newRow("folder is a server installation")
        << "installation" << "" << "main" << "plan" << "" << "jest już instalacją";
    QTest::newRow("server does not answer") << "" << "127.0.0.1:1" << "main" << "plan" << "" << "nie odpowiada na porcie 1";
    QTest::newRow("host with Polish letters") << "" << "serwer-szkoła" << "main" << "plan" << "" << "polskie litery";
    QTest::newRow("wrong password") << "" << "" << "main" << "plan" << "zle-haslo" << "odrzucił logowanie";
    // "fresh" is a name no database on the server has.
    QTest::newRow("main database missing") << "" << "" << "fresh" << "plan" << "" << "nie ma bazy danych";
    // A mistyped alias: never a file made in the server's folder.
    QTest::newRow("alias the server does not know")
        << "" << "" << "main" << "ferolin_plny" << "" << "nie ma bazy danych „ferolin_plny”";
    QTest::newRow("names swapped") << "" << "" << "plan" << "main" << "" << "nie jest główną bazą danych";
    // "foreign" creates a database with an unrelated table, and its name becomes the plan.
    QTest::newRow("plan database another program's")
        << "" << "" << "main" << "foreign" << "" << "nie jest bazą planów lekcji";
    QTest::newRow("one name for both") << "" << "" << "main" << "main" << "" << "muszą mieć różne nazwy";
}

void TestSetupServer::joinRefusals()
{
    QFETCH(QString, folderHolds);
    QFETCH(QString, address);
    QFETCH(QString, main);
    QFETCH(QString, plan);
    QFETCH(QString, password);
    QFETCH(QString, expected);

    const DatabaseLocation location = school().location();
    // Maps the row's word to a database name: the school's main or plan database, a fresh name for
    // "fresh", or the word itself.
    const auto name = [&](const QString &given) {
        if (given == QLatin1String("main"))
            return location.mainDatabase();
        if (given == QLatin1String("plan"))
            return location.planDatabase();
        return given == QLatin1String("fresh") ? m_server->freshDatabaseName(QStringLiteral("brak")) : given;
    };
    std::optional<Ferolin::Setup::ServerDatabase> foreign;
    // The foreign database is made directly with the setup library and holds only a table
    // zamowienia.
    if (plan == QLatin1String("foreign")) {
        foreign = Ferolin::Setup::ServerDatabase{m_server->host(), m_server->port(),
                                                 m_server->freshDatabaseName(QStringLiteral("obca")), m_server->sysdba()};
        Ferolin::Setup::createServerDatabase(*foreign, QStringLiteral("create table zamowienia (id integer);"));
        plan = foreign->name;
    }
    // The guard drops it however the test ends, including an early return from a failing QVERIFY.
    const auto dropForeign = qScopeGuard([&] {
        if (foreign)
            Ferolin::Setup::dropServerDatabase(*foreign);
    });
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("drugi"));
    if (!folderHolds.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        if (folderHolds == QLatin1String("database")) {
            // Any file of that name counts; its content is not a database.
            QFile file(folder + QStringLiteral("/dyrdb.gdb"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("nie ruszać");
        } else {
            // Settings for another server, written into the folder, make it an installation
            // already.
            DatabaseLocation::onServer(QStringLiteral("inny-serwer"), 3050, QStringLiteral("a"), QStringLiteral("b"))
                .write(folder);
        }
    }
    // Hidden files are listed too, so a refusal that left any file behind would change the list.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QString secret = password.isEmpty() ? school().login().password : password;
    const Run run = runSetup(joinArgs(name(main), name(plan), folder, address), secret, {});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(expected), qPrintable(run.err));
    QVERIFY(!run.err.contains(secret) && !run.out.contains(secret));
    // A folder that did not exist must still not exist; one that did must hold exactly what it
    // held.
    if (folderHolds.isEmpty())
        QVERIFY(!QFileInfo::exists(folder));
    else
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    // Checked in every row: no refused join may have created the mistyped alias as a file on the
    // server.
    QVERIFY(!onServer(*m_server, QStringLiteral("ferolin_plny")));
}

void TestSetupServer::usage()
{
    // None of these runs may create this folder, as the last check proves.
    const QString folder = QDir::tempPath() + QStringLiteral("/ferolin-nie-powstanie");
    // --server without --main, --plan or --head is a usage error, exit code 2.
    QCOMPARE(runSetup({QStringLiteral("--server"), QStringLiteral("serwer"), folder}, {}).exitCode, 2);
    // --main with neither mode.
    QCOMPARE(runSetup({QStringLiteral("--main"), QStringLiteral("a"), folder}, {}).exitCode, 2);
    // Nobody could log in to an installation without its head.
    QCOMPARE(runSetup({QStringLiteral("--server"), QStringLiteral("serwer"), QStringLiteral("--main"), QStringLiteral("a"),
                       QStringLiteral("--plan"), QStringLiteral("b"), folder},
                      {})
                 .exitCode,
             2);
    // Joining makes no head, and is one mode at a time.
    const QStringList join{QStringLiteral("--join"), QStringLiteral("serwer"), QStringLiteral("--main"),
                           QStringLiteral("a"), QStringLiteral("--plan"), QStringLiteral("b")};
    QCOMPARE(runSetup(join + QStringList{QStringLiteral("--head"), QStringLiteral("dyr"), folder}, {}).exitCode, 2);
    // --join together with --server.
    QCOMPARE(runSetup(join + QStringList{QStringLiteral("--server"), QStringLiteral("serwer"), folder}, {}).exitCode, 2);
    // join.mid(0, 4) keeps "--join serwer --main a" and leaves out --plan.
    QCOMPARE(runSetup(join.mid(0, 4) + QStringList{folder}, {}).exitCode, 2);
    QVERIFY(!QFileInfo::exists(folder));
}

QTEST_MAIN(TestSetupServer)
#include "tst_setupserver.moc"
