#pragma once

#include "databaselocation.h"

#include <QString>
#include <QStringList>

namespace Ferolin::Setup {

// Splits an SQL script into statements: a statement ends with a semicolon at
// the end of a line; whole-line "--" comments are dropped.
QStringList scriptStatements(const QString &script);

// Creates a new database file and runs the script in it through the Firebird
// C API, every statement in a transaction of its own that is committed before
// the next one starts (so each DDL statement is in force before rows are
// inserted). Throws DbError with the engine's message; a database that failed
// half-way is dropped again, so no half-made file is left behind.
void createDatabase(const QString &file, const QString &script);

// A database on a Firebird server: the server's address, the database's
// name there (an alias or a path on the server) and the login that makes it.
struct ServerDatabase
{
    QString host;
    int port = DatabaseLocation::defaultPort;
    QString name;
    ServerLogin login;
};

// As createDatabase, on a server. The password goes in the attachment's
// parameters, never into a statement's text. A database of that name that
// the server has already is refused, untouched.
void createServerDatabase(const ServerDatabase &database, const QString &script);

// Drops a database on a server; a failure is ignored (there is nothing
// sensible left to do about it where this is called).
void dropServerDatabase(const ServerDatabase &database);

} // namespace Ferolin::Setup
