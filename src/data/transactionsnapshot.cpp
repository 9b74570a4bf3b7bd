/*
 * Copies a dataset's statement, parameters, held rows and writability when its connection has an
 * open transaction, and registers a rollback step that restores that copy; details on the same
 * connection are kept the same way, recursively.
 */
#include "transactionsnapshot.h"

#include "connection.h"

#include <memory>

namespace Ferolin {

void TransactionSnapshot::keep(DataSet &dataSet)
{
    Connection *connection = dataSet.m_connection;
    if (!connection->inTransaction())
        return;
    auto snapshot = std::make_shared<TransactionSnapshot>(
        TransactionSnapshot{dataSet.m_sql, dataSet.m_parameters, *dataSet.m_held, dataSet.m_updatable});
    connection->addRollbackStep(&dataSet, [target = &dataSet, snapshot] { target->restore(*snapshot); });
    for (DataSet *detail : std::as_const(dataSet.m_details)) {
        if (detail->isDetail() && detail->m_connection == connection)
            keep(*detail);
    }
}

} // namespace Ferolin
