#pragma once

#include "dataset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>

namespace Ferolin {

class DataSource;

// The rows of a data source as a read-only table: an indicator column first,
// marking the current record and its state, then the chosen columns. It
// follows the dataset's notifications row by row; a reset of the dataset
// resets it. While a record is edited, its row shows the pending values.
class DataGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int IndicatorColumn = 0;

    explicit DataGridModel(QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    DataSet *dataSet() const;

    // A column of the dataset (matched without regard to case) with its
    // header text, after those added before.
    void addColumn(const QString &column, const QString &title, Qt::Alignment headerAlignment = Qt::AlignLeft);
    void clearColumns();
    // The dataset column shown in a model column; empty for the indicator.
    QString columnName(int section) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A value as a cell shows it: dates in the system's short format, texts
    // on one line, null as nothing.
    static QString displayText(const QVariant &value);
    // The mark of the current row in a state.
    static QString indicator(DataSet::State state);

Q_SIGNALS:
    // The dataset's current record moved; emitted after the rows are in step.
    void currentRowChanged(int row);

private:
    struct Column
    {
        QString name;
        QString title;
        Qt::Alignment headerAlignment;
        int index = -1; // in the dataset; -1 when it has no such column
    };

    int resolve(const QString &name) const;
    void resolveColumns();
    int dataSetRows() const;
    QVariant value(int row, int column) const;
    void updateRow(int row);
    void updateIndicators();

    void resetRows();
    void insertRow(int row);
    void removeRow(int row);
    void current(int row);

    QPointer<DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QList<Column> m_columns;
    int m_rows = 0; // what the view was told, until the next notification
};

// A grid over a data source: whole-row single selection, read-only cells, a
// narrow fixed indicator column and a stretched last column. The selected row
// is the dataset's current record in both directions: choosing a row moves
// the dataset there, posting a modified record first; moving the dataset from
// code selects its row. When the pending record fails to post, the selection
// stays on it and the error goes to ControlErrors. Its context menu saves
// the list as a spreadsheet (offerSaveAsSheet names it).
class DataGrid : public QTableView
{
    Q_OBJECT

public:
    static constexpr int IndicatorWidth = 14;

    explicit DataGrid(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_model->dataSource(); }
    DataSet *dataSet() const { return m_model->dataSet(); }

    // width <= 0: wide enough for the header text.
    void addColumn(const QString &column, const QString &title, int width = 0,
                   Qt::Alignment headerAlignment = Qt::AlignLeft);
    void clearColumns();
    DataGridModel *gridModel() const { return m_model; }

    // Makes a shown row the current record, posting a modified record first
    // (an unchanged new one is dropped). Errors are reported, not thrown;
    // returns whether the dataset is on the record asked for.
    bool moveToRow(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    void syncSelection();
    void applyColumnLayout();

    DataGridModel *m_model;
    QList<int> m_widths; // per dataset column, in order
    bool m_syncing = false;
};

} // namespace Ferolin
