#pragma once

#include "packedrow.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <optional>

namespace Ferolin {

class DataSet;

// The records a dataset does not take from its table when it reads its rows
// again: the one being edited, with what was typed, and the one a dialog
// shows (DataSet::holdRecord). They stay as they were read, so that nothing
// changes under the user's eyes and a post compares the table with what the
// user saw, meeting someone else's change as a conflict instead of writing
// over it unseen. The rows around them are read as usual.
//
// A record is found again by the one integer key column of the table the
// dataset writes; a dataset without one keeps nothing and is not read again
// while it has a record to keep (DataSet::canRefresh).
class KeptRecords
{
public:
    // The dataset's one integer key column; -1 for none.
    static int keyColumn(const DataSet &dataSet);
    // Takes the records aside before the rows are read again; an edit is
    // ended here, what was typed kept for resume().
    static KeptRecords setAside(DataSet &dataSet);

    bool isEmpty() const { return m_asRead.isEmpty(); }
    QList<qint64> keys() const { return m_asRead.keys(); }

    // With the rows read again: each record as it was read goes back in
    // place of the row read, or back among the rows when the table no
    // longer has it; the rows are then shown anew.
    void putBack(DataSet &dataSet) const;
    // The edit goes on, on the edited record made current again.
    void resume(DataSet &dataSet) const;

private:
    int placeOfGone(const DataSet &dataSet, qint64 key) const;

    int m_keyColumn = -1;
    QHash<qint64, PackedRow> m_asRead;
    // Where a record gone meanwhile goes back: before the row that followed
    // it (by that row's key), else at its store index.
    QHash<qint64, std::pair<std::optional<qint64>, int>> m_places;
    std::optional<qint64> m_edited;
    QList<QVariant> m_pending;
    QList<bool> m_changed;
    bool m_modified = false;
};

} // namespace Ferolin
