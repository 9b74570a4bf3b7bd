#pragma once

#include "dberror.h"
#include "packedrow.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace Ferolin {

class Connection;

// The statements that write a dataset's record to its table: one INSERT for a
// new record, one UPDATE of the columns that were set for an edited one, one
// DELETE. Nothing is sent that the engine would take in another sense than
// meant: a text longer than its column is refused naming the column (the
// driver would cut it short without a word), and a text in a number or date
// column must read as one (the driver would make it 0).
//
// An UPDATE and a DELETE find their row as it was read (rowAsRead): by its
// primary key and every other column holding the value read, so that a
// change someone else made meanwhile is never written over unseen. A column
// this update sets may also hold the very value it sets: two people making
// the same change do not conflict. No row reached is a conflict (DbError with
// RowConflict), in whatever transaction the statement runs, the same on the
// embedded engine and on a server. A DELETE of a row already gone is no
// conflict: both wanted it gone.
class StatementWriter
{
public:
    StatementWriter(Connection *connection, const QString &table, const QStringList &columns, const QList<int> &types);

    // Sends the columns set since the insert, and any key given. Keys the
    // database fills itself come back into values.
    void insert(QList<QVariant> &values, const QList<bool> &changed);
    // Sends the columns set since the edit; throws DbError with
    // RowConflict::Changed or Deleted when the row is not as it was read.
    void update(const PackedRow &asRead, const QList<QVariant> &values, const QList<bool> &changed);
    // Throws DbError with RowConflict::Changed when the row is not as read.
    void remove(const PackedRow &asRead);

    // How many rows hold what insert() would send of values (the columns
    // set, as set).
    int countAlike(const QList<QVariant> &values, const QList<bool> &changed) const;

    // The row with asRead's key as the table holds it now, in the columns
    // and the form a dataset holds; nullopt when there is none.
    std::optional<QVariantList> readRow(const PackedRow &asRead) const;

    // A column or table name quoted for the engine.
    static QString quoted(const QString &identifier);
    // The condition that finds a row by its primary key as the row holds it,
    // its values appended to values. Throws DbError when a key value is null.
    static QString keyCondition(const QStringList &key, const QStringList &columns, const PackedRow &row,
                                QVariantList &values, const QString &table);

private:
    QString rowAsRead(const PackedRow &asRead, QVariantList &values, const QList<QVariant> &setTo = {},
                      const QList<bool> &set = {}) const;
    int sendToRowAsRead(const QString &sql, const QVariantList &values) const;
    DbError conflict(const PackedRow &asRead, const QString &sql) const;
    void checkTextLengths(const QList<QVariant> &values, const QList<int> &columns) const;
    QVariant boundValue(const QVariant &value, int column) const;

    Connection *m_connection;
    QString m_table;
    QStringList m_columns;
    QList<int> m_types;
};

} // namespace Ferolin
