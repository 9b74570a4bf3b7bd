#pragma once

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <functional>

class QSqlQuery;

namespace Ferolin {

// One database file, opened through Qt's Firebird driver with the embedded
// engine. Every statement runs in auto-commit: when a call returns, its change
// is in the file. Queries are prepared right before they run and cleared
// right after, because a kept QSqlQuery holds on to its snapshot transaction
// and would go on returning stale rows.
class Connection : public QObject
{
    Q_OBJECT

public:
    explicit Connection(const QString &name, QObject *parent = nullptr);
    ~Connection() override;

    void setDatabase(const QString &file);
    QString database() const { return m_file; }

    // Throws DbError with the engine's message; a file that another process
    // has open is reported as such instead of waiting for it.
    void connect();
    void disconnect();
    bool isConnected() const;

    // Runs a statement with positional values inside a transaction of its
    // own, hands the executed query to readRows, clears it and commits.
    void run(const QString &sql, const QVariantList &values, const std::function<void(QSqlQuery &)> &readRows);

    // Runs a statement with positional values and commits it. Returns the
    // rows affected.
    int execute(const QString &sql, const QVariantList &values = {});

    // Runs "INSERT ... RETURNING keys" and commits it; returns the key values.
    QVariantList insertReturning(const QString &sql, const QVariantList &values, const QStringList &keys);

    // The next value of a generator, incremented by one.
    qint64 nextValue(const QString &generator);

    // The primary key columns of a table, upper case; cached.
    QStringList primaryKey(const QString &table);

    QSqlDatabase sqlDatabase() const;

private:
    QString m_connectionName;
    QString m_file;
    QHash<QString, QStringList> m_primaryKeys;
};

} // namespace Ferolin
