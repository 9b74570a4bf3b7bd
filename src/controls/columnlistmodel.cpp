/*
 * Presents one column of a dataset as a list model. fill takes the dataset's stored rows and shown
 * indexes within a single model reset. rowCount and data then map each item after the leading
 * empty one to a stored row, and make its text only when a view asks.
 */
#include "columnlistmodel.h"

#include "dataset.h"
#include "dberror.h"
#include "heldrows.h"

namespace Ferolin {

ColumnListModel::ColumnListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void ColumnListModel::fill(const DataSet &dataSet, const QString &column, const QString &nullText)
{
    const int index = dataSet.columnIndex(column);
    if (index < 0)
        throw DbError(QStringLiteral("Brak kolumny %1 w zbiorze %2").arg(column, dataSet.objectName()));
    beginResetModel();
    const HeldRows &held = dataSet.heldRows();
    m_rows = held.storedRows();
    m_shown = held.shownIndexes();
    m_column = index;
    m_nullText = nullText;
    endResetModel();
}

int ColumnListModel::rowCount(const QModelIndex &parent) const
{
    // Not filled yet: no item at all.
    if (parent.isValid() || m_column < 0)
        return 0;
    // One more than the rows for the empty first item: 3 shown rows give 4 items.
    return 1 + int(m_shown ? m_shown->size() : m_rows.size());
}

QVariant ColumnListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return text(index.row());
}

QString ColumnListModel::text(int item) const
{
    if (item == 0)
        return {};
    const int row = item - 1;
    // Item 3 is row 2, which m_shown turns into a store index when the dataset shows a subset or
    // another order.
    const QVariant value = m_rows.at(m_shown ? m_shown->at(row) : row).value(m_column);
    return value.isNull() ? m_nullText : value.toString();
}

} // namespace Ferolin
