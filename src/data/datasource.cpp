/*
 * Wraps one DataSet for bound controls. The constructor forwards each of the dataset's eight
 * change signals to a signal of its own with the same name, and startEditing moves the dataset
 * into edit state.
 */
#include "datasource.h"

namespace Ferolin {

DataSource::DataSource(DataSet *dataSet, const QString &name, QObject *parent)
    : QObject(parent)
    , m_dataSet(dataSet)
{
    setObjectName(name);
    connect(dataSet, &DataSet::rowsReset, this, &DataSource::rowsReset);
    connect(dataSet, &DataSet::rowInserted, this, &DataSource::rowInserted);
    connect(dataSet, &DataSet::rowRemoved, this, &DataSource::rowRemoved);
    connect(dataSet, &DataSet::rowChanged, this, &DataSource::rowChanged);
    connect(dataSet, &DataSet::currentChanged, this, &DataSource::currentChanged);
    connect(dataSet, &DataSet::currentRowMoved, this, &DataSource::currentRowMoved);
    connect(dataSet, &DataSet::stateChanged, this, &DataSource::stateChanged);
    connect(dataSet, &DataSet::valueChanged, this, &DataSource::valueChanged);
}

void DataSource::startEditing()
{
    // Acts only in browse state: a dataset already editing or inserting is left as it is, so
    // repeated keystrokes call edit() once.
    if (m_dataSet->state() == DataSet::State::Browse)
        m_dataSet->edit();
}

} // namespace Ferolin
