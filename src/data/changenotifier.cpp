#include "changenotifier.h"

#include "connection.h"
#include "dataset.h"
#include "datasource.h"
#include "dberror.h"
#include "masterdetaillink.h"
#include "schemarights.h"
#include "servercall.h"
#include "upgrades.h"

#include <QSqlDriver>
#include <QSqlError>

#include <algorithm>

namespace Ferolin {

namespace {

// Long enough to gather the events of a burst of commits (a class's pupils
// written one by one), short enough to read the lists within a second.
constexpr int defaultDelay = 200;

} // namespace

ChangeNotifier::ChangeNotifier(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<Ferolin::Connection *>();
    qRegisterMetaType<Ferolin::DataSet *>();
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultDelay);
    connect(&m_timer, &QTimer::timeout, this, &ChangeNotifier::flush);
    m_gapTimer.setSingleShot(true);
    connect(&m_gapTimer, &QTimer::timeout, this, [this] {
        // Refused in the middle of a call, the read would give up the
        // numbers it waits for.
        ServerCall::whenFree(this, [this] {
            readChangeLogs(std::nullopt);
            refreshStale();
        });
    });
}

ChangeNotifier::~ChangeNotifier()
{
    stop();
}

void ChangeNotifier::watch(Connection *connection, const QString &table)
{
    if (!connection->isOnServer())
        return;
    const QString event = Schema::changeEventName(Connection::storedName(table));
    QSet<QString> &events = m_watched[connection];
    if (events.contains(event))
        return;
    QSqlDriver *driver = connection->sqlDatabase().driver();
    if (events.isEmpty()) {
        connect(driver, &QSqlDriver::notification, this,
                [this, connection](const QString &name) { notified(connection, name); });
        // The driver's subscriptions end with its connection; so do ours.
        connect(connection, &QObject::destroyed, this, [this, connection] { m_watched.remove(connection); });
    }
    // On the window's thread, where the driver's notices live: it is asked
    // only while no call waits (whenFree), the server having just answered.
    if (!driver->subscribeToNotification(event)) {
        const QString reason = driver->lastError().text().trimmed();
        if (events.isEmpty())
            m_watched.remove(connection);
        throw DbError(QStringLiteral("Nie udało się zapisać na powiadomienia o zmianach tabeli %1 na serwerze.\n%2")
                          .arg(table, reason));
    }
    events.insert(event);
}

void ChangeNotifier::follow(DataSet *dataSet)
{
    Connection *connection = dataSet->connection();
    if (!connection->isOnServer())
        return;
    const QString table = Schema::changedTableOf(Connection::storedName(dataSet->writtenTable()));
    watch(connection, table);
    m_followed.append({dataSet, connection, table});
    // A dataset back in browse state may free a stale one linked to it, and
    // a record let go may have been kept behind its table's changes.
    const auto settled = [this, dataSet] {
        markLetGo(dataSet);
        if (!m_stale.isEmpty())
            QTimer::singleShot(0, this, &ChangeNotifier::refreshStale);
    };
    connect(dataSet, &DataSet::stateChanged, this, [settled](DataSet::State state) {
        if (state == DataSet::State::Browse)
            settled();
    });
    connect(dataSet, &DataSet::recordReleased, this, settled);
}

// Records a refresh kept as they were read (keptrecords.h) are read again
// once nothing keeps them.
void ChangeNotifier::markLetGo(DataSet *dataSet)
{
    const auto behind = m_keptBehind.find(dataSet);
    if (behind == m_keptBehind.end())
        return;
    QSet<qint64> letGo = *behind;
    const QList<qint64> kept = dataSet->keptKeys();
    for (qint64 key : kept)
        letGo.remove(key);
    if (kept.isEmpty())
        m_keptBehind.erase(behind);
    else
        *behind -= letGo;
    if (letGo.isEmpty())
        return;
    for (const Followed &followed : std::as_const(m_followed)) {
        if (followed.dataSet != dataSet)
            continue;
        if (followed.keyColumn.isEmpty())
            markStale(dataSet);
        else
            markRowsStale(dataSet, letGo);
        return;
    }
}

void ChangeNotifier::followRows(DataSet *dataSet, const QString &keyColumn)
{
    follow(dataSet);
    if (!m_followed.isEmpty() && m_followed.last().dataSet == dataSet)
        m_followed.last().keyColumn = keyColumn;
}

void ChangeNotifier::keepChangeLog(Connection *connection)
{
    if (!connection->isOnServer())
        return;
    ChangeLog log;
    log.setGapTimeout(m_gapTimeout);
    log.begin(*connection);
    if (!m_logs.contains(connection))
        connect(connection, &QObject::destroyed, this, [this, connection] { m_logs.remove(connection); });
    m_logs.insert(connection, log);
}

void ChangeNotifier::setGapTimeout(int milliseconds)
{
    m_gapTimeout = milliseconds;
    for (ChangeLog &log : m_logs)
        log.setGapTimeout(milliseconds);
    // The gaps waiting now wait by the new time.
    scheduleGapCheck();
}

int ChangeNotifier::openGaps() const
{
    int gaps = 0;
    for (const ChangeLog &log : m_logs)
        gaps += log.openGaps();
    return gaps;
}

void ChangeNotifier::stop()
{
    for (auto watched = m_watched.cbegin(); watched != m_watched.cend(); ++watched) {
        QSqlDriver *driver = watched.key()->sqlDatabase().driver();
        if (!driver)
            continue;
        disconnect(driver, nullptr, this, nullptr);
        // A closed connection took its subscriptions with it.
        if (!driver->isOpen())
            continue;
        for (const QString &event : watched.value())
            driver->unsubscribeFromNotification(event);
    }
    for (const Followed &followed : std::as_const(m_followed)) {
        if (followed.dataSet)
            disconnect(followed.dataSet, nullptr, this, nullptr);
    }
    m_watched.clear();
    m_followed.clear();
    m_changed.clear();
    m_stale.clear();
    m_staleRows.clear();
    m_keptBehind.clear();
    m_timer.stop();
    m_gapTimer.stop();
}

void ChangeNotifier::readAllAgain()
{
    // Whatever the logs missed meanwhile, the lists read whole hold it.
    for (auto log = m_logs.begin(); log != m_logs.end();) {
        try {
            log->begin(*log.key());
            ++log;
        } catch (const DbError &) {
            log = m_logs.erase(log);
        }
    }
    for (const Followed &followed : std::as_const(m_followed)) {
        if (followed.dataSet)
            markStale(followed.dataSet);
    }
    const qsizetype prefix = Schema::changeEventName({}).size();
    for (auto watched = m_watched.cbegin(); watched != m_watched.cend(); ++watched) {
        for (const QString &event : watched.value())
            m_changed.insert({watched.key(), event.mid(prefix)});
    }
    if (!m_changed.isEmpty() && !m_timer.isActive())
        m_timer.start();
}

bool ChangeNotifier::isStale(const DataSet *dataSet) const
{
    return m_stale.contains(dataSet);
}

void ChangeNotifier::notified(Connection *connection, const QString &event)
{
    const auto watched = m_watched.constFind(connection);
    if (watched == m_watched.constEnd() || !watched->contains(event))
        return;
    m_changed.insert({connection, event.mid(Schema::changeEventName({}).size())});
    // Not restarted by later events: a steady stream of them must not keep
    // the lists from being read.
    if (!m_timer.isActive())
        m_timer.start();
}

void ChangeNotifier::flush()
{
    // A call to the server holds the connection; reading now would only be
    // refused, and the lists would wait for the next change.
    if (ServerCall::isWaiting()) {
        m_timer.start();
        return;
    }
    const QSet<std::pair<Connection *, QString>> changed = std::exchange(m_changed, {});
    for (const auto &[connection, table] : changed)
        Q_EMIT tableChanged(connection, table);
    QSet<Connection *> logged;
    for (const Followed &followed : std::as_const(m_followed)) {
        if (!followed.keyColumn.isEmpty() && m_logs.contains(followed.connection)
            && changed.contains({followed.connection, followed.table}))
            logged.insert(followed.connection);
    }
    const QSet<Connection *> read = logged.isEmpty() ? QSet<Connection *>{} : readChangeLogs(logged);
    for (const Followed &followed : std::as_const(m_followed)) {
        if (!followed.dataSet || !changed.contains({followed.connection, followed.table}))
            continue;
        // Rows the log named are marked already; a change it does not name
        // was read with an earlier one.
        if (followed.keyColumn.isEmpty() || !read.contains(followed.connection))
            markStale(followed.dataSet);
    }
    refreshStale();
}

QSet<Connection *> ChangeNotifier::readChangeLogs(const std::optional<QSet<Connection *>> &connections)
{
    QSet<Connection *> read;
    for (auto log = m_logs.begin(); log != m_logs.end(); ++log) {
        Connection *connection = log.key();
        if ((connections && !connections->contains(connection)) || connection->isLost())
            continue;
        ChangeLog::Changes changes;
        try {
            changes = log->read(*connection);
        } catch (const DbError &) {
            // The datasets are read whole; the numbers waited for are not
            // asked for again and again while the server is away.
            log->giveUpExpiredGaps();
            continue;
        }
        read.insert(connection);
        for (const Followed &followed : std::as_const(m_followed)) {
            const auto keys = changes.constFind(followed.table);
            if (followed.dataSet && followed.connection == connection && !followed.keyColumn.isEmpty()
                && keys != changes.constEnd())
                markRowsStale(followed.dataSet, *keys);
        }
    }
    scheduleGapCheck();
    return read;
}

void ChangeNotifier::markStale(DataSet *dataSet)
{
    m_stale.insert(dataSet);
    m_staleRows.remove(dataSet);
}

void ChangeNotifier::markRowsStale(DataSet *dataSet, const QSet<qint64> &keys)
{
    if (m_stale.contains(dataSet) && !m_staleRows.contains(dataSet))
        return; // read whole anyway
    m_stale.insert(dataSet);
    QSet<qint64> &stale = m_staleRows[dataSet];
    stale.unite(keys);
    // So many rows (the school year turned, a catalogue imported) are read
    // faster in one statement.
    if (stale.size() > mostRowsReadAgain)
        m_staleRows.remove(dataSet);
}

// A number still missing when its wait is over is asked for once more, then
// given up: a rolled-back change posts no event to bring the logs back here.
void ChangeNotifier::scheduleGapCheck()
{
    std::optional<qint64> next;
    for (const ChangeLog &log : std::as_const(m_logs)) {
        if (const std::optional<qint64> expires = log.untilOldestGapExpires())
            next = next ? std::min(*next, *expires) : *expires;
    }
    if (next)
        m_gapTimer.start(int(std::min<qint64>(*next, m_gapTimeout)) + 1);
    else
        m_gapTimer.stop();
}

// Masters before their details, whatever the order they were followed in
// (MasterDetailLink::depth); else in that order.
void ChangeNotifier::refreshStale()
{
    if (ServerCall::isWaiting()) { // see flush()
        if (!m_timer.isActive())
            m_timer.start();
        return;
    }
    bool waitingForTransaction = false;
    QList<Followed> inOrder = m_followed;
    std::stable_sort(inOrder.begin(), inOrder.end(), [](const Followed &a, const Followed &b) {
        return (a.dataSet ? MasterDetailLink::depth(*a.dataSet) : 0) < (b.dataSet ? MasterDetailLink::depth(*b.dataSet) : 0);
    });
    for (const Followed &followed : std::as_const(inOrder)) {
        DataSet *dataSet = followed.dataSet;
        if (!dataSet || !m_stale.contains(dataSet))
            continue;
        if (!dataSet->isActive()) {
            m_stale.remove(dataSet); // opening reads the rows anyway
            m_staleRows.remove(dataSet);
            continue;
        }
        if (!dataSet->canRefresh())
            continue; // a stateChanged back to browse brings it here again
        if (followed.connection->inTransaction()) {
            waitingForTransaction = true;
            continue;
        }
        // Connected anew, every list is read again (readAllAgain); a read
        // now would only be a try to connect that no one is told of.
        if (followed.connection->isLost())
            continue;
        m_stale.remove(dataSet);
        const std::optional<QSet<qint64>> rows =
            m_staleRows.contains(dataSet) ? std::optional(m_staleRows.take(dataSet)) : std::nullopt;
        try {
            if (rows) {
                dataSet->refreshRows(followed.keyColumn, rows->values());
                Q_EMIT rowsRefreshed(dataSet, int(rows->size()));
            } else {
                dataSet->refresh();
            }
            if (const QList<qint64> kept = dataSet->keptKeys(); !kept.isEmpty())
                m_keptBehind[dataSet].unite(QSet<qint64>(kept.cbegin(), kept.cend()));
        } catch (const DbError &) {
            // The rows stay as they were read; the next change tries again
            // (reading them whole: these keys are told no more), and a
            // connection that went away is reported where it is used.
            if (rows)
                markStale(dataSet);
            continue;
        }
        Q_EMIT dataSetRefreshed(dataSet);
    }
    // A transaction's end is not announced: look again after a while.
    if (waitingForTransaction && !m_timer.isActive())
        m_timer.start();
}

} // namespace Ferolin
