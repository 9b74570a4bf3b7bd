#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace Ferolin {

class Connection;

// What another computer changed in the large tables, row by row, so that a
// list of 100,000 books reads again the few rows that changed instead of all
// of them. On a server installation the tables' triggers write each changed
// key to the log ZMIANY (Schema::changeLogTable), numbered by a generator.
//
// A generator's numbers are drawn outside transactions: a change numbered
// lower may commit after a higher one was read, and a transaction that
// rolled back leaves its numbers unused for good. The log therefore keeps,
// besides the number below which every entry was taken, the numbers not
// seen yet above it (the gaps), each asked for again at every read until it
// comes or has been waited for longer than gapTimeout. Reading an entry
// twice is harmless (a row read again holds what it held), and the
// program's own changes come back like any other.
//
// Works on the connection's thread; every read sends one statement.
class ChangeLog
{
public:
    // The keys changed in each table (stored, upper-case name) since the
    // last read.
    using Changes = QHash<QString, QSet<qint64>>;

    // Starts following the log of connection from now: what was committed
    // before is taken as read (the lists read after this hold it), what is
    // still in a transaction will be read once it commits. Entries older
    // than a day are removed on the way (and every hour after), when this user
    // may. Throws DbError.
    void begin(Connection &connection);
    // The entries committed since the last read, gaps included, and the gaps
    // waited for long enough given up. Throws DbError; nothing is taken
    // then.
    Changes read(Connection &connection);

    // Gives up the gaps waited for long enough without reading (the log
    // could not be read: a read would have asked for them once more).
    void giveUpExpiredGaps();

    void setGapTimeout(int milliseconds) { m_gapTimeout = milliseconds; }
    int gapTimeout() const { return m_gapTimeout; }
    // Numbers drawn that no committed entry holds yet, still waited for.
    int openGaps() const { return int(m_gaps.size()); }
    // Milliseconds until the oldest gap is given up; nothing without gaps.
    std::optional<qint64> untilOldestGapExpires() const;

private:
    // Removes the entries older than a day (read long ago by every
    // computer that was listening), when this user may.
    void purge(Connection &connection);

    // Every entry numbered below m_low was read or given up; m_done holds
    // those read at or above it, m_gaps those not read, by number, with the
    // time (steady clock, ms) they were first missed.
    qint64 m_low = 1;
    qint64 m_top = 0;
    QSet<qint64> m_done;
    QMap<qint64, qint64> m_gaps;
    int m_gapTimeout = 60000;
    qint64 m_purgedAt = 0;
};

} // namespace Ferolin
