#include "heldnotes.h"

#include "connection.h"
#include "heldrows.h"
#include "notesearch.h"
#include "textfold.h"

#include <QHash>

#include <algorithm>

namespace Ferolin {

namespace {

const QString notesTable = QStringLiteral("ORG");
// Past this many notes written since the notes were held, reading them all
// again costs less than binding every key.
constexpr qsizetype mostChangedRead = 200;

} // namespace

HeldNotes::HeldNotes(Connection *connection)
    : m_connection(connection)
{}

void HeldNotes::forget()
{
    m_held = false;
    m_notes.clear();
    m_changed.clear();
}

void HeldNotes::noteChanged(const QVariant &key)
{
    if (m_held && !key.isNull())
        m_changed.insert(key.toLongLong());
}

void HeldNotes::read()
{
    FetchedRows fetched = fetchRows(m_connection, QStringLiteral("select * from org"), {}, [] { return notesTable; });
    take(fetched.columns, fetched.types, fetched.rows, fetched.writable);
}

void HeldNotes::take(const QStringList &columns, const QList<int> &types, const QList<PackedRow> &rows,
                     bool writable)
{
    m_columns = columns;
    m_types = types;
    m_writable = writable;
    m_idColumn = HeldRows::indexOfColumn(m_columns, QStringLiteral("ID"));
    m_dayColumn = HeldRows::indexOfColumn(m_columns, QStringLiteral("DATA"));
    m_titleColumn = HeldRows::indexOfColumn(m_columns, QStringLiteral("TYTUL"));
    m_textColumn = HeldRows::indexOfColumn(m_columns, QStringLiteral("OPIS"));
    m_foldedColumn = HeldRows::indexOfColumn(m_columns, NoteSearch::column);
    QList<Note> notes;
    notes.reserve(rows.size());
    for (const PackedRow &row : rows)
        notes.append(noteOf(row));
    m_notes = std::move(notes);
    sortNotes();
    m_changed.clear();
    m_held = true;
}

HeldNotes::Note HeldNotes::noteOf(const PackedRow &row) const
{
    Note note;
    note.row = row;
    note.id = int(row.integer(m_idColumn).value_or(0));
    note.day = row.value(m_dayColumn).toDate();
    const QVariant folded = m_foldedColumn >= 0 ? row.value(m_foldedColumn) : QVariant();
    // No stored copy (a note too long for it, or written by an older
    // program): folded here, as the copy would be.
    note.folded = folded.isNull() ? foldedForSearch(row.value(m_titleColumn).toString()) + QLatin1Char('\n')
                                        + foldedForSearch(row.value(m_textColumn).toString())
                                  : folded.toString();
    return note;
}

// As "order by data desc, id desc" gives them: a null day last.
void HeldNotes::sortNotes()
{
    std::sort(m_notes.begin(), m_notes.end(), [](const Note &a, const Note &b) {
        if (a.day != b.day) {
            if (!a.day.isValid() || !b.day.isValid())
                return b.day.isNull();
            return a.day > b.day;
        }
        return a.id > b.id;
    });
}

// The notes written since they were held, read again by their keys: a note
// no longer there leaves, a new one joins.
void HeldNotes::readChanged()
{
    if (m_changed.isEmpty())
        return;
    if (m_changed.size() > mostChangedRead) {
        read();
        return;
    }
    QStringList marks;
    QList<Parameter> parameters;
    for (const qint64 key : std::as_const(m_changed)) {
        const QString name = QStringLiteral("k%1").arg(parameters.size());
        marks << QLatin1Char(':') + name;
        parameters.append({name, key});
    }
    const FetchedRows fetched = fetchRows(
        m_connection, QStringLiteral("select * from org where id in (%1)").arg(marks.join(u',')), parameters,
        [] { return notesTable; });
    if (fetched.columns != m_columns) {
        read(); // the table changed its columns under the program: read as new
        return;
    }
    QHash<qint64, PackedRow> readAgain;
    for (const PackedRow &row : fetched.rows)
        readAgain.insert(row.integer(m_idColumn).value_or(0), row);
    QList<Note> notes;
    notes.reserve(m_notes.size() + readAgain.size());
    for (Note &note : m_notes) {
        if (!m_changed.contains(note.id))
            notes.append(std::move(note));
    }
    for (const PackedRow &row : std::as_const(readAgain))
        notes.append(noteOf(row));
    m_notes = std::move(notes);
    sortNotes();
    m_changed.clear();
}

HeldNotes::Found HeldNotes::find(const QStringList &foldedWords)
{
    if (!m_held)
        read();
    else
        readChanged();
    Found found;
    found.rows.columns = m_columns;
    found.rows.types = m_types;
    found.rows.writable = m_writable;
    for (const Note &note : std::as_const(m_notes)) {
        const bool holdsAll = std::all_of(foldedWords.cbegin(), foldedWords.cend(),
                                          [&](const QString &word) { return note.folded.contains(word); });
        if (holdsAll) {
            found.keys.append(note.id);
            found.rows.rows.append(note.row);
        }
    }
    return found;
}

} // namespace Ferolin
