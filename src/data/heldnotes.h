#pragma once

#include "packedrow.h"
#include "rowfetch.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Ferolin {

class Connection;

// The diary's search over the notes held in memory: every note's row as
// "select * from org" reads it, with its folded title and text (the stored
// copy, or folded here where it is null), so that a search is a pass over
// memory and the notes found are shown without a statement.
//
// The rows come from the notes list whenever it reads every note (take), or
// are read at the first search. A note the program writes is read again,
// alone, at the next search (noteChanged); whatever else may have changed
// the notes (a delete, a restore, another computer) drops them (forget).
class HeldNotes
{
public:
    explicit HeldNotes(Connection *connection);

    struct Found
    {
        QList<int> keys;
        FetchedRows rows; // as "select * from org" gives them, in keys' order
    };
    // The notes holding every word (each folded, foldedForSearch), newest
    // day first, then the highest key first, notes without a day last.
    // Reads what is not held first. Throws DbError.
    Found find(const QStringList &foldedWords);

    // Every note as "select * from org" has just read it, elsewhere.
    void take(const QStringList &columns, const QList<int> &types, const QList<PackedRow> &rows, bool writable);
    // The program wrote this note: it is read again at the next search.
    void noteChanged(const QVariant &key);
    // The notes may have changed in any way: all are read again.
    void forget();
    bool isHeld() const { return m_held; }

private:
    void read();
    void readChanged();
    void sortNotes();

    struct Note
    {
        PackedRow row;
        int id = 0;
        QDate day;
        QString folded;
    };
    Note noteOf(const PackedRow &row) const;

    Connection *m_connection;
    QStringList m_columns;
    QList<int> m_types;
    bool m_writable = false;
    int m_idColumn = -1;
    int m_dayColumn = -1;
    int m_titleColumn = -1;
    int m_textColumn = -1;
    int m_foldedColumn = -1;
    QList<Note> m_notes; // in the order a search gives them
    QSet<qint64> m_changed;
    bool m_held = false;
};

} // namespace Ferolin
