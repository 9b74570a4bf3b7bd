#pragma once

#include "dberror.h"

#include <QString>

namespace Ferolin {

// Why a database file would not open, as far as the user can act on it.
enum class DatabaseFileProblem {
    Missing,  // no file
    InUse,    // another program or user has it: the file is sound
    NoAccess, // read-only, or the program may not read or write it
    Damaged,  // not a database, or a damaged one: a backup helps
    Unknown,
};

// Told from the engine's status codes first, from its words where the codes
// say nothing (the codes of Qt's driver, or none at all).
DatabaseFileProblem databaseFileProblem(bool exists, const QString &engineMessage, const EngineStatus &status);

// What the user reads when a database file cannot be opened at start-up: a
// Polish sentence that names the file, says what is wrong with it and what to
// do (a backup only for a damaged file: put over a sound one, it would drop
// what was written since), and below it the engine's own text.
QString databaseFileError(const QString &file, const QString &engineMessage, const EngineStatus &status = {});

} // namespace Ferolin
