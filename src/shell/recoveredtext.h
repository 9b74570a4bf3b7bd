#pragma once

#include <QString>

namespace Ferolin {

class DataSet;

// Text typed in place that could not be stored as the program ended (the
// server gone, someone else's change, a refusal): written to a file of the
// installation instead of being lost, and shown at the next start.
namespace RecoveredText {

// The file the program's end writes to and the next start looks for.
QString pendingFile(const QString &programFolder);

// Appends the dataset's pending record (the record named by its key and the
// columns typed into, whole) to the pending file, with why it was not
// stored. Returns the file's path. Throws std::runtime_error when it cannot
// be written.
QString keep(const QString &programFolder, const DataSet &dataSet, const QString &reason);

// What the start says of texts kept at the last end: the file is renamed
// to a dated name (so that it is said once, and kept), and the note names
// it and shows its text. Empty when nothing was kept.
QString takeStartNotice(const QString &programFolder);

} // namespace RecoveredText

} // namespace Ferolin
