#pragma once

#include "databaselocation.h"
#include "roles.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace Ferolin {
class Connection;
class DataModule;
}

// The Firebird client of every process that links this (a test and what it
// starts) reads a configuration of its own, made when it loads, instead of
// the machine's /etc/firebird/3.0/firebird.conf: a machine set up as the
// README says (WireCrypt = Required there) would otherwise change what the
// tests see. Its folder, named by FIREBIRD.
QString testClientConfiguration();

// How long a test waits for a change to come back from the server and be
// acted on: on an idle machine well within a second (the live-list
// benchmarks measure it), here with room for a machine busy with other
// tests; a test that passes waits no longer than it takes. Four suites at
// once beside a busy processor on two cores took over five seconds.
constexpr int liveChangeWait = 30000;

// The private Firebird server the server-mode tests run against: started
// for the run by firebird-server.sh (a CTest fixture) on 127.0.0.1, on a port
// of its own, wire encryption required. FEROLIN_TEST_SERVER names its folder.
class PrivateServer
{
public:
    // Throws std::runtime_error when the test runs without the fixture.
    PrivateServer();
    // The server whose folder firebird-server.sh made in folder.
    explicit PrivateServer(const QString &folder);

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    Ferolin::ServerLogin sysdba() const;
    // Two aliases its databases.conf defines, for databases made there.
    static QString mainAlias() { return QStringLiteral("ferolin_glowna"); }
    static QString planAlias() { return QStringLiteral("ferolin_plany"); }

    // The name of a database not made yet, unique in this run: a path in
    // the server's database folder.
    QString freshDatabaseName(const QString &stem) const;
    // A location on this server with two fresh database names.
    Ferolin::DatabaseLocation freshLocation() const;
    // A user name not taken on this server in this run, with a password:
    // the server's users are shared by all the tests of the run.
    Ferolin::ServerLogin freshLogin(const QString &stem) const;

private:
    QString m_folder;
    int m_port = 0;
    QString m_password;
};

// A Firebird server of one test's own, made as the run's private server is,
// for a test that stops it and starts it again: the run's server is shared
// with the tests running beside it.
class OwnServer
{
public:
    // Starts it; throws std::runtime_error when it does not start. It ends
    // with this process even when the test aborts. wireCrypt is the
    // server's WireCrypt setting.
    explicit OwnServer(const QString &wireCrypt = QStringLiteral("Required"));
    // Stops it and removes its folder with its databases.
    ~OwnServer();

    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    const PrivateServer &server() const { return *m_server; }

    // Ends the server at once, as when its computer goes off: its clients
    // are not told, their connections just stop answering. Its databases,
    // port and password stay.
    void halt();
    // Starts the halted server again on the same port.
    void resume();
    // Stops the server's process where it is (SIGSTOP): its port still takes
    // connections and the system still acknowledges what clients send, but
    // nothing answers, as with a hung server or a pulled cable. thaw()
    // lets it go on (SIGCONT); the destructor does so first, and so does a
    // test that aborts, through the server's watch for the test's end.
    void freeze();
    void thaw();

private:
    void script(const QString &command);

    QTemporaryDir m_dir;
    QString m_wireCrypt;
    std::unique_ptr<PrivateServer> m_server;
    bool m_frozen = false;
};

// A server installation for one test: both databases made on the private
// server as ferolin-setup makes them, with its head (role DYREKTOR), and an
// installation folder with the data folders and settings that point at them.
// Both databases and the users made through it are dropped when it goes.
class ServerInstallation
{
public:
    ServerInstallation();
    // On another server than the run's (OwnServer).
    explicit ServerInstallation(const PrivateServer &onServer);
    ~ServerInstallation();

    ServerInstallation(const ServerInstallation &) = delete;
    ServerInstallation &operator=(const ServerInstallation &) = delete;

    // The installation folder, ending with a separator.
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    Ferolin::DatabaseLocation location() const { return m_location; }
    // The head's login, as the program logs in.
    Ferolin::ServerLogin login() const { return m_head; }
    // A new user of the school in the role, made as the head makes one.
    Ferolin::ServerLogin addUser(Ferolin::Role role, const QString &stem = QStringLiteral("u"));
    // The server administrator's own connection to one of the databases
    // (the main one or the plan one), for what a fixture needs beyond any
    // school role: a trigger, an exception, a user the school never made.
    std::unique_ptr<Ferolin::Connection> administration(const QString &database) const;

    PrivateServer server;

private:
    QTemporaryDir m_dir;
    Ferolin::DatabaseLocation m_location;
    Ferolin::ServerLogin m_head;
    QStringList m_users;
};

// A login of the server that may make databases and users, as the server's
// administrator makes one for a school's future head, e.g. to move an
// embedded installation: here the head of another school on the same
// server. Dropped with that installation.
struct ServerMover
{
    ServerInstallation other;
    Ferolin::ServerLogin login = other.addUser(Ferolin::Role::Dyrektor, QStringLiteral("przenosi"));
};

// One computer of the school: a data module logged in to the installation's
// databases (as the head, or as login), every dataset its role reads open.
// The role a login works in once both databases are connected; none when the
// login is refused.
std::optional<Ferolin::Role> roleAtLogin(const ServerInstallation &installation, const Ferolin::ServerLogin &login);

std::unique_ptr<Ferolin::DataModule> openedDataModule(const ServerInstallation &installation);
std::unique_ptr<Ferolin::DataModule> openedDataModule(const ServerInstallation &installation,
                                                      const Ferolin::ServerLogin &login);
