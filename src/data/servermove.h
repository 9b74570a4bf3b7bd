#pragma once

#include "databaselocation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Ferolin {

class Connection;

// What a database holds, counted: its tables (upper case, by name), the rows
// of each, read in one transaction, and its schema version.
struct DatabaseCensus
{
    QStringList tables;
    QList<qint64> rows;
    int version = 0;

    bool operator==(const DatabaseCensus &other) const = default;
};
DatabaseCensus censusOf(Connection &connection);
// The census of a database on the server of location, by a connection of
// its own in role (usable on any thread).
DatabaseCensus serverCensus(const DatabaseLocation &location, const ServerLogin &login, const QString &database,
                            const QString &role = {});

// Names the first difference between what was (before) and what is (after),
// for the database named; empty when they agree.
QString censusDifference(const DatabaseCensus &before, const DatabaseCensus &after, const QString &database);

// Why login cannot move an installation (empty when it can): the server's
// administrator (SYSDBA) may not, since the program never logs in as it.
QString moverProblem(const ServerLogin &login);

// Moves the embedded installation in programFolder onto the server of
// target, as login: each database of the folder is backed up by the engine
// into a private working folder of the installation, restored on the server
// under its name through the service manager, and the server's copy is
// counted against the file (every table's rows and the schema version);
// the classes' timetable files (folder "plany") go into the plan database,
// byte for byte, and are counted among its timetables' rows there. The
// login, owner of the restored databases, becomes the school's head there:
// DYREKTOR and RDB$ADMIN in both. Only then are the installation's settings
// rewritten to point at the server. SYSDBA is refused (moverProblem).
//
// The local files stay where they are, with the same data, until the user
// removes them. On any failure the settings are not written, what this call
// made on the server is dropped again, and DbError says what failed (a
// database name the server has already is refused, untouched). What it
// makes is written down in the installation first: what a move cut short
// by the program's end left on this server is dropped before anything else
// (unfinishedMoveNotice names it until then; a database it cannot drop
// stays named). progress
// gets 0 to 100 and the step, from the thread that runs this (which need not
// be the user interface's).
void moveToServer(const QString &programFolder, const DatabaseLocation &target, const ServerLogin &login,
                  const std::function<void(int percent, const QString &step)> &progress = {});

// What start-up says when a move was cut short by the program's end: the
// databases it may have left on which server, and who removes them; empty
// when no move was.
QString unfinishedMoveNotice(const QString &programFolder);

// The databases a move cut short may have left on one server.
struct UnfinishedMove
{
    QString host;
    int port = 0;
    QStringList databases;
};
// Those of the installation, a server each; none when no move was cut short.
QList<UnfinishedMove> unfinishedMoves(const QString &programFolder);
// The notice for one server's.
QString unfinishedMoveNotice(const UnfinishedMove &move);

// Drops move's databases from its server as login (the server's
// administrator, or the login that made them), each leaving the
// installation's record as it goes or is found gone already. Throws DbError
// saying why when the server keeps one (the login refused or without the
// right, the server out of reach): it and the rest stay recorded, and
// named at the next start. The password is used for this alone.
void removeUnfinishedMove(const QString &programFolder, const UnfinishedMove &move, const ServerLogin &login);

} // namespace Ferolin
