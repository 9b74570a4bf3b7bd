#pragma once

#include "databaselocation.h"

#include <QString>

#include <functional>

namespace Ferolin::Firebird {

// The engine's service manager for backups in its own portable format (the
// format of gbak), with the backup's bytes passing through this program: the
// backup is written to a file here and a restore reads one from here, so a
// server may be another computer with no share between the two. Without a
// host, the embedded engine does the same for a file of this computer.
//
// Every failure throws DbError: a sentence in Polish saying what failed,
// then the engine's own words. The password goes into the attachment's
// parameters only and is never part of a message.
class Services
{
public:
    // Bytes written or read so far.
    using Progress = std::function<void(qint64 bytes)>;

    // The embedded engine.
    Services();
    // The server at host:port, as login, working in role (empty: none). A
    // school's head backs up with RDB$ADMIN, which the head holds in both
    // databases: the school roles do not reach every object a backup reads.
    Services(const QString &host, int port, const ServerLogin &login, const QString &role = {});

    bool isOnServer() const { return !m_host.isEmpty(); }

    // Backs database (a file for the embedded engine, a name on the server)
    // up into file, made anew (a file of that name is replaced). One
    // transaction of the engine reads the whole database: the backup is one
    // moment of it, while other computers go on writing. Returns the size.
    qint64 backup(const QString &database, const QString &file, const Progress &progress = {}) const;

    // Makes a new database from a backup file made by backup(). A database
    // of that name that exists already is refused and left untouched; a
    // restore that fails leaves no database behind.
    void restore(const QString &file, const QString &database, const Progress &progress = {}) const;

    // Removes a database of the server (or a file of the embedded engine).
    // Throws DbError when it cannot be opened or removed.
    void drop(const QString &database) const;

    // Whether a database of that name exists and opens for this login.
    bool exists(const QString &database) const;

    // Whether the server has a database of that name: true when it opens
    // for this login, false when the server says there is none. Anything
    // else (the login refused, the server out of reach) throws DbError
    // saying so in Polish: then nobody can tell, which exists() does not say.
    bool present(const QString &database) const;

    // As drop, for a database that may be gone already: returns false when
    // present() finds none. A login without the right to drop it is told so.
    bool dropIfPresent(const QString &database) const;

private:
    qint64 backupInProcess(const QString &database, const QString &file, const QString &sentence,
                           const Progress &progress) const;
    QString m_host;
    int m_port = 0;
    ServerLogin m_login;
    QString m_role;
};

} // namespace Ferolin::Firebird
