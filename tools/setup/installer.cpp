/*
 * Lays out new installations: database files made from the bundled schema scripts plus every
 * upgrade step, or databases on a Firebird server, then the data folders and copied program files.
 * install, installData, installOnServer and joinServer differ only in the Databases value they
 * hand to layOut. layOut first runs every refusal and check, then makes the folder, the databases,
 * the data folders and the copies, in that order. It collects each path it makes, so a failure at
 * any step can remove what this call made and nothing else.
 */
#include "installer.h"

#include "connection.h"
#include "dberror.h"
#include "firebirdscript.h"
#include "privatefiles.h"
#include "schoolusers.h"
#include "upgrades.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <functional>

namespace Ferolin::Setup {

namespace {

// The scripts are compiled-in Qt resources under :/schema/, read as UTF-8; a missing one is a
// SetupError, not an empty script.
QString readScript(const QString &name)
{
    QFile file(QStringLiteral(":/schema/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw SetupError(QStringLiteral("Brak skryptu schematu %1").arg(name));
    return QString::fromUtf8(file.readAll());
}

void refuseExistingDatabases(const QDir &dir)
{
    // Runs before anything is made, so a refusal leaves the folder exactly as it was.
    for (const QString &name : {mainDatabaseFile, planDatabaseFile}) {
        if (QFileInfo::exists(dir.filePath(name)))
            throw SetupError(QStringLiteral("W folderze %1 jest już baza danych %2. "
                                            "Niczego nie zmieniono; na nową instalację wskaż inny folder.")
                                 .arg(QDir::toNativeSeparators(dir.absolutePath()), name));
    }
}

// The outermost folder of path that does not exist yet; empty when path exists.
QString topmostMissing(const QString &path)
{
    // Example: for /a/b/c where only /a exists, missing becomes /a/b/c, then /a/b, and the loop
    // stops at /a, returning /a/b.
    QString missing;
    QFileInfo info(path);
    while (!info.exists()) {
        missing = info.absoluteFilePath();
        const QString parent = info.absolutePath();
        // At the filesystem root the parent is the path itself, which would otherwise loop
        // forever.
        if (parent == missing)
            break;
        info = QFileInfo(parent);
    }
    return missing;
}

void copyFile(const QString &from, const QString &to)
{
    // QFile::copy fails when the target exists, so any old copy is removed first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw SetupError(QStringLiteral("Nie można skopiować %1 do %2").arg(from, to));
    // The copy takes the modes of the program's own files, readable by all.
    PrivateFiles::makePrivate(to);
}

} // namespace

QStringList createDatabases(const QString &folder)
{
    const QDir dir(folder);
    refuseExistingDatabases(dir);
    const QString mainFile = dir.filePath(mainDatabaseFile);
    const QString planFile = dir.filePath(planDatabaseFile);
    // The main file is made outside the try: when its creation fails, createDatabase has dropped
    // it already and there is nothing more to remove.
    createDatabase(mainFile, readScript(QStringLiteral("dyrdb.sql")));
    try {
        createDatabase(planFile, readScript(QStringLiteral("bazadyrplan.sql")));
        // The scripts are the first schema; a new installation gets every
        // later step too, exactly as an old one does at its next start.
        const Schema::UpgradeSteps &steps = Schema::upgradeSteps();
        // Each connection lives only for its own iteration, so the two upgrades never share one
        // open connection of the same name.
        for (const auto &[file, fileSteps] : {std::pair{mainFile, &steps.main}, std::pair{planFile, &steps.plan}}) {
            Connection db(QStringLiteral("setup"));
            db.setDatabase(file);
            db.connect();
            Schema::upgradeDatabase(db, *fileSteps);
        }
    } catch (...) {
        // Removing a file that is not there merely returns false, so both removals are harmless
        // whichever step failed.
        QFile::remove(mainFile);
        QFile::remove(planFile);
        throw;
    }
    return {mainFile, planFile};
}

namespace {

Setup::ServerDatabase serverDatabase(const DatabaseLocation &location, const QString &name, const ServerLogin &login)
{
    return {location.host(), location.port(), name, login};
}

} // namespace

void createServerDatabases(const DatabaseLocation &location, const ServerLogin &login)
{
    // Both problems are found before anything is sent to the server.
    if (const QString problem = location.problem(); !problem.isEmpty())
        throw SetupError(problem);
    if (const QString problem = loginProblem(login); !problem.isEmpty())
        throw SetupError(problem);
    const ServerDatabase main = serverDatabase(location, location.mainDatabase(), login);
    const ServerDatabase plan = serverDatabase(location, location.planDatabase(), login);
    createServerDatabase(main, readScript(QStringLiteral("dyrdb.sql")));
    try {
        createServerDatabase(plan, readScript(QStringLiteral("bazadyrplan.sql")));
    } catch (...) {
        // Only main is dropped here: createServerDatabase refuses an existing plan database
        // untouched, and dropping it would destroy a database this call did not make.
        dropServerDatabase(main);
        throw;
    }
    try {
        const Schema::UpgradeSteps &steps = Schema::upgradeSteps();
        for (const auto &[database, fileSteps] : {std::pair{&main, &steps.main}, std::pair{&plan, &steps.plan}}) {
            Connection db(QStringLiteral("setup"));
            db.setServer(database->host, database->port, login.user, login.password);
            db.setDatabase(database->name);
            db.connect();
            Schema::upgradeDatabase(db, *fileSteps);
        }
    } catch (...) {
        // From here on both databases are this call's own, so both go.
        dropServerDatabase(main);
        dropServerDatabase(plan);
        throw;
    }
}

namespace {

// How an installation gets its databases: made in its folder, returning the
// paths made, and undone should a later step of the lay-out fail.
struct Databases
{
    // Returns the paths it made; layOut counts the databases as made only once this returns.
    std::function<QStringList(const QDir &)> make;
    // Drops what make made outside the folder; may be empty when the folder's own cleanup
    // suffices.
    std::function<void()> undo;
    // What must hold before anything is made (empty: nothing).
    std::function<void()> check = {};
};

// Lays out the installation, copying the given files of programDir into it.
QStringList layOut(const QString &folder, const QString &programDir, const QStringList &copied,
                   const Databases &databases)
{
    // Resolved once to an absolute path, so every later step and message refers to the same
    // folder.
    const QDir dir(QFileInfo(folder).absoluteFilePath());
    refuseExistingDatabases(dir);
    // Reads the folder's settings: a folder already pointing at a server holds no database file,
    // yet is an installation.
    if (DatabaseLocation::read(dir.absolutePath()).isServer())
        throw SetupError(QStringLiteral("Folder %1 jest już instalacją korzystającą z serwera baz danych. "
                                        "Niczego nie zmieniono; na nową instalację wskaż inny folder.")
                             .arg(QDir::toNativeSeparators(dir.absolutePath())));

    const QDir source(programDir);
    // Every source is checked before anything is made, so a missing one touches nothing.
    for (const QString &name : copied) {
        if (!QFileInfo::exists(source.filePath(name)))
            throw SetupError(QStringLiteral("Brak pliku %1 w folderze %2").arg(name, source.absolutePath()));
    }

    const QFileInfo target(dir.absolutePath());
    if (target.exists() && !target.isDir())
        throw SetupError(
            QStringLiteral("Nie można utworzyć folderu %1: w jego miejscu jest plik").arg(dir.absolutePath()));
    // Runs after the local refusals and before anything is made; joinServer's server check relies
    // on this order.
    if (databases.check)
        databases.check();

    // What this call makes, it removes again when it fails: a second try
    // must not find a half-made installation or an empty folder in its way.
    const QString madeFolder = topmostMissing(dir.absolutePath());
    // Computed before mkpath, so it names exactly the outermost folder this call creates.
    QStringList made;
    try {
        // mkpath makes the missing parents too; nothing is made when the folder exists.
        if (!madeFolder.isEmpty() && !QDir().mkpath(dir.absolutePath()))
            throw SetupError(QStringLiteral("Nie można utworzyć folderu %1").arg(dir.absolutePath()));
        made = databases.make(dir);
        // Data folders already present are not recorded, so a cleanup never removes them.
        for (const QString &name : dataFolders) {
            if (!dir.exists(name)) {
                if (!dir.mkdir(name))
                    throw SetupError(QStringLiteral("Nie można utworzyć folderu %1").arg(dir.filePath(name)));
                made << dir.filePath(name);
            }
        }
        for (const QString &name : copied) {
            copyFile(source.filePath(name), dir.filePath(name));
            made << dir.filePath(name);
        }
    } catch (...) {
        // made is assigned only when make returns, so undo runs only for databases that were fully
        // made; make cleans up its own failure.
        if (databases.undo && !made.isEmpty())
            databases.undo();
        if (!madeFolder.isEmpty()) {
            // A folder made by this call is removed whole, databases and copies included.
            QDir(madeFolder).removeRecursively();
        } else {
            // Reverse order removes copies and files before the folders made earlier; rmdir
            // removes only empty folders.
            for (auto path = made.crbegin(); path != made.crend(); ++path) {
                if (QFileInfo(*path).isDir())
                    QDir().rmdir(*path);
                else
                    QFile::remove(*path);
            }
        }
        throw;
    }
    return made;
}

// No undo: the database files lie inside the folder and are in made, so the cleanup removes them.
const Databases localDatabases{[](const QDir &dir) { return createDatabases(dir.absolutePath()); }, {}};

} // namespace

QStringList install(const QString &folder, const QString &programDir)
{
    return layOut(folder, programDir, {programFile, helpFile}, localDatabases);
}

QStringList installData(const QString &folder, const QString &programDir)
{
    return layOut(folder, programDir, {helpFile}, localDatabases);
}

void appointHead(const DatabaseLocation &location, const ServerLogin &login, const ServerLogin &head)
{
    SchoolUsers(location, login).add(head.user, head.password, Role::Dyrektor);
}

QStringList installOnServer(const QString &folder, const QString &programDir, const DatabaseLocation &location,
                            const ServerLogin &login, const ServerLogin &head)
{
    // The head's password is passed as its own repetition; only the name and password rules are
    // checked, before anything is made.
    if (const QString problem = SchoolUsers::newUserProblem(head.user, head.password, head.password);
        !problem.isEmpty())
        throw SetupError(problem);
    // Lets undo remove the head's login only when it was made.
    bool headMade = false;
    const Databases onServer{
        [&](const QDir &dir) {
            createServerDatabases(location, login);
            try {
                appointHead(location, login, head);
            } catch (...) {
                // make has not returned, so layOut will not call undo; make drops both databases
                // itself.
                dropServerDatabase(serverDatabase(location, location.mainDatabase(), login));
                dropServerDatabase(serverDatabase(location, location.planDatabase(), login));
                throw;
            }
            headMade = true;
            // Written last, so a failure above leaves no settings file; its path goes into made
            // for the folder's cleanup.
            location.write(dir.absolutePath());
            return QStringList{DatabaseLocation::settingsFile(dir.absolutePath())};
        },
        [&] {
            if (headMade) {
                try {
                    // A failed removal is swallowed so that both databases are still dropped.
                    SchoolUsers(location, login).remove(head.user);
                } catch (const DbError &) {
                    // Nothing more can be done about it here.
                }
            }
            dropServerDatabase(serverDatabase(location, location.mainDatabase(), login));
            dropServerDatabase(serverDatabase(location, location.planDatabase(), login));
        }};
    return layOut(folder, programDir, {programFile, helpFile}, onServer);
}

namespace {

// Whether the database named on location's server is the program's of its
// kind: each holds a table the other has not.
void checkServerDatabase(const DatabaseLocation &location, const ServerLogin &login, const QString &name,
                         const QString &table, const QString &kind)
{
    Connection db(QStringLiteral("setup-check"));
    db.setServer(location.host(), location.port(), login.user, login.password);
    db.setDatabase(name);
    db.connect();
    bool found = false;
    // rdb$relations is Firebird's catalogue of tables; found is true only when a row for the table
    // exists.
    db.run(QStringLiteral("select 1 from rdb$relations where rdb$relation_name = ?"), {table},
           [&](QSqlQuery &query) { found = query.next(); });
    if (!found)
        throw SetupError(QStringLiteral("Baza danych „%1” na serwerze %2 nie jest %3 programu Ferolin. Niczego nie "
                                        "zmieniono: sprawdź nazwy baz danych podane w --main i --plan.")
                             .arg(name, location.host(), kind));
}

} // namespace

void checkServerDatabases(const DatabaseLocation &location, const ServerLogin &login)
{
    if (const QString problem = location.problem(); !problem.isEmpty())
        throw SetupError(problem);
    if (const QString problem = loginProblem(login); !problem.isEmpty())
        throw SetupError(problem);
    // KLASY identifies the main database and PLANG the plan one; each holds the table the other
    // has not.
    checkServerDatabase(location, login, location.mainDatabase(), QStringLiteral("KLASY"),
                        QStringLiteral("główną bazą danych"));
    checkServerDatabase(location, login, location.planDatabase(), QStringLiteral("PLANG"),
                        QStringLiteral("bazą planów lekcji"));
}

QStringList joinServer(const QString &folder, const QString &programDir, const DatabaseLocation &location,
                       const ServerLogin &login)
{
    // make only writes the settings; no undo is needed, since the settings file is in made and the
    // cleanup removes it, and no database was made.
    const Databases onServer{[&](const QDir &dir) {
                                 location.write(dir.absolutePath());
                                 return QStringList{DatabaseLocation::settingsFile(dir.absolutePath())};
                             },
                             {}, [&] { checkServerDatabases(location, login); }};
    return layOut(folder, programDir, {programFile, helpFile}, onServer);
}

} // namespace Ferolin::Setup
