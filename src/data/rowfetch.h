#pragma once

#include "dataset.h"
#include "packedrow.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace Ferolin {

class Connection;

// The rows a statement reads, fetched whole, as a dataset holds them.
struct FetchedRows
{
    QStringList columns;
    QList<int> types;       // each column's QMetaType id, as the driver gives it
    QList<PackedRow> rows;
    bool writable = false;  // every column read straight from the written table
};

// Runs statement with its named parameters bound by name, without regard to
// case; a parameter the text names and parameters lack is an error, since it
// would silently match nothing as NULL. Values come as the dataset layer
// keeps them: text blobs as text, date-times as wall-clock times (see
// rowfetch.cpp). writtenTable gives the table that writes would go to, or
// throws DbError when there is none. Throws DbError; nothing is kept then.
FetchedRows fetchRows(Connection *connection, const QString &statement, const QList<Parameter> &parameters,
                      const std::function<QString()> &writtenTable);

} // namespace Ferolin
