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
    // The folded copy of one column (foldedForSearch), made where the rows
    // were read, so that holding them does not fold them again: empty when
    // none was asked for.
    QString foldedColumn;
    QList<QString> folded;
    // The column by which the rows were put in collatedCompare's order
    // where they were read (HeldRows::placeByCollation): empty when not.
    QString placedColumn;
};

// Runs statement with its named parameters bound by name, without regard to
// case; a parameter the text names and parameters lack is an error, since it
// would silently match nothing as NULL. Values come as the dataset layer
// keeps them: text blobs as text, date-times as wall-clock times (see
// rowfetch.cpp). writtenTable gives the table that writes would go to, or
// throws DbError when there is none. Throws DbError; nothing is kept then.
// rowsRead, when given, hears how many rows are in: 0 once the statement has
// run (its snapshot taken), then after every block of rowsPerReport;
// whatever it throws ends the fetch and goes to the caller.
FetchedRows fetchRows(Connection *connection, const QString &statement, const QList<Parameter> &parameters,
                      const std::function<QString()> &writtenTable,
                      const std::function<void(int rowsRead)> &rowsRead = {});
inline constexpr int rowsPerReport = 1000;

// The rows of table whose keyColumn holds one of keys, read as fetchRows
// reads them (the rows of all the keys in one FetchedRows, in no order); a
// key no row has is simply missing. A statement's parameters are limited in
// number and size: a few hundred keys a statement. No keys, nothing read.
// Throws DbError; nothing is kept then.
FetchedRows fetchRowsByKey(Connection *connection, const QString &table, const QString &keyColumn,
                           const QVariantList &keys);

} // namespace Ferolin
