#pragma once

#include "backgroundread.h"
#include "changenotifier.h"
#include "connection.h"
#include "databaselocation.h"
#include "dataset.h"
#include "datasource.h"
#include "generator.h"
#include "roles.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>


namespace Ferolin {

struct HeartbeatReply;
class ServerProbe;

// The data module `ndb`: both connections, every dataset with its data
// source, the generators and the master-detail links, for the life of the
// process. Windows open nothing of their own; they reach these objects by
// name. Every object carries its name as its objectName.
class DataModule : public QObject
{
    Q_OBJECT

public:
    explicit DataModule(QObject *parent = nullptr);
    ~DataModule() override;

    // Start-up's database steps: connect both databases of the installation
    // in the program folder (which ends with a separator) and open the
    // datasets in their order. Where the databases are is read from the
    // folder's settings (DatabaseLocation): both files of the folder for an
    // embedded installation, both databases on the server, with the login
    // given by setServerLogin, for a server one. Stops at the first error,
    // which it throws as DbError.
    void connectDatabases(const QString &programFolder);
    // The user and password for a server installation; kept in memory only.
    void setServerLogin(const ServerLogin &login);
    // Where the databases were connected from at the last connectDatabases.
    DatabaseLocation location() const { return m_location; }
    // Opens every dataset the role may read, in its order (the others stay
    // closed, and their pages are not shown). LargeInBackground leaves the large
    // lists (the catalogue, the pupils) to their background reads, so that the window
    // can be used before they are in; the others open here as ever.
    enum class Opening { AllNow, LargeInBackground };
    void openDataSets(Opening opening = Opening::AllNow);
    // The catalogue's statement (qksiazki's): every book in the order of
    // its title's index, which the engine reads without a sort; the data
    // module keeps them in title order (DataSet::keepHeldOrder) by that
    // column, which puts the titles opening with a mark in place.
    static QString catalogueStatement();
    static QString catalogueOrderColumn();
    // The catalogue's read in the background (qksiazki); idle unless
    // openDataSets started it.
    BackgroundRead *catalogueRead() const { return m_catalogueRead; }
    // The pupils' read in the background (quczniowie), likewise.
    BackgroundRead *pupilsRead() const { return m_pupilsRead; }
    // Whether a background read is still under way, or a timetable table
    // still waits to be opened.
    bool isReadingInBackground() const;
    // The timetable's tables (the lessons, the hours, the plans, the
    // subjects), which nothing shown at the start needs: on a computer's own
    // files LargeInBackground leaves them to the turns of the event loop once
    // it runs, one a turn, the window answering in between. This opens those
    // still waiting now, for a page that works with them. Throws DbError.
    void openWaitingDataSets();
    // Stops the background reads: before the connections end or the files
    // are worked on.
    void stopBackgroundReads();
    // The login of a server installation, for the connections that manage
    // its users; empty for an embedded one.
    const ServerLogin &serverLogin() const { return m_login; }
    // The role the user works in, read at connectDatabases: on a server the
    // strongest school role granted to the login (nobody works as SYSDBA,
    // and a login without a school role is refused); DYREKTOR on an
    // embedded installation, where the head works alone.
    Role role() const { return m_role; }
    // The datasets openDataSets opens for the role; every dataset until then.
    QList<DataSet *> readableDataSets() const { return m_readable; }
    // Reads the lists again when another computer changes their tables: on a
    // server installation openDataSets has every dataset followed.
    ChangeNotifier *changeNotifier() const { return m_changes; }

    // Every dataset, in the order they open.
    QList<DataSet *> dataSets() const;

    // A server installation whose connection to the server was lost (the
    // server stopped, the network dropped) connects again by itself: the
    // next statement tries first, and until the server is back a timer
    // tries every retryInterval. Both databases are connected again with
    // the same login; the lists then follow the other computers again and
    // are read again, each keeping its current record (a record being
    // edited waits, as for another computer's change). The engine is asked
    // to connect only once the server answers (ServerProbe): with the network
    // down or the server's process stopped its connect would hold the
    // program up for minutes; the timer asks in the background, a statement
    // waits a second at most.
    // A login the server no longer takes as it was (the account removed, its
    // password changed or its role taken back meanwhile) ends the retrying:
    // reconnectRefused says why, once, and every statement from then on
    // throws the same words; the user logs in again after a restart.
    bool isServerLost() const { return m_serverLost; }
    // Throws DbError (DbError::connectionLost) while the server is away.
    void reconnect();
    // Why connecting again was refused; empty while it was not.
    QString reconnectRefusal() const { return m_refusal; }
    void setRetryInterval(int milliseconds) { m_retry.setInterval(milliseconds); }
    // An idle computer would hear nothing of a server that went away or was
    // started again (its connections dead without a word, its lists no
    // longer following): every heartbeat interval the server is asked, on
    // a thread of its own, whether both connections still stand, and one
    // that does not is lost as if a statement had found it, so that the
    // foot line shows and connecting again starts before the user acts. A
    // question still unanswered at the next heartbeat (a stopped server
    // sends no reset) has the server asked for any reply (ServerProbe);
    // none in time, and both connections are lost the same way.
    void setHeartbeatInterval(int milliseconds) { m_heartbeat.setInterval(milliseconds); }
    // The timer's tries go on (the server is away, and no login refused).
    bool isRetrying() const { return m_retry.isActive(); }
    int retryInterval() const { return m_retry.interval(); }

    Connection *const ZConnection1;
    Connection *const ZConnection2;

    DataSet *const tdyr;
    DataSet *const tszkola;
    DataSet *const qorg;
    DataSet *const torg;
    DataSet *const qwyd;
    DataSet *const qaut;
    DataSet *const qksiazki;
    DataSet *const qpracow;
    DataSet *const tklasy;
    DataSet *const quczniowie;
    DataSet *const tbhp;
    DataSet *const tposiedz;
    DataSet *const tremont;
    DataSet *const qplan2;
    DataSet *const qslprzedm;
    DataSet *const tplan;
    DataSet *const ttyp;
    DataSet *const tplandyr;
    DataSet *const tgodz;

    DataSource *const DataSource1;
    DataSource *const DataSource2;
    DataSource *const DataSource3;
    DataSource *const DataSource4;
    DataSource *const DataSource6;
    DataSource *const DataSource7;
    DataSource *const DataSource8;
    DataSource *const DataSource9;
    DataSource *const DataSource10;
    DataSource *const DataSource11;
    DataSource *const DataSource12;
    DataSource *const DataSource13;
    DataSource *const DataSource14;
    DataSource *const DataSource16;
    DataSource *const DataSource17;
    DataSource *const DataSource18;
    DataSource *const DataSource20;
    DataSource *const DataSource22;
    DataSource *const DataSource24;

    Generator *const ZSequence1;
    Generator *const ZSequence3;
    Generator *const ZSequence4;
    Generator *const ZSequence5;

Q_SIGNALS:
    // A table opened in a turn of the event loop could not be: the engine's
    // words (the others are still tried).
    void waitingOpenFailed(const QString &message);
    // The connection to the server was lost (true), or made again (false).
    void serverLostChanged(bool lost);
    // Connecting again was refused (see reconnect); toldByStatement when the
    // statement that tried it throws the message to whoever runs it.
    void reconnectRefused(const QString &message, bool toldByStatement);

private:
    void followChanges();
    void serverLost();
    void retry();
    void heartbeat();
    void askWhetherSilent();
    bool serverAnswers() const;
    // Both connections made again as they were; the refusal's words when the
    // server no longer takes the login or its role.
    QString connectAgain();

    ChangeNotifier *const m_changes;
    BackgroundRead *const m_catalogueRead;
    BackgroundRead *const m_pupilsRead;
    ServerLogin m_login;
    DatabaseLocation m_location;
    QString noRole() const;

    Role m_role = Role::Dyrektor;
    QList<DataSet *> m_readable;
    // The timetable's tables waiting for a turn of the event loop.
    QList<DataSet *> m_waiting;
    void openWaitingWhenIdle();
    QTimer m_retry;
    QPointer<ServerProbe> m_probe;
    QPointer<ServerProbe> m_silenceProbe;
    QTimer m_heartbeat;
    // What the heartbeat's thread reports to, while this module lives.
    std::shared_ptr<HeartbeatReply> m_heartbeatReply;
    bool m_heartbeatAsked = false;
    bool m_serverLost = false;
    bool m_reconnecting = false;
    bool m_timerTry = false;
    QString m_refusal;
};

} // namespace Ferolin
