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

// A server installation for one test: both databases made on the private
// server as ferolin-setup makes them, and an installation folder with the
// data folders and settings that point at them. Both databases are dropped when it goes.
class ServerInstallation
{
public:
    ServerInstallation();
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
