#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace Ferolin {

class Connection;

// The diary's search over the notes held in memory: each note's key, day and
// folded title and text (the stored copy, or folded here where it is null),
// read once and again after any change to the notes, so that a search is a
// pass over memory rather than a scan of every note in the engine.
class HeldNotes
{
public:
    explicit HeldNotes(Connection *connection);

    // The keys of the notes holding every word (each folded, foldedForSearch),
    // newest day first, then the highest key first, notes without a day
    // last. Reads the notes first when they are not held. Throws DbError.
    QList<int> find(const QStringList &foldedWords);
    // The notes changed: they are read again at the next search.
    void forget();
    bool isHeld() const { return m_held; }

private:
    void read();

    struct Note
    {
        int id = 0;
        QDate day;
        QString folded;
    };
    Connection *m_connection;
    QList<Note> m_notes; // in the order a search gives them
    bool m_held = false;
};

} // namespace Ferolin
