#pragma once

#include "packedrow.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

namespace Ferolin {

class DataSet;

// The items of a list over one column of a dataset: an empty first item,
// then the column's text of every row the dataset showed when the list was
// filled, in its order (null as the null text). The rows are taken as they
// are held, sharing their memory with the dataset until it changes them, and
// a text is made only when a view asks for it: a list of 100,000 titles
// fills without a loop over them.
class ColumnListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ColumnListModel(QObject *parent = nullptr);

    // The rows the dataset shows now; one reset. Throws DbError when the
    // dataset has no such column.
    void fill(const DataSet &dataSet, const QString &column, const QString &nullText = {});

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QString text(int item) const;

    QList<PackedRow> m_rows;
    std::optional<QList<int>> m_shown; // store indexes shown; nothing: all
    int m_column = -1;
    QString m_nullText;
};

} // namespace Ferolin
