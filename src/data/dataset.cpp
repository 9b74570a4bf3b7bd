#include "dataset.h"

#include "connection.h"
#include "datasource.h"
#include "dberror.h"
#include "generator.h"
#include "datasetvalues.h"
#include "rowfetch.h"
#include "sqlparameters.h"
#include "statementwriter.h"

#include <QDate>
#include <QDateTime>

#include <memory>

namespace Ferolin {

namespace {

const QString notEditing = QStringLiteral("Dataset not in edit or insert mode");
const QString emptyDataSet = QStringLiteral("Cannot perform this operation on an empty dataset");

} // namespace

// Everything a rollback puts back: the dataset as it was when an open
// transaction first touched it.
struct DataSet::Snapshot
{
    QStringList sql;
    QList<Parameter> parameters;
    State state;
    QStringList columns;
    QList<int> types;
    QList<PackedRow> rows;
    std::optional<QList<int>> shown;
    int current;
    bool eof;
    Row buffer;
    QList<bool> changed;
    bool modified;
    int currentBeforeInsert;
    bool updatable;
};

DataSet::DataSet(Kind kind, Connection *connection, const QString &name, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_connection(connection)
{
    setObjectName(name);
}

DataSet::~DataSet()
{
    if (m_master && m_master->source)
        m_master->source->dataSet()->m_details.removeAll(this);
    for (DataSet *detail : std::as_const(m_details))
        detail->m_master.reset();
}

void DataSet::setTableName(const QString &table)
{
    close();
    m_tableName = table;
}

void DataSet::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
}

void DataSet::setParameter(const QString &name, const QVariant &value)
{
    for (Parameter &parameter : m_parameters) {
        if (parameter.name.compare(name, Qt::CaseInsensitive) == 0) {
            parameter.value = value;
            return;
        }
    }
    m_parameters.append({name, value});
}

QVariant DataSet::parameter(const QString &name) const
{
    for (const Parameter &parameter : m_parameters) {
        if (parameter.name.compare(name, Qt::CaseInsensitive) == 0)
            return parameter.value;
    }
    return {};
}

void DataSet::requery(const QStringList &lines, const QList<Parameter> &parameters)
{
    // A table's statement is its name; a new text would go unread.
    if (m_kind == Kind::Table)
        throw DbError(QStringLiteral("Zbiór danych %1 jest tabelą: nie można zmienić jego zapytania.").arg(objectName()));
    settleDetails();
    noteTransaction();
    m_sql = lines;
    for (const Parameter &parameter : parameters)
        setParameter(parameter.name, parameter.value);
    reopen();
}

void DataSet::reopen()
{
    settleDetails();
    noteTransaction();
    const State stateBefore = m_state;
    const bool hadRecord = m_current >= 0;
    clearRows();
    try {
        load();
    } catch (...) {
        if (stateBefore != State::Inactive)
            announceClosed(hadRecord);
        throw;
    }
    announceOpened(stateBefore, hadRecord);
}

void DataSet::setMasterLink(DataSource *master, const QString &masterColumn, const QString &linkedColumn)
{
    if (m_master && m_master->source)
        m_master->source->dataSet()->m_details.removeAll(this);
    m_master = MasterLink{master, masterColumn, linkedColumn};
    if (master)
        master->dataSet()->m_details.append(this);
}

void DataSet::setGenerator(Generator *generator, const QString &keyColumn)
{
    m_generator = generator;
    m_keyColumn = keyColumn;
}

QString DataSet::selectStatement() const
{
    if (m_kind == Kind::Table)
        return QStringLiteral("SELECT * FROM ") + m_tableName;
    return m_sql.join(QLatin1Char('\n'));
}

QString DataSet::updateTable() const
{
    const QString table = m_kind == Kind::Table ? m_tableName : tableOfSelect(selectStatement());
    if (table.isEmpty())
        throw DbError(QStringLiteral("Nie można ustalić tabeli zapytania %1").arg(objectName()));
    return table;
}

void DataSet::open()
{
    if (isActive())
        return;
    noteTransaction();
    load();
    announceOpened(State::Inactive, false);
}

// Fetches the rows and makes them the dataset's, in browse state, without a
// word to listeners. On an error nothing changes.
void DataSet::load()
{
    FetchedRows fetched = fetchRows(m_connection, selectStatement(), m_parameters, [this] { return updateTable(); });
    m_columns = std::move(fetched.columns);
    m_types = std::move(fetched.types);
    m_rows = std::move(fetched.rows);
    m_updatable = fetched.writable;
    m_shown.reset();
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    m_current = -1;
    m_state = State::Browse;
    if (isDetail()) {
        filterRows(false);
    } else {
        m_current = m_rows.isEmpty() ? -1 : 0;
        m_eof = m_rows.isEmpty();
    }
}

void DataSet::announceOpened(State stateBefore, bool hadRecord)
{
    Q_EMIT rowsReset();
    emitCurrent(hadRecord || m_current >= 0);
    if (stateBefore != m_state)
        Q_EMIT stateChanged(m_state);
    refreshDetails();
}

void DataSet::close()
{
    if (!isActive())
        return;
    // A detail's pending record belongs to the master record that is
    // going; settled first, it cannot be left without a current row.
    settleDetails();
    const bool hadRecord = m_current >= 0;
    clearRows();
    announceClosed(hadRecord);
}

void DataSet::clearRows()
{
    m_rows.clear();
    m_shown.reset();
    m_columns.clear();
    m_types.clear();
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    m_updatable = false;
    m_current = -1;
    m_eof = true;
    m_state = State::Inactive;
}

void DataSet::announceClosed(bool hadRecord)
{
    Q_EMIT rowsReset();
    emitCurrent(hadRecord);
    Q_EMIT stateChanged(m_state);
    refreshDetails();
}

void DataSet::emitCurrent(bool moved)
{
    Q_EMIT currentChanged(m_current);
    if (moved)
        Q_EMIT currentRowMoved(m_current);
}

int DataSet::recordCount() const
{
    return m_shown ? int(m_shown->size()) : int(m_rows.size());
}

int DataSet::storeIndex(int row) const
{
    return m_shown ? m_shown->at(row) : row;
}

PackedRow &DataSet::storedRow(int row)
{
    return m_rows[storeIndex(row)];
}

const PackedRow &DataSet::storedRow(int row) const
{
    return m_rows.at(storeIndex(row));
}

void DataSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void DataSet::setCurrent(int row)
{
    if (row == m_current)
        return;
    // A pending detail record is settled before this record stops being
    // current; if it cannot be posted, nothing moves.
    settleDetails();
    m_current = row;
    emitCurrent(true);
    refreshDetails();
}

void DataSet::first()
{
    checkBrowseMode();
    setCurrent(recordCount() > 0 ? 0 : -1);
    m_eof = recordCount() == 0;
}

void DataSet::next()
{
    checkBrowseMode();
    if (m_current + 1 < recordCount()) {
        setCurrent(m_current + 1);
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void DataSet::last()
{
    checkBrowseMode();
    setCurrent(recordCount() - 1);
    m_eof = recordCount() == 0;
}

void DataSet::moveTo(int row)
{
    if (!isActive() || row < 0 || row >= recordCount() || row == m_current)
        return;
    if (m_state == State::Insert && !m_modified) {
        // Dropping the untouched new row shifts the rows below it.
        const int dropped = m_current;
        cancel();
        if (row == dropped)
            return;
        if (row > dropped)
            --row;
    } else {
        checkBrowseMode();
    }
    setCurrent(row);
    m_eof = false;
}

int DataSet::locate(const QString &column, const QVariant &value)
{
    const int index = requireColumn(column);
    checkBrowseMode();
    for (int row = 0; row < recordCount(); ++row) {
        if (sameValue(valueAt(row, index), value)) {
            setCurrent(row);
            m_eof = false;
            return row;
        }
    }
    return -1;
}

void DataSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::requireEditing() const
{
    if (!isEditing())
        throw DbError(notEditing);
}

void DataSet::requireRecord() const
{
    if (m_current < 0)
        throw DbError(emptyDataSet);
}

void DataSet::requireModifiable() const
{
    if (!isActive())
        throw DbError(QStringLiteral("Zbiór danych %1 nie jest otwarty").arg(objectName()));
    if (m_readOnly)
        throw DbError(QStringLiteral("Zbiór danych %1 jest tylko do odczytu.").arg(objectName()));
    if (!m_updatable)
        throw DbError(QStringLiteral("Zbioru danych %1 nie można zmieniać: jego zapytanie nie czyta wprost jednej "
                                     "tabeli (łączy tabele albo wylicza kolumny).")
                          .arg(objectName()));
}

void DataSet::requireMasterKey() const
{
    // The linked column would be null: the record would belong to no master
    // and never be shown again.
    if (isDetail() && masterValue().isNull()) {
        const DataSet *master = m_master->source->dataSet();
        throw DbError(QStringLiteral("Nie można dodać rekordu do %1: bieżący rekord %2 nie ma jeszcze wartości %3 "
                                     "(nie ma go albo nie został zapisany).")
                          .arg(objectName(), master->objectName(), m_master->masterColumn));
    }
}

void DataSet::insert()
{
    requireModifiable();
    requireMasterKey();
    noteTransaction();
    checkBrowseMode();
    settleDetails();
    startInsert(m_current < 0 ? 0 : m_current);
}

void DataSet::append()
{
    requireModifiable();
    requireMasterKey();
    noteTransaction();
    checkBrowseMode();
    settleDetails();
    startInsert(recordCount());
}

void DataSet::startInsert(int row)
{
    const int columns = int(m_columns.size());
    m_buffer = Row(columns);
    m_changed = QList<bool>(columns, false);
    m_modified = false;
    if (isDetail()) {
        const int linked = requireColumn(m_master->linkedColumn);
        m_buffer[linked] = masterValue();
        m_changed[linked] = true;
    }

    const int stored = row < recordCount() ? storeIndex(row) : int(m_rows.size());
    m_rows.insert(stored, PackedRow(m_buffer));
    if (m_shown) {
        for (int &index : *m_shown) {
            if (index >= stored)
                ++index;
        }
        m_shown->insert(row, stored);
    }
    // After a cancel the record that was current is current again: for an
    // insert it will be back at this row, for an append where it was.
    m_currentBeforeInsert = row < recordCount() - 1 ? row : m_current;
    m_current = row;
    m_eof = false;
    m_state = State::Insert;
    Q_EMIT rowInserted(row);
    Q_EMIT stateChanged(m_state);
    emitCurrent(true);
}

void DataSet::edit()
{
    requireModifiable();
    if (isEditing())
        return;
    noteTransaction();
    if (m_current < 0) {
        insert();
        return;
    }
    m_buffer = storedRow(m_current).values();
    m_changed = QList<bool>(m_columns.size(), false);
    m_modified = false;
    setState(State::Edit);
}

int DataSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int DataSet::requireColumn(const QString &name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
    return index;
}

QVariant DataSet::value(const QString &column) const
{
    return value(requireColumn(column));
}

QVariant DataSet::value(int column) const
{
    if (m_current < 0 || column < 0 || column >= m_columns.size())
        return {};
    if (isEditing())
        return m_buffer.at(column);
    return storedRow(m_current).value(column);
}

QVariant DataSet::valueAt(int row, int column) const
{
    if (row < 0 || row >= recordCount() || column < 0 || column >= m_columns.size())
        return {};
    if (row == m_current && isEditing())
        return m_buffer.at(column);
    return storedRow(row).value(column);
}

bool DataSet::isStored(int row) const
{
    return row >= 0 && row < recordCount() && !(m_state == State::Insert && row == m_current);
}

QVariant DataSet::storedValueAt(int row, int column) const
{
    if (!isStored(row) || column < 0 || column >= m_columns.size())
        return {};
    return storedRow(row).value(column);
}

void DataSet::setValue(const QString &column, const QVariant &value)
{
    requireEditing();
    setValue(requireColumn(column), value);
}

void DataSet::setValue(int column, const QVariant &value)
{
    requireEditing();
    if (column < 0 || column >= m_columns.size())
        throw DbError(QStringLiteral("%1: no column %2").arg(objectName()).arg(column));
    m_buffer[column] = normalized(value);
    m_changed[column] = true;
    m_modified = true;
    Q_EMIT valueChanged(column);
    Q_EMIT rowChanged(m_current);
}

void DataSet::post()
{
    requireEditing();
    noteTransaction();
    if (m_generator && !m_keyColumn.isEmpty()) {
        const int key = requireColumn(m_keyColumn);
        if (m_buffer.at(key).isNull()) {
            m_buffer[key] = m_generator->nextValue();
            m_changed[key] = true;
        }
    }
    if (m_state == State::Insert)
        postInsert();
    else
        postEdit();

    storedRow(m_current) = PackedRow(m_buffer);
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    setState(State::Browse);
    Q_EMIT rowChanged(m_current);
    // The posted record is the master's current record anew.
    settleDetails();
    emitCurrent(false);
    refreshDetails();
}

void DataSet::postInsert()
{
    StatementWriter(m_connection, updateTable(), m_columns, m_types).insert(m_buffer, m_changed);
}

void DataSet::postEdit()
{
    if (!m_changed.contains(true))
        return;
    StatementWriter(m_connection, updateTable(), m_columns, m_types).update(storedRow(m_current), m_buffer, m_changed);
}

void DataSet::cancel()
{
    if (m_state == State::Insert) {
        dropInsertedRow();
    } else if (m_state == State::Edit) {
        // Details are filtered anew below; their pending records go first,
        // and if one cannot be posted this edit stays as it is.
        settleDetails();
        m_buffer.clear();
        m_changed.clear();
        m_modified = false;
        setState(State::Browse);
        Q_EMIT rowChanged(m_current);
        emitCurrent(false);
        refreshDetails();
    }
}

void DataSet::removeShownRow(int row)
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

void DataSet::dropInsertedRow()
{
    settleDetails();
    const int row = m_current;
    removeShownRow(row);
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    m_current = qMin(m_currentBeforeInsert, recordCount() - 1);
    m_eof = recordCount() == 0;
    m_state = State::Browse;
    Q_EMIT rowRemoved(row);
    Q_EMIT stateChanged(m_state);
    emitCurrent(true);
    refreshDetails();
}

void DataSet::remove()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    requireModifiable();
    requireRecord();
    noteTransaction();
    if (m_state == State::Edit)
        cancel();
    settleDetails();

    StatementWriter(m_connection, updateTable(), m_columns, m_types).remove(storedRow(m_current));

    const int row = m_current;
    removeShownRow(row);
    m_current = qMin(row, recordCount() - 1);
    m_eof = recordCount() == 0;
    Q_EMIT rowRemoved(row);
    emitCurrent(true);
    refreshDetails();
}

void DataSet::applyUpdates()
{
    if (isEditing())
        post();
    Q_EMIT rowsReset();
    emitCurrent(false);
}

void DataSet::cancelUpdates()
{
    if (isEditing())
        cancel();
    Q_EMIT rowsReset();
    emitCurrent(false);
}

bool DataSet::isDetail() const
{
    return m_master && m_master->source && !m_master->linkedColumn.isEmpty();
}

QVariant DataSet::masterValue() const
{
    const DataSet *master = m_master->source->dataSet();
    const int column = master->columnIndex(m_master->masterColumn);
    if (!master->isActive() || column < 0)
        return {};
    return master->value(column);
}

// Shows the rows matching the master's current record; true when another
// record (or none) is current afterwards.
bool DataSet::filterRows(bool keepCurrent)
{
    const int previous = keepCurrent && m_current >= 0 ? storeIndex(m_current) : -1;
    const QVariant wanted = masterValue();
    const int linked = columnIndex(m_master->linkedColumn);
    QList<int> shown;
    int current = -1;
    const bool numeric = isInteger(wanted);
    const qint64 wantedNumber = numeric ? wanted.toLongLong() : 0;
    const auto matches = [&](const PackedRow &row) {
        if (numeric) {
            const std::optional<qint64> value = row.integer(linked);
            return value ? *value == wantedNumber : sameValue(row.value(linked), wanted);
        }
        return sameValue(row.value(linked), wanted);
    };
    for (int i = 0; linked >= 0 && !wanted.isNull() && i < m_rows.size(); ++i) {
        if (matches(m_rows.at(i))) {
            if (i == previous)
                current = int(shown.size());
            shown.append(i);
        }
    }
    if (current < 0 && !shown.isEmpty())
        current = 0;
    const bool moved = !keepCurrent || (current >= 0 ? shown.at(current) : -1) != previous;
    m_shown = std::move(shown);
    m_current = current;
    m_eof = m_shown->isEmpty();
    return moved;
}

void DataSet::applyFilter(bool keepCurrent)
{
    const bool moved = filterRows(keepCurrent);
    Q_EMIT rowsReset();
    emitCurrent(moved);
}

void DataSet::settleDetails()
{
    for (DataSet *detail : std::as_const(m_details)) {
        if (detail->isDetail() && detail->isActive())
            detail->checkBrowseMode();
    }
}

void DataSet::refreshDetails()
{
    // While the master is edited its details keep their rows.
    if (isEditing())
        return;
    // A pending record must not be filtered away from under its buffer.
    settleDetails();
    refilterDetails();
}

void DataSet::refilterDetails()
{
    if (isEditing())
        return;
    for (DataSet *detail : std::as_const(m_details)) {
        if (detail->isDetail() && detail->isActive() && !detail->isEditing())
            detail->applyFilter(true);
    }
}

void DataSet::noteTransaction()
{
    if (!m_connection->inTransaction())
        return;
    auto snapshot = std::make_shared<Snapshot>(Snapshot{m_sql, m_parameters, m_state, m_columns, m_types, m_rows,
                                                        m_shown, m_current, m_eof, m_buffer, m_changed, m_modified,
                                                        m_currentBeforeInsert, m_updatable});
    m_connection->addRollbackStep(this, [this, snapshot] { restore(*snapshot); });
    // Details are filtered anew as this record moves or posts; they go back
    // with it (each takes its own snapshot only once, too).
    for (DataSet *detail : std::as_const(m_details)) {
        if (detail->isDetail() && detail->m_connection == m_connection)
            detail->noteTransaction();
    }
}

void DataSet::restore(const Snapshot &snapshot)
{
    const bool hadRecord = m_current >= 0;
    m_sql = snapshot.sql;
    m_parameters = snapshot.parameters;
    m_state = snapshot.state;
    m_columns = snapshot.columns;
    m_types = snapshot.types;
    m_rows = snapshot.rows;
    m_shown = snapshot.shown;
    m_current = snapshot.current;
    m_eof = snapshot.eof;
    m_buffer = snapshot.buffer;
    m_changed = snapshot.changed;
    m_modified = snapshot.modified;
    m_currentBeforeInsert = snapshot.currentBeforeInsert;
    m_updatable = snapshot.updatable;
    Q_EMIT rowsReset();
    emitCurrent(hadRecord || m_current >= 0);
    Q_EMIT stateChanged(m_state);
    refilterDetails();
}

} // namespace Ferolin
