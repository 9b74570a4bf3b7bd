#pragma once

#include "databaselocation.h"
#include "timetablefiles.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace Ferolin::Setup {

// Names of what makes an installation, relative to its folder.
inline const QString mainDatabaseFile = QStringLiteral("dyrdb.gdb");
inline const QString planDatabaseFile = QStringLiteral("bazadyrplan.fdb");
inline const QString helpFile = QStringLiteral("pomoc.pdf");
inline const QString programFile = QStringLiteral("ferolin");
inline const QStringList dataFolders = {timetableFolder, QStringLiteral("dokumenty"), QStringLiteral("moje dokumenty")};

// A refusal or failure of the installation creator, in words for the user.
class SetupError : public std::runtime_error
{
public:
    explicit SetupError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
};

// Creates both database files in folder (which must exist) from the schema
// scripts and brings them to the latest schema version by every upgrade step
// (upgrades.h). Throws SetupError if either file exists already (touching nothing)
// and DbError if the engine fails; on any failure neither new file remains.
// Returns the paths it made.
QStringList createDatabases(const QString &folder);

// Creates both databases on the server of location, under its two names,
// from the schema scripts and every upgrade step, as login (who must be
// allowed to create databases there). Throws SetupError for a location or
// login that cannot be used (sending nothing) and DbError for what the server
// refuses; on any failure neither new database remains.
void createServerDatabases(const DatabaseLocation &location, const ServerLogin &login);

// Lays out a complete new installation in folder, making it and its missing
// parents: both databases, the data folders, and the program and help
// document copied from programDir. Refuses with SetupError, touching nothing,
// when a database file is already there. Returns the paths it made.
QStringList install(const QString &folder, const QString &programDir);

// As install, with the databases made on the server of location (as
// createServerDatabases does), the school's first user `head` made there with
// the role DYREKTOR (login must be allowed to make users: the server's
// administrator), and the location written into the folder's settings
// instead of database files in it. Refuses a folder that holds an
// installation already. On any failure the new login and both new databases
// are dropped again.
QStringList installOnServer(const QString &folder, const QString &programDir, const DatabaseLocation &location,
                            const ServerLogin &login, const ServerLogin &head);

// Checks, as login, that both databases of location answer on its server
// (as the program connects at its start, encryption included) and that each
// is the program's database of its kind: the main one and the plan one.
// Throws SetupError or DbError in words for the user; changes nothing.
void checkServerDatabases(const DatabaseLocation &location, const ServerLogin &login);

// Lays out another computer's installation of a school whose databases are
// on the server of location already: the data folders, the program and help
// document, and the location written into the folder's settings as
// installOnServer writes it. Makes no database and keeps no password: login
// serves checkServerDatabases alone, which runs after the folder was found
// free and before anything is made. Refuses, touching nothing, a folder that
// holds an installation or a database file, a server that does not answer
// and a name that is not the program's database there.
QStringList joinServer(const QString &folder, const QString &programDir, const DatabaseLocation &location,
                       const ServerLogin &login);

// Makes head a new login of the server with the role DYREKTOR in both
// databases of location, as login (the server's administrator).
void appointHead(const DatabaseLocation &location, const ServerLogin &login, const ServerLogin &head);

// As install, but without a copy of the program: for a program installed
// elsewhere (by the system's package), which later upgrades replace where it
// is, working on this folder.
QStringList installData(const QString &folder, const QString &programDir);

} // namespace Ferolin::Setup
