#pragma once

// What the control tests share: an installation with the data module open
// on it, a plain connection to look at the database behind the module's back,
// and a recorder for the errors the controls report.

#include "controlerrors.h"
#include "datamodule.h"
#include "dberror.h"
#include "testinstallation.h"
#include "typing.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

#include <memory>

inline void execSql(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        qFatal("%s", qPrintable(query.lastError().text()));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("%s", qPrintable(query.lastError().text()));
}

// Every row of a one-column select, null as "<null>".
inline QStringList selectColumn(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        qFatal("%s", qPrintable(query.lastError().text()));
    QStringList values;
    while (query.next()) {
        const QVariant value = query.value(0);
        if (value.isNull())
            values << QStringLiteral("<null>");
        else if (value.typeId() == QMetaType::QByteArray)
            values << QString::fromUtf8(value.toByteArray());
        else
            values << value.toString();
    }
    return values;
}

struct ModuleFixture
{
    TestInstallation installation;
    QSqlDatabase db;
    Ferolin::DataModule ndb;

    // seed runs on the plain connection before the module opens its datasets.
    explicit ModuleFixture(const std::function<void(QSqlDatabase)> &seed = {})
        : db(installation.connect(QStringLiteral("dyrdb.gdb")))
    {
        if (seed)
            seed(db);
        ndb.connectDatabases(installation.folder());
        ndb.openDataSets();
    }
};

// Takes the controls' error reports for as long as it lives.
class ErrorRecorder
{
public:
    ErrorRecorder()
    {
        Ferolin::ControlErrors::setHandler([this](const QString &headline, const std::exception &error) {
            headlines << headline;
            messages << QString::fromUtf8(error.what());
            if (!dynamic_cast<const Ferolin::DbError *>(&error))
                foreign = true;
        });
    }
    ~ErrorRecorder() { Ferolin::ControlErrors::setHandler({}); }

    QStringList headlines;
    QStringList messages;
    bool foreign = false; // something other than DbError was reported
};
