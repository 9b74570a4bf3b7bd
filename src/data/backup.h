#pragma once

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

namespace Ferolin::Backup {

// The files of an installation that a backup holds.
inline const QStringList databaseFiles = {QStringLiteral("dyrdb.gdb"), QStringLiteral("bazadyrplan.fdb")};
// The default backup folder, inside the installation.
inline const QString defaultFolderName = QStringLiteral("kopie");
inline const QString manifestFileName = QStringLiteral("kopia.ini");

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
    // or the engine refuses; nothing is left behind then.
    Run(const QString &programFolder, const QString &backupFolder, const QDateTime &now, int schemaVersion);
    ~Run(); // thaws the databases and removes an unfinished item

    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    // Copies the frozen databases, thaws them, writes the timetable files and
    // the manifest, and verifies the item. Returns the finished item; on any
    // failure removes the item and throws DbError in Polish.
    Item finish(const Progress &progress);

private:
    QString m_programFolder;
    QString m_partialPath;
    QString m_finalPath;
    Manifest m_manifest;
    QMap<QString, QByteArray> m_timetableBytes;
    std::vector<std::unique_ptr<Firebird::FrozenDatabase>> m_frozen;
    bool m_finished = false;
};

// Checks an item by reading it back: every file against the SHA-256 taken
// when it was written, each database restored by the engine into workFolder,
// validated, and its tables' rows counted against the backup's moment.
// Throws DbError in Polish naming what failed. With keepRestored, the
// restored databases stay in workFolder (named as in the installation).
void verify(const QString &itemPath, const QString &workFolder, const Progress &progress, bool keepRestored = false);

// Removes the oldest verified items beyond `keep`, and unverified items older
// than the newest verified one. Returns how many were removed.
int removeOldItems(const QString &backupFolder, int keep);

// Puts a backup in place of the installation's records; the databases must be
// closed by the caller. The item is verified first (a damaged one changes
// nothing); the current files move into a dated safety folder, the backup
// takes their place, and a failure at any step puts the previous files back.
// A backup of a newer schema than maxSchemaVersion is refused. Returns the
// safety folder.
QString restore(const QString &itemPath, const QString &programFolder, const QDateTime &now,
                int maxSchemaVersion, const Progress &progress);

// Thaws the installation's databases that a backup interrupted by the
// program's end left frozen, before anything copies or upgrades them. A file
// that is missing or cannot be opened is left for the connection to report.
// Returns the files thawed.
QStringList thawInterruptedBackups(const QString &programFolder);

// The reminder's rule: on, and no verified backup yet or the newest is at
// least `days` days old.
bool reminderDue(bool enabled, int days, const std::optional<QDateTime> &lastVerified, const QDateTime &now);

} // namespace Ferolin::Backup
