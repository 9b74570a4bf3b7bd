#include "transaction.h"

#include "connection.h"

namespace Ferolin {

Transaction::Transaction(Connection *connection)
    : m_connection(connection)
    , m_outermost(!connection->inTransaction())
{
    m_connection->beginTransaction();
}

Transaction::~Transaction()
{
    if (!m_finished) {
        // Never throws: a rollback the engine refuses leaves nothing more to do
        // than to end the transaction, which closing the connection does too.
        m_connection->rollbackTransaction();
    }
    m_connection->endTransaction();
}

void Transaction::commit()
{
    if (m_finished)
        return;
    m_finished = true;
    // An inner guard leaves the commit to the outermost one, but does not
    // pretend a rolled-back transaction could still be committed.
    if (m_outermost || m_connection->m_rolledBack)
        m_connection->commitTransaction();
}

} // namespace Ferolin
