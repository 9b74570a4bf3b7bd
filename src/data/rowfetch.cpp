#include "rowfetch.h"

#include "connection.h"
#include "dberror.h"
#include "sqlparameters.h"
#include "statementwriter.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Ferolin {

namespace {

// Date-times are wall-clock values: the day and time of day as the user gave
// them, kept in a UTC QDateTime so that no local time zone shifts them. The
// driver reads a TIMESTAMP as local time, which comes back invalid inside a
// daylight-saving gap; such a value is noted and read again as text.
QVariant wallClockTime(const QDateTime &read, QList<std::pair<int, int>> &lost, int row, int column)
{
    if (!read.isValid()) {
        lost.append({row, column});
        return {};
    }
    return QDateTime(read.date(), read.time(), Qt::UTC);
}

// A date-time the driver could not read, read again as text by the row's key.
QVariant rereadTime(Connection *connection, const QString &table, const QStringList &columns, const PackedRow &row,
                    int column)
{
    QVariantList values;
    const QString where = StatementWriter::keyCondition(connection->primaryKey(table), columns, row, values, table);
    QString text;
    connection->run(QStringLiteral("SELECT CAST(%1 AS VARCHAR(30)) FROM %2 WHERE %3")
                        .arg(StatementWriter::quoted(columns.at(column)), table, where),
                    values, [&](QSqlQuery &query) {
                        if (query.next())
                            text = query.value(0).toString();
                    });
    // Parsed as day and time apart: as one local date-time it is the very
    // value that does not exist.
    const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11, 12), QStringLiteral("HH:mm:ss.zzz"));
    if (!day.isValid() || !time.isValid())
        throw DbError(QStringLiteral("Nie można odczytać daty i czasu %1 z tabeli %2").arg(text, table));
    return QDateTime(day, time, Qt::UTC);
}

void requireConnected(const Connection *connection)
{
    if (!connection->isConnected())
        throw DbError(QStringLiteral("Brak połączenia z bazą danych (%1)").arg(connection->objectName()));
}

// The values of the statement's named parameters, in the order of the
// positional text.
QVariantList boundValues(const ParsedSql &parsed, const QList<Parameter> &parameters)
{
    QVariantList values;
    for (const QString &name : parsed.names) {
        const auto found = std::find_if(parameters.cbegin(), parameters.cend(), [&](const Parameter &p) {
            return p.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found == parameters.cend())
            throw DbError(QStringLiteral("Brak wartości parametru :%1").arg(name.toLower()));
        values << found->value;
    }
    return values;
}

} // namespace

FetchedRows fetchRows(Connection *connection, const QString &statement, const QList<Parameter> &parameters,
                      const std::function<QString()> &writtenTable, const std::function<void(int rowsRead)> &rowsRead)
{
    requireConnected(connection);
    const ParsedSql parsed = parseParameters(statement);
    const QVariantList values = boundValues(parsed, parameters);

    FetchedRows fetched;
    QStringList relations;
    QList<std::pair<int, int>> lostTimes;
    connection->run(parsed.positional, values, [&](QSqlQuery &query) {
        const QSqlRecord record = query.record();
        const int count = record.count();
        for (int i = 0; i < count; ++i) {
            fetched.columns << record.fieldName(i);
            relations << record.field(i).tableName().trimmed();
            fetched.types << record.field(i).metaType().id();
        }
        PackedRow::Builder row;
        if (rowsRead)
            rowsRead(0);
        while (query.next()) {
            for (int i = 0; i < count; ++i) {
                QVariant value = query.value(i);
                if (!value.isNull()) {
                    // Text blobs come back as their UTF-8 bytes.
                    if (fetched.types.at(i) == QMetaType::QByteArray)
                        value = QString::fromUtf8(value.toByteArray());
                    else if (fetched.types.at(i) == QMetaType::QDateTime)
                        value = wallClockTime(value.toDateTime(), lostTimes, int(fetched.rows.size()), i);
                }
                row.add(value);
            }
            fetched.rows.append(row.take());
            if (rowsRead && fetched.rows.size() % rowsPerReport == 0)
                rowsRead(int(fetched.rows.size()));
        }
    });

    // Writable only when every column comes straight from the one table the
    // writes would go to: a join's or a computed column has another table or
    // none, and an UPDATE built from it would miss or hit the wrong row.
    fetched.writable = !fetched.columns.isEmpty();
    try {
        const QString table = Connection::storedName(writtenTable());
        for (const QString &relation : std::as_const(relations))
            fetched.writable = fetched.writable && relation == table;
    } catch (const DbError &) {
        fetched.writable = false;
    }

    for (const auto &[row, column] : std::as_const(lostTimes)) {
        QList<QVariant> rowValues = fetched.rows.at(row).values();
        rowValues[column] = rereadTime(connection, writtenTable(), fetched.columns, fetched.rows.at(row), column);
        fetched.rows[row] = PackedRow(rowValues);
    }
    return fetched;
}

FetchedRows fetchRowsByKey(Connection *connection, const QString &table, const QString &keyColumn,
                           const QVariantList &keys)
{
    constexpr qsizetype keysPerStatement = 200;
    FetchedRows all;
    for (qsizetype first = 0; first < keys.size(); first += keysPerStatement) {
        QStringList marks;
        QList<Parameter> parameters;
        for (qsizetype i = first; i < keys.size() && i < first + keysPerStatement; ++i) {
            const QString name = QStringLiteral("k%1").arg(i - first);
            marks << QLatin1Char(':') + name;
            parameters.append({name, keys.at(i)});
        }
        FetchedRows fetched = fetchRows(
            connection, QStringLiteral("SELECT * FROM %1 WHERE %2 IN (%3)").arg(table, keyColumn, marks.join(u',')),
            parameters, [table] { return table; });
        if (first == 0) {
            all = std::move(fetched);
            continue;
        }
        all.rows.append(std::move(fetched.rows));
    }
    return all;
}

} // namespace Ferolin
