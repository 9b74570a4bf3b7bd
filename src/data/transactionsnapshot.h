#pragma once

#include "dataset.h"
#include "heldrows.h"

namespace Ferolin {

// A dataset as an open transaction first found it, kept so that a rollback
// puts memory back where the file goes back to (see transaction.h): the
// statement and its parameters, the held rows with the current record, the
// state and a pending record with the values typed, and whether the dataset
// can be written.
class TransactionSnapshot
{
public:
    // Keeps dataSet as it is now with its connection's open transaction,
    // unless the transaction already keeps it (the first touch wins); outside
    // a transaction, does nothing. Its details on the same connection are
    // kept with it: they are filtered anew as the master moves or posts, and
    // go back with it.
    static void keep(DataSet &dataSet);

    // What the rollback puts back, through DataSet::restore().
    QStringList sql;
    QList<Parameter> parameters;
    HeldRows held;
    bool writable = false;
};

} // namespace Ferolin
