// The whole program started on a server installation: "Logowanie" comes
// first, and then start-up goes on as on an embedded one; a user who gives up
// gets the program without data and a message that says so, not a word
// about a missing database file.

#include "application.h"
#include "connection.h"
#include "firebirdscript.h"
#include "datamodule.h"
#include "mainwindow.h"
#include "modalanswers.h"
#include "privateserver.h"
#include "testinstallation.h"
#include "upgrades.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Ferolin;

Q_DECLARE_METATYPE(Ferolin::Role)

namespace {

ModalAnswers::Answer logInAs(const QString &user, const QString &password)
{
    return [=](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("Logowanie"));
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("uzytkownik")), user);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("haslo")), password);
        dialog->findChild<QPushButton *>(QStringLiteral("zaloguj"))->click();
    };
}

Connection &connectTo(Connection &db, const ServerInstallation &installation, const QString &database)
{
    const PrivateServer &server = installation.server;
    db.setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
    db.setDatabase(database);
    db.connect();
    return db;
}

} // namespace

class TestServerStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_installation.reset(); }
    void startsAfterTheLogin();
    void titleNamesTheLoginAndItsRole_data();
    void titleNamesTheLoginAndItsRole();
    void givingUpLeavesTheProgramWithoutData();
    void olderDatabasesAreUpgradedAtStart_data();
    void olderDatabasesAreUpgradedAtStart();

private:
    std::unique_ptr<ServerInstallation> m_installation;
};

void TestServerStartup::initTestCase()
{
    m_installation = std::make_unique<ServerInstallation>();
    // A school, so that start-up does not ask for the institution type.
    Connection db(QStringLiteral("prepare"));
    const PrivateServer &server = m_installation->server;
    db.setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
    db.setDatabase(m_installation->location().mainDatabase());
    db.connect();
    db.execute(QStringLiteral("update ver set typ2 = ?"), {2});
}

void TestServerStartup::startsAfterTheLogin()
{
    ModalAnswers answers;
    answers.then(logInAs(m_installation->login().user, m_installation->login().password));
    {
        Application app(m_installation->folder());
        app.start();
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.messageBoxes().size(), 0);
        QCOMPARE(answers.unexpected(), 0);
        // The catalogue through a connection of its own, with the same login.
        QTRY_VERIFY_WITH_TIMEOUT(!app.ndb->isReadingInBackground(), 60000);
        QCOMPARE(app.ndb->catalogueRead()->state(), BackgroundRead::State::Ready);
        for (DataSet *dataSet : app.ndb->dataSets())
            QVERIFY2(dataSet->isActive(), qPrintable(dataSet->objectName()));
        QVERIFY(app.ndb->ZConnection1->isOnServer());
        // Whose window it is: the login as the engine knows it, and its role.
        QCOMPARE(app.Form1->windowTitle(),
                 QStringLiteral("Ferolin — %1 (dyrektor)").arg(m_installation->login().user.toUpper()));
    }
}

void TestServerStartup::titleNamesTheLoginAndItsRole_data()
{
    QTest::addColumn<Role>("role");
    QTest::addColumn<QString>("caption");
    QTest::newRow("secretary") << Role::Sekretariat << "sekretariat";
    QTest::newRow("librarian") << Role::Biblioteka << "biblioteka";
}

void TestServerStartup::titleNamesTheLoginAndItsRole()
{
    QFETCH(Role, role);
    QFETCH(QString, caption);
    const ServerLogin login = m_installation->addUser(role, QStringLiteral("tytul"));
    ModalAnswers answers;
    answers.then(logInAs(login.user.toLower(), login.password));
    Application app(m_installation->folder());
    app.start();
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(app.Form1->windowTitle(), QStringLiteral("Ferolin — %1 (%2)").arg(login.user.toUpper(), caption));
}

void TestServerStartup::givingUpLeavesTheProgramWithoutData()
{
    ModalAnswers answers;
    answers.then(ModalAnswers::clickButton(QStringLiteral("anuluj")));
    answers.then(ModalAnswers::pressOkInMessageBox());
    {
        Application app(m_installation->folder());
        app.start();
        QCOMPARE(answers.pending(), 0);
        const QList<ModalAnswers::Seen> boxes = answers.messageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].headline, QStringLiteral("Nie udało się otworzyć baz danych."));
        QVERIFY2(boxes[0].details.startsWith(QStringLiteral("Nie zalogowano do serwera baz danych")), qPrintable(boxes[0].details));
        QVERIFY(!boxes[0].text.contains(QStringLiteral("pliku")));
        QVERIFY(!app.ndb->ZConnection1->isConnected());
        QVERIFY(!app.ndb->tdyr->isActive());
        QCOMPARE(app.Form1->windowTitle(), QStringLiteral("Ferolin"));
    }
}

void TestServerStartup::olderDatabasesAreUpgradedAtStart_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("upgraded") << false;
    QTest::newRow("a step refused") << true;
}

// Both databases as an older program left them on the server: the first
// start of this one adds what they lack, in the server's own transactions.
void TestServerStartup::olderDatabasesAreUpgradedAtStart()
{
    QFETCH(bool, refused);
    ServerInstallation installation;
    // Both databases as the first program made them: the schema scripts
    // alone, none of the later steps.
    const PrivateServer &server = installation.server;
    for (const auto &[name, script] : {std::pair{installation.location().mainDatabase(), QStringLiteral("dyrdb.sql")},
                                       std::pair{installation.location().planDatabase(), QStringLiteral("bazadyrplan.sql")}}) {
        const Setup::ServerDatabase database{server.host(), server.port(), name, server.sysdba()};
        Setup::dropServerDatabase(database);
        Setup::createServerDatabase(database, schemaScript(script));
        // The school's head holds the engine's administrator role there, as
        // the server's administrator grants it: the one who may upgrade.
        Connection admin(QStringLiteral("admin"));
        connectTo(admin, installation, name);
        admin.execute(QStringLiteral("grant rdb$admin to user ") + installation.login().user);
    }
    {
        Connection db(QStringLiteral("older"));
        connectTo(db, installation, installation.location().mainDatabase());
        QCOMPARE(Schema::storedVersion(db), 0);
        db.execute(QStringLiteral("update ver set typ2 = ?"), {2});
        // A class short of timetable rows, which the first step completes.
        db.execute(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
        for (int row = 0; row < 5; ++row)
            db.execute(QStringLiteral("insert into planl (idp) values (1)"));
        if (refused) {
            db.execute(QStringLiteral("create exception e_planl 'Plan zablokowany'"));
            db.execute(QStringLiteral("create trigger t_planl for planl before insert as begin exception e_planl; end"));
        }
    }

    ModalAnswers answers;
    // A refusal is said in the login window, which stays open; the user
    // gives up there.
    QString said;
    answers.then([&](QWidget *dialog) {
        logInAs(installation.login().user, installation.login().password)(dialog);
        if (!refused)
            return;
        said = dialog->findChild<QLabel *>(QStringLiteral("blad"))->text();
        dialog->findChild<QPushButton *>(QStringLiteral("anuluj"))->click();
    });
    if (refused)
        answers.then(ModalAnswers::pressOkInMessageBox());
    {
        Application app(installation.folder());
        app.start();
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(answers.messageBoxes().size(), refused ? 1 : 0);
        if (refused) {
            QVERIFY2(said.contains(QStringLiteral("Plan zablokowany"))
                         && said.contains(QStringLiteral("pozostała w stanie sprzed tego kroku")),
                     qPrintable(said));
            QVERIFY(!app.ndb->ZConnection1->isConnected());
        }
        // The catalogue comes in the background.
        QTRY_VERIFY_WITH_TIMEOUT(!app.ndb->isReadingInBackground(), 60000);
        for (DataSet *dataSet : app.ndb->dataSets())
            QCOMPARE(dataSet->isActive(), !refused);
    }

    const Schema::UpgradeSteps &steps = Schema::upgradeSteps();
    Connection db(QStringLiteral("after"));
    connectTo(db, installation, installation.location().mainDatabase());
    Connection plan(QStringLiteral("after-plan"));
    connectTo(plan, installation, installation.location().planDatabase());
    int rows = 0;
    db.run(QStringLiteral("select count(*) from planl where idp = 1"), {},
           [&](QSqlQuery &query) { rows = query.next() ? query.value(0).toInt() : -1; });
    // The refused step changed nothing; the plan database, upgraded second,
    // was not reached.
    QCOMPARE(rows, refused ? 5 : 16);
    QCOMPARE(Schema::storedVersion(db), refused ? 0 : int(steps.main.size()));
    QCOMPARE(Schema::storedVersion(plan), refused ? 0 : int(steps.plan.size()));
    // Whoever upgraded the databases to the school's roles is their head.
    if (!refused) {
        DataModule ndb;
        ndb.setServerLogin(installation.login());
        ndb.connectDatabases(installation.folder());
        QCOMPARE(ndb.role(), Role::Dyrektor);
    }
}

QTEST_MAIN(TestServerStartup)
#include "tst_serverstartup.moc"
