#pragma once

#include <QString>
#include <QVariant>

namespace Ferolin {

class Connection;
class DataSet;

// The diary is searched over a folded copy of each note's title and text
// (column DO_SZUKANIA of ORG), so that a search reads only that column and
// compares it as it is, instead of folding every note's text in the engine.
//
// The copy is written by the program with every write of a note. It is null
// where the program could not write it: notes written before the column
// existed and not filled yet, notes written by another program, texts too
// long for the column, and every note whose title or text an update changed
// without writing the copy too (a trigger clears it then, so that a copy is
// never stale). A search folds the notes with a null copy as it reads them,
// so none is ever missed.
namespace NoteSearch {

inline const QString column = QStringLiteral("DO_SZUKANIA");
// The column's length in characters.
constexpr int maxLength = 8191;

// What the column holds for a note: its title and text folded, one line
// apart; null when that is longer than the column.
QVariant foldedNote(const QVariant &title, const QVariant &text);

// Keeps the copy of the current record of a dataset over ORG up to date as
// its title or text is set. Nothing happens for a dataset without the column.
void keepFolded(DataSet *notes);

// Writes the copy of every note whose copy is null.
void fillMissing(Connection &db);

// The condition a note meets when it holds a word, with the word folded
// (foldedForSearch) bound as `parameter` (":name", twice).
QString holdsWord(const QString &parameter);

} // namespace NoteSearch
} // namespace Ferolin
