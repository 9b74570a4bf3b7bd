#include "heldrows.h"

#include "collation.h"
#include "textfold.h"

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
    return a.isNull() == b.isNull() && a.toString() == b.toString();
}

} // namespace

void HeldRows::newGeneration()
{
    m_generation = ++lastGeneration;
}

namespace {

QString foldedValue(const QVariant &value)
{
    if (value.isNull())
        return {};
    QString folded = foldedForSearch(value.toString());
    // An empty text is a text: only null stays null.
    return folded.isNull() ? QStringLiteral("") : folded;
}

int indexOf(const QStringList &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QList<QString> HeldRows::foldedColumn(const QStringList &columns, const QList<PackedRow> &rows, const QString &name)
{
    const int column = name.isEmpty() ? -1 : indexOf(columns, name);
    if (column < 0)
        return {};
    QList<QString> folded;
    folded.reserve(rows.size());
    for (const PackedRow &row : rows)
        folded.append(foldedValue(row.value(column)));
    return folded;
}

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

QString HeldRows::foldedAt(int index) const
{
    return foldedValue(m_rows.at(index).value(m_foldedColumn));
}

void HeldRows::setFoldedColumn(const QString &name)
{
    m_foldedName = name;
    findColumns();
    newGeneration();
}

void HeldRows::setOrderColumn(const QString &name)
{
    m_orderName = name;
    m_orderColumn = name.isEmpty() ? -1 : columnIndex(name);
}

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

bool HeldRows::showAll(bool keepCurrent)
{
    const int previous = keepCurrent && m_current >= 0 ? storeIndex(m_current) : -1;
    m_shown.reset();
    m_current = previous >= 0 ? previous : (m_rows.isEmpty() ? -1 : 0);
    m_eof = m_rows.isEmpty();
    return previous < 0;
}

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
    return indexOf(m_columns, name);
}

QVariant HeldRows::value(int row, int column) const
{
    if (row < 0 || row >= count() || column < 0 || column >= m_columns.size())
        return {};
    if (row == m_current && isEditing())
        return m_pending.at(column);
    return storedRow(row).value(column);
}

bool HeldRows::isStored(int row) const
{
    return row >= 0 && row < count() && !(m_state == State::Insert && row == m_current);
}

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

void HeldRows::startEdit()
{
    m_pending = storedRow(m_current).values();
    m_changed = QList<bool>(m_columns.size(), false);
    m_modified = false;
    m_state = State::Edit;
}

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

void HeldRows::dropEdit()
{
    clearPending();
    m_state = State::Browse;
}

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

int HeldRows::removeCurrent()
{
    const int row = m_current;
    removeShownRow(row);
    m_current = qMin(row, count() - 1);
    m_eof = count() == 0;
    return row;
}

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
