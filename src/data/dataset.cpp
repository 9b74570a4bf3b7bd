#include "dataset.h"

#include "connection.h"
#include "datasetvalues.h"
#include "datasource.h"
#include "dberror.h"
#include "generator.h"
#include "heldrows.h"
#include "keptrecords.h"
#include "masterdetaillink.h"
#include "packedrow.h"
#include "rowfetch.h"
#include "sqlparameters.h"
#include "statementwriter.h"
#include "transactionsnapshot.h"

#include <exception>

namespace Ferolin {

namespace {

const QString notEditing = QStringLiteral("Zbiór danych nie jest w trybie edycji ani dopisywania");
const QString emptyDataSet = QStringLiteral("Nie można wykonać tej operacji na pustym zbiorze danych");

} // namespace

DataSet::DataSet(Kind kind, Connection *connection, const QString &name, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_connection(connection)
    , m_held(std::make_unique<HeldRows>())
{
    setObjectName(name);
}

DataSet::~DataSet()
{
    if (m_master && m_master->master())
        m_master->master()->m_details.removeAll(this);
    for (DataSet *detail : std::as_const(m_details))
        detail->m_master.reset();
}

// ---------------------------------------------------------------------------
// The one road by which a change of this dataset's record reaches its details
// ---------------------------------------------------------------------------
//
// Every change of what this dataset's current record is, or holds, goes
// through here: a move, an open, a close, a reopen or requery, a post, a
// cancel, an insert, a delete, a rollback's restore, and a refilter of this
// dataset as a detail of its own master. In this order:
//
// 1. Settle: each detail's pending record is posted if a column was changed,
//    else cancelled, while it still belongs to the record it was typed for.
//    If one cannot be posted, the error goes to the caller before anything
//    of this dataset's change has happened.
// 2. The change itself, told to this dataset's listeners.
// 3. If this dataset is now edited or inserted into, its details keep their
//    rows until it is back in browse state (the post or cancel that ends the
//    edit comes down this road again). Otherwise:
// 4. Settle again: a listener of step 2 may have started a detail's edit,
//    and a pending record must not be filtered away from under its values.
// 5. Refilter each detail that is open and not edited: it shows the rows of
//    this dataset's current record, its own current record staying if still
//    shown. That refilter is a change of the detail's record and so comes
//    down this road for the detail's own details.
//
// Starting an edit changes nothing that the details follow and does not
// come here. A rollback's restore sends no statement (Settling::None): it skips the
// settling and only refilters. The details it touched are put back by their
// own snapshots; a detail on another connection keeps a pending record.
template<typename Change>
void DataSet::changeRecord(const Change &change, Settling settling)
{
    if (settling == Settling::PendingDetails)
        settleDetails();
    change();
    if (isEditing())
        return;
    if (settling == Settling::PendingDetails)
        settleDetails();
    refilterDetails(settling);
}

// A change of the rows held (read, written, patched, applied) takes the
// same road after a snapshot: a rollback of the transaction it happens in
// puts the rows back (transactionsnapshot.h). The snapshot is taken once a
// transaction, at the first touch, so taking it again is harmless.
template<typename Change>
void DataSet::changeHeldRows(const Change &change)
{
    noteTransaction();
    changeRecord(change);
}

void DataSet::settleDetails()
{
    for (DataSet *detail : std::as_const(m_details)) {
        if (detail->isDetail() && detail->isActive())
            detail->checkBrowseMode();
    }
}

void DataSet::refilterDetails(Settling settling)
{
    for (DataSet *detail : std::as_const(m_details)) {
        if (detail->isDetail() && detail->isActive() && !detail->isEditing())
            detail->refilter(settling);
    }
}

void DataSet::refilter(Settling settling)
{
    changeRecord(
        [this] {
            const bool moved = showRows(true);
            Q_EMIT rowsReset();
            emitCurrent(moved);
        },
        settling);
}

// Which held rows a detail shows: those of its master's current record.
// Every filter of the held rows is decided here, so that a search within
// them narrows this one choice rather than overriding it; a dataset that
// nothing filters shows all its rows (HeldRows::hold). True when another
// record (or none) is current afterwards.
bool DataSet::showRows(bool keepCurrent)
{
    const std::optional<QList<int>> order = m_selection ? m_selection(*m_held) : std::nullopt;
    if (!isDetail() && !order)
        return m_held->showAll(keepCurrent);
    if (!isDetail())
        return m_held->show([](const PackedRow &) { return true; }, keepCurrent, order);
    const int linked = m_held->columnIndex(m_master->linkedColumn());
    return m_held->show(m_master->match(linked), keepCurrent, order);
}

void DataSet::select(RowSelection selection)
{
    m_selection = std::move(selection);
    if (!isActive())
        return;
    // As a requery would: what is being typed goes, the first row is current.
    if (isEditing())
        cancel();
    changeRecord([this] {
        const bool hadRecord = currentRow() >= 0;
        showRows(false);
        Q_EMIT rowsReset();
        emitCurrent(hadRecord || currentRow() >= 0);
    });
}

void DataSet::keepFolded(const QString &column)
{
    m_held->setFoldedColumn(column);
}

void DataSet::keepHeldOrder(const QString &column)
{
    m_held->setOrderColumn(column);
}

void DataSet::rereadHeldRow(const QString &keyColumn, const QVariant &key)
{
    const int index = heldIndexOf(keyColumn, key);
    if (index < 0)
        return;
    FetchedRows fetched = fetchRowsByKey(m_connection, updateTable(), keyColumn, {key});
    if (fetched.rows.size() != 1 || fetched.columns.size() != m_held->columns().size())
        return;
    replaceHeldRow(index, fetched.rows.first());
}

void DataSet::patchHeldRow(const QString &keyColumn, const QVariant &key,
                           const QList<std::pair<QString, QVariant>> &values)
{
    const int index = heldIndexOf(keyColumn, key);
    if (index < 0)
        return;
    QList<QVariant> row = m_held->stored(index).values();
    for (const auto &[column, value] : values)
        row[requireColumn(column)] = value;
    replaceHeldRow(index, PackedRow(row));
}

// The program wrote the row by a statement of its own: a change of the held
// rows like any other, so that a rollback puts the row back and the details
// of a current record follow it.
void DataSet::replaceHeldRow(int index, const PackedRow &row)
{
    changeHeldRows([&] {
        m_held->replaceStored(index, row);
        // The row may be on show: the grid reads it again.
        Q_EMIT rowsReset();
        emitCurrent(false);
    });
}

int DataSet::heldIndexOf(const QString &keyColumn, const QVariant &key) const
{
    return isActive() ? m_held->indexOfKey(columnIndex(keyColumn), key) : -1;
}

bool DataSet::isDetail() const
{
    return m_master && m_master->filters();
}

// ---------------------------------------------------------------------------
// Statement, parameters, links
// ---------------------------------------------------------------------------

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

void DataSet::setMasterLink(DataSource *master, const QString &masterColumn, const QString &linkedColumn)
{
    if (m_master && m_master->master())
        m_master->master()->m_details.removeAll(this);
    m_master = std::make_unique<MasterDetailLink>(master, masterColumn, linkedColumn);
    if (master)
        master->dataSet()->m_details.append(this);
}

DataSet *DataSet::master() const
{
    return m_master ? m_master->master() : nullptr;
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

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

void DataSet::open()
{
    if (isActive())
        return;
    changeHeldRows([this] {
        load();
        announceReset(State::Inactive, false);
    });
}

void DataSet::openWith(FetchedRows &&fetched)
{
    if (isActive())
        return;
    // Read in a transaction of their own and committed: no rollback here
    // takes them back, so none is noted.
    changeRecord([&] {
        hold(std::move(fetched));
        announceReset(State::Inactive, false);
    });
}

void DataSet::requery(const QStringList &lines, const QList<Parameter> &parameters)
{
    requireQuery();
    reload([&] { replaceStatement(lines, parameters); }, [this] { load(); });
}

void DataSet::requeryWith(const QStringList &lines, const QList<Parameter> &parameters, FetchedRows &&fetched)
{
    requireQuery();
    reload([&] { replaceStatement(lines, parameters); }, [&] { hold(std::move(fetched)); });
}

void DataSet::requireQuery() const
{
    // A table's statement is its name; a new text would go unread.
    if (m_kind == Kind::Table)
        throw DbError(QStringLiteral("Zbiór danych %1 jest tabelą: nie można zmienić jego zapytania.").arg(objectName()));
}

void DataSet::replaceStatement(const QStringList &lines, const QList<Parameter> &parameters)
{
    m_sql = lines;
    for (const Parameter &parameter : parameters)
        setParameter(parameter.name, parameter.value);
}

void DataSet::reopen()
{
    reload([] {}, [this] { load(); });
}

bool DataSet::hasPendingAround() const
{
    if (isEditing() || hasPendingDetails())
        return true;
    return m_master && m_master->master() && m_master->master()->isEditing();
}

bool DataSet::hasPendingDetails() const
{
    for (const DataSet *detail : std::as_const(m_details)) {
        if (detail->isEditing() || detail->hasPendingDetails())
            return true;
    }
    return false;
}

QList<int> DataSet::keyColumns() const
{
    QList<int> columns;
    try {
        for (const QString &key : m_connection->primaryKey(updateTable())) {
            const int index = columnIndex(key);
            if (index < 0)
                return {};
            columns << index;
        }
    } catch (const DbError &) {
        // A join or a table without a key: the position has to do.
        return {};
    }
    return columns;
}

void DataSet::refresh()
{
    if (!canRefresh())
        return;
    FetchedRows fetched = fetchRows(m_connection, selectStatement(), m_parameters, [this] { return updateTable(); });
    // Another schema under a record kept with what was typed: the rows wait
    // until the record is let go.
    if ((m_holding || state() == State::Edit) && fetched.columns != m_held->columns())
        return;
    readAgainKeepingCurrent([&] { hold(std::move(fetched)); });
}

bool DataSet::refreshRows(const QString &keyColumn, const QList<qint64> &keys)
{
    if (!canRefresh())
        return false;
    const int keyIndex = columnIndex(keyColumn);
    if (keyIndex < 0)
        throw DbError(QStringLiteral("Brak kolumny %1 w zbiorze %2").arg(keyColumn, objectName()));
    const QString table = updateTable();
    QHash<qint64, std::optional<PackedRow>> rows;
    QVariantList keyValues;
    for (qint64 key : keys) {
        rows.insert(key, std::nullopt); // gone, unless read below
        keyValues << key;
    }
    FetchedRows fetched = fetchRowsByKey(m_connection, table, keyColumn, keyValues);
    if (!keys.isEmpty() && fetched.columns != m_held->columns())
        throw DbError(QStringLiteral("Tabela %1 ma inne kolumny niż zbiór %2").arg(table, objectName()));
    const int fetchedKey = int(fetched.columns.indexOf(m_held->columns().value(keyIndex)));
    for (PackedRow &row : fetched.rows) {
        if (const std::optional<qint64> key = row.integer(fetchedKey))
            rows[*key] = std::move(row);
    }
    readAgainKeepingCurrent([&] {
        m_held->patchStored(keyIndex, rows);
        showRows(false);
    });
    return true;
}

// Lets reread read the rows again, then makes the record that was current
// current again: the row with the same primary key, or, when the record is
// gone or the dataset has no key, the same position.
template<typename Reread>
void DataSet::readAgainKeepingCurrent(const Reread &reread)
{
    const QList<int> keys = keyColumns();
    const int rowBefore = currentRow();
    QVariantList keyBefore;
    for (int column : keys)
        keyBefore << value(column);
    bool sameRecord = false;
    changeHeldRows([&] {
        const KeptRecords kept = KeptRecords::setAside(*this);
        reread();
        kept.putBack(*this);
        // Without a record before, the one opening makes current.
        int row = currentRow();
        if (rowBefore >= 0) {
            row = -1;
            for (int candidate = 0; candidate < recordCount() && row < 0 && !keys.isEmpty(); ++candidate) {
                bool same = true;
                for (int i = 0; i < keys.size() && same; ++i)
                    same = sameValue(valueAt(candidate, keys.at(i)), keyBefore.at(i));
                if (same)
                    row = candidate;
            }
            sameRecord = row >= 0;
            if (row < 0)
                row = std::min(rowBefore, recordCount() - 1);
        }
        m_held->setCurrent(row);
        m_held->setEof(row < 0);
        kept.resume(*this);
        Q_EMIT rowsReset();
        emitCurrent(!sameRecord && (rowBefore >= 0 || row >= 0));
    });
}

// Closes, lets prepare change the statement, opens again, and tells the
// listeners once. If the rows cannot be read the dataset stays closed, which
// its listeners and details hear of before the error goes on.
template<typename Prepare, typename Load>
void DataSet::reload(const Prepare &prepare, const Load &load)
{
    std::exception_ptr failure;
    changeHeldRows([&] {
        prepare();
        const State stateBefore = state();
        const bool hadRecord = currentRow() >= 0;
        m_held->release();
        m_updatable = false;
        try {
            load();
        } catch (...) {
            // Closed before and closed still: there is nothing to tell.
            if (stateBefore == State::Inactive)
                throw;
            failure = std::current_exception();
        }
        announceReset(stateBefore, hadRecord);
    });
    if (failure)
        std::rethrow_exception(failure);
}

// Fetches the rows and makes them the dataset's, in browse state, without a
// word to listeners. On an error nothing changes.
void DataSet::load()
{
    hold(fetchRows(m_connection, selectStatement(), m_parameters, [this] { return updateTable(); }));
}

// Makes fetched rows the dataset's, as load() does.
void DataSet::hold(FetchedRows &&fetched)
{
    // Read in the order column's index order: the titles that open with a
    // mark go to their place, unless the reader put them there already.
    const QString &order = m_held->orderColumnName();
    if (!order.isEmpty() && fetched.placedColumn.compare(order, Qt::CaseInsensitive) != 0
        && HeldRows::placeByCollation(fetched.columns, fetched.rows, order))
        fetched.folded.clear();
    m_held->hold(std::move(fetched.columns), std::move(fetched.types), std::move(fetched.rows), fetched.foldedColumn,
                 std::move(fetched.folded));
    m_updatable = fetched.writable;
    if (isDetail() || m_selection)
        showRows(false);
}

void DataSet::close()
{
    if (!isActive())
        return;
    changeRecord([this] {
        const bool hadRecord = currentRow() >= 0;
        m_held->release();
        m_updatable = false;
        announceReset(State::Browse, hadRecord);
    });
}

// Every shown row may have changed, and the current record with them.
void DataSet::announceReset(State stateBefore, bool hadRecord)
{
    Q_EMIT rowsReset();
    emitCurrent(hadRecord || currentRow() >= 0);
    if (stateBefore != state())
        Q_EMIT stateChanged(state());
}

void DataSet::emitCurrent(bool moved)
{
    Q_EMIT currentChanged(currentRow());
    if (moved)
        Q_EMIT currentRowMoved(currentRow());
}

// ---------------------------------------------------------------------------
// State and navigation
// ---------------------------------------------------------------------------

bool DataSet::isActive() const
{
    return m_held->isActive();
}

DataSet::State DataSet::state() const
{
    return m_held->state();
}

bool DataSet::isEditing() const
{
    return m_held->isEditing();
}

bool DataSet::eof() const
{
    return m_held->eof();
}

int DataSet::currentRow() const
{
    return m_held->current();
}

bool DataSet::isModified() const
{
    return m_held->isModified();
}

QStringList DataSet::columnNames() const
{
    return m_held->columns();
}

int DataSet::recordCount() const
{
    return m_held->count();
}

void DataSet::setCurrent(int row)
{
    if (row == currentRow())
        return;
    changeRecord([&] {
        m_held->setCurrent(row);
        emitCurrent(true);
    });
}

void DataSet::first()
{
    checkBrowseMode();
    setCurrent(recordCount() > 0 ? 0 : -1);
    m_held->setEof(recordCount() == 0);
}

void DataSet::next()
{
    checkBrowseMode();
    if (currentRow() + 1 < recordCount()) {
        setCurrent(currentRow() + 1);
        m_held->setEof(false);
    } else {
        m_held->setEof(true);
    }
}

void DataSet::last()
{
    checkBrowseMode();
    setCurrent(recordCount() - 1);
    m_held->setEof(recordCount() == 0);
}

void DataSet::moveTo(int row)
{
    if (!isActive() || row < 0 || row >= recordCount() || row == currentRow())
        return;
    if (state() == State::Insert && !isModified()) {
        // Dropping the untouched new row shifts the rows below it.
        const int dropped = currentRow();
        cancel();
        if (row == dropped)
            return;
        if (row > dropped)
            --row;
    } else {
        checkBrowseMode();
    }
    setCurrent(row);
    m_held->setEof(false);
}

int DataSet::locate(const QString &column, const QVariant &value)
{
    const int index = requireColumn(column);
    checkBrowseMode();
    for (int row = 0; row < recordCount(); ++row) {
        if (sameValue(valueAt(row, index), value)) {
            setCurrent(row);
            m_held->setEof(false);
            return row;
        }
    }
    return -1;
}

void DataSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    if (isModified())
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
    if (currentRow() < 0)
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

// ---------------------------------------------------------------------------
// Insert, edit, post, cancel, delete
// ---------------------------------------------------------------------------

void DataSet::insert()
{
    requireModifiable();
    if (m_master)
        m_master->requireMasterValue(objectName());
    noteTransaction();
    checkBrowseMode();
    startInsert(currentRow() < 0 ? 0 : currentRow());
}

void DataSet::append()
{
    requireModifiable();
    if (m_master)
        m_master->requireMasterValue(objectName());
    noteTransaction();
    checkBrowseMode();
    startInsert(recordCount());
}

void DataSet::startInsert(int row)
{
    m_insertMaybeStored = false;
    changeRecord([&] {
        if (isDetail())
            m_held->startInsert(row, requireColumn(m_master->linkedColumn()), m_master->masterValue());
        else
            m_held->startInsert(row, -1, {});
        Q_EMIT rowInserted(row);
        Q_EMIT stateChanged(state());
        emitCurrent(true);
    });
}

void DataSet::edit()
{
    requireModifiable();
    if (isEditing())
        return;
    noteTransaction();
    if (currentRow() < 0) {
        insert();
        return;
    }
    m_held->startEdit();
    Q_EMIT stateChanged(state());
}

void DataSet::post()
{
    requireEditing();
    changeHeldRows([this] {
        drawKey();
        if (state() == State::Insert) {
            postInsert();
        } else if (m_held->changed().contains(true)) {
            try {
                StatementWriter(m_connection, updateTable(), m_held->columns(), m_held->types())
                    .update(m_held->storedRow(currentRow()), m_held->pending(), m_held->changed());
            } catch (DbError &error) {
                error.setConflictSource(this);
                throw;
            }
        }
        m_held->keepPending();
        Q_EMIT stateChanged(state());
        Q_EMIT rowChanged(currentRow());
        emitCurrent(false);
    });
}

// A save cut off at its commit may have been stored when the server went on:
// the next one does not store the record a second time unasked.
void DataSet::postInsert()
{
    StatementWriter writer(m_connection, updateTable(), m_held->columns(), m_held->types());
    if (m_insertMaybeStored && writer.countAlike(m_held->pending(), m_held->changed()) > 0) {
        DbError maybe(RowConflict::MaybeStored,
                      QStringLiteral("Poprzedni zapis przerwano w chwili zatwierdzania, a w tabeli jest już taki zapis."));
        maybe.setConflictSource(this);
        throw maybe;
    }
    try {
        writer.insert(m_held->pending(), m_held->changed());
    } catch (const DbError &error) {
        if (error.commitUnknown())
            m_insertMaybeStored = true;
        throw;
    }
    m_insertMaybeStored = false;
}

// A record posted with its key column null takes the generator's next value.
// Drawn at the post, not at the insert: a new record's key is null until then.
void DataSet::drawKey()
{
    if (!m_generator || m_keyColumn.isEmpty())
        return;
    const int key = requireColumn(m_keyColumn);
    if (m_held->pending().at(key).isNull())
        m_held->fillPending(key, m_generator->nextValue());
}

void DataSet::cancel()
{
    if (state() == State::Insert) {
        dropInsertedRow();
    } else if (state() == State::Edit) {
        changeRecord([this] {
            m_held->dropEdit();
            Q_EMIT stateChanged(state());
            Q_EMIT rowChanged(currentRow());
            emitCurrent(false);
        });
    }
}

void DataSet::dropInsertedRow()
{
    m_insertMaybeStored = false;
    changeRecord([this] {
        const int row = m_held->dropInserted();
        Q_EMIT rowRemoved(row);
        Q_EMIT stateChanged(state());
        emitCurrent(true);
    });
}

void DataSet::remove()
{
    if (state() == State::Insert) {
        cancel();
        return;
    }
    requireModifiable();
    requireRecord();
    noteTransaction();
    if (state() == State::Edit)
        cancel();
    changeHeldRows([this] {
        try {
            StatementWriter(m_connection, updateTable(), m_held->columns(), m_held->types())
                .remove(m_held->storedRow(currentRow()));
        } catch (DbError &error) {
            error.setConflictSource(this);
            throw;
        }
        const int row = m_held->removeCurrent();
        Q_EMIT rowRemoved(row);
        emitCurrent(true);
    });
}

std::optional<QVariantList> DataSet::readStoredRecord() const
{
    requireRecord();
    if (state() == State::Insert)
        return std::nullopt;
    return StatementWriter(m_connection, updateTable(), m_held->columns(), m_held->types())
        .readRow(m_held->storedRow(currentRow()));
}

void DataSet::writeOver(const QVariantList &stored)
{
    requireRecord();
    if (state() == State::Insert || stored.size() != m_held->columns().size())
        return;
    changeHeldRows([&] {
        m_held->replaceCurrent(stored);
        Q_EMIT rowChanged(currentRow());
        emitCurrent(false);
    });
}

void DataSet::takeStored(const std::optional<QVariantList> &stored)
{
    requireRecord();
    if (state() == State::Insert)
        return;
    if (!stored) {
        if (state() == State::Edit)
            cancel();
        changeRecord([this] {
            const int row = m_held->removeCurrent();
            Q_EMIT rowRemoved(row);
            emitCurrent(true);
        });
        return;
    }
    if (stored->size() != m_held->columns().size())
        return;
    changeRecord([&] {
        const bool editing = state() == State::Edit;
        if (editing)
            m_held->dropEdit();
        m_held->replaceCurrent(*stored);
        if (editing)
            Q_EMIT stateChanged(state());
        Q_EMIT rowChanged(currentRow());
        emitCurrent(false);
    });
}

void DataSet::applyUpdates()
{
    if (isEditing())
        post();
    announceRowsAgain();
}

void DataSet::cancelUpdates()
{
    if (isEditing())
        cancel();
    announceRowsAgain();
}

void DataSet::announceRowsAgain()
{
    changeHeldRows([this] {
        Q_EMIT rowsReset();
        emitCurrent(false);
    });
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

int DataSet::columnIndex(const QString &name) const
{
    return m_held->columnIndex(name);
}

int DataSet::requireColumn(const QString &name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("Zbiór danych %1 nie ma pola %2").arg(objectName(), name));
    return index;
}

QVariant DataSet::value(const QString &column) const
{
    return value(requireColumn(column));
}

QVariant DataSet::value(int column) const
{
    return m_held->value(currentRow(), column);
}

QVariant DataSet::valueAt(int row, int column) const
{
    return m_held->value(row, column);
}

bool DataSet::isStored(int row) const
{
    return m_held->isStored(row);
}

QVariant DataSet::storedValueAt(int row, int column) const
{
    if (!isStored(row) || column < 0 || column >= m_held->columns().size())
        return {};
    return m_held->storedRow(row).value(column);
}

void DataSet::setValue(const QString &column, const QVariant &value)
{
    requireEditing();
    setValue(requireColumn(column), value);
}

void DataSet::setValue(int column, const QVariant &value)
{
    requireEditing();
    if (column < 0 || column >= m_held->columns().size())
        throw DbError(QStringLiteral("%1: no column %2").arg(objectName()).arg(column));
    m_held->setPending(column, normalized(value));
    Q_EMIT valueChanged(column);
    Q_EMIT rowChanged(currentRow());
}

// ---------------------------------------------------------------------------
// Transactions
// ---------------------------------------------------------------------------

void DataSet::noteTransaction()
{
    TransactionSnapshot::keep(*this);
}

void DataSet::restore(const TransactionSnapshot &snapshot)
{
    changeRecord(
        [&] {
            const bool hadRecord = currentRow() >= 0;
            m_sql = snapshot.sql;
            m_parameters = snapshot.parameters;
            *m_held = snapshot.held;
            m_updatable = snapshot.writable;
            Q_EMIT rowsReset();
            emitCurrent(hadRecord || currentRow() >= 0);
            Q_EMIT stateChanged(state());
        },
        Settling::None);
}

} // namespace Ferolin
