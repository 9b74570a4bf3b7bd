#pragma once

// Timetable grid files: a grid of text cells as a text file, one line per row
// and one comma-separated field per column, in UTF-16 little-endian with its
// byte-order mark. Users keep years of timetables in such files, written by
// every earlier version of the program: both directions are a contract.

#include "textgrid.h"

#include "tabulartext.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace Ferolin {

class GridFileError : public std::runtime_error
{
public:
    // Refused: the file is no timetable the program can take whole (beyond
    // the limits, or its fields cannot be told apart).
    // Conflict: another computer saved the timetable after it was read here.
    enum class Kind { CannotCreate, CannotOpen, Empty, Refused, Conflict };

    GridFileError(Kind kind, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_kind(kind)
        , m_message(message)
    {}

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

// What a timetable grid can be: a real one is 8 columns and a few dozen rows.
// A file beyond is refused before anything is built from it.
inline constexpr TabularText::Limits gridFileLimits{1024 * 1024, 1000, 100};

// Writes every cell of the grid to the file at path, replacing it whole: the
// new content goes to a temporary file beside it, reaches the disk and then
// takes the old file's place, so a crash or a full disk never leaves half a
// timetable. A grid whose file would be larger than the reader takes is not
// written. Throws GridFileError (CannotCreate, "Nie można utworzyć pliku
// „%1”. %2") and leaves any old file as it was.
void writeGridFile(const TextGrid &grid, const QString &path);

// Reads the file at path into the grid from row 0, column 0. The grid's row
// count becomes the file's record count and its columns grow to the longest
// record; cells a record does not reach keep their text. The separator is the
// one that gives every line the same number of fields (the comma when several
// do, as in every file the program writes); quoted fields may span lines.
// Only a regular file is read, without waiting on it. Throws GridFileError
// (CannotOpen, Empty, Refused), each naming the file, and then leaves the
// grid as it was.
void readGridFile(const QString &path, TextGrid &grid);

// The two directions on bytes, for the functions above and for checking them.
QByteArray gridFileBytes(const TextGrid &grid);
void readGridBytes(const QByteArray &bytes, TextGrid &grid);

// A cell text the editors may store: CR, LF and U+000B become blanks, so the
// cell survives any number of writes and reads (the format keeps a line break
// only inside a field that holds a comma, and turns U+000B into one).
QString singleLineCellText(QString text);

} // namespace Ferolin
