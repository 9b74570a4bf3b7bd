#pragma once

// What the backup, the restore and the start-up recovery share about files:
// names, and writes that reach the medium before the next step counts on them.

#include "dberror.h"
#include "diskspace.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ferolin::Backup::Files {

inline const QString nameStamp = QStringLiteral("yyyy-MM-dd-HHmmss");
inline const QString partialSuffix = QStringLiteral(".tworzona");
inline const QString safetyPrefix = QStringLiteral("przed-przywroceniem-");
// A compaction's: the previous file goes once the new one is in place.
inline const QString compactionSafetyPrefix = QStringLiteral("przed-zageszczeniem-");
inline const QString stagingName = QStringLiteral(".przywracanie");
inline const QString checkPrefix = QStringLiteral(".sprawdzanie-");

inline QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] inline void fail(const QString &message)
{
    throw DbError(message);
}

// Whether anything (a file, a folder, a dangling link) has that name.
inline bool present(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Makes a folder's entries (a rename, a new or a removed file) durable.
inline void syncFolder(const QString &folder)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (handle < 0)
        return;
    ::fsync(handle);
    ::close(handle);
}

// A write of path that failed: a full disk said as such, with the room the
// work needs in all (`needed`, 0 when unknown), else the medium named.
[[noreturn]] inline void failWriting(const QString &path, qint64 needed)
{
    fail(DiskSpace::writeFailure(path, needed, errno));
}

// Writes bytes to a new file and makes sure they reached the medium: a full
// disk or a stick pulled out fails here, not later. `needed` is the room the
// whole work takes, where the file is one part of it.
inline void writeFile(const QString &path, const QByteArray &bytes, qint64 needed = 0)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()
        || ::fsync(out.handle()) != 0)
        failWriting(path, qMax(needed, bytes.size()));
}

// Restores put files in the installation's folder; a server installation's
// databases are the server's. Throws DbError for one.
void refuseServerInstallation(const QString &programFolder);

} // namespace Ferolin::Backup::Files
