#pragma once

#include "packedrow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace Ferolin {

class Connection;
class DataSource;
struct FetchedRows;
class Generator;
class HeldRows;
class MasterDetailLink;
class TransactionSnapshot;

// A named parameter of a query and its value. The value's type is the
// parameter's type: QDate for a date (the time of day plays no part), int for
// an integer, QString for a text.
struct Parameter
{
    QString name;
    QVariant value;
};

// A table or query of the data module: the rows it fetched, a current record
// and the states inactive, browse, edit and insert.
//
// - Rows are fetched whole at opening and kept in the dataset's own buffer, in
//   the order the database gave them; a record added later stays where it was
//   inserted or appended, until the next opening.
// - Posting sends one INSERT or UPDATE and deleting one DELETE, addressed by
//   the table's primary key, and each is committed when the call returns
//   (inside a Transaction: at its commit; see transaction.h).
// - Only a dataset that reads one table as it is can be written: a join, an
//   aggregate or a computed column refuses every change, as does a dataset
//   marked read-only. A text longer than its column is refused before it is
//   sent, naming the column: the driver would cut it short without a word.
// - A failing statement throws DbError and leaves the dataset as it was: a
//   record that failed to post stays in edit or insert state with its values.
// - Moving to another record first settles a pending one: posted if a column
//   was changed, else cancelled.
// - A detail (a master link with a linked column) shows only the rows whose
//   linked column equals the master column of the master's current record.
//   Whatever changes the master's record (it moves, posts, cancels, deletes,
//   closes or opens), the detail's pending record is settled first, so that
//   a detail record that cannot be posted stops the master's change; once
//   the master is in browse state, the detail's rows are filtered anew.
//   A new detail record needs a master record with a key value.
//
// The parts, each in a file of its own: heldrows.h (the rows, the current
// record and the states), rowfetch.h (what opening and reading rows by key
// read), statementwriter.h (what posting and deleting send),
// masterdetaillink.h (how a detail follows its master, and masters before
// details when several are read again), transactionsnapshot.h (what a
// rollback puts back). The order
// in which a change reaches the details is written once, at
// DataSet::changeRecord() in dataset.cpp; every change of the held rows
// (opening, reading again, posting, deleting, a row read or patched after
// the program wrote it, updates applied or cancelled, a record written over)
// takes it after a snapshot for a rollback (DataSet::changeHeldRows).
//
// Column names are matched without regard to case everywhere. Values are
// null (an invalid QVariant), int/qlonglong, QString, QDate or QDateTime; a
// null QString, QByteArray, QDate or QDateTime is stored as that null, an empty
// text stays an empty text.
class DataSet : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Table, Query };
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    DataSet(Kind kind, Connection *connection, const QString &name, QObject *parent = nullptr);
    ~DataSet() override;

    Kind kind() const { return m_kind; }
    Connection *connection() const { return m_connection; }

    // Table datasets: opening sends "SELECT * FROM " + the table name.
    void setTableName(const QString &table);
    QString tableName() const { return m_tableName; }
    // The table that posting writes to: a query's FROM table. Throws DbError
    // when there is none.
    QString writtenTable() const { return updateTable(); }

    // Query datasets: the statement is the lines joined by line breaks, sent
    // unchanged but for its named parameters.
    void setSql(const QStringList &lines);
    QStringList sql() const { return m_sql; }
    void setParameter(const QString &name, const QVariant &value);
    QVariant parameter(const QString &name) const;
    const QList<Parameter> &parameters() const { return m_parameters; }
    // What opening sends: a table's SELECT, or the query's lines.
    QString selectStatement() const;

    // Query datasets only: close, replace the statement, set the parameters,
    // open again. Listeners see one reset, not a close and an open.
    void requery(const QStringList &lines, const QList<Parameter> &parameters = {});
    // As requery, with the rows the new statement gives already at hand (read
    // earlier and kept true by the caller): nothing is sent. Later reads
    // (reopen, refresh) send the statement as for any requery.
    void requeryWith(const QStringList &lines, const QList<Parameter> &parameters, FetchedRows &&fetched);
    // Reads the rows again with the statement in force (any kind of dataset),
    // with one reset. A pending record is discarded, as by close.
    void reopen();

    // Reads the rows again (someone else changed the table) and keeps the
    // current record: the row with the same primary key, or, when the record
    // is gone or the dataset has no key, the same position. One reset; the
    // current row counts as moved only when another record is current. A
    // record being edited here, and the record held (holdRecord), stay as
    // they were read, with what was typed (keptrecords.h): a refresh never
    // takes what is being typed nor changes what a dialog shows. Does
    // nothing when canRefresh() is false.
    void refresh();
    // As refresh, reading again only the rows of these keys of the integer
    // key column (another computer changed them): a row read replaces the
    // held one, a new one joins the held rows, a key no longer found leaves
    // them; the search in force then shows the rows anew. False, with
    // nothing read, where refresh would do nothing. Throws DbError; the rows
    // stay as they were then.
    bool refreshRows(const QString &keyColumn, const QList<qint64> &keys);
    // Whether this dataset, its master or any of its details (down the chain)
    // is in edit or insert state.
    bool hasPendingAround() const;
    // Whether refresh reads anything now: open, with no new record, no
    // pending record in a master or detail, and, while a record is edited
    // or held here, a key to keep it by.
    bool canRefresh() const;
    // The current record as a dialog shows it: until releaseRecord(), a
    // refresh keeps it as it was read, as it keeps a record being edited,
    // so that the dialog never changes under the user and a post of what
    // was typed meets someone else's change as a conflict. Nothing is held
    // without a stored current record.
    void holdRecord();
    void releaseRecord();
    bool holdsRecord() const { return m_holding; }
    // The keys of the records a refresh now keeps as read (held, edited):
    // the rows to read again once they are let go.
    QList<qint64> keptKeys() const;

    // A search over the rows held instead of a new statement: given the held
    // rows, the store indexes of those to show, in the order to show them
    // (nothing: all, in held order). It decides what is shown from now on,
    // and again whenever the rows are read (open, reopen, refresh), so that
    // it is a function of the rows held and the search alone; a master's
    // choice still narrows it. Set on an open dataset it is applied at once,
    // as a requery would be: a pending record is dropped, one reset, the
    // first row shown current. A record posted keeps its place among the
    // rows shown until they are shown anew.
    using RowSelection = std::function<std::optional<QList<int>>(const HeldRows &)>;
    void select(RowSelection selection);
    // What selections read: the rows held, shown or not.
    const HeldRows &heldRows() const { return *m_held; }
    // Keeps a folded copy (foldedForSearch) of the column of every held row
    // for selections to match against, made when the rows are read and
    // kept in step with every change.
    void keepFolded(const QString &column);
    // The statement orders the rows by this text column, as collatedCompare
    // does, or by the column alone (its index's order, with no sort), when
    // the rows whose text opens with a mark are moved to their place as they
    // are read. A row posted with another value there, or inserted, moves to
    // its place among the held rows (not among the rows shown), so that a
    // selection in held order gives that order.
    void keepHeldOrder(const QString &column);
    // Reads the row with this key again from the written table into the
    // held rows, shown or not, after the program wrote it by a statement of
    // its own. Does nothing when no held row has the key.
    void rereadHeldRow(const QString &keyColumn, const QVariant &key);
    // Sets the values the program has just written into the row with this
    // key by a statement of its own, as rereadHeldRow would read them, with
    // no statement: for a writer that knows the table's triggers change
    // nothing else in the row. Does nothing when no held row has the key.
    void patchHeldRow(const QString &keyColumn, const QVariant &key,
                      const QList<std::pair<QString, QVariant>> &values);

    // A read-only dataset refuses insert, append, edit and delete.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    // Whether insert, edit and delete are allowed now: open, not read-only,
    // and reading one table as it is.
    bool canModify() const { return isActive() && !m_readOnly && m_updatable; }

    // The master whose current record this dataset follows. Without a linked
    // column the link neither filters nor fills.
    void setMasterLink(DataSource *master, const QString &masterColumn, const QString &linkedColumn = {});
    // The dataset whose current record this one follows; null for none.
    DataSet *master() const;
    // The generator that fills keyColumn when a record is posted with it null.
    // Without a key column the generator is never drawn.
    void setGenerator(Generator *generator, const QString &keyColumn = {});

    void open();
    // Opens with rows read elsewhere (on another connection, from
    // selectStatement() and parameters()), exactly as open() would with
    // rows of its own. Does nothing when open already: the rows read here
    // since are as new.
    void openWith(FetchedRows &&fetched);
    void close();
    bool isActive() const;
    State state() const;
    bool isEditing() const;

    // Navigation over the rows shown. Each move settles a pending record first.
    void first();
    void next();
    void last();
    bool eof() const;
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int currentRow() const; // -1 when there is no record
    void moveTo(int row);
    // Settles a pending record, then makes the first shown row whose column
    // holds value the current record and returns that row; -1 when no row
    // matches (the current record stays). Null matches nothing.
    int locate(const QString &column, const QVariant &value);

    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void remove();
    bool isModified() const;

    // After a post or delete refused because someone else changed or deleted
    // the record since it was read (DbError with a RowConflict): the current
    // record as its table holds it now, column by column; nullopt when it is
    // gone.
    std::optional<QVariantList> readStoredRecord() const;
    // The user's answer to such a refusal: write mine over theirs. The values
    // typed stay pending and `stored` (from readStoredRecord) becomes the
    // record as read, so that the next post or delete goes through unless
    // the record changes yet again. Columns the user did not set take the
    // stored values. Nothing is sent.
    void writeOver(const QVariantList &stored);
    // The answer to RowConflict::MaybeStored: store the new record even so.
    // The next post sends it.
    void insertAgain() { m_insertMaybeStored = false; }
    // The other answer: drop mine. A pending edit is dropped and the record
    // shows `stored`; a record gone (nullopt) leaves the rows. Nothing is sent.
    void takeStored(const std::optional<QVariantList> &stored);

    // Post a pending record, then show the rows anew; ends in browse state.
    void applyUpdates();
    // Cancel a pending record, then show the rows anew; ends in browse state.
    void cancelUpdates();

    // Settles a pending record: posted if a column was changed, else cancelled.
    void checkBrowseMode();

    QStringList columnNames() const;
    int columnIndex(const QString &name) const;
    // The current record's value (its pending values while editing); null
    // when there is no record. An unknown column throws DbError.
    QVariant value(const QString &column) const;
    QVariant value(int column) const;
    void setValue(const QString &column, const QVariant &value);
    void setValue(int column, const QVariant &value);
    // A shown row's value, as a grid needs it.
    QVariant valueAt(int row, int column) const;
    // A shown row as the database holds it, for readers (reports) that must
    // not print what is still being typed: a record being edited gives its
    // stored values, and the record being inserted is not stored at all.
    bool isStored(int row) const;
    QVariant storedValueAt(int row, int column) const;

Q_SIGNALS:
    // Every shown row may have changed: opened, closed, filtered anew.
    void rowsReset();
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    // The current record was set again: it moved, or it was posted,
    // cancelled, applied or reread in place (row -1: none).
    void currentChanged(int row);
    // Another record became current (or none, row -1): a move, an open, a
    // filter anew, an insert, a delete or a dropped new record. Not emitted
    // for a post or cancel that leaves the same record current, so a listener
    // that reloads on a move keeps what was typed.
    void currentRowMoved(int row);
    void stateChanged(Ferolin::DataSet::State state);
    // A value of the current record changed (through setValue).
    void valueChanged(int column);
    // The record held for a dialog was let go (releaseRecord).
    void recordReleased();

private:
    friend class TransactionSnapshot;
    friend class KeptRecords;

    // Whether a change settles the details' pending records (see changeRecord).
    enum class Settling { PendingDetails, None };

    template<typename Change>
    void changeRecord(const Change &change, Settling settling = Settling::PendingDetails);
    template<typename Change>
    void changeHeldRows(const Change &change);
    void replaceHeldRow(int index, const PackedRow &row);
    // The rows told anew to the listeners, after applyUpdates or cancelUpdates.
    void announceRowsAgain();
    void settleDetails();
    void refilterDetails(Settling settling);
    void refilter(Settling settling);
    bool showRows(bool keepCurrent);
    bool isDetail() const;
    bool hasPendingDetails() const;
    // The current table's primary key columns as this dataset's column
    // indexes; empty when it has none or reads no single table.
    QList<int> keyColumns() const;

    QString updateTable() const;
    // The store index of the held row whose keyColumn holds key; -1 for
    // none, and while closed.
    int heldIndexOf(const QString &keyColumn, const QVariant &key) const;
    template<typename Prepare, typename Load>
    void reload(const Prepare &prepare, const Load &load);
    template<typename Reread>
    void readAgainKeepingCurrent(const Reread &reread);
    void load();
    void hold(FetchedRows &&fetched);
    void announceReset(State stateBefore, bool hadRecord);
    void emitCurrent(bool moved);
    void setCurrent(int row);
    void startInsert(int row);
    void dropInsertedRow();
    void drawKey();
    void postInsert();
    void noteTransaction();
    void restore(const TransactionSnapshot &snapshot);

    void requireQuery() const;
    void replaceStatement(const QStringList &lines, const QList<Parameter> &parameters);
    void requireModifiable() const;
    void requireEditing() const;
    void requireRecord() const;
    int requireColumn(const QString &name) const;

    Kind m_kind;
    Connection *m_connection;
    QString m_tableName;
    QStringList m_sql;
    QList<Parameter> m_parameters;

    // The rows, the current record and the state (heldrows.h).
    std::unique_ptr<HeldRows> m_held;
    // This dataset as a detail (masterdetaillink.h), and its own details.
    std::unique_ptr<MasterDetailLink> m_master;
    QList<DataSet *> m_details;

    Generator *m_generator = nullptr;
    QString m_keyColumn;

    // The pending new record's last post was cut off at its commit.
    bool m_insertMaybeStored = false;

    bool m_readOnly = false;
    bool m_updatable = false; // every column read straight from the update table

    RowSelection m_selection;

    // The record held for a dialog (holdRecord), by its integer key.
    bool m_holding = false;
    std::optional<qint64> m_heldKey;
};

} // namespace Ferolin
