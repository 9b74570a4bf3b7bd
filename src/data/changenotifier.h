#pragma once

#include <QHash>
#include <QList>
#include "changelog.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace Ferolin {

class Connection;
class DataSet;

// The one path by which a change that another computer committed reaches
// this program's lists. On a server installation every table's triggers post
// an engine event (Schema::changeEventName) when a change is committed; the
// notifier subscribes to them on each connection through Qt's Firebird
// driver, gathers a burst of them for a short delay and then tells which
// tables changed, once each.
//
// A followed dataset reading a changed table is read again keeping its
// current record (DataSet::refresh); a record being edited there, or held
// for a dialog, stays as it was read while the rows around it are read
// again, and is read itself once let go. While its master or one of its
// details has a record being edited or inserted, or it inserts one itself,
// it is only marked stale, and read again once all of them are back in
// browse state; likewise while its connection is inside a transaction.
//
// A dataset holding a large table whole (the catalogue) is followed by its
// rows instead (followRows): its connection's change log (changelog.h) tells
// which keys changed, and only those rows are read again, as late as refresh
// would be. More than mostRowsReadAgain keys at once, or a log that cannot
// be read, and it is read again whole.
//
// Embedded installations subscribe to nothing: one program alone has no one
// to hear from. Changes made by this program come back as events as well;
// reading them again is what keeps two lists of the same table in step.
class ChangeNotifier : public QObject
{
    Q_OBJECT

public:
    explicit ChangeNotifier(QObject *parent = nullptr);
    ~ChangeNotifier() override;

    // How long a burst of events is gathered before the lists are read again.
    void setDelay(int milliseconds) { m_timer.setInterval(milliseconds); }
    int delay() const { return m_timer.interval(); }

    // Listens for changes of table on connection, which must be open. Does
    // nothing for a connection to an embedded file. Throws DbError when the
    // driver refuses the subscription.
    void watch(Connection *connection, const QString &table);
    // Reads dataSet again when the table it reads changes, watching that
    // table on its connection. Does nothing for an embedded connection.
    void follow(DataSet *dataSet);
    // Follows dataSet, which holds every row of the table it reads, by the
    // rows its connection's change log names, found by their integer key
    // column. Without a log on the connection (keepChangeLog) it is
    // followed as by follow.
    void followRows(DataSet *dataSet, const QString &keyColumn);
    // Starts reading the change log of connection from now, before its
    // lists are read: what they read is taken as known. Kept across stop();
    // does nothing for an embedded connection. Throws DbError.
    void keepChangeLog(Connection *connection);
    // How long a change's number missing from the log is waited for before
    // it is taken as rolled back (ChangeLog::setGapTimeout).
    void setGapTimeout(int milliseconds);
    // Numbers missing from the logs that are still waited for.
    int openGaps() const;
    static constexpr int mostRowsReadAgain = 2000;
    // Stops listening and forgets every followed dataset.
    void stop();
    // Every watched table taken as changed, as after a time in which no
    // change could be heard (the connection to the server was lost): told
    // and read again as a burst of events would be.
    void readAllAgain();

    bool isListening() const { return !m_watched.isEmpty(); }
    // Followed datasets waiting for their pending records to be settled.
    bool isStale(const DataSet *dataSet) const;

Q_SIGNALS:
    // A table (its stored, upper-case name) of connection was changed and
    // committed; emitted once per gathered burst.
    void tableChanged(Ferolin::Connection *connection, const QString &table);
    // A followed dataset was read again.
    void dataSetRefreshed(Ferolin::DataSet *dataSet);
    // A followed dataset had only these many rows read again (told before
    // dataSetRefreshed).
    void rowsRefreshed(Ferolin::DataSet *dataSet, int keys);

private:
    struct Followed
    {
        QPointer<DataSet> dataSet;
        Connection *connection = nullptr;
        QString table;
        QString keyColumn; // read again by rows (followRows)
    };

    void notified(Connection *connection, const QString &event);
    void flush();
    void refreshStale();
    // Reads the change logs of the connections given (all: nullopt) and
    // marks the datasets followed by rows that they name.
    QSet<Connection *> readChangeLogs(const std::optional<QSet<Connection *>> &connections);
    void markStale(DataSet *dataSet);
    void markLetGo(DataSet *dataSet);
    void markRowsStale(DataSet *dataSet, const QSet<qint64> &keys);
    void scheduleGapCheck();

    QTimer m_timer;
    // Subscribed event names by connection.
    QHash<Connection *, QSet<QString>> m_watched;
    QSet<std::pair<Connection *, QString>> m_changed;
    QList<Followed> m_followed;
    QSet<const DataSet *> m_stale;
    // Stale datasets to be read again by these keys only; the others in
    // m_stale are read whole.
    QHash<const DataSet *, QSet<qint64>> m_staleRows;
    // Records a refresh kept as read (held, edited), by dataset: read again
    // once let go.
    QHash<const DataSet *, QSet<qint64>> m_keptBehind;
    QHash<Connection *, ChangeLog> m_logs;
    int m_gapTimeout = ChangeLog().gapTimeout();
    // Reads the logs again when a missing number's wait is over.
    QTimer m_gapTimer;
};

} // namespace Ferolin
