// Connecting a server installation when something is wrong: each failure is
// named in Polish, the password never shows, and nothing else changes (the
// connections stay closed, the installation's settings stay as they were).
// Runs against the private Firebird server of the test run.

#include "datamodule.h"
#include "privateserver.h"
#include "testhelpers.h"

#include "firebirdscript.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using Ferolin::DatabaseLocation;
using Ferolin::ServerLogin;

namespace {

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestServerConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectsWithTheRightLogin();
    void failuresAreNamedAndChangeNothing_data();
    void failuresAreNamedAndChangeNothing();
    void aLongPasswordThatFitsIsAccepted();
    void theConnectionIsEncrypted();
    void aServerWithoutEncryptionIsRefused();

private:
    std::unique_ptr<ServerInstallation> m_installation;
};

void TestServerConnection::initTestCase()
{
    m_installation = std::make_unique<ServerInstallation>();
}

void TestServerConnection::cleanupTestCase()
{
    m_installation.reset();
}

void TestServerConnection::connectsWithTheRightLogin()
{
    Ferolin::DataModule ndb;
    ndb.setServerLogin(m_installation->login());
    ndb.connectDatabases(m_installation->folder());
    QVERIFY(ndb.ZConnection1->isConnected());
    QVERIFY(ndb.ZConnection2->isConnected());
    QVERIFY(ndb.ZConnection1->isOnServer());
    QCOMPARE(ndb.location(), m_installation->location());
}

void TestServerConnection::failuresAreNamedAndChangeNothing_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");     // 0: the private server's
    QTest::addColumn<QString>("main"); // empty: the installation's
    QTest::addColumn<QString>("user"); // empty: the head's
    QTest::addColumn<QString>("password"); // empty: the right one
    QTest::addColumn<QString>("expected");

    const QString right;
    // Port 1 is never a Firebird server's; nothing listens there on loopback.
    QTest::newRow("server down or port closed")
        << "127.0.0.1" << 1 << "" << "" << right << "Serwer baz danych 127.0.0.1 nie odpowiada na porcie 1";
    QTest::newRow("host that does not resolve")
        << "nie-ma-takiego-serwera.invalid" << 0 << "" << "" << right
        << "Nie znaleziono serwera „nie-ma-takiego-serwera.invalid”";
    QTest::newRow("wrong password")
        << "127.0.0.1" << 0 << "" << "" << "zle-haslo" << "odrzucił logowanie: nieprawidłowa nazwa użytkownika lub hasło";
    QTest::newRow("unknown user")
        << "127.0.0.1" << 0 << "" << "NIKT" << "zle-haslo" << "odrzucił logowanie";
    QTest::newRow("wrong password of 200 characters")
        << "127.0.0.1" << 0 << "" << "" << QString(200, QLatin1Char('z')) << "odrzucił logowanie";
    QTest::newRow("password of 200 Polish letters")
        << "127.0.0.1" << 0 << "" << "" << QString(200, QChar(0x017c)) << "Hasło jest za długie (200 znaków)";
    QTest::newRow("user name with a quote")
        << "127.0.0.1" << 0 << "" << "SYS'DBA" << right << "Nazwa użytkownika „SYS'DBA” zawiera niedozwolone znaki";
    QTest::newRow("database name with Polish letters")
        << "127.0.0.1" << 0 << "baza_szkoły" << "" << right << "zawiera polskie litery";
    QTest::newRow("database name with blanks")
        << "127.0.0.1" << 0 << "baza szkoly" << "" << right << "zawiera odstęp";
    QTest::newRow("database not on the server")
        << "127.0.0.1" << 0 << "nie_ma_takiej_bazy" << "" << right << "nie ma bazy danych „nie_ma_takiej_bazy”";
}

void TestServerConnection::failuresAreNamedAndChangeNothing()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, main);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, expected);

    const PrivateServer &server = m_installation->server;
    const DatabaseLocation right = m_installation->location();
    const QString folder = m_installation->folder();
    // The settings are written as an administrator would have them; the
    // data module only reads them, so they must come out unchanged.
    DatabaseLocation::onServer(host, port ? port : server.port(), main.isEmpty() ? right.mainDatabase() : main,
                               right.planDatabase())
        .write(folder);
    const QByteArray settingsBefore = fileHash(DatabaseLocation::settingsFile(folder));
    const QString secret = password.isEmpty() ? m_installation->login().password : password;

    Ferolin::DataModule ndb;
    ndb.setServerLogin({user.isEmpty() ? m_installation->login().user : user, secret});
    const QString message = errorOf([&] { ndb.connectDatabases(folder); });
    const QByteArray settingsAfter = fileHash(DatabaseLocation::settingsFile(folder));
    right.write(folder);

    QVERIFY2(message.contains(expected), qPrintable(message));
    QVERIFY2(!message.contains(secret), "the password is never shown");
    QVERIFY(!ndb.ZConnection1->isConnected());
    QVERIFY(!ndb.ZConnection2->isConnected());
    QCOMPARE(settingsAfter, settingsBefore);

    // The installation itself is untouched: the right login still opens it.
    Ferolin::DataModule again;
    again.setServerLogin(m_installation->login());
    again.connectDatabases(folder);
    again.openDataSets();
    QVERIFY(again.tdyr->isActive());
}

// The engine's limit is 255 bytes; a password of 200 plain characters is a
// password like any other, set and used.
void TestServerConnection::aLongPasswordThatFitsIsAccepted()
{
    const QString longPassword = QString(200, QLatin1Char('d')) + QStringLiteral("-Haslo");
    {
        Ferolin::Connection admin(QStringLiteral("admin"));
        const PrivateServer &server = m_installation->server;
        admin.setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
        admin.setDatabase(m_installation->location().mainDatabase());
        admin.connect();
        admin.run(QStringLiteral("create or alter user DLUGIE_HASLO password '%1' using plugin Srp").arg(longPassword), {},
                  [](QSqlQuery &) {});
        // A user of the school, as any who logs in.
        admin.execute(QStringLiteral("grant BIBLIOTEKA to DLUGIE_HASLO"));
    }
    Ferolin::DataModule ndb;
    ndb.setServerLogin({QStringLiteral("DLUGIE_HASLO"), longPassword});
    ndb.connectDatabases(m_installation->folder());
    QVERIFY(ndb.ZConnection1->isConnected());
    QVERIFY(ndb.ZConnection2->isConnected());
}

void TestServerConnection::theConnectionIsEncrypted()
{
    Ferolin::DataModule ndb;
    ndb.setServerLogin(m_installation->login());
    ndb.connectDatabases(m_installation->folder());
    QString encrypted;
    QString protocol;
    ndb.ZConnection1->run(QStringLiteral("select rdb$get_context('SYSTEM', 'WIRE_ENCRYPTED'), mon$remote_protocol "
                                         "from mon$attachments where mon$attachment_id = current_connection"),
                          {}, [&](QSqlQuery &query) {
                              QVERIFY(query.next());
                              encrypted = query.value(0).toString();
                              protocol = query.value(1).toString().trimmed();
                          });
    QCOMPARE(encrypted, QStringLiteral("TRUE"));
    QCOMPARE(protocol, QStringLiteral("TCPv4"));
}

// A second private server, configured to let connections go unencrypted:
// the program refuses to work over such a link.
// On a machine whose own firebird.conf requires encryption (as the README's
// server steps set it) as on one whose does not: the test's client has a
// configuration of its own.
void TestServerConnection::aServerWithoutEncryptionIsRefused()
{
    // Stopped when the test ends, however it ends.
    OwnServer own(QStringLiteral("Disabled"));
    const PrivateServer &server = own.server();
    const QString name = server.freshDatabaseName(QStringLiteral("jawna"));
    const QString made = errorOf([&] {
        Ferolin::Setup::createServerDatabase({server.host(), server.port(), name, server.sysdba()},
                                             QStringLiteral("create table t (a integer);"));
    });
    QVERIFY2(made.isEmpty(), qPrintable(made));
    Ferolin::Connection db(QStringLiteral("unencrypted"));
    db.setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
    db.setDatabase(name);
    const QString message = errorOf([&] { db.connect(); });
    QVERIFY2(message.contains(QStringLiteral("nie jest szyfrowane")), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("WireCrypt = Required")));
    QVERIFY(!db.isConnected());
}

QTEST_GUILESS_MAIN(TestServerConnection)
#include "tst_serverconnection.moc"
