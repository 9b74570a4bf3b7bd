#pragma once

#include "dberror.h"

#include <QString>

namespace Ferolin::DiskSpace {

// Whether a failed write's system error means there is no room left: the
// disk is full, or the user's quota is used up.
bool isFullError(int osError);

// The room left for this user on the disk that holds path (the nearest
// folder above it that exists); -1 when it cannot be told.
qint64 freeBytes(const QString &path);

// Whether the disk holding path has less room left than `needed`; never when
// the need (0) or the room is unknown.
bool isShortOfRoom(const QString &path, qint64 needed);

// A size as the user reads it: "12,5 MB", "1 bajt".
QString sizeText(qint64 bytes);

// Says, in Polish, that the disk holding path is full: how much room the
// work needs in all when the program knows it (`needed` above 0) beside how
// much is free; when it does not, what to do, without a figure for the need.
QString fullMessage(const QString &path, qint64 needed);

// Why a write of path failed, in Polish: a full disk (osError, the errno of
// the failed write, says so, or the disk has less room than `needed`, the
// room the work needs in all; 0 when unknown) said with fullMessage, else
// the medium named.
QString writeFailure(const QString &path, qint64 needed, int osError);

// For a failure of the engine that found no room for a database file: what
// fullMessage says of the file's disk; empty for any other failure. A full
// disk shows as the system's error, or as a failed write (the engine's I/O
// codes, or their words where only its text came through, which may carry
// another error number) while that disk has less room left than the engine
// asks for at a time.
QString engineFullDiskMessage(const EngineStatus &status, const QString &engineMessage);

} // namespace Ferolin::DiskSpace
