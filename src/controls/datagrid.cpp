/*
 * Presents one dataset as a read-only table. DataGridModel follows the data source's signals,
 * adding or removing one row at a time when its count agrees with the dataset's and resetting
 * otherwise, and puts an indicator section before the bound columns to mark the current record and
 * its state. DataGrid shows that model one row at a time. Clicks and keys ask the dataset to move
 * through moveToRow, and syncSelection then selects whatever row the dataset holds as current. The
 * m_syncing flag keeps that programmatic selection from being taken as a new request to move.
 */
#include "datagrid.h"

#include "dateformat.h"

#include "controlerrors.h"
#include "datasource.h"
#include "sheetexport.h"
#include "storedtext.h"

#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QScopedValueRollback>

namespace Ferolin {

DataGridModel::DataGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

DataSource *DataGridModel::dataSource() const
{
    return m_source;
}

DataSet *DataGridModel::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

// Drops every connection to the old source before wiring the new one, then resets so the row count
// and the column indices come from the new dataset.
void DataGridModel::setDataSource(DataSource *source)
{
    if (m_source == source)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = source;
    if (source) {
        // The destroyed signal is queued, so the reset runs from the event loop rather than in the
        // middle of the source's destruction.
        m_connections << connect(source, &DataSource::rowsReset, this, &DataGridModel::resetRows)
                      << connect(source, &DataSource::rowInserted, this, &DataGridModel::insertRow)
                      << connect(source, &DataSource::rowRemoved, this, &DataGridModel::removeRow)
                      << connect(source, &DataSource::rowChanged, this, &DataGridModel::updateRow)
                      << connect(source, &DataSource::currentChanged, this, &DataGridModel::current)
                      << connect(source, &DataSource::stateChanged, this,
                                 [this] {
                                     // Cancelling brings back the stored values.
                                     if (const DataSet *set = dataSet())
                                         updateRow(set->currentRow());
                                     updateIndicators();
                                 })
                      << connect(source, &DataSource::valueChanged, this, [this] {
                             if (const DataSet *set = dataSet())
                                 updateRow(set->currentRow());
                         })
                      << connect(source, &QObject::destroyed, this, &DataGridModel::resetRows, Qt::QueuedConnection);
    }
    resetRows();
}

// The index is resolved now but is -1 while the dataset is inactive; resetRows resolves it again.
// With two bound columns, the new section is 3.
void DataGridModel::addColumn(const QString &column, const QString &title, Qt::Alignment headerAlignment)
{
    const int section = columnCount();
    beginInsertColumns({}, section, section);
    m_columns.append({column, title, headerAlignment, resolve(column)});
    endInsertColumns();
}

void DataGridModel::clearColumns()
{
    if (m_columns.isEmpty())
        return;
    // Only the bound sections go, 1 to size, and the indicator section stays. With three columns,
    // sections 1 to 3 are removed.
    beginRemoveColumns({}, 1, m_columns.size());
    m_columns.clear();
    endRemoveColumns();
}

QString DataGridModel::columnName(int section) const
{
    // Bound section n maps to m_columns[n - 1]. The indicator section and any out-of-range section
    // give a null string.
    return section > IndicatorColumn && section <= m_columns.size() ? m_columns.at(section - 1).name : QString();
}

int DataGridModel::resolve(const QString &name) const
{
    const DataSet *set = dataSet();
    return set && set->isActive() ? set->columnIndex(name) : -1;
}

void DataGridModel::resolveColumns()
{
    for (Column &column : m_columns)
        column.index = resolve(column.name);
}

int DataGridModel::dataSetRows() const
{
    const DataSet *set = dataSet();
    return set && set->isActive() ? set->recordCount() : 0;
}

int DataGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataGridModel::columnCount(const QModelIndex &parent) const
{
    // The indicator section makes the count one more than the bound columns.
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QVariant DataGridModel::value(int row, int column) const
{
    // The row being edited shows its pending values; out of range is empty.
    const DataSet *set = dataSet();
    return set ? set->valueAt(row, column) : QVariant();
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const
{
    // Ignores indices past m_rows, which a view can still hold between a dataset change and the
    // model's notice of it.
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const DataSet *set = dataSet();

    if (index.column() == IndicatorColumn) {
        // Only the dataset's current row shows a mark, and which mark depends on the state.
        if (role == Qt::DisplayRole)
            return set && index.row() == set->currentRow() ? indicator(set->state()) : QString();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role == Qt::BackgroundRole)
            return QGuiApplication::palette().button();
        return {};
    }

    const int column = m_columns.value(index.column() - 1).index;
    switch (role) {
    case Qt::DisplayRole:
        return displayText(value(index.row(), column));
    case SheetTextRole: {
        // A spreadsheet cell holds a note's line breaks.
        const QVariant shown = value(index.row(), column);
        // Only strings go out unflattened for the sheet. Every other type gives null for this
        // role.
        return shown.typeId() == QMetaType::QString ? shown : QVariant();
    }
    case Qt::TextAlignmentRole: {
        const QVariant shown = value(index.row(), column);
        // Only Int and LongLong align right. Every other type, doubles included, aligns left.
        const bool number = shown.typeId() == QMetaType::Int || shown.typeId() == QMetaType::LongLong;
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section > IndicatorColumn && section <= m_columns.size() ? m_columns.at(section - 1).title : QString();
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment horizontal = section > IndicatorColumn && section <= m_columns.size()
                                             ? m_columns.at(section - 1).headerAlignment
                                             : Qt::AlignLeft;
        return int(horizontal | Qt::AlignVCenter);
    }
    return {};
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The indicator column is a fixed margin: it is not highlighted with
    // the row, so the mark stays legible.
    if (index.column() == IndicatorColumn)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QString DataGridModel::displayText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return dateText(value.toDate());
    case QMetaType::QDateTime:
        return dateTimeText(value.toDateTime());
    case QMetaType::QString: {
        QString text = value.toString();
        // CRLF is replaced first so a Windows break becomes one blank, not two. For example,
        // "a\r\nb" becomes "a b" and "a\nb" becomes "a b".
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
            text.replace(QLatin1String("\r\n"), QLatin1String(" "));
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        }
        return text;
    }
    default:
        return storedText(value);
    }
}

QString DataGridModel::indicator(DataSet::State state)
{
    switch (state) {
    case DataSet::State::Browse:
        return QStringLiteral("\u25B6"); // ▶
    case DataSet::State::Edit:
        return QStringLiteral("\u270E"); // ✎
    case DataSet::State::Insert:
        return QStringLiteral("*");
    case DataSet::State::Inactive:
        break;
    }
    return {};
}

void DataGridModel::updateRow(int row)
{
    // Rows outside the model are ignored, including -1 when there is no current record.
    if (row < 0 || row >= m_rows)
        return;
    // Only the display and alignment roles are announced for the whole row, indicator included.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole, Qt::TextAlignmentRole});
}

void DataGridModel::updateIndicators()
{
    // The whole indicator column is refreshed, because the previous current row is not kept.
    if (m_rows > 0)
        emit dataChanged(index(0, IndicatorColumn), index(m_rows - 1, IndicatorColumn), {Qt::DisplayRole});
}

void DataGridModel::resetRows()
{
    beginResetModel();
    // Columns are resolved inside the reset so that the indices and the row count change together
    // in the view's eyes.
    resolveColumns();
    m_rows = dataSetRows();
    endResetModel();
    const DataSet *set = dataSet();
    // Reports -1 when the dataset is inactive, which makes the grid clear its selection.
    emit currentRowChanged(set && set->isActive() ? set->currentRow() : -1);
}

// The dataset tells of a change after making it; the view is told the same
// step, or the whole reset when the counts do not agree.
void DataGridModel::insertRow(int row)
{
    // With m_rows at 5, any row from 0 to 5 (an append) is accepted, but only if the dataset now
    // reports 6 records.
    if (row < 0 || row > m_rows || dataSetRows() != m_rows + 1) {
        resetRows();
        return;
    }
    beginInsertRows({}, row, row);
    ++m_rows;
    endInsertRows();
}

void DataGridModel::removeRow(int row)
{
    if (row < 0 || row >= m_rows || dataSetRows() != m_rows - 1) {
        resetRows();
        return;
    }
    beginRemoveRows({}, row, row);
    --m_rows;
    endRemoveRows();
}

void DataGridModel::current(int row)
{
    // When the counts disagree, the reset itself announces the current row, so no second signal is
    // sent.
    if (dataSetRows() != m_rows) {
        resetRows();
        return;
    }
    updateIndicators();
    emit currentRowChanged(row);
}

// ---------------------------------------------------------------------------

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent)
    , m_model(new DataGridModel(this))
{
    setModel(m_model);
    // One selected row, no in-place editing, and Tab leaves the grid instead of moving between
    // cells.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);

    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    // Fixed rows one font height plus 4 pixels tall.
    rows->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView *columns = horizontalHeader();
    columns->setStretchLastSection(true);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    // Header clicks do nothing, so there is no sorting that could break the row-to-record mapping.
    columns->setSectionsClickable(false);
    // Sections can shrink down to the indicator width, so the indicator section is not held wider
    // by the header minimum.
    columns->setMinimumSectionSize(IndicatorWidth);

    offerSaveAsSheet(this, QStringLiteral("lista"));

    connect(m_model, &DataGridModel::currentRowChanged, this, &DataGrid::syncSelection);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::syncSelection);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::syncSelection);
    // A reset gives the header fresh sections, so the widths must be applied again before
    // selecting.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnLayout();
        syncSelection();
    });
    applyColumnLayout();
}

void DataGrid::setDataSource(DataSource *source)
{
    m_model->setDataSource(source);
}

void DataGrid::addColumn(const QString &column, const QString &title, int width, Qt::Alignment headerAlignment)
{
    // Without a width, the column takes the title's width plus 16 pixels, or the header's default
    // section size if that is larger.
    if (width <= 0)
        width = qMax(horizontalHeader()->fontMetrics().horizontalAdvance(title) + 16,
                     horizontalHeader()->defaultSectionSize());
    m_widths.append(width);
    m_model->addColumn(column, title, headerAlignment);
    applyColumnLayout();
}

void DataGrid::clearColumns()
{
    m_widths.clear();
    m_model->clearColumns();
    applyColumnLayout();
}

void DataGrid::applyColumnLayout()
{
    QHeaderView *header = horizontalHeader();
    if (header->count() == 0)
        return;
    header->setSectionResizeMode(DataGridModel::IndicatorColumn, QHeaderView::Fixed);
    header->resizeSection(DataGridModel::IndicatorColumn, IndicatorWidth);
    // Stops at whichever runs out first, the stored widths or the header sections.
    for (int i = 0; i < m_widths.size() && i + 1 < header->count(); ++i) {
        header->setSectionResizeMode(i + 1, QHeaderView::Interactive);
        header->resizeSection(i + 1, m_widths.at(i));
    }
}

bool DataGrid::moveToRow(int row)
{
    DataSet *set = dataSet();
    // Refuses when there is no active dataset or the row is out of range. The current row succeeds
    // without asking the dataset anything.
    if (!set || !set->isActive() || row < 0 || row >= m_model->rowCount())
        return false;
    if (row == set->currentRow())
        return true;

    // moveTo posts a modified record first, or drops an untouched new one
    // (and follows the record chosen when the rows below it move up).
    const bool moved = ControlErrors::guard(QStringLiteral("Nie udało się zapisać zmian w wierszu."), [&] { set->moveTo(row); });
    // Syncs whether or not the move worked, so the selection shows the row the dataset actually
    // holds.
    syncSelection();
    return moved;
}

void DataGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        moveToRow(index.row());
        // Where the move failed, or the rows moved under the pointer, the
        // selection already shows the current record; the press must not
        // select another row.
        const DataSet *set = dataSet();
        // Here focus is taken by hand, because the base handler that would take it is skipped.
        if (!set || set->currentRow() != index.row()) {
            setFocus(Qt::MouseFocusReason);
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void DataGrid::mouseMoveEvent(QMouseEvent *event)
{
    // No drag selection: the current record changes on a press or a key only,
    // so a failing post is reported once, not for every row dragged over.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

QModelIndex DataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Qt computes the target row for the key, and the dataset is moved there. The view then gets
    // the index syncSelection set, which is not necessarily the target.
    const QModelIndex target = QTableView::moveCursor(cursorAction, modifiers);
    const DataSet *set = dataSet();
    // While syncing, this is the grid's own repositioning and must not trigger another move.
    if (m_syncing || !target.isValid() || !set || target.row() == set->currentRow())
        return target;
    moveToRow(target.row());
    // The selection follows the dataset, moved or not.
    return currentIndex();
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Skipped during sync, since the current index is then being set from the dataset.
    if (m_syncing || !current.isValid())
        return;
    // Any other way the current row was set (from code, a keyboard search).
    const DataSet *set = dataSet();
    if (set && current.row() != set->currentRow())
        moveToRow(current.row());
}

void DataGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    if (m_syncing)
        return;
    // A selection made after the current row was refused, or one that lost
    // the current record (Ctrl+click), goes back to the current record.
    const DataSet *set = dataSet();
    const int row = set && set->isActive() ? set->currentRow() : -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Exactly one selected row, the current record, is the only accepted state. Anything else,
    // such as two rows or none, is put back.
    if (row >= 0 && (rows.size() != 1 || rows.first().row() != row))
        syncSelection();
}

void DataGrid::syncSelection()
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return;
    // The rollback clears m_syncing on each return, the early one included.
    QScopedValueRollback guard(m_syncing, true);
    const DataSet *set = dataSet();
    const int row = set && set->isActive() ? set->currentRow() : -1;
    if (row < 0 || row >= m_model->rowCount()) {
        selection->clear();
        return;
    }
    // Keeps the column of the current index, or uses 1 (the first bound section) when there is
    // none. It is bounded in case columns were removed, and with no bound columns it is 0.
    int column = currentIndex().isValid() ? currentIndex().column() : 1;
    column = qBound(0, column, m_model->columnCount() - 1);
    const QModelIndex index = m_model->index(row, column);
    // Selects only when something differs, so a repeated sync emits no selection signals.
    if (selection->currentIndex() != index || !selection->isRowSelected(row))
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Scrolls so the current record stays visible after a move from code or a reset.
    scrollTo(index);
}

} // namespace Ferolin
