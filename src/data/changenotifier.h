#pragma once

#include <QHash>
#include <QList>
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
// current record (DataSet::refresh). While it, its master or one of its
// details has a record being edited or inserted (typing in place starts an
// edit), it is only marked stale, and read again once all of them are back
// in browse state; likewise while its connection is inside a transaction.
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

private:
    struct Followed
    {
        QPointer<DataSet> dataSet;
        Connection *connection = nullptr;
        QString table;
    };

    void notified(Connection *connection, const QString &event);
    void flush();
    void refreshStale();

    QTimer m_timer;
    // Subscribed event names by connection.
    QHash<Connection *, QSet<QString>> m_watched;
    QSet<std::pair<Connection *, QString>> m_changed;
    QList<Followed> m_followed;
    QSet<const DataSet *> m_stale;
};

} // namespace Ferolin
