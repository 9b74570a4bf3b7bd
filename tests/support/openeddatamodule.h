#pragma once

// The fixture of the data layer's tests: a fresh installation with the data
// module connected to it and its datasets open, beside a connection of the
// test's own to look at what the files hold.

#include "datamodule.h"
#include "testinstallation.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

struct OpenedDataModule
{
    TestInstallation installation;
    Ferolin::DataModule ndb;
    QSqlDatabase db; // dyrdb.gdb; closed before the data module goes

    OpenedDataModule()
    {
        ndb.connectDatabases(installation.folder());
        ndb.openDataSets();
        db = installation.connect(QStringLiteral("dyrdb.gdb"));
    }
};

// What the database itself holds, one text per row, columns joined by '|',
// "NULL" standing for null.
inline QStringList stored(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        qFatal("%s", qPrintable(sql));
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant value = query.value(i);
            values << (value.isNull() ? QStringLiteral("NULL")
                       : value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                                                                 : value.toString());
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}
