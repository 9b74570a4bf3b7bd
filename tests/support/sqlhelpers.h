#pragma once

// Writing behind the program's back, as the tests of the data layer and of
// the windows do to prepare a database.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QVariantList>

// Runs one prepared statement with its values bound in order; a failure fails
// the test, naming the statement.
inline void exec(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        QFAIL(qPrintable(sql + ": " + query.lastError().text()));
}
