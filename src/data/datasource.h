#pragma once

#include "dataset.h"

#include <QObject>

namespace Ferolin {

// What controls, grids and report bands bind to: one data source per
// dataset. It passes on every change of its dataset, so any number of
// controls over one dataset stay in step. Automatic editing is always on:
// a bound control that the user types into puts the dataset into edit state
// (insert state on an empty dataset).
class DataSource : public QObject
{
    Q_OBJECT

public:
    DataSource(DataSet *dataSet, const QString &name, QObject *parent = nullptr);

    DataSet *dataSet() const { return m_dataSet; }

    // Called by a bound control before it writes what the user typed.
    void startEditing();

Q_SIGNALS:
    void rowsReset();
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentChanged(int row);
    void currentRowMoved(int row);
    void stateChanged(Ferolin::DataSet::State state);
    void valueChanged(int column);

private:
    DataSet *m_dataSet;
};

} // namespace Ferolin
