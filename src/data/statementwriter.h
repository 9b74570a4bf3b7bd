#pragma once

#include "packedrow.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace Ferolin {

class Connection;

// The statements that write a dataset's record to its table: one INSERT for a
// new record, one UPDATE of the columns that were set for an edited one, one
// DELETE. Nothing is sent that the engine would take in another sense than
// meant: a text longer than its column is refused naming the column (the
// driver would cut it short without a word), and a text in a number or date
// column must read as one (the driver would make it 0).
//
// An UPDATE and a DELETE find their row as it was read (rowAsRead): today by
// its primary key. A check that nobody else changed the row since it was read
// belongs in that one condition, and its outcome in sendToRowAsRead().
class StatementWriter
{
public:
    StatementWriter(Connection *connection, const QString &table, const QStringList &columns, const QList<int> &types);

    // Sends the columns set since the insert, and any key given. Keys the
    // database fills itself come back into values.
    void insert(QList<QVariant> &values, const QList<bool> &changed);
    // Sends the columns set since the edit; throws DbError when the row is
    // no longer in the table.
    void update(const PackedRow &asRead, const QList<QVariant> &values, const QList<bool> &changed);
    void remove(const PackedRow &asRead);

    // A column or table name quoted for the engine.
    static QString quoted(const QString &identifier);
    // The condition that finds a row by its primary key as the row holds it,
    // its values appended to values. Throws DbError when a key value is null.
    static QString keyCondition(const QStringList &key, const QStringList &columns, const PackedRow &row,
                                QVariantList &values, const QString &table);

private:
    QString rowAsRead(const PackedRow &asRead, QVariantList &values) const;
    int sendToRowAsRead(const QString &sql, const QVariantList &values) const;
    void checkTextLengths(const QList<QVariant> &values, const QList<int> &columns) const;
    QVariant boundValue(const QVariant &value, int column) const;

    Connection *m_connection;
    QString m_table;
    QStringList m_columns;
    QList<int> m_types;
};

} // namespace Ferolin
