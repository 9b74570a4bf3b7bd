#pragma once

#include "databaselocation.h"
#include "firebirdtools.h"
#include "timetablefiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLockFile;

namespace Ferolin::Backup {

// The files of an installation that a backup holds.
inline const QStringList databaseFiles = {QStringLiteral("dyrdb.gdb"), QStringLiteral("bazadyrplan.fdb")};
// The default backup folder, inside the installation.
inline const QString defaultFolderName = QStringLiteral("kopie");
inline const QString manifestFileName = QStringLiteral("kopia.ini");
// Held in a backup being made, so that a sweep of leftovers passes it by.
inline const QString lockFileName = QStringLiteral(".tworzenie");

// What one backup holds, written beside its files and read back to check them.
struct Manifest
{
    struct Database
    {
        QString name;
        qint64 size = 0;
        QByteArray sha256;
        QStringList tables;
        QList<qint64> rows; // of each table at the backup's moment
    };

    QDateTime madeAt;
    int schemaVersion = 0; // 0: not known
    QList<Database> databases;
    QMap<QString, QByteArray> timetables; // file name -> SHA-256
    bool verified = false;
    // The databases are the engine's own backups (a server installation's,
    // made through its service manager) rather than copies of frozen files.
    // A table that another computer wrote while the server made its backup
    // has no row count to compare (-1).
    bool portable = false;

    void write(const QString &file) const;
    static Manifest read(const QString &file); // throws DbError when unreadable
};

// One backup in a backup folder, as the restore list shows it.
struct Item
{
    QString path;
    QDateTime madeAt;
    qint64 size = 0;
    bool verified = false;
};

// A backup folder's items, newest first. Items are folders named by their
// moment ("kopia-2026-12-12-183005"), so that sorting by name sorts by time.
QList<Item> itemsIn(const QString &backupFolder);
QString itemName(const QDateTime &madeAt);

// Reports a step of long work: how far (0 to 100) and what it is doing.
using Progress = std::function<void(int percent, const QString &step)>;

// The first, quick step of a backup, on the thread that writes the
// databases, so that nothing is written in between: the rows of every table
// are counted, both databases are frozen and the timetable files read. Then
// finish() copies and checks, on any thread, while the program goes on.
class Run
{
public:
    // Throws DbError (in Polish) when the backup folder cannot take a backup
    // or the engine refuses; nothing is left behind then. A freeze that an
    // earlier backup of this session could not end is ended first.
    // A server installation's databases are backed up by the server's
    // engine, as login, streamed into the item through this program.
    Run(const QString &programFolder, const QString &backupFolder, const QDateTime &now, int schemaVersion,
        const ServerLogin &login = {});
    ~Run(); // removes an unfinished item and thaws the databases

    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    // Copies the frozen databases, thaws them, writes the timetable files and
    // the manifest, and verifies the item. Returns the finished item; on any
    // failure removes the item, thaws the databases and throws DbError in
    // Polish, which names a database the engine still holds frozen.
    Item finish(const Progress &progress);

private:
    void copyFrozenDatabases(const Progress &progress);
    void backUpServerDatabases(const Progress &progress);
    QString abandon();
    qint64 roomNeeded() const;

    QString m_programFolder;
    DatabaseLocation m_location;
    ServerLogin m_login;
    QString m_partialPath;
    QString m_finalPath;
    Manifest m_manifest;
    QMap<QString, QByteArray> m_timetableBytes;
    std::vector<std::unique_ptr<Firebird::FrozenDatabase>> m_frozen;
    std::unique_ptr<QLockFile> m_lock; // in the unfinished item, while it is made
    bool m_finished = false;
};

// Checks an item by reading it back: every file against the SHA-256 taken
// when it was written, each database restored by the engine into workFolder,
// validated, and its tables' rows counted against the backup's moment.
// Throws DbError in Polish naming what failed. With keepRestored, the
// restored databases stay in workFolder (named as in the installation).
void verify(const QString &itemPath, const QString &workFolder, const Progress &progress, bool keepRestored = false);

// What is wrong with an item's files as they lie, without the engine: the
// description, each file's size and SHA-256 against those taken when it was
// written, and nothing added. Empty for a sound item; otherwise the reason
// in Polish. Reads every byte: run it off the user-interface thread.
QString damageOf(const QString &itemPath);

// Removes the oldest verified items beyond `keep`, and unverified items older
// than the newest verified one. Returns how many were removed.
int removeOldItems(const QString &backupFolder, int keep);

// The same rule for the safety folders that restores leave in the
// installation's "kopie" ("przed-przywroceniem-…"): the newest `keep` stay.
int removeOldSafetyCopies(const QString &programFolder, int keep);

// Puts a backup in place of the installation's records; the databases must be
// closed by the caller. The item is verified first (a damaged one changes
// nothing); the current files move into a dated safety folder, the backup
// takes their place, and a failure at any step puts the previous files back
// (each rename checked: when one cannot be put back, the message says where
// every file is). The renames are written down in a journal beside the data
// first, so that finishInterruptedRestore completes or undoes a swap the
// program's end cut short. A backup of a newer schema than maxSchemaVersion
// is refused. Returns the safety folder.
QString restore(const QString &itemPath, const QString &programFolder, const QDateTime &now,
                int maxSchemaVersion, const Progress &progress);

// Writes the main database anew, as the engine makes it from a backup in its
// portable format, so that the text of records replaced or removed (an
// anonymised leaver's name) is gone from the file's bytes: backed up and
// restored through the engine's services beside the installation, checked
// (validated, every table with as many rows), then put in place by the
// restore's swap and journal, which a cut finishes or undoes at the next
// start. The previous file is removed once the new one is in place. The
// databases must be closed by the caller; an embedded installation only.
// Throws DbError in Polish; before the swap nothing has changed. Returns
// the database's path.
QString compactMainDatabase(const QString &programFolder, const QDateTime &now, const Progress &progress);

// Called by restore (and compactMainDatabase) after each step of its swap with the number of renames
// done: 0 once the journal is written, then 1 for the first rename and so on,
// and one more once the journal is gone; -1 each time a version of the
// journal is written and has not yet taken its name. For tests that cut the
// swap there.
using SwapStepHook = std::function<void(int step)>;
void setSwapStepHook(SwapStepHook hook);

// At every start, before anything else opens, copies or makes the databases:
// a restore swap that the journal shows cut short is finished (the backup was
// verified before it began) or, when it cannot be, undone. Returns what was
// found and done, in Polish; empty when there was nothing.
QString finishInterruptedRestore(const QString &programFolder);

// What shows that the installation held data: a restore's journal or working
// folder, safety folders holding a database, an upgrade's copies. A folder
// with such traces and no database is never made a new, empty installation.
QStringList traceOfData(const QString &programFolder);

// Start-up's first step: finishInterruptedRestore, and when a database is
// still missing, the traces of data named. Empty when all is well.
QString recoverInterruptedWork(const QString &programFolder);

// Removes what work cut short left behind: unfinished backups in the backup
// folder (not one another program is still making), checks' working folders,
// an upgrade's unfinished copies, a restore's working folder, journal draft
// and empty safety folder that its journal no longer needs, and earlier
// versions' checks in the temporary folder. Returns what was removed.
QStringList sweepLeftovers(const QString &programFolder, const QString &backupFolder);

// What thawInterruptedBackups did.
struct ThawedDatabases
{
    QStringList files;   // thawed, either way
    QStringList fixedUp; // of them, those whose freeze the engine would not end
    QStringList failures; // why a file stays frozen, in Polish
    // What the start tells the user, in Polish; empty when nothing needs saying.
    QString notice() const;
};

// Thaws the installation's databases that a backup interrupted by the
// program's end left frozen, before anything copies or upgrades them: the
// engine is asked for each file's backup state, whatever the backup left
// beside it (see Firebird::thawIfFrozen, which also removes a delta file
// left beside a database in normal state). A file that is missing or cannot
// be opened is left for the connection to report; one the engine will not
// thaw throws DbError, after the other file was seen to.
ThawedDatabases thawInterruptedBackups(const QString &programFolder);

// The reminder's rule: on, and no verified backup yet or the newest is at
// least `days` days old.
bool reminderDue(bool enabled, int days, const std::optional<QDateTime> &lastVerified, const QDateTime &now);

} // namespace Ferolin::Backup
