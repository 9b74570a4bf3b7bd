#pragma once

#include "dataset.h"
#include "packedrow.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace Ferolin {

// The rows a dataset holds, its current record and its states, in memory
// only: nothing here sends a statement or tells a listener.
//
// - Every fetched row is held, in dataset order. A filter shows some of them
//   through an index into the held rows (show()), so that the rows stay whole
//   under any filter and a filter can be changed without a fetch. Rows are
//   counted and addressed as shown.
// - A search over the held rows may ask for a folded copy of one column
//   (foldedForSearch), made once a row and kept in step with every change
//   of the rows, and for the held rows to stay in one text column's order
//   (the order the statement gave them): a row posted with another value
//   there moves to its place among the held rows, while it keeps its place
//   among the rows shown until they are shown anew.
// - Inactive holds nothing. Browse has a current record, or none (-1).
//   Edit keeps a pending copy of the current record; Insert holds a new row
//   at its place and keeps its pending values. Both end in Browse: by keeping
//   the pending values (after the post sent them) or by dropping them.
class HeldRows
{
public:
    using State = DataSet::State;

    // Holds fetched rows in browse state, every row shown, the first current.
    // folded, when made for the column setFoldedColumn names (foldedColumn
    // over the same rows), is taken as the folded copy instead of folding
    // the rows again.
    void hold(QStringList columns, QList<int> types, QList<PackedRow> rows, const QString &foldedName = {},
              QList<QString> folded = {});
    // The folded copy of a column of rows, as setFoldedColumn keeps it: a
    // null value folds to a null text, any other to a text that is not null.
    // Safe on any thread.
    static QList<QString> foldedColumn(const QStringList &columns, const QList<PackedRow> &rows, const QString &name);
    // Holds nothing, inactive.
    void release();

    State state() const { return m_state; }
    bool isActive() const { return m_state != State::Inactive; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    const QStringList &columns() const { return m_columns; }
    const QList<int> &types() const { return m_types; }
    int columnIndex(const QString &name) const;
    // The index of the column of that name, case aside; -1 for none.
    static int indexOfColumn(const QStringList &columns, const QString &name);

    // The store index of the held row whose column holds key; -1 for none,
    // for no such column and for a null key.
    int indexOfKey(int column, const QVariant &key) const;

    // The rows shown.
    int count() const { return m_shown ? int(m_shown->size()) : int(m_rows.size()); }
    int current() const { return m_current; }
    void setCurrent(int row) { m_current = row; }
    bool eof() const { return m_eof; }
    void setEof(bool eof) { m_eof = eof; }
    // A shown row's value: the pending one for the record being edited.
    QVariant value(int row, int column) const;
    // A shown row as it was read (or last posted); the row being inserted is
    // not stored yet.
    const PackedRow &storedRow(int row) const { return m_rows.at(storeIndex(row)); }
    bool isStored(int row) const;

    // Shows the held rows for which matches(row) is true: all of them in
    // held order, or those of order (store indexes) in its order. The
    // current record stays if keepCurrent and its row is still shown, else
    // it is the first row shown. True when another record (or none) is
    // current afterwards.
    template<typename Matches>
    bool show(Matches matches, bool keepCurrent, const std::optional<QList<int>> &order = std::nullopt);

    // Shows every held row in held order (as show() would with a match of
    // all and no order, without listing them).
    bool showAll(bool keepCurrent);

    // Every held row, shown or not, by store index (held order).
    int storedCount() const { return int(m_rows.size()); }
    // The held rows and which of them are shown (store indexes, in the order
    // shown; nothing: all), as copies that share the rows' memory until
    // either side changes: a list of 100,000 rows costs no copy.
    QList<PackedRow> storedRows() const { return m_rows; }
    std::optional<QList<int>> shownIndexes() const { return m_shown; }
    const PackedRow &stored(int index) const { return m_rows.at(index); }
    // Changes whenever the held rows or their values do, and only then:
    // what was worked out from rows of one generation holds for it.
    quint64 generation() const { return m_generation; }

    // Keeps the folded text of the column (by name; none: empty) for every
    // held row. A null value folds to a null text, any other to a text that
    // is not null.
    void setFoldedColumn(const QString &name);
    const QString &foldedColumnName() const { return m_foldedName; }
    const QString &folded(int index) const { return m_folded.at(index); }
    bool hasFolded() const { return m_foldedColumn >= 0; }
    // Keeps the held rows in the text order of the column (by name; none:
    // as they come), which they are in when held.
    void setOrderColumn(const QString &name);
    const QString &orderColumnName() const { return m_orderName; }
    // Rows read in the plain order of a text column (by name), as its index
    // gives them, put in collatedCompare's order: each row whose text there
    // opens with a mark moves to where the mark is passed over. Rows in that
    // order already stay as they are. False when no row opens with a mark,
    // nothing moved. Safe on any thread.
    static bool placeByCollation(const QStringList &columns, QList<PackedRow> &rows, const QString &name);
    // Replaces the values of a stored row that the database changed behind
    // this dataset (store index), as a post would.
    void replaceStored(int index, const PackedRow &row);
    // Puts the rows read again by their integer key (column keyColumn) in
    // place of the held ones: each key maps to its row as read, or to
    // nothing when it is gone. A row that is new, or whose value in the order
    // column changed, goes to its place in that column's order (at the end
    // without one). In browse state only. Every held row is shown afterwards;
    // the caller shows them anew and finds its current record again.
    void patchStored(int keyColumn, const QHash<qint64, std::optional<PackedRow>> &rows);
    // Puts a row back among the held ones at store index (at most the
    // end), as patchStored leaves them: every row shown, the first current.
    void insertStored(int index, const PackedRow &row);

    // The pending record: its values, the columns set since edit or insert,
    // and whether the user changed any (a key filled in is no change).
    QList<QVariant> &pending() { return m_pending; }
    const QList<QVariant> &pending() const { return m_pending; }
    const QList<bool> &changed() const { return m_changed; }
    bool isModified() const { return m_modified; }
    void setPending(int column, const QVariant &value);
    void fillPending(int column, const QVariant &value);

    // Browse -> Edit on the current record.
    void startEdit();
    // Browse -> Edit on the current record with the pending record of an
    // edit set aside while the rows were read again.
    void resumeEdit(QList<QVariant> pending, QList<bool> changed, bool modified);
    // Browse -> Insert: a new row at shown row `row` (count() appends) and
    // current, its linked column (if any, >= 0) filled with linkedValue.
    void startInsert(int row, int linkedColumn, const QVariant &linkedValue);
    // Edit or Insert -> Browse, the pending values now the row's.
    void keepPending();
    // The current row as read becomes stored; while editing, the columns not
    // set since the edit take its values too.
    void replaceCurrent(const QList<QVariant> &stored);
    // Edit -> Browse, the row as it was.
    void dropEdit();
    // Insert -> Browse: the new row leaves, and the record that was current
    // before the insert is current again. Returns the row that left.
    int dropInserted();
    // The current row leaves (it was deleted); the row after it is current,
    // else the last. Returns the row that left.
    int removeCurrent();

private:
    int storeIndex(int row) const { return m_shown ? m_shown->at(row) : row; }
    void newGeneration();
    void findColumns(const QString &foldedName = {}, QList<QString> folded = {});
    QString foldedAt(int index) const;
    // Moves a stored row to its place in the order column's order, the rows
    // shown staying where they are.
    void reorder(int index);
    void removeShownRow(int row);
    void clearPending();

    State m_state = State::Inactive;
    QStringList m_columns;
    QList<int> m_types;                 // each column's QMetaType id, as the driver gives it
    QList<PackedRow> m_rows;            // every held row, in dataset order
    std::optional<QList<int>> m_shown;  // when filtered: indexes into m_rows
    int m_current = -1;
    bool m_eof = true;

    QList<QVariant> m_pending;
    QList<bool> m_changed;
    bool m_modified = false;
    int m_currentBeforeInsert = -1;

    quint64 m_generation = 0;
    QString m_foldedName;
    int m_foldedColumn = -1;
    QList<QString> m_folded;  // by store index, when a column is folded
    QString m_orderName;
    int m_orderColumn = -1;
};

template<typename Matches>
bool HeldRows::show(Matches matches, bool keepCurrent, const std::optional<QList<int>> &order)
{
    const int previous = keepCurrent && m_current >= 0 ? storeIndex(m_current) : -1;
    QList<int> shown;
    int current = -1;
    const int candidates = order ? int(order->size()) : int(m_rows.size());
    shown.reserve(candidates);
    for (int c = 0; c < candidates; ++c) {
        const int i = order ? order->at(c) : c;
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

} // namespace Ferolin
