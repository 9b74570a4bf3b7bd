#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include "dberror.h"

#include <functional>

class QSqlError;
class QSqlQuery;

namespace Ferolin {

class DbError;

// One database, opened through Qt's Firebird driver: a file opened by the
// embedded engine, or a database on a Firebird server (setServer). Outside a transaction every statement commits on its own: when a
// call returns, its change is in the file. Inside a Transaction (see
// transaction.h) every statement of the connection, the datasets' included,
// joins it and nothing is in the file before its commit. Queries are prepared
// right before they run and cleared right after, because a kept QSqlQuery
// holds on to its snapshot transaction and would go on returning stale rows.
class Connection : public QObject
{
    Q_OBJECT

public:
    explicit Connection(const QString &name, QObject *parent = nullptr);
    ~Connection() override;

    // The database file for the embedded engine, or the database's name
    // (alias) on the server once setServer has named one.
    void setDatabase(const QString &file);
    QString database() const { return m_file; }

    // Opens the database on the server host:port instead of a local file,
    // as user with password; the password stays in memory. An empty host
    // goes back to the embedded engine and its fixed login.
    void setServer(const QString &host, int port, const QString &user, const QString &password);
    bool isOnServer() const { return !m_host.isEmpty(); }
    // The role the next connect asks the server for (empty: none), in force
    // until changed; setServer with an empty host clears it.
    void setRole(const QString &role);
    QString role() const { return m_role; }
    QString host() const { return m_host; }
    int port() const { return m_port; }

    // Throws DbError with the engine's message; a file that another process
    // has open is reported as such instead of waiting for it. On a server,
    // the message says first what went wrong (server down, unknown host,
    // login refused ...), and a connection without wire encryption is
    // refused.
    void connect();
    void disconnect();
    bool isConnected() const;

    // True from a failure that found the connection to the server gone (the
    // server stopped, the network dropped; see DbError::connectionLost) until
    // the connection is made again. Meanwhile every statement outside a
    // transaction first tries to connect again (the recovery below), and
    // fails as lost while the server stays away.
    bool isLost() const { return m_lost; }
    // Asks the server whether the connection still stands; marks it lost
    // when it does not. True for a connection that stands.
    bool checkConnection();
    // The same question asked on another thread, so that a server that
    // does not answer holds up no window: the attachment to ask about (0
    // for none), and the answer's end here, which marks the connection lost
    // when the answer failed and is about the attachment still in use.
    quint64 attachmentHandle() const;
    void takeAnswer(quint64 attachment, bool stands);
    // Connects again after a loss, to the same database with the same login
    // and options; lost again, throwing DbError, when the server is not
    // back yet. Refused inside a transaction.
    void reconnect();
    // Closes the connection and keeps it lost, for a login the server no
    // longer accepts as it was: every statement then asks the recovery
    // below, which says why, instead of working without the user's rights.
    void abandon();
    // What a statement runs on a lost connection before it is tried: the
    // data module reconnects both databases and what follows them. Without
    // one, reconnect().
    void setRecovery(std::function<void()> recover) { m_recover = std::move(recover); }

    // Runs a statement with positional values inside a transaction of its
    // own (or the open Transaction), hands the executed query to readRows,
    // clears it and commits (or leaves the commit to the Transaction).
    void run(const QString &sql, const QVariantList &values, const std::function<void(QSqlQuery &)> &readRows);

    // Runs a statement with positional values and commits it. Returns the
    // rows affected.
    int execute(const QString &sql, const QVariantList &values = {});

    // Runs one statement count times, prepared once, with values(i) bound the
    // i-th time: a bulk write at the engine's own pace. Inside the open
    // Transaction, else in one transaction of its own for all of them.
    // Whatever values() throws (a cancel) ends the run like the engine's
    // error does, its own transaction rolled back.
    void executeEach(const QString &sql, qsizetype count, const std::function<QVariantList(qsizetype)> &values);

    // Runs "INSERT ... RETURNING keys" and commits it; returns the key values.
    QVariantList insertReturning(const QString &sql, const QVariantList &values, const QStringList &keys);

    // The next value of a generator, incremented by one.
    qint64 nextValue(const QString &generator);

    // The primary key columns of a table, upper case; cached.
    QStringList primaryKey(const QString &table);
    // The length in characters of each CHAR and VARCHAR column of a table,
    // by upper-case column name; cached.
    QHash<QString, int> textLengths(const QString &table);

    // A table name as the engine stores it: upper case unless quoted.
    static QString storedName(const QString &table);

    // True while a Transaction is open on this connection.
    bool inTransaction() const { return m_transactionDepth > 0; }
    // What undoes owner's changes in memory should the open transaction be
    // rolled back; kept once per owner (the first call wins, so that it holds
    // the state from before the transaction touched it) and run in reverse
    // order after the engine's rollback. Ignored outside a transaction.
    void addRollbackStep(QObject *owner, std::function<void()> undo);

    QSqlDatabase sqlDatabase() const;

Q_SIGNALS:
    // The connection to the server was found gone.
    void connectionLost();

private:
    friend class Transaction;
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    void endTransaction();
    void connectToServer(QSqlDatabase &db);
    // Closes the driver's attachment, telling the server watch.
    void closeDatabase();
    // On a server, the engine's refusal of a right the role lacks, said so.
    DbError refusedByRole(const DbError &error) const;
    void runStatement(const QString &sql, const QVariantList &values, const std::function<void(QSqlQuery &)> &readRows);
    // Runs work, which throws the driver's QSqlError, as a call to the server
    // the window does not stop for (ServerCall); the error comes back as
    // DbError. committing, read once work has thrown, says whether it got
    // as far as the commit, for the words after the user gave up waiting.
    void callServer(const QString &statement, const bool &committing, const std::function<void()> &work);
    // The engine's error as DbError; on a server, the connection checked
    // first, so that a lost one is told apart from a refused statement.
    DbError failure(const QSqlError &error, const QString &statement = {});
    // The failure of a call given up on, by the user or by the server watch,
    // said so.
    DbError givenUpOn(const DbError &failed, const QString &statement, bool committing, bool byWatch) const;
    void recoverIfLost();

    struct RollbackStep
    {
        QPointer<QObject> owner;
        std::function<void()> undo;
    };

    QString m_connectionName;
    QString m_file;
    QString m_host;
    int m_port = 0;
    QString m_role;
    QHash<QString, QStringList> m_primaryKeys;
    QHash<QString, QHash<QString, int>> m_textLengths;
    int m_transactionDepth = 0;
    bool m_rolledBack = false;
    QList<RollbackStep> m_rollbackSteps;
    bool m_lost = false;
    bool m_reconnecting = false;
    std::function<void()> m_recover;
};

} // namespace Ferolin
