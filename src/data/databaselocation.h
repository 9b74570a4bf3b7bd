#pragma once

#include <QString>

namespace Ferolin {

// Where an installation keeps its two databases: in the installation folder,
// opened by the embedded engine (the default, and all a head alone ever
// needs), or on one Firebird server, given as host, port and the two database
// names (aliases of the server's databases.conf, or paths on the server).
//
// The choice lives in the installation folder's "ferolin.ini", group
// [baza_danych]; a file without that group is an embedded installation. The
// file never holds a user name's password: server logins are asked for at
// start-up and kept in memory only.
//
// Later server-mode work belongs beside this: the roles read at login, the
// engine events that tell datasets their table changed, and moving an
// embedded installation to a server.
class DatabaseLocation
{
public:
    static constexpr int defaultPort = 3050;

    static DatabaseLocation embedded();
    static DatabaseLocation onServer(const QString &host, int port, const QString &mainDatabase,
                                     const QString &planDatabase);

    bool isServer() const { return m_server; }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    // The database names on the server; empty for an embedded installation.
    QString mainDatabase() const { return m_mainDatabase; }
    QString planDatabase() const { return m_planDatabase; }

    // What makes the location unusable, in words for the user; empty when it
    // can be used. Checked before anything goes to the network.
    QString problem() const;

    // "ferolin.ini" in folder (which may or may not end with a separator).
    static QString settingsFile(const QString &folder);

    // The installation's location. Throws DbError when the settings name a
    // mode this program does not know or a server location that cannot be
    // used, so that a damaged file is never taken for an embedded installation.
    static DatabaseLocation read(const QString &folder);
    // Writes the location into folder's settings, leaving the rest of the
    // file as it is. Throws DbError when the file cannot be written.
    void write(const QString &folder) const;

    // Reads "HOST" or "HOST:PORT" (an IPv6 address in brackets: "[::1]:3050").
    // Returns false with the reason in problem when it is not a server's address.
    static bool parseServer(const QString &text, QString &host, int &port, QString &problem);

    bool operator==(const DatabaseLocation &other) const = default;

private:
    bool m_server = false;
    QString m_host;
    int m_port = defaultPort;
    QString m_mainDatabase;
    QString m_planDatabase;
};

// A user's name and password for a server, kept in memory only.
struct ServerLogin
{
    QString user;
    QString password;
};

// What makes a login unusable before it is sent, in words for the user;
// empty when it may be sent. Never repeats the password.
QString loginProblem(const ServerLogin &login);

// The engine's words about a failed connection to a server, turned into a
// message for the user that says what happened (the server does not answer,
// the host is unknown, the login was refused, the database is missing ...),
// followed by the engine's own words. database is the name on the server.
QString serverConnectionMessage(const QString &engineMessage, const QString &host, int port, const QString &database);

} // namespace Ferolin
