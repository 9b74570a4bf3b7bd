/*
 * Tracks which rows other computers changed by reading the log table upward from a low mark, in
 * number order. begin takes the current top number as its start and checks the last recentAtStart
 * numbers one by one. read then fetches every entry from m_low up, skips numbers already taken,
 * and records unseen ones as gaps, each with the time it was first missed. giveUpExpiredGaps drops
 * gaps past the timeout and moves m_low to the lowest gap left, so each read asks for fewer rows.
 * begin must come before read.
 */
#include "changelog.h"

#include "connection.h"
#include "dberror.h"
#include "schemarights.h"
#include "upgrades.h"

#include <QSqlQuery>

#include <chrono>

namespace Ferolin {

namespace {

// Numbers drawn just before a start that may still be in a transaction.
constexpr qint64 recentAtStart = 100;
// One hour in milliseconds, the least time between two purges.
constexpr qint64 purgeInterval = 3600 * 1000;

// The steady clock is used so that a change of the wall clock neither expires gaps early nor holds
// them back.
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void ChangeLog::purge(Connection &connection)
{
    // Set before the try, so a purge that fails is not tried again until an hour has passed.
    m_purgedAt = nowMs();
    try {
        // A shared server: two computers at it at once may both try; the one
        // that loses (or may not delete) leaves it to the next time.
        connection.execute(QStringLiteral("execute procedure %1").arg(Schema::changeLogPurgeProcedure));
    } catch (const DbError &) {
    }
}

void ChangeLog::begin(Connection &connection)
{
    const QString table = Schema::changeLogTable();
    purge(connection);
    qint64 top = 0;
    connection.run(QStringLiteral("select numer from %1").arg(Schema::changeLogTopProcedure), {},
                   [&](QSqlQuery &query) {
                       if (query.next())
                           top = query.value(0).toLongLong();
                   });
    QSet<qint64> committed;
    // With top 250, the last hundred numbers (151 to 250) are checked one by one; with top 50, the
    // range starts at 1.
    const qint64 low = std::max<qint64>(1, top - recentAtStart + 1);
    connection.run(QStringLiteral("select id from %1 where id >= ?").arg(table), {low}, [&](QSqlQuery &query) {
        while (query.next())
            committed.insert(query.value(0).toLongLong());
    });
    m_done.clear();
    m_gaps.clear();
    const qint64 now = nowMs();
    // Each number in the range is either committed and taken as read, or a gap timed from now,
    // since it may belong to a transaction still open.
    for (qint64 id = low; id <= top; ++id) {
        if (committed.contains(id))
            m_done.insert(id);
        else
            m_gaps.insert(id, now);
    }
    m_top = top;
    // Without gaps, the next read starts just above top.
    m_low = m_gaps.isEmpty() ? top + 1 : m_gaps.firstKey();
}

ChangeLog::Changes ChangeLog::read(Connection &connection)
{
    struct Entry
    {
        qint64 id;
        QString table;
        qint64 key;
    };
    QList<Entry> entries;
    // Entries at or above m_low include those already read (m_done), which the loop below skips.
    connection.run(QStringLiteral("select id, tabela, klucz from %1 where id >= ?").arg(Schema::changeLogTable()),
                   {m_low}, [&](QSqlQuery &query) {
                       while (query.next())
                           entries.append({query.value(0).toLongLong(), query.value(1).toString().trimmed(),
                                           query.value(2).toLongLong()});
                   });
    // A program left running for days keeps the log short too.
    if (nowMs() - m_purgedAt > purgeInterval)
        purge(connection);
    Changes changes;
    qint64 top = m_top;
    for (const Entry &entry : std::as_const(entries)) {
        if (m_done.contains(entry.id))
            continue;
        changes[entry.table].insert(entry.key);
        m_done.insert(entry.id);
        m_gaps.remove(entry.id);
        top = std::max(top, entry.id);
    }
    const qint64 now = nowMs();
    // Numbers above the previous top that no entry held become gaps: with m_top 10 and entries 12
    // and 14, numbers 11 and 13 are gaps.
    for (qint64 id = m_top + 1; id <= top; ++id) {
        if (!m_done.contains(id))
            m_gaps.insert(id, now);
    }
    m_top = top;
    // This also moves m_low, so the next read starts at the lowest gap left.
    giveUpExpiredGaps();
    return changes;
}

// A transaction that rolled back never fills its numbers.
void ChangeLog::giveUpExpiredGaps()
{
    const qint64 now = nowMs();
    for (auto gap = m_gaps.begin(); gap != m_gaps.end();) {
        if (now - gap.value() >= m_gapTimeout)
            gap = m_gaps.erase(gap);
        else
            ++gap;
    }
    m_low = m_gaps.isEmpty() ? m_top + 1 : m_gaps.firstKey();
    // Numbers read below the new m_low are covered by it, so m_done keeps only those at or above
    // it.
    for (auto done = m_done.begin(); done != m_done.end();) {
        if (*done < m_low)
            done = m_done.erase(done);
        else
            ++done;
    }
}

std::optional<qint64> ChangeLog::untilOldestGapExpires() const
{
    if (m_gaps.isEmpty())
        return std::nullopt;
    // QMap orders the gaps by number, not by the time they were missed, so every value is scanned.
    qint64 oldest = m_gaps.first();
    for (qint64 since : m_gaps)
        oldest = std::min(oldest, since);
    // A gap missed 45,000 ms ago with a 60,000 ms timeout gives 15,000; a gap past its timeout
    // gives 0.
    return std::max<qint64>(0, oldest + m_gapTimeout - nowMs());
}

} // namespace Ferolin
