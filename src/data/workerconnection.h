#pragma once

#include <QMutex>
#include <QString>

namespace Ferolin {

class Connection;

// A worker thread's attachment to the database of a connection on the
// window's thread: the driver's connections belong to the thread that made
// them, so the worker makes its own, like the original (server, login,
// role: without the role the server gives the worker none of the school
// role's rights). While it is open another thread can cancel the statement
// the engine is busy with, which is how a stop reaches a long read.
class WorkerConnection
{
public:
    // Takes what the worker needs from like, on like's thread.
    WorkerConnection(const Connection &like, const QString &name);

    const QString &name() const { return m_name; }

    // On the worker's thread: sets connection up like the original and
    // connects it; its attachment is then the one cancel() reaches, until
    // forget(). Throws DbError.
    void connect(Connection &connection);
    void forget();
    // From any thread: cancels the statement the attachment is running, if
    // it is open.
    void cancel();

private:
    QString m_name;
    QString m_database;
    QString m_host;
    int m_port = 0;
    QString m_user;
    QString m_password;
    QString m_role;

    QMutex m_lock;
    quint64 m_attachment = 0;
};

} // namespace Ferolin
