#include "heldnotes.h"

#include "connection.h"
#include "notesearch.h"
#include "textfold.h"

#include <QSqlQuery>

#include <algorithm>

namespace Ferolin {

HeldNotes::HeldNotes(Connection *connection)
    : m_connection(connection)
{}

void HeldNotes::forget()
{
    m_held = false;
    m_notes.clear();
}

void HeldNotes::read()
{
    QList<Note> notes;
    // The texts are read only where the stored copy is missing.
    const QString sql = QStringLiteral("select id, data, %1, case when %1 is null then tytul end, "
                                       "case when %1 is null then opis end from org")
                            .arg(NoteSearch::column);
    m_connection->run(sql, {}, [&](QSqlQuery &query) {
        while (query.next()) {
            Note note;
            note.id = query.value(0).toInt();
            note.day = query.value(1).toDate();
            const QVariant folded = query.value(2);
            note.folded = folded.isNull() ? foldedForSearch(query.value(3).toString()) + QLatin1Char('\n')
                                                + foldedForSearch(query.value(4).toString())
                                          : folded.toString();
            notes.append(std::move(note));
        }
    });
    // As "order by data desc, id desc" gives them: a null day last.
    std::sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) {
        if (a.day != b.day) {
            if (!a.day.isValid() || !b.day.isValid())
                return b.day.isNull();
            return a.day > b.day;
        }
        return a.id > b.id;
    });
    m_notes = std::move(notes);
    m_held = true;
}

QList<int> HeldNotes::find(const QStringList &foldedWords)
{
    if (!m_held)
        read();
    QList<int> found;
    for (const Note &note : std::as_const(m_notes)) {
        const bool holdsAll = std::all_of(foldedWords.cbegin(), foldedWords.cend(),
                                          [&](const QString &word) { return note.folded.contains(word); });
        if (holdsAll)
            found.append(note.id);
    }
    return found;
}

} // namespace Ferolin
