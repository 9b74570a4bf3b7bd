/*
 * Resolves a detail's link to its master. master() reaches the master dataset through a data
 * source held by a QPointer. masterValue() reads the master column of that dataset's current
 * record, and requireMasterValue() refuses a new detail record when this value is null. depth()
 * counts masters up the chain. Match captures the linked index and the wanted value once, so that
 * its inline operator() can test many held rows cheaply.
 */
#include "masterdetaillink.h"

#include "dataset.h"
#include "datasource.h"
#include "dberror.h"

namespace Ferolin {

MasterDetailLink::MasterDetailLink(DataSource *master, const QString &masterColumn, const QString &linkedColumn)
    : m_source(master)
    , m_masterColumn(masterColumn)
    , m_linkedColumn(linkedColumn)
{}

DataSet *MasterDetailLink::master() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

QVariant MasterDetailLink::masterValue() const
{
    const DataSet *dataSet = master();
    if (!dataSet)
        return {};
    // The column is looked up by name at each call; a name the master lacks gives -1 and so a null
    // value.
    const int column = dataSet->columnIndex(m_masterColumn);
    if (!dataSet->isActive() || column < 0)
        return {};
    return dataSet->value(column);
}

void MasterDetailLink::requireMasterValue(const QString &detailName) const
{
    // Only a link that filters needs a value; without a linked column a null master value is
    // accepted.
    if (filters() && masterValue().isNull()) {
        throw DbError(QStringLiteral("Nie można dodać rekordu do %1: bieżący rekord %2 nie ma jeszcze wartości %3 "
                                     "(nie ma go albo nie został zapisany).")
                          .arg(detailName, master()->objectName(), m_masterColumn));
    }
}

int MasterDetailLink::depth(const DataSet &dataSet)
{
    int depth = 0;
    // A chain is a few links long; a loop of links would be no chain.
    constexpr int longest = 16;
    // The cap of 16 ends the walk if masters point back in a loop; such a chain counts as 16.
    for (const DataSet *master = dataSet.master(); master && depth < longest; master = master->master())
        ++depth;
    return depth;
}

MasterDetailLink::Match::Match(int linkedColumn, const QVariant &wanted)
    : m_linked(linkedColumn)
    , m_wanted(wanted)
    , m_none(linkedColumn < 0 || wanted.isNull())
    , m_integer(isInteger(wanted))
    , m_wantedInteger(m_integer ? wanted.toLongLong() : 0)
{}

} // namespace Ferolin
