/*
 * Holds a dataset's rows in memory as packed rows in store order. Beside them it keeps an optional
 * shown order (a list of store indices, one per shown row), a list of folded texts of one column
 * that must stay the same length and order as the rows, and an optional order column by whose
 * collation changed or added rows are placed. Edits go through a pending copy of the current row:
 * startEdit or startInsert begin one, and keepPending, dropEdit or dropInserted end it. Each
 * change to the stored rows draws a new generation from a counter shared by every dataset.
 */
#include "heldrows.h"

#include "collation.h"
#include "datasetvalues.h"
#include "textfold.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <numeric>

namespace Ferolin {

namespace {

// Generations are never reused, not even by another dataset or a copy put
// back by a rollback: a copy keeps the generation its rows were made in.
std::atomic<quint64> lastGeneration{0};

// The very same value: null only equals null, a text only the same text.
bool sameText(const QVariant &a, const QVariant &b)
{
    // Both null, or both not null with the same text; a number and its text form count as the
    // same. This tells whether a row's order-column value changed.
    return a.isNull() == b.isNull() && a.toString() == b.toString();
}

} // namespace

void HeldRows::newGeneration()
{
    // The pre-increment on the atomic gives each caller a distinct value, starting at 1, even
    // across threads.
    m_generation = ++lastGeneration;
}

namespace {

QString foldedValue(const QVariant &value)
{
    // A null value gives a null QString, which the empty-text case below keeps apart.
    if (value.isNull())
        return {};
    QString folded = foldedForSearch(value.toString());
    // An empty text is a text: only null stays null.
    return folded.isNull() ? QStringLiteral("") : folded;
}

} // namespace

// Compares without regard to case, so "id" finds "ID". Returns the first match, or -1 when none.
int HeldRows::indexOfColumn(const QStringList &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Empty when the name is empty or not among the columns; otherwise one entry per row, in row
// order, and a null entry for a null value.
QList<QString> HeldRows::foldedColumn(const QStringList &columns, const QList<PackedRow> &rows, const QString &name)
{
    const int column = name.isEmpty() ? -1 : indexOfColumn(columns, name);
    if (column < 0)
        return {};
    QList<QString> folded;
    folded.reserve(rows.size());
    for (const PackedRow &row : rows)
        folded.append(foldedValue(row.value(column)));
    return folded;
}

namespace {

// Where each of placed goes among kept, both ordered by column as
// collatedCompare orders it (placed is sorted here, ties kept as they come):
// after every kept row not after it, found by halving, so that a few rows
// among 100,000 are not compared with all of them.
QList<qsizetype> placesAmong(const QList<PackedRow> &kept, QList<PackedRow> &placed, int column)
{
    // The stable sort keeps placed rows with equal values in the order they came.
    std::stable_sort(placed.begin(), placed.end(), [column](const PackedRow &a, const PackedRow &b) {
        return collatedCompare(a.value(column), b.value(column)) < 0;
    });
    QList<qsizetype> places;
    places.reserve(placed.size());
    for (const PackedRow &row : std::as_const(placed)) {
        const QVariant value = row.value(column);
        // Since placed is sorted, each place is at least the one before, so the search starts
        // there. For kept values a, c, e and placed b, d, the places come out as 1 and 2.
        qsizetype low = places.isEmpty() ? 0 : places.last();
        qsizetype high = kept.size();
        while (low < high) {
            const qsizetype middle = (low + high) / 2;
            // With <=, a placed row goes after kept rows that compare equal to it: an upper bound.
            if (collatedCompare(kept.at(middle).value(column), value) <= 0)
                low = middle + 1;
            else
                high = middle;
        }
        places.append(low);
    }
    return places;
}

} // namespace

// Returns true only when some rows were moved. It returns false, with the rows in the same order,
// when the name is empty, the column is missing, or no value opens with a mark.
bool HeldRows::placeByCollation(const QStringList &columns, QList<PackedRow> &rows, const QString &name)
{
    const int column = name.isEmpty() ? -1 : indexOfColumn(columns, name);
    if (column < 0)
        return false;
    // The column alone orders the rows but for their marks: the rows
    // without one are in collatedCompare's order already.
    QList<PackedRow> kept;
    QList<PackedRow> placed;
    kept.reserve(rows.size());
    // The rows are moved out, so rows holds moved-from entries until it is reassigned or cleared
    // below.
    for (PackedRow &row : rows) {
        const QVariant value = row.value(column);
        if (!value.isNull() && opensWithMark(value.toString()))
            placed.append(std::move(row));
        else
            kept.append(std::move(row));
    }
    if (placed.isEmpty()) {
        rows = std::move(kept);
        return false;
    }
    const QList<qsizetype> places = placesAmong(kept, placed, column);
    rows.clear();
    rows.reserve(kept.size() + placed.size());
    qsizetype from = 0;
    // This merges by places. For kept K0…K4 and places 1, 1, 3, it gives K0, P0, P1, K1, K2, P2,
    // K3, K4.
    for (qsizetype p = 0; p < placed.size(); ++p) {
        rows.append(kept.mid(from, places.at(p) - from));
        rows.append(std::move(placed[p]));
        from = places.at(p);
    }
    rows.append(kept.mid(from));
    return true;
}

// Finds the folded and order columns again by name in the current columns. It rebuilds the folded
// texts, taking the ones passed in only when they are for the same column (ignoring case) and one
// per row.
void HeldRows::findColumns(const QString &foldedName, QList<QString> folded)
{
    m_foldedColumn = m_foldedName.isEmpty() ? -1 : columnIndex(m_foldedName);
    m_orderColumn = m_orderName.isEmpty() ? -1 : columnIndex(m_orderName);
    m_folded.clear();
    if (m_foldedColumn < 0)
        return;
    // Folded where the rows were read: tens of thousands of titles are not
    // folded again here.
    if (!foldedName.isEmpty() && foldedName.compare(m_foldedName, Qt::CaseInsensitive) == 0
        && folded.size() == m_rows.size()) {
        m_folded = std::move(folded);
        return;
    }
    m_folded = foldedColumn(m_columns, m_rows, m_foldedName);
}

// Callers check that m_foldedColumn is not negative first.
QString HeldRows::foldedAt(int index) const
{
    return foldedValue(m_rows.at(index).value(m_foldedColumn));
}

// Every row is folded again and the generation changes, but the rows are not reordered.
void HeldRows::setFoldedColumn(const QString &name)
{
    m_foldedName = name;
    findColumns();
    newGeneration();
}

// Only finds the column: rows already held are not sorted by it, only rows changed or added later
// are placed by it.
void HeldRows::setOrderColumn(const QString &name)
{
    m_orderName = name;
    m_orderColumn = name.isEmpty() ? -1 : columnIndex(name);
}

// Whether the row moves is decided before it is overwritten, since that needs the old value.
void HeldRows::replaceStored(int index, const PackedRow &row)
{
    const bool moves = m_orderColumn >= 0
                       && !sameText(m_rows.at(index).value(m_orderColumn), row.value(m_orderColumn));
    m_rows[index] = row;
    if (m_foldedColumn >= 0)
        m_folded[index] = foldedAt(index);
    if (moves)
        reorder(index);
    newGeneration();
}

// Each key maps to a new row or to none for a deleted row. Rows whose order value is unchanged
// keep their place. Changed and new rows are placed by collation, or at the end when there is no
// order column.
void HeldRows::patchStored(int keyColumn, const QHash<qint64, std::optional<PackedRow>> &rows)
{
    const bool folds = m_foldedColumn >= 0;
    QList<PackedRow> kept;
    QList<QString> keptFolded;
    kept.reserve(m_rows.size() + rows.size());
    if (folds)
        keptFolded.reserve(kept.capacity());
    QList<PackedRow> placed;
    QSet<qint64> found;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const std::optional<qint64> key = m_rows.at(i).integer(keyColumn);
        // A row without an integer key can match no patch and is kept.
        const auto patch = key ? rows.constFind(*key) : rows.constEnd();
        if (patch == rows.constEnd()) {
            kept.append(m_rows.at(i));
            if (folds)
                keptFolded.append(m_folded.at(i));
            continue;
        }
        found.insert(*key);
        if (!patch->has_value())
            continue; // deleted
        const PackedRow &row = **patch;
        if (m_orderColumn >= 0 && !sameText(m_rows.at(i).value(m_orderColumn), row.value(m_orderColumn))) {
            placed.append(row);
            continue;
        }
        kept.append(row);
        if (folds)
            keptFolded.append(foldedValue(row.value(m_foldedColumn)));
    }
    // Keys met among no held row are new rows. A deletion for a key not held is ignored.
    for (auto patch = rows.cbegin(); patch != rows.cend(); ++patch) {
        if (patch->has_value() && !found.contains(patch.key()))
            placed.append(**patch);
    }

    // placesAmong sorts placed in place, so placed.at(p) below matches places.at(p).
    const QList<qsizetype> places = m_orderColumn >= 0 ? placesAmong(kept, placed, m_orderColumn)
                                                       : QList<qsizetype>(placed.size(), kept.size());
    if (placed.isEmpty()) {
        m_rows = std::move(kept);
        m_folded = std::move(keptFolded);
    } else {
        m_rows.clear();
        m_rows.reserve(kept.size() + placed.size());
        m_folded.clear();
        qsizetype from = 0;
        // The extra pass with p equal to placed.size() appends the kept rows after the last placed
        // one.
        for (qsizetype p = 0; p <= placed.size(); ++p) {
            const qsizetype to = p < placed.size() ? places.at(p) : kept.size();
            m_rows.append(kept.mid(from, to - from));
            if (folds)
                m_folded.append(keptFolded.mid(from, to - from));
            from = to;
            if (p < placed.size()) {
                m_rows.append(placed.at(p));
                if (folds)
                    m_folded.append(foldedValue(placed.at(p).value(m_foldedColumn)));
            }
        }
    }
    // After a patch the shown order is dropped and the first row becomes current.
    m_shown.reset();
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    newGeneration();
}

// The index is clamped, so -3 inserts first and anything past the end appends. The row is not
// placed by the order column.
void HeldRows::insertStored(int index, const PackedRow &row)
{
    index = std::clamp(index, 0, int(m_rows.size()));
    m_rows.insert(index, row);
    if (m_foldedColumn >= 0)
        m_folded.insert(index, foldedAt(index));
    m_shown.reset();
    m_current = 0;
    m_eof = false;
    newGeneration();
}

// Searches only the other rows: other() skips index, hence high is size - 1. For rows a, c, e, b
// with index 3, the target is 1, giving a, b, c, e.
void HeldRows::reorder(int index)
{
    const QVariant value = m_rows.at(index).value(m_orderColumn);
    // Where it goes among the other rows: after every one not after it.
    const auto other = [index](int position) { return position < index ? position : position + 1; };
    int low = 0;
    int high = int(m_rows.size()) - 1;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (collatedCompare(m_rows.at(other(middle)).value(m_orderColumn), value) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    const int target = low;
    if (target == index)
        return;
    m_rows.move(index, target);
    if (m_foldedColumn >= 0)
        m_folded.move(index, target);
    // Without a shown order, one in the old store order is made. After the remapping, every shown
    // row, the moved one included, stays where it was shown; only store indices change.
    if (!m_shown) {
        QList<int> all(m_rows.size());
        std::iota(all.begin(), all.end(), 0);
        m_shown = std::move(all);
    }
    for (int &shown : *m_shown) {
        if (shown == index)
            shown = target;
        else if (index < target && shown > index && shown <= target)
            --shown;
        else if (target < index && shown >= target && shown < index)
            ++shown;
    }
}

// Takes all rows at once, drops any edit and shown order, and makes the first row current (-1 when
// there are none).
void HeldRows::hold(QStringList columns, QList<int> types, QList<PackedRow> rows, const QString &foldedName,
                    QList<QString> folded)
{
    m_columns = std::move(columns);
    m_types = std::move(types);
    m_rows = std::move(rows);
    m_shown.reset();
    clearPending();
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    m_state = State::Browse;
    findColumns(foldedName, std::move(folded));
    newGeneration();
}

// With no shown order, a store index is also a shown index, so the current row keeps its record.
// Returns true when it could not, and the first row (or -1) is current.
bool HeldRows::showAll(bool keepCurrent)
{
    const int previous = keepCurrent && m_current >= 0 ? storeIndex(m_current) : -1;
    m_shown.reset();
    m_current = previous >= 0 ? previous : (m_rows.isEmpty() ? -1 : 0);
    m_eof = m_rows.isEmpty();
    return previous < 0;
}

// findColumns on the emptied columns leaves both column indices at -1 and no folded texts.
void HeldRows::release()
{
    m_rows.clear();
    m_shown.reset();
    m_columns.clear();
    m_types.clear();
    clearPending();
    m_current = -1;
    m_eof = true;
    m_state = State::Inactive;
    findColumns();
    newGeneration();
}

int HeldRows::columnIndex(const QString &name) const
{
    return indexOfColumn(m_columns, name);
}

// A linear search over the stored rows that returns a store index. A row whose value is not an
// integer falls back to sameValue.
int HeldRows::indexOfKey(int column, const QVariant &key) const
{
    if (column < 0 || key.isNull())
        return -1;
    // An integer key is compared without a QVariant for each of the rows.
    const bool integral = isInteger(key);
    const qint64 number = integral ? key.toLongLong() : 0;
    for (int i = 0; i < storedCount(); ++i) {
        const PackedRow &row = stored(i);
        if (integral) {
            if (const std::optional<qint64> value = row.integer(column)) {
                if (*value == number)
                    return i;
                continue;
            }
        }
        if (sameValue(row.value(column), key))
            return i;
    }
    return -1;
}

// Out of range gives an invalid QVariant. The current row reads the pending values while it is
// being edited.
QVariant HeldRows::value(int row, int column) const
{
    if (row < 0 || row >= count() || column < 0 || column >= m_columns.size())
        return {};
    if (row == m_current && isEditing())
        return m_pending.at(column);
    return storedRow(row).value(column);
}

// The row being inserted is shown but not stored.
bool HeldRows::isStored(int row) const
{
    return row >= 0 && row < count() && !(m_state == State::Insert && row == m_current);
}

// Unlike fillPending, this marks the row as modified.
void HeldRows::setPending(int column, const QVariant &value)
{
    m_pending[column] = value;
    m_changed[column] = true;
    m_modified = true;
}

void HeldRows::fillPending(int column, const QVariant &value)
{
    m_pending[column] = value;
    m_changed[column] = true;
}

void HeldRows::clearPending()
{
    m_pending.clear();
    m_changed.clear();
    m_modified = false;
}

// Pending starts as a copy of the current stored row, with no column changed.
void HeldRows::startEdit()
{
    m_pending = storedRow(m_current).values();
    m_changed = QList<bool>(m_columns.size(), false);
    m_modified = false;
    m_state = State::Edit;
}

// Puts back a pending state as given, without touching the stored rows.
void HeldRows::resumeEdit(QList<QVariant> pending, QList<bool> changed, bool modified)
{
    m_pending = std::move(pending);
    m_changed = std::move(changed);
    m_modified = modified;
    m_state = State::Edit;
}

// A row of the pending values (all null but the linked column) is stored at once, at the store
// index of the shown row, or at the end. When shown row 1 is stored at 0, shown [2, 0, 1] becomes
// [3, 0, 1, 2].
void HeldRows::startInsert(int row, int linkedColumn, const QVariant &linkedValue)
{
    const int columns = int(m_columns.size());
    m_pending = QList<QVariant>(columns);
    m_changed = QList<bool>(columns, false);
    m_modified = false;
    if (linkedColumn >= 0) {
        m_pending[linkedColumn] = linkedValue;
        m_changed[linkedColumn] = true;
    }

    const int stored = row < count() ? storeIndex(row) : int(m_rows.size());
    m_rows.insert(stored, PackedRow(m_pending));
    if (m_foldedColumn >= 0)
        m_folded.insert(stored, foldedAt(stored));
    newGeneration();
    if (m_shown) {
        for (int &index : *m_shown) {
            if (index >= stored)
                ++index;
        }
        m_shown->insert(row, stored);
    }
    // After a cancel the record that was current is current again: for an
    // insert it will be back at this row, for an append where it was.
    m_currentBeforeInsert = row < count() - 1 ? row : m_current;
    m_current = row;
    m_eof = false;
    m_state = State::Insert;
}

void HeldRows::keepPending()
{
    const int index = storeIndex(m_current);
    // A new row goes to its place whatever it holds; it was put where the
    // user was.
    const bool moves = m_orderColumn >= 0
                       && (m_state == State::Insert
                           || !sameText(m_rows.at(index).value(m_orderColumn), m_pending.at(m_orderColumn)));
    m_rows[index] = PackedRow(m_pending);
    if (m_foldedColumn >= 0)
        m_folded[index] = foldedAt(index);
    if (moves)
        reorder(index);
    clearPending();
    m_state = State::Browse;
    newGeneration();
}

// Replaces the current stored row. While editing, only the columns the user has not changed take
// the new values.
void HeldRows::replaceCurrent(const QList<QVariant> &stored)
{
    m_rows[storeIndex(m_current)] = PackedRow(stored);
    if (m_state != State::Edit)
        return;
    for (int column = 0; column < m_pending.size() && column < stored.size(); ++column) {
        if (!m_changed.at(column))
            m_pending[column] = stored.at(column);
    }
}

// The stored row is untouched, since the edits were only in the pending copy.
void HeldRows::dropEdit()
{
    clearPending();
    m_state = State::Browse;
}

// Removes the placeholder row and returns the shown row it was at. The current row goes back to
// the one before the insert, clamped to the last row (-1 when empty).
int HeldRows::dropInserted()
{
    const int row = m_current;
    removeShownRow(row);
    clearPending();
    m_current = qMin(m_currentBeforeInsert, count() - 1);
    m_eof = count() == 0;
    m_state = State::Browse;
    return row;
}

// The current row stays at the same shown position, or the last one; -1 when none is left.
int HeldRows::removeCurrent()
{
    const int row = m_current;
    removeShownRow(row);
    m_current = qMin(row, count() - 1);
    m_eof = count() == 0;
    return row;
}

// Store indices above the removed one shift down by one, so the shown order still points at the
// same rows.
void HeldRows::removeShownRow(int row)
{
    const int stored = storeIndex(row);
    m_rows.removeAt(stored);
    if (m_foldedColumn >= 0)
        m_folded.removeAt(stored);
    newGeneration();
    if (m_shown) {
        m_shown->removeAt(row);
        for (int &index : *m_shown) {
            if (index > stored)
                --index;
        }
    }
}

} // namespace Ferolin
