#pragma once

#include "datasetvalues.h"
#include "packedrow.h"

#include <QPointer>
#include <QString>
#include <QVariant>

namespace Ferolin {

class DataSet;
class DataSource;

// How a detail dataset follows its master: the master's data source, the
// master column and the detail's linked column. With a linked column the
// detail shows only its held rows whose linked column equals the master
// column of the master's current record, and a new detail record gets that
// value at once. Without one (torg) the link neither filters nor fills.
//
// When the detail is filtered anew, and how that is ordered against the
// master's own changes, is the master's business: DataSet::changeRecord().
class MasterDetailLink
{
public:
    MasterDetailLink(DataSource *master, const QString &masterColumn, const QString &linkedColumn);

    // The master's dataset; null once its data source is gone.
    DataSet *master() const;
    const QString &masterColumn() const { return m_masterColumn; }
    const QString &linkedColumn() const { return m_linkedColumn; }

    // Whether the link filters and fills: a master still there and a linked column.
    bool filters() const { return m_source && !m_linkedColumn.isEmpty(); }

    // The master column of the master's current record (its pending value
    // while the master is edited); null when the master is closed, has no
    // such column or no record.
    QVariant masterValue() const;

    // Throws DbError, naming both datasets, when a new record of the detail
    // would get a null master value: it would belong to no master record and
    // never be shown again.
    void requireMasterValue(const QString &detailName) const;

    // How many masters stand above dataSet up its chain of links. Whoever
    // reads several datasets again reads them by this depth, least first:
    // every master before its details, whatever order they were asked in,
    // so that a detail is read once its master has settled on a record
    // (rather than shown for a master record that may be gone, then moved
    // again as the master follows).
    static int depth(const DataSet &dataSet);

    // Whether a held row of the detail belongs to the master's current
    // record, as of the moment it was made.
    class Match
    {
    public:
        Match(int linkedColumn, const QVariant &wanted);
        bool operator()(const PackedRow &row) const;

    private:
        int m_linked;
        QVariant m_wanted;
        bool m_none;     // no linked column or no master value: nothing matches
        bool m_integer;
        qint64 m_wantedInteger;
    };
    // linkedIndex: the linked column's index among the detail's columns.
    Match match(int linkedIndex) const { return Match(linkedIndex, masterValue()); }

private:
    QPointer<DataSource> m_source;
    QString m_masterColumn;
    QString m_linkedColumn;
};

inline bool MasterDetailLink::Match::operator()(const PackedRow &row) const
{
    if (m_none)
        return false;
    // Thousands of keys are compared at each move of the master: integers
    // are read without a QVariant.
    if (m_integer) {
        const std::optional<qint64> value = row.integer(m_linked);
        if (value)
            return *value == m_wantedInteger;
    }
    return sameValue(row.value(m_linked), m_wanted);
}

} // namespace Ferolin
