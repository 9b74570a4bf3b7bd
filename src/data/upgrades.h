#pragma once

#include "roles.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Ferolin {

class Connection;

// Schema versions and the upgrades between them.
//
// Each database file keeps its version in the one-row table
// WERSJA_SCHEMATU (column WERSJA): the number of its upgrade steps applied.
// A file without that table is version 0, the schema of the scripts in
// src/data/schema as the installation creator first ran them. Those scripts
// stay as they are: every later change of the schema is a step appended to
// the list of its file in upgrades.cpp, so that an installation of any age
// reaches the same schema as a new one (the creator applies every step too).
//
// Adding a step: append {description, statements(...)} or a function to the
// list of its file, never reorder or remove one. A step runs in one
// transaction with the raising of the version: it is done whole or not at
// all. The engine brings a new table or column into force only at commit, so
// a step that fills what an earlier statement of it created goes in a step of
// its own, after it.
namespace Schema {

// The names of the two files, relative to the program folder.
inline const QString mainDatabaseFile = QStringLiteral("dyrdb.gdb");
inline const QString planDatabaseFile = QStringLiteral("bazadyrplan.fdb");

struct UpgradeStep
{
    QString description;                   // in words, for the error message
    std::function<void(Connection &)> apply; // runs inside the step's transaction
};

// A step that runs the statements in order, without parameters. Named
// parameters are not needed in DDL and Qt would take ":name" for one.
UpgradeStep statements(const QString &description, const QStringList &sql);

// The event a table's triggers post after each insert, update or delete; it
// reaches the other connections when the change is committed. Table names are
// taken as unquoted (upper case).
QString changeEventName(const QString &table);

// A step that gives each table the trigger posting its change event, so that
// other computers' lists of it can be read again. Embedded files carry them
// too: nobody listens there, and one schema serves both kinds of installation.
UpgradeStep changeEvents(const QString &description, const QStringList &tables);

// The log of changed rows of the large tables (see changelog.h): its table,
// the generator numbering its entries, and the tables whose triggers write
// to it (stored names), each keyed by its integer RID. Only connections
// through the network write entries: an embedded file has no other
// computer to tell, and its writes cost nothing more.
QString changeLogTable();
QString changeLogGenerator();
QStringList changeLoggedTables();
// The school's roles (roles.h) and their rights on the objects of a file,
// each granted what its line of Schema::objectRights (schemarights.h) says,
// the one list of the roles' rights. schoolRoles, a step near the end of
// each list, grants every object the steps before it made; a step appended
// after it creates its objects and grants them in the same step (the engine
// takes a grant on an object made earlier in the same transaction), e.g.
//     {QStringLiteral("rejestr czegoś nowego"), [](Connection &db) {
//          db.run(QStringLiteral("create table nowa_tabela (...)"), {}, [](QSqlQuery &) {});
//          grantTable(db, QStringLiteral("nowa_tabela")); // its line in objectRights
//      }},
// or, for objects made by an earlier step, a step of grantTables. A step made
// with tablesWithChangeEvents (upgrades.cpp) grants its tables itself when the
// file already has the roles, wherever it stands in the list. Without the
// grant no user of a server installation can read the table:
// tst_upgrade::everyObjectIsGrantedToTheSchoolRoles names each object left
// without its grants, and each object missing from the list.
void grantTable(Connection &db, const QString &table);
// For a table outside the list: every right to the head and the office, to
// the library what `library` says.
void grantTable(Connection &db, const QString &table, Access library);
void grantSequence(Connection &db, const QString &sequence, Access library = Access::None);
void grantProcedure(Connection &db, const QString &procedure, Access library = Access::None);
UpgradeStep grantTables(const QString &description, const QList<std::pair<QString, Access>> &tables);

// The step that makes the school's roles in a file and grants them every
// object the file has at that moment, as Schema::objectRights says.
UpgradeStep schoolRoles(const QString &description);

struct UpgradeSteps
{
    QList<UpgradeStep> main; // dyrdb.gdb
    QList<UpgradeStep> plan; // bazadyrplan.fdb
};

// The program's steps, in order.
const UpgradeSteps &upgradeSteps();

// The version of the installation's data as a whole, as a backup records it:
// the steps of both files together. Steps are only ever appended, so a larger
// number always means the data of a newer program.
int installationVersion(const UpgradeSteps &steps = upgradeSteps());

// The version a connected file holds: 0 without the version table.
int storedVersion(Connection &connection);

// Whether the files open on main and plan lack steps of this program: the
// check upgradeInstallation makes, on connections already made.
bool behind(Connection &main, Connection &plan, const UpgradeSteps &steps = upgradeSteps());

// Applies to a connected file the steps it has not had yet, each in a
// transaction of its own with its new version. Throws DbError naming the
// step that failed; the steps before it stay applied.
void upgradeDatabase(Connection &connection, const QList<UpgradeStep> &steps);

// Upgrades the installation in folder (ending with a separator) in place,
// before the program opens it: nothing is done when both files are current.
// Otherwise both files are first copied beside themselves
// ("dyrdb.gdb.kopia-2026-12-12-184600"), each whole before it takes its
// name, then upgraded. Earlier pairs of copies of the same versions (left by
// starts cut short during an upgrade) are removed: the newest pair per
// version stays. On any failure both files are put back from the copies
// (each replaced in one step), the copies removed, and DbError says what
// failed; after a success the copies stay as the user's backup. A file that
// is not there or cannot be opened is left for the connection to report.
// Returns the copies made.
QStringList upgradeInstallation(const QString &folder, const UpgradeSteps &steps = upgradeSteps(),
                                const QDateTime &now = QDateTime::currentDateTime());

// Brings the two databases of a server installation, open on main and plan,
// to this version's schema: the steps each lacks, each in a transaction of
// its own, as for local files. No copies are made first, unlike
// upgradeInstallation: the files are the server's, out of this program's
// reach, and the engine's own transaction undoes a step that fails, whole. A
// step the engine refuses (another computer still using a table it alters,
// say) leaves that database at the step before it; the steps done before it
// stay, each complete. Throws DbError in Polish naming the step; returns
// whether any step ran.
bool upgradeServerDatabases(Connection &main, Connection &plan, const UpgradeSteps &steps = upgradeSteps());

// What the user is told after an upgrade: the copies kept, by name.
QString upgradeNotice(const QStringList &copies);

} // namespace Schema
} // namespace Ferolin
