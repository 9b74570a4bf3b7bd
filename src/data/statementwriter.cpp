/*
 * Builds and sends the INSERT, UPDATE and DELETE for one table's record, and also counts alike
 * rows and re-reads one row by its key. Each statement is put together from m_columns by index,
 * using positional ? marks. The values go into one list in the same order as the marks, so the
 * order of appends is what pairs each value with its mark. Written values pass through
 * checkTextLengths and boundValue before binding. An UPDATE or DELETE is built by rowAsRead and
 * sent by sendToRowAsRead, and when it reaches no row, conflict re-reads the row to tell a change
 * from a deletion.
 */
#include "statementwriter.h"

#include "connection.h"
#include "countedtext.h"
#include "datasetvalues.h"
#include "dberror.h"
#include "rowfetch.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>

namespace Ferolin {

namespace {

// Characters as the engine counts them: code points, so that a letter
// outside the basic plane (an emoji) is one character, not two.
qsizetype characterCount(const QString &text)
{
    // Counts QChar units but skips a high surrogate that its low half follows, so a pair counts
    // once, at its low half: a letter followed by an emoji is three units and counts 2. A lone
    // surrogate still counts as one.
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()))
            ++count;
    }
    return count;
}

// The three conflict messages shown to the user; changedBeforeDelete takes the place of
// changedMeanwhile when a DELETE finds the row changed.
const QString changedMeanwhile =
    QStringLiteral("Ktoś inny zmienił ten zapis w międzyczasie. Twoich zmian nie zapisano, aby nie zastąpić jego zmian.");
const QString deletedMeanwhile =
    QStringLiteral("Ktoś inny usunął ten zapis w międzyczasie. Twoich zmian nie zapisano.");
const QString changedBeforeDelete =
    QStringLiteral("Ktoś inny zmienił ten zapis w międzyczasie. Nie usunięto go, aby można było najpierw zobaczyć te zmiany.");

QString characters(qsizetype count)
{
    // The count together with the noun "znak" in whichever of the three given forms countedText
    // picks for it, used in the too-long-text message.
    return countedText(count, QStringLiteral("znak"), QStringLiteral("znaki"), QStringLiteral("znaków"));
}

} // namespace

StatementWriter::StatementWriter(Connection *connection, const QString &table, const QStringList &columns,
                                 const QList<int> &types)
    : m_connection(connection)
    , m_table(table)
    , m_columns(columns)
    , m_types(types)
{}

QString StatementWriter::quoted(const QString &identifier)
{
    // Doubles each embedded quote and wraps the name in quotes, so a"b becomes "a""b"; a name
    // quoted this way keeps its case and may hold any character.
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString StatementWriter::keyCondition(const QStringList &key, const QStringList &columns, const PackedRow &row,
                                      QVariantList &values, const QString &table)
{
    // One "name = ?" per key column, in key order, each value appended to values as its mark is
    // written, so marks and values stay paired.
    QStringList conditions;
    for (const QString &name : key) {
        int index = -1;
        // Names are matched without regard to case, as elsewhere in this file.
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                index = i;
        }
        // A key column absent from columns gives a null value here, and so the same error as a
        // null key: a row is never looked for by part of its key.
        const QVariant value = index < 0 ? QVariant() : row.value(index);
        if (value.isNull())
            throw DbError(QStringLiteral("Nie można odnaleźć wiersza tabeli %1: brak wartości klucza %2")
                              .arg(table, name));
        conditions << quoted(columns.at(index)) + QStringLiteral(" = ?");
        values << value;
    }
    return conditions.join(QStringLiteral(" AND "));
}

QString StatementWriter::rowAsRead(const PackedRow &asRead, QVariantList &values, const QList<QVariant> &setTo,
                                   const QList<bool> &set) const
{
    const QStringList key = m_connection->primaryKey(m_table);
    // Key conditions come first, so the key's values enter values before those of the other
    // columns. In update, values already holds the SET values, whose marks come before the WHERE.
    QStringList conditions{keyCondition(key, m_columns, asRead, values, m_table)};
    for (int i = 0; i < m_columns.size(); ++i) {
        // Key columns were matched above; every other column must still hold the value read.
        if (key.contains(m_columns.at(i), Qt::CaseInsensitive))
            continue;
        // Null-safe: a column read empty must still be empty.
        const QString same = quoted(m_columns.at(i)) + QStringLiteral(" IS NOT DISTINCT FROM ?");
        // The value read is bound through boundValue like a written one, so it compares in the
        // column's type.
        values << boundValue(asRead.value(i), i);
        if (set.value(i)) {
            // A set column may hold either the value read or the value being set. Both marks reuse
            // the same text, and two values follow in that order. Example: QTY read as 5 and set
            // to 6 gives ("QTY" IS NOT DISTINCT FROM ? OR "QTY" IS NOT DISTINCT FROM ?) bound to
            // 5, 6. With set empty, as remove passes it, set.value gives false.
            conditions << QStringLiteral("(%1 OR %1)").arg(same);
            values << boundValue(setTo.at(i), i);
        } else {
            conditions << same;
        }
    }
    return conditions.join(QStringLiteral(" AND "));
}

// Returns the rows the statement reached: 1, or 0 when the row is not as
// read. The engine's own refusal of a row another transaction changed (it
// waited for that one to commit) is the same conflict.
int StatementWriter::sendToRowAsRead(const QString &sql, const QVariantList &values) const
{
    try {
        // execute's result is taken as the number of rows reached.
        return m_connection->execute(sql, values);
    } catch (const DbError &error) {
        // Only the engine's update conflict is recast as a RowConflict; any other error goes up
        // unchanged.
        if (error.isUpdateConflict())
            throw DbError(RowConflict::Changed, changedMeanwhile, sql);
        throw;
    }
}

DbError StatementWriter::conflict(const PackedRow &asRead, const QString &sql) const
{
    // Re-reads by key: a row still there means it was changed, none means it was deleted. A row
    // whose key cannot be read (readRow's nullopt) is also reported as deleted.
    if (readRow(asRead))
        return DbError(RowConflict::Changed, changedMeanwhile, sql);
    return DbError(RowConflict::Deleted, deletedMeanwhile, sql);
}

std::optional<QVariantList> StatementWriter::readRow(const PackedRow &asRead) const
{
    // Builds a SELECT of every column, with named parameters key0, key1 and so on, one per key
    // column in key order.
    const QStringList key = m_connection->primaryKey(m_table);
    QStringList names;
    for (const QString &column : m_columns)
        names << quoted(column);
    QStringList conditions;
    QList<Parameter> parameters;
    for (const QString &name : key) {
        int index = -1;
        for (int i = 0; i < m_columns.size() && index < 0; ++i) {
            if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                index = i;
        }
        // Without a key value the row cannot be found, so the answer is nullopt, the same as for a
        // row that is not there.
        if (index < 0 || asRead.value(index).isNull())
            return std::nullopt;
        const QString parameter = QStringLiteral("key%1").arg(parameters.size());
        conditions << quoted(m_columns.at(index)) + QStringLiteral(" = :") + parameter;
        parameters.append({parameter, asRead.value(index)});
    }
    const QString table = m_table;
    // Read as a dataset reads, so that it compares with what a dataset holds.
    const FetchedRows fetched =
        fetchRows(m_connection,
                  QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                      .arg(names.join(QStringLiteral(", ")), m_table, conditions.join(QStringLiteral(" AND "))),
                  parameters, [table] { return table; });
    // Only the first row is taken; a full primary key reaches at most one.
    if (fetched.rows.isEmpty())
        return std::nullopt;
    return fetched.rows.first().values();
}

void StatementWriter::insert(QList<QVariant> &values, const QList<bool> &changed)
{
    const QStringList key = m_connection->primaryKey(m_table);

    QList<int> sent;
    for (int i = 0; i < m_columns.size(); ++i) {
        // Sent are the columns set since the insert and any key column given a value, even one not
        // set. A key left null is not sent, which leaves it to the database.
        if (changed.at(i) || (key.contains(m_columns.at(i), Qt::CaseInsensitive) && !values.at(i).isNull()))
            sent << i;
    }
    // Lengths are checked before any SQL is built, so a text that is too long sends nothing.
    checkTextLengths(values, sent);
    QStringList names;
    QStringList marks;
    QVariantList bound;
    for (int i : std::as_const(sent)) {
        names << quoted(m_columns.at(i));
        marks << QStringLiteral("?");
        bound << boundValue(values.at(i), i);
    }
    // Keys the database fills itself come back with the insert.
    QStringList returned;
    QList<int> returnedColumns;
    for (const QString &name : key) {
        int index = -1;
        for (int i = 0; i < m_columns.size() && index < 0; ++i) {
            if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                index = i;
        }
        // Only null keys come back; a key given a value was sent and needs no return.
        if (index >= 0 && values.at(index).isNull()) {
            returned << quoted(m_columns.at(index));
            returnedColumns << index;
        }
    }

    QString sql = QStringLiteral("INSERT INTO %1 ").arg(m_table);
    // With no column to send, DEFAULT VALUES inserts a row of defaults.
    sql += names.isEmpty() ? QStringLiteral("DEFAULT VALUES")
                           : QStringLiteral("(%1) VALUES (%2)").arg(names.join(QStringLiteral(", ")),
                                                                    marks.join(QStringLiteral(", ")));
    // With no key to fill, a plain execute is enough. Otherwise RETURNING names the filled keys in
    // the order of returnedColumns, and keys.at(i) is written back into values at
    // returnedColumns.at(i).
    if (returned.isEmpty()) {
        m_connection->execute(sql, bound);
        return;
    }
    sql += QStringLiteral(" RETURNING ") + returned.join(QStringLiteral(", "));
    const QVariantList keys = m_connection->insertReturning(sql, bound, returned);
    for (int i = 0; i < returnedColumns.size(); ++i)
        values[returnedColumns.at(i)] = normalized(keys.at(i));
}

int StatementWriter::countAlike(const QList<QVariant> &values, const QList<bool> &changed) const
{
    QStringList conditions;
    QVariantList bound;
    // Only set columns are compared, null-safe, so a null that was set matches a null stored. With
    // no column set, the count covers every row of the table.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!changed.at(i))
            continue;
        conditions << quoted(m_columns.at(i)) + QStringLiteral(" IS NOT DISTINCT FROM ?");
        bound << boundValue(values.at(i), i);
    }
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_table);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    int count = 0;
    // Only the first row of the result is read; count stays 0 when there is none.
    m_connection->run(sql, bound, [&](QSqlQuery &query) {
        if (query.next())
            count = query.value(0).toInt();
    });
    return count;
}

void StatementWriter::update(const PackedRow &asRead, const QList<QVariant> &values, const QList<bool> &changed)
{
    QList<int> sent;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (changed.at(i))
            sent << i;
    }
    // With nothing set, no statement is sent and no conflict is checked at all.
    if (sent.isEmpty())
        return;
    checkTextLengths(values, sent);
    QStringList assignments;
    QVariantList bound;
    for (int i : std::as_const(sent)) {
        assignments << quoted(m_columns.at(i)) + QStringLiteral(" = ?");
        bound << boundValue(values.at(i), i);
    }
    // rowAsRead appends its values to bound after the SET values, matching the order of marks in
    // "SET ... WHERE ...". It also gets values and changed, so a set column may already hold the
    // new value.
    const QString where = rowAsRead(asRead, bound, values, changed);
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_table, assignments.join(QStringLiteral(", ")), where);
    // Anything other than exactly one row means the row is not as read; conflict tells Changed
    // from Deleted.
    if (sendToRowAsRead(sql, bound) != 1)
        throw conflict(asRead, sql);
}

void StatementWriter::remove(const PackedRow &asRead)
{
    QVariantList bound;
    // Without setTo and set, every non-key column must hold exactly the value read.
    const QString where = rowAsRead(asRead, bound);
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, where);
    if (sendToRowAsRead(sql, bound) == 1)
        return;
    // A row already gone is as good as deleted; one changed meanwhile is not
    // what the user chose to delete.
    const DbError refused = conflict(asRead, sql);
    // A Deleted result is dropped, so remove returns normally when the row is already gone.
    if (refused.rowConflict() == RowConflict::Changed)
        throw DbError(RowConflict::Changed, changedBeforeDelete, sql);
}

void StatementWriter::checkTextLengths(const QList<QVariant> &values, const QList<int> &columns) const
{
    QHash<QString, int> lengths;
    // The lengths are read from the connection at most once per call, and only when some sent
    // value is a string.
    bool read = false;
    for (int column : columns) {
        const QVariant &value = values.at(column);
        if (value.typeId() != QMetaType::QString)
            continue;
        if (!read) {
            lengths = m_connection->textLengths(m_table);
            read = true;
        }
        // Looked up by the upper-cased column name; a column absent from the map has no limit
        // checked.
        const auto length = lengths.constFind(m_columns.at(column).toUpper());
        if (length == lengths.constEnd())
            continue;
        const qsizetype count = characterCount(value.toString());
        // Compared in code points, so a text of 10 emoji checks as 10 against a 10-character
        // column.
        if (count > *length) {
            throw DbError(QStringLiteral("Tekst w polu %1 jest za długi: ma %2, a pole mieści najwyżej %3. "
                                         "Skróć go; niczego nie zapisano.")
                              .arg(m_columns.at(column), characters(count), characters(*length)));
        }
    }
}

// The value as the column's type wants it. The driver would turn a text that
// is no number into 0 without a word, so that is refused here.
QVariant StatementWriter::boundValue(const QVariant &value, int column) const
{
    // Only strings are converted; nulls and values already typed pass through as they are.
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return value;
    // The text is trimmed before parsing, so " 12 " reads as 12, while the error message shows the
    // text untrimmed.
    const QString text = value.toString().trimmed();
    const auto conversionError = [&] {
        return DbError(QStringLiteral("Tekst „%1” nie jest poprawną wartością tego pola (liczbą lub datą)").arg(value.toString()));
    };
    // m_types.value gives 0 for a column past the end of the list, which lands in default and is
    // sent as text.
    switch (m_types.value(column)) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short: {
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        if (!ok)
            throw conversionError();
        return number;
    }
    case QMetaType::Double: {
        bool ok = false;
        // A decimal comma is accepted: "3,5" becomes "3.5" and then 3.5.
        const double number = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            throw conversionError();
        return number;
    }
    case QMetaType::QDate: {
        // Only the ISO form (year-month-day) is accepted; any other form is refused.
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            throw conversionError();
        return date;
    }
    case QMetaType::QDateTime: {
        const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODate);
        if (!dateTime.isValid())
            throw conversionError();
        return dateTime;
    }
    // Other types, text columns among them, get the string as given, untrimmed.
    default:
        return value;
    }
}

} // namespace Ferolin
