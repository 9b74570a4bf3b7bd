#pragma once

// Timetable grid files: a grid of text cells as a text file, one line per row
// and one comma-separated field per column, in UTF-16 little-endian with its
// byte-order mark. Users keep years of timetables in such files, written by
// every earlier version of the program: both directions are a contract.

#include "textgrid.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace Ferolin {

class GridFileError : public std::runtime_error
{
public:
    enum class Kind { CannotCreate, CannotOpen, Empty };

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

// Writes every cell of the grid to the file at path, replacing it whole: the
// new content goes to a temporary file beside it, reaches the disk and then
// takes the old file's place, so a crash or a full disk never leaves half a
// timetable. Throws GridFileError (CannotCreate, "Nie można utworzyć pliku „%s”. %s")
// and leaves any old file as it was.
void writeGridFile(const TextGrid &grid, const QString &path);

// Reads the file at path into the grid from row 0, column 0. The grid's row
// count becomes the file's line count and its columns grow to the longest
// line; cells a line does not reach keep their text. Throws GridFileError
// (CannotOpen, "Nie można otworzyć pliku „%s”. %s"; Empty, "Plik jest pusty") and then
// leaves the grid as it was.
void readGridFile(const QString &path, TextGrid &grid);

// The two directions on bytes, for the functions above and for checking them.
QByteArray gridFileBytes(const TextGrid &grid);
void readGridBytes(const QByteArray &bytes, TextGrid &grid);

// The separator the reader takes for a file whose first two lines are these
// (the second empty when there is only one); a null QChar when there is none.
QChar gridSeparator(QStringView firstLine, QStringView secondLine);

// A cell text the editors may store: CR, LF and U+000B become blanks, so the
// cell survives any number of writes and reads (the format keeps a line break
// only inside a field that holds a comma, and turns U+000B into one).
QString singleLineCellText(QString text);

} // namespace Ferolin
