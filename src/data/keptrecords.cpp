/*
 * Sets aside the records a dataset holds or edits while its rows are read again, then puts them
 * back. setAside keeps each such record as read, by its integer key, with its place among the held
 * rows; for an edited record it also keeps the pending values and drops the edit. putBack returns
 * the kept rows among the held ones and shows them anew, and resume restarts the edit on its
 * record. The DataSet members here keep m_holding and m_heldKey, which setAside reads, and tell
 * whether a refresh can keep what it must.
 */
#include "keptrecords.h"

#include "dataset.h"
#include "datasource.h"
#include "heldrows.h"
#include "masterdetaillink.h"

namespace Ferolin {

int KeptRecords::keyColumn(const DataSet &dataSet)
{
    const QList<int> keys = dataSet.keyColumns();
    // Only a single key column of an integer type can find a record again. A compound or text key
    // gives -1, so nothing is kept, and canRefresh refuses while holding or editing.
    if (keys.size() != 1)
        return -1;
    const int type = dataSet.m_held->types().value(keys.first());
    const bool integral = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short
                          || type == QMetaType::UInt || type == QMetaType::ULongLong;
    return integral ? keys.first() : -1;
}

KeptRecords KeptRecords::setAside(DataSet &dataSet)
{
    KeptRecords kept;
    HeldRows &held = *dataSet.m_held;
    const bool editing = held.state() == DataSet::State::Edit && held.current() >= 0;
    // Nothing to keep unless a current record is being edited or one is held.
    if (!editing && !dataSet.m_holding)
        return kept;
    kept.m_keyColumn = keyColumn(dataSet);
    if (kept.m_keyColumn < 0)
        return kept;
    const QString keyName = held.columns().at(kept.m_keyColumn);
    // Keeps a row as read and its place: the key of the row after it in held order and its own
    // store index. False when no held row has that key.
    const auto keep = [&](qint64 key) {
        const int index = dataSet.heldIndexOf(keyName, key);
        if (index < 0)
            return false;
        kept.m_asRead.insert(key, held.stored(index));
        const std::optional<qint64> next =
            index + 1 < held.storedCount() ? held.stored(index + 1).integer(kept.m_keyColumn) : std::nullopt;
        kept.m_places.insert(key, {next, index});
        return true;
    };
    if (dataSet.m_heldKey)
        keep(*dataSet.m_heldKey);
    if (editing) {
        const std::optional<qint64> key = held.storedRow(held.current()).integer(kept.m_keyColumn);
        if (key && keep(*key)) {
            kept.m_edited = key;
            kept.m_pending = held.pending();
            kept.m_changed = held.changed();
            kept.m_modified = held.isModified();
            // The edit is dropped so the rows are read again in browse state; its pending values
            // live on only in what was kept.
            held.dropEdit();
        }
    }
    return kept;
}

void KeptRecords::putBack(DataSet &dataSet) const
{
    // Nothing kept (no key column, nothing held or edited) leaves the rows as read.
    if (m_asRead.isEmpty())
        return;
    HeldRows &held = *dataSet.m_held;
    const QString keyName = held.columns().at(m_keyColumn);
    // A kept record still among the rows takes back its values as read; one that is gone goes back
    // where placeOfGone puts it.
    for (auto record = m_asRead.cbegin(); record != m_asRead.cend(); ++record) {
        const int index = dataSet.heldIndexOf(keyName, record.key());
        if (index >= 0)
            held.replaceStored(index, record.value());
        else
            held.insertStored(placeOfGone(dataSet, record.key()), record.value());
    }
    dataSet.showRows(false);
}

int KeptRecords::placeOfGone(const DataSet &dataSet, qint64 key) const
{
    // Before the row that followed it, if that is still held; else at its old store index. Kept at
    // index 4 with key 17 after it: 17 now at 6 puts it at 6, 17 gone puts it at 4.
    const auto [next, index] = m_places.value(key);
    const int before = next ? dataSet.heldIndexOf(dataSet.m_held->columns().at(m_keyColumn), *next) : -1;
    return before >= 0 ? before : index;
}

void KeptRecords::resume(DataSet &dataSet) const
{
    if (!m_edited)
        return;
    HeldRows &held = *dataSet.m_held;
    const auto find = [&] {
        for (int row = 0; row < held.count(); ++row) {
            // Optional keys compare as a whole, so a row whose key is null never matches.
            if (held.storedRow(row).integer(m_keyColumn) == m_edited)
                return row;
        }
        return -1;
    };
    int row = find();
    if (row < 0) {
        // Shown by the same filter as before it should be; should a search
        // have lost it all the same, every row is shown rather than lose
        // what was typed.
        held.showAll(false);
        row = find();
    }
    held.setCurrent(row);
    // A record is current again, so the end is no longer reached.
    held.setEof(false);
    held.resumeEdit(m_pending, m_changed, m_modified);
}

// The dataset's side, kept here with the rest of the keeping.

bool DataSet::canRefresh() const
{
    // No refresh while inserting, with pending detail rows or while this dataset's master is
    // itself editing.
    if (!isActive() || state() == State::Insert || hasPendingDetails())
        return false;
    if (m_master && m_master->master() && m_master->master()->isEditing())
        return false;
    // Holding or editing needs a key column to set those records aside; otherwise a refresh is
    // always allowed.
    return !(m_holding || state() == State::Edit) || KeptRecords::keyColumn(*this) >= 0;
}

void DataSet::holdRecord()
{
    const bool heldBefore = m_holding;
    const std::optional<qint64> keyBefore = std::exchange(m_heldKey, std::nullopt);
    // The key is read from the row as stored; it stays none without an integer key column or when
    // that row's key is null.
    m_holding = isActive() && currentRow() >= 0 && state() != State::Insert;
    if (m_holding) {
        if (const int key = KeptRecords::keyColumn(*this); key >= 0)
            m_heldKey = m_held->storedRow(currentRow()).integer(key);
    }
    // Another record held now: the one before is let go.
    if (heldBefore && (!m_holding || keyBefore != m_heldKey))
        Q_EMIT recordReleased();
}

void DataSet::releaseRecord()
{
    // The exchange makes a second release do nothing and tell no one.
    if (!std::exchange(m_holding, false))
        return;
    m_heldKey.reset();
    Q_EMIT recordReleased();
}

QList<qint64> DataSet::keptKeys() const
{
    QList<qint64> keys;
    if (m_heldKey)
        keys << *m_heldKey;
    // The keys setAside would keep: the held one, then the edited record's when different. Holding
    // 5 while editing 8 gives {5, 8}; editing 5 itself gives {5}.
    const int key = state() == State::Edit ? KeptRecords::keyColumn(*this) : -1;
    if (key >= 0) {
        const std::optional<qint64> edited = m_held->storedRow(currentRow()).integer(key);
        if (edited && !keys.contains(*edited))
            keys << *edited;
    }
    return keys;
}

} // namespace Ferolin
