/*
 * Ties one control to one column of a DataSource's current record through a loader callback that
 * displays a value. The source's signals lead to reload, which reads the value under
 * ControlErrors::guard and hands it to the loader. The control's edits lead to write, which starts
 * editing when needed and sets the column. m_loading and m_writing keep the two directions apart:
 * text the loader puts in is not written back, and a write's own change signals do not reload the
 * control while it is typing. A refused or failed write is undone by a deferred reload.
 */
#include "databinding.h"

#include "controlerrors.h"
#include "dataset.h"
#include "datasource.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QTimer>

namespace Ferolin {

DataBinding::DataBinding(QObject *control, Loader loader)
    : QObject(control)
    , m_loader(std::move(loader))
{}

void DataBinding::setDataSource(DataSource *source)
{
    if (m_source == source)
        return;
    m_source = source;
    rebind();
}

DataSource *DataBinding::dataSource() const
{
    return m_source;
}

DataSet *DataBinding::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DataBinding::setColumn(const QString &column)
{
    m_column = column;
    reload();
}

int DataBinding::columnIndex() const
{
    const DataSet *set = dataSet();
    if (!set || !set->isActive() || m_column.isEmpty())
        return -1;
    // Looked up on every use: a requery may bring other columns.
    return set->columnIndex(m_column);
}

bool DataBinding::isAvailable() const
{
    return columnIndex() >= 0;
}

QVariant DataBinding::value() const
{
    const int column = columnIndex();
    if (column < 0 || dataSet()->currentRow() < 0)
        return {};
    return dataSet()->value(column);
}

void DataBinding::rebind()
{
    // The old source's connections go first, so after a switch the binding no longer reacts to the
    // previous source.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();

    if (m_source) {
        DataSource *source = m_source;
        m_connections << connect(source, &DataSource::rowsReset, this, &DataBinding::reloadUnlessWriting)
                      << connect(source, &DataSource::currentChanged, this, &DataBinding::reloadUnlessWriting)
                      << connect(source, &DataSource::stateChanged, this, &DataBinding::reloadUnlessWriting)
                      << connect(source, &DataSource::valueChanged, this,
                                 [this](int column) {
                                     // Changes to other columns of the record leave this control
                                     // as it is.
                                     if (column == columnIndex())
                                         reloadUnlessWriting();
                                 })
                      // A post may change the record, e.g. fill its key.
                      << connect(source, &DataSource::rowChanged, this,
                                 [this](int row) {
                                     const DataSet *set = dataSet();
                                     if (set && row == set->currentRow())
                                         reloadUnlessWriting();
                                 })
                      << connect(source, &QObject::destroyed, this, &DataBinding::reload);
    }
    reload();
}

void DataBinding::reload()
{
    // A full reload already shows the stored value, so a deferred revert still waiting has nothing
    // left to do.
    m_revertPending = false;
    QScopedValueRollback guard(m_loading, true);
    QVariant shown;
    // The layer throws on misuse; a control shows empty rather than crash.
    ControlErrors::guard(QStringLiteral("Nie udało się odczytać wartości pola."), [&] { shown = value(); });
    m_loader(shown);
}

void DataBinding::reloadUnlessWriting()
{
    if (!m_writing)
        reload();
}

void DataBinding::write(const QVariant &newValue)
{
    if (m_loading || m_writing)
        return;

    if (!isAvailable()) {
        // Nothing to edit: the typing is refused, as a read-only field would.
        QApplication::beep();
        revertLater();
        return;
    }

    QScopedValueRollback guard(m_writing, true);
    const int column = columnIndex();
    const bool written = ControlErrors::guard(QStringLiteral("Nie udało się zmienić wartości pola."), [&] {
        DataSet *set = dataSet();
        // The first keystroke on a browsed record puts the source into editing, and later ones
        // only set the value.
        if (!set->isEditing())
            m_source->startEditing();
        set->setValue(column, newValue);
    });
    // Without this, the control would keep text that the record does not hold.
    if (!written)
        revertLater();
}

void DataBinding::revertLater()
{
    // Not at once: the control is still inside its own change signal, where
    // replacing its contents again is not safe for every widget.
    if (m_revertPending)
        return;
    m_revertPending = true;
    QTimer::singleShot(0, this, [this] {
        // A reload in the meantime clears the flag, which makes this a no-op.
        if (m_revertPending)
            reload();
    });
}

} // namespace Ferolin
