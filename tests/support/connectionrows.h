#pragma once

// What a connection of the data layer reads, as the tests of that layer
// compare it.

#include "connection.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// Each row of a statement as its columns joined by "|", null as "-".
inline QStringList rows(Ferolin::Connection &db, const QString &sql)
{
    QStringList result;
    db.run(sql, {}, [&](QSqlQuery &query) {
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << (query.value(i).isNull() ? QStringLiteral("-") : query.value(i).toString());
            result << values.join(QLatin1Char('|'));
        }
    });
    return result;
}
