#pragma once

#include <QString>

namespace Ferolin {

// What the user reads when a database file cannot be opened at start-up: a
// Polish sentence that names the file, says what is wrong with it (missing,
// damaged, read-only) and what to do, and below it the engine's own text.
QString databaseFileError(const QString &file, const QString &engineMessage);

} // namespace Ferolin
