#include "heldrows.h"

namespace Ferolin {

void HeldRows::hold(QStringList columns, QList<int> types, QList<PackedRow> rows)
{
    m_columns = std::move(columns);
    m_types = std::move(types);
    m_rows = std::move(rows);
    m_shown.reset();
    clearPending();
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    m_state = State::Browse;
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
}

int HeldRows::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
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
    m_rows[storeIndex(m_current)] = PackedRow(m_pending);
    clearPending();
    m_state = State::Browse;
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
    if (m_shown) {
        m_shown->removeAt(row);
        for (int &index : *m_shown) {
            if (index > stored)
                --index;
        }
    }
}

} // namespace Ferolin
