#pragma once

#include "databaselocation.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace Ferolin {
class DataModule;
}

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
    // Starts it; throws std::runtime_error when it does not start.
    OwnServer();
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

private:
    void script(const QString &command);

    QTemporaryDir m_dir;
    std::unique_ptr<PrivateServer> m_server;
};

// A server installation for one test: both databases made on the private
// server as ferolin-setup makes them, and an installation folder with the
// data folders and settings that point at them. Both databases are dropped when it goes.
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
    Ferolin::ServerLogin login() const { return server.sysdba(); }

    PrivateServer server;

private:
    QTemporaryDir m_dir;
    Ferolin::DatabaseLocation m_location;
};

// One computer of the school: a data module logged in to the installation's
// databases, every dataset open.
std::unique_ptr<Ferolin::DataModule> openedDataModule(const ServerInstallation &installation);
