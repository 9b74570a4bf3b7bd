#include "changenotifier.h"

#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "upgrades.h"

#include <QSqlDriver>
#include <QSqlError>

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
    const QString table = Connection::storedName(dataSet->writtenTable());
    watch(connection, table);
    m_followed.append({dataSet, connection, table});
    // A dataset back in browse state may free a stale one linked to it.
    connect(dataSet, &DataSet::stateChanged, this, [this](DataSet::State state) {
        if (state == DataSet::State::Browse && !m_stale.isEmpty())
            QTimer::singleShot(0, this, &ChangeNotifier::refreshStale);
    });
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
    m_timer.stop();
}

void ChangeNotifier::readAllAgain()
{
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
    const QSet<std::pair<Connection *, QString>> changed = std::exchange(m_changed, {});
    for (const auto &[connection, table] : changed)
        Q_EMIT tableChanged(connection, table);
    for (const Followed &followed : std::as_const(m_followed)) {
        if (followed.dataSet && changed.contains({followed.connection, followed.table}))
            m_stale.insert(followed.dataSet);
    }
    refreshStale();
}

// In the order the datasets were followed, which puts masters before their
// details: a detail is read again after its master has settled on a record.
void ChangeNotifier::refreshStale()
{
    bool waitingForTransaction = false;
    for (const Followed &followed : std::as_const(m_followed)) {
        DataSet *dataSet = followed.dataSet;
        if (!dataSet || !m_stale.contains(dataSet))
            continue;
        if (!dataSet->isActive()) {
            m_stale.remove(dataSet); // opening reads the rows anyway
            continue;
        }
        if (dataSet->hasPendingAround())
            continue; // a stateChanged back to browse brings it here again
        if (followed.connection->inTransaction()) {
            waitingForTransaction = true;
            continue;
        }
        m_stale.remove(dataSet);
        try {
            dataSet->refresh();
        } catch (const DbError &) {
            // The rows stay as they were read; the next change tries again,
            // and a connection that went away is reported where it is used.
            continue;
        }
        Q_EMIT dataSetRefreshed(dataSet);
    }
    // A transaction's end is not announced: look again after a while.
    if (waitingForTransaction && !m_timer.isActive())
        m_timer.start();
}

} // namespace Ferolin
