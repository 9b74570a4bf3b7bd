/*
 * Copies the server, port, login, role and database name from a Connection on the window's thread.
 * It replays them onto the worker's own Connection in connect() and records that connection's
 * Firebird attachment handle. cancel(), called from another thread, uses the handle to interrupt
 * the running statement. m_lock guards the handle across connect, forget and cancel.
 */
#include "workerconnection.h"

#include "connection.h"
#include "firebirdtools.h"

#include <QMutexLocker>

#include <ibase.h>

namespace Ferolin {

WorkerConnection::WorkerConnection(const Connection &like, const QString &name)
    : m_name(name)
    , m_database(like.database())
    , m_host(like.host())
    , m_port(like.port())
    , m_user(like.sqlDatabase().userName())
    , m_password(like.sqlDatabase().password())
    , m_role(like.role())
{
}

void WorkerConnection::connect(Connection &connection)
{
    connection.setServer(m_host, m_port, m_user, m_password);
    connection.setRole(m_role);
    connection.setDatabase(m_database);
    connection.connect();
    const QMutexLocker locker(&m_lock);
    m_attachment = Firebird::attachmentHandle(connection.sqlDatabase());
}

void WorkerConnection::forget()
{
    const QMutexLocker locker(&m_lock);
    m_attachment = 0;
}

void WorkerConnection::cancel()
{
    const QMutexLocker locker(&m_lock);
    // Zero means no attachment is held, either before connect() or after forget(), so there is
    // nothing to interrupt.
    if (!m_attachment)
        return;
    isc_db_handle handle = isc_db_handle(m_attachment);
    ISC_STATUS_ARRAY status;
    // The status vector is not inspected, so a failed cancel goes unreported.
    fb_cancel_operation(status, &handle, fb_cancel_raise);
}

} // namespace Ferolin
