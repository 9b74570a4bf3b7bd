#include "datamodule.h"

#include "dberror.h"
#include "errorlog.h"
#include "firebirdstatus.h"
#include "firebirdtools.h"
#include "notesearch.h"
#include "schemarights.h"
#include "schoolusers.h"
#include "servercall.h"
#include "serverprobe.h"
#include "serverwatch.h"
#include "upgrades.h"

#include <QScopedValueRollback>

#include <mutex>
#include <thread>

namespace Ferolin {

// Where a heartbeat's thread hands its answer: the data module while it
// lives (its destructor lets go of it under the lock).
struct HeartbeatReply
{
    std::mutex lock;
    DataModule *module = nullptr;
};


namespace {

const char *const pupilsStatement = "select * from uczniowie order by nazwisko";

// The pupils are read with their notes, or through the view without them
// for a role that may read only that (the library's).
void readPupilsWithoutNotes(DataSet *pupils, bool withoutNotes)
{
    const QStringList sql{withoutNotes ? QStringLiteral("select * from %1 order by nazwisko").arg(Schema::pupilsWithoutNotes)
                                       : QString::fromLatin1(pupilsStatement)};
    if (pupils->sql() != sql)
        pupils->setSql(sql);
}

DataSet *table(Connection *connection, const char *name, const char *tableName, QObject *parent)
{
    auto *dataSet = new DataSet(DataSet::Kind::Table, connection, QString::fromLatin1(name), parent);
    dataSet->setTableName(QString::fromLatin1(tableName));
    return dataSet;
}

DataSet *query(Connection *connection, const char *name, const QString &sql, QObject *parent)
{
    auto *dataSet = new DataSet(DataSet::Kind::Query, connection, QString::fromLatin1(name), parent);
    dataSet->setSql({sql});
    return dataSet;
}

DataSet *query(Connection *connection, const char *name, const char *sql, QObject *parent)
{
    return query(connection, name, QString::fromLatin1(sql), parent);
}

DataSource *source(DataSet *dataSet, const char *name, QObject *parent)
{
    return new DataSource(dataSet, QString::fromLatin1(name), parent);
}

} // namespace

QString DataModule::catalogueStatement()
{
    return QStringLiteral("select * from ksiazki order by ") + catalogueOrderColumn();
}

QString DataModule::catalogueOrderColumn()
{
    return QStringLiteral("tytul");
}

DataModule::DataModule(QObject *parent)
    : QObject(parent)
    , ZConnection1(new Connection(QStringLiteral("ZConnection1"), this))
    , ZConnection2(new Connection(QStringLiteral("ZConnection2"), this))
    , tdyr(table(ZConnection1, "tdyr", "new_table", this))
    , tszkola(table(ZConnection1, "tszkola", "SZKOLA", this))
    , qorg(query(ZConnection1, "qorg", "select * from org", this))
    , torg(table(ZConnection1, "torg", "ORG", this))
    , qwyd(query(ZConnection1, "qwyd", "select * from wydawnictwa order by wydawnictwo", this))
    , qaut(query(ZConnection1, "qaut", "select * from autorzy order by autor", this))
    , qksiazki(query(ZConnection1, "qksiazki", catalogueStatement(), this))
    , qpracow(query(ZConnection1, "qpracow", "select * from pracownicy order by nazwisko", this))
    , tklasy(table(ZConnection1, "tklasy", "KLASY", this))
    , quczniowie(query(ZConnection1, "quczniowie", pupilsStatement, this))
    , tbhp(table(ZConnection1, "tbhp", "BHP", this))
    , tposiedz(table(ZConnection1, "tposiedz", "posiedzenia", this))
    , tremont(table(ZConnection1, "tremont", "remonty", this))
    , qplan2(query(ZConnection1, "qplan2", "select * from planl", this))
    , qslprzedm(query(ZConnection1, "qslprzedm", "select * from slprzedmioty", this))
    , tplan(table(ZConnection1, "tplan", "planl", this))
    , ttyp(table(ZConnection1, "ttyp", "ver", this))
    , tplandyr(table(ZConnection2, "tplandyr", "plang", this))
    , tgodz(table(ZConnection2, "tgodz", "godziny", this))
    , DataSource1(source(tdyr, "DataSource1", this))
    , DataSource2(source(tszkola, "DataSource2", this))
    , DataSource3(source(qorg, "DataSource3", this))
    , DataSource4(source(torg, "DataSource4", this))
    , DataSource6(source(qwyd, "DataSource6", this))
    , DataSource7(source(qaut, "DataSource7", this))
    , DataSource8(source(qksiazki, "DataSource8", this))
    , DataSource9(source(qpracow, "DataSource9", this))
    , DataSource10(source(tklasy, "DataSource10", this))
    , DataSource11(source(quczniowie, "DataSource11", this))
    , DataSource12(source(tbhp, "DataSource12", this))
    , DataSource13(source(tposiedz, "DataSource13", this))
    , DataSource14(source(tremont, "DataSource14", this))
    , DataSource16(source(qplan2, "DataSource16", this))
    , DataSource17(source(qslprzedm, "DataSource17", this))
    , DataSource18(source(tplan, "DataSource18", this))
    , DataSource20(source(ttyp, "DataSource20", this))
    , DataSource22(source(tplandyr, "DataSource22", this))
    , DataSource24(source(tgodz, "DataSource24", this))
    , ZSequence1(new Generator(ZConnection1, QStringLiteral("GEN_ORG_ID"), QStringLiteral("ZSequence1"), this))
    , ZSequence3(new Generator(ZConnection1, QStringLiteral("GEN_KLASY_ID"), QStringLiteral("ZSequence3"), this))
    , ZSequence4(new Generator(ZConnection1, QStringLiteral("GEN_PLANL_ID"), QStringLiteral("ZSequence4"), this))
    , ZSequence5(new Generator(ZConnection2, QStringLiteral("GEN_PLANG_ID"), QStringLiteral("ZSequence5"), this))
    , m_changes(new ChangeNotifier(this))
    , m_catalogueRead(new BackgroundRead(qksiazki, this))
    , m_pupilsRead(new BackgroundRead(quczniowie, this))
{
    setObjectName(QStringLiteral("ndb"));

    // torg names its master without a linked column: it keeps its own
    // current record and shows every note.
    torg->setMasterLink(DataSource3, QStringLiteral("ID"));
    quczniowie->setMasterLink(DataSource10, QStringLiteral("ID"), QStringLiteral("idu"));
    // Across the two files: the link is applied here, not by the database.
    tgodz->setMasterLink(DataSource10, QStringLiteral("ID"), QStringLiteral("ID"));

    // Both write notes: the note dialog through torg, the details memo of
    // the diary's list through qorg.
    NoteSearch::keepFolded(qorg);
    NoteSearch::keepFolded(torg);
    // The catalogue is read in its title index's order, which the engine
    // gives without sorting 100,000 rows of every column; the titles that
    // open with a quote or bracket are put in place as they are read.
    qksiazki->keepHeldOrder(catalogueOrderColumn());

    torg->setGenerator(ZSequence1, QStringLiteral("ID"));
    tklasy->setGenerator(ZSequence3, QStringLiteral("ID"));
    tplan->setGenerator(ZSequence4);
    tplandyr->setGenerator(ZSequence5, QStringLiteral("ID"));
    m_readable = dataSets();

    // Long enough not to keep a server that is starting busy, short enough
    // that the user hardly waits once it is back.
    m_retry.setInterval(2000);
    connect(&m_retry, &QTimer::timeout, this, &DataModule::retry);
    // The foot line shows about as soon as anyone could notice.
    m_heartbeatReply = std::make_shared<HeartbeatReply>();
    m_heartbeatReply->module = this;
    m_heartbeat.setInterval(3000);
    connect(&m_heartbeat, &QTimer::timeout, this, &DataModule::heartbeat);
    for (Connection *connection : {ZConnection1, ZConnection2}) {
        connect(connection, &Connection::connectionLost, this, &DataModule::serverLost);
        connection->setRecovery([this] { reconnect(); });
    }

    // Notices put aside while a call waited: heard again by subscribing
    // anew, and what they told is read again. A lost connection does both
    // when it is made again.
    connect(ServerCall::notices(), &ServerCall::heldBack, this, [this] {
        if (m_serverLost || m_reconnecting || !m_location.isServer())
            return;
        followChanges();
        m_changes->readAllAgain();
    });

    // A change another computer made while the catalogue was being read may
    // have come after the read's snapshot.
    connect(m_changes, &ChangeNotifier::tableChanged, this, [this](Connection *connection, const QString &table) {
        for (BackgroundRead *read : {m_catalogueRead, m_pupilsRead}) {
            const DataSet *dataSet = read->dataSet();
            if (connection == dataSet->connection()
                && table == Schema::changedTableOf(Connection::storedName(dataSet->writtenTable())))
                read->readAgainWhenDone();
        }
    });
}

DataModule::~DataModule()
{
    {
        // A heartbeat still asking finds no one to answer to.
        const std::lock_guard letGo(m_heartbeatReply->lock);
        m_heartbeatReply->module = nullptr;
    }
    stopBackgroundReads();
    m_changes->stop();
    // Closing posts nothing: a record still being edited is discarded. Each
    // is cancelled first, details before their masters, or closing a master
    // would settle (post) its details' pending records.
    const QList<DataSet *> all = dataSets();
    for (auto dataSet = all.crbegin(); dataSet != all.crend(); ++dataSet) {
        try {
            (*dataSet)->cancel();
        } catch (const DbError &) {
            // Nothing to keep: the program is ending.
        }
    }
    for (DataSet *dataSet : all)
        dataSet->close();
}

QList<DataSet *> DataModule::dataSets() const
{
    return {tdyr,     tszkola,    qorg, torg,     qwyd,     qaut,    qksiazki, qpracow,   tklasy, quczniowie,
            tbhp,     tposiedz,   tremont, qplan2, qslprzedm, tplan, ttyp,     tplandyr, tgodz};
}

void DataModule::setServerLogin(const ServerLogin &login)
{
    m_login = login;
}

QString DataModule::noRole() const
{
    return QStringLiteral("Użytkownik %1 nie ma w tej szkole żadnej roli (dyrektor, sekretariat ani biblioteka), "
                          "więc nie może pracować z jej danymi. Rolę nadaje dyrektor na stronie „Użytkownicy” w "
                          "zakładce „Opcje”.")
        .arg(m_login.user);
}

void DataModule::connectDatabases(const QString &programFolder)
{
    m_location = DatabaseLocation::read(programFolder);
    m_role = Role::Dyrektor;
    if (!m_location.isServer()) {
        ZConnection1->setServer({}, 0, {}, {});
        ZConnection1->setDatabase(programFolder + QStringLiteral("dyrdb.gdb"));
        ZConnection1->connect();
        ZConnection2->setServer({}, 0, {}, {});
        ZConnection2->setDatabase(programFolder + QStringLiteral("bazadyrplan.fdb"));
        ZConnection2->connect();
        return;
    }
    if (m_login.user.isEmpty() && m_login.password.isEmpty())
        throw DbError(QStringLiteral("Ta instalacja trzyma bazy danych na serwerze %1; połączenie wymaga zalogowania.")
                          .arg(m_location.host()));
    // The server's administrator is no school's user: with it every
    // refusal of the roles would be gone.
    if (m_login.user.compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) == 0)
        throw DbError(QStringLiteral("Do programu nie loguje się administrator serwera (SYSDBA). Zaloguj się na swoje "
                                     "konto; konta pracowników szkoły zakłada dyrektor na stronie „Użytkownicy” w "
                                     "zakładce „Opcje”."));
    const auto connect = [&](Connection *connection, const QString &database, const QString &role) {
        connection->setServer(m_location.host(), m_location.port(), m_login.user, m_login.password);
        connection->setRole(role);
        connection->setDatabase(database);
        connection->connect();
    };
    // The steps a newer program adds change the schema: they run under the
    // engine's administrator role, which the school's head holds in both
    // databases (the engine passes over it for anyone else, whose start then
    // stops at the first step with the engine's refusal). Another computer may
    // have run an older program last; the first to start this one brings the
    // databases to its schema.
    // Anyone else upgrades nothing, but reads the schema's version in the
    // school role: the engine passes over an administrator role not held,
    // leaving an attachment with no rights at all.
    connect(ZConnection1, m_location.mainDatabase(), {});
    QList<Role> granted;
    try {
        granted = Roles::grantedToCurrentUser(*ZConnection1);
    } catch (const DbError &) {
        ZConnection1->disconnect();
        throw;
    }
    ZConnection1->disconnect();
    const QString upgradeRole = granted.isEmpty() || granted.first() == Role::Dyrektor
                                    ? Roles::administrator()
                                    : Roles::name(granted.first());
    connect(ZConnection1, m_location.mainDatabase(), upgradeRole);
    connect(ZConnection2, m_location.planDatabase(), upgradeRole);
    try {
        // Without a school role only the engine's administrator of an older
        // installation, giving it the roles, may go on.
        if (granted.isEmpty() && Roles::current(*ZConnection1) != Roles::administrator())
            throw DbError(noRole());
        Schema::upgradeServerDatabases(*ZConnection1, *ZConnection2);
        granted = Roles::grantedToCurrentUser(*ZConnection1);
    } catch (const DbError &) {
        // Nothing may read a database this program cannot use.
        ZConnection1->disconnect();
        ZConnection2->disconnect();
        throw;
    }
    ZConnection1->disconnect();
    ZConnection2->disconnect();
    if (granted.isEmpty())
        throw DbError(noRole());
    m_role = granted.first();
    connect(ZConnection1, m_location.mainDatabase(), Roles::name(m_role));
    connect(ZConnection2, m_location.planDatabase(), Roles::name(m_role));
}

void DataModule::serverLost()
{
    if (!m_retry.isActive() && m_refusal.isEmpty())
        m_retry.start();
    if (m_serverLost)
        return;
    m_serverLost = true;
    Q_EMIT serverLostChanged(true);
}

void DataModule::retry()
{
    // One question at a time: one not answered by now is given up. The
    // server is asked for a reply, not only for its port: a stopped one
    // still takes connections, and connecting to it would wait.
    if (m_probe)
        m_probe->deleteLater();
    m_probe = new ServerProbe(m_location.host(), m_location.port(), this);
    ServerProbe *probe = m_probe;
    connect(probe, &ServerProbe::answered, this, [this, probe](ServerProbe::Reply reply) {
        probe->deleteLater();
        // Reconnecting in the middle of a call would check the attachment
        // the call holds; the timer asks again.
        if (reply != ServerProbe::Reply::Answers || ServerCall::isWaiting())
            return;
        try {
            const QScopedValueRollback byTimer(m_timerTry, true);
            reconnect();
        } catch (const DbError &) {
            // Not back yet after all: the timer tries again. The failure
            // that found the connection lost was logged where it was shown.
        }
    });
    probe->start(m_retry.interval());
}

void DataModule::heartbeat()
{
    if (m_heartbeatAsked) {
        askWhetherSilent();
        return;
    }
    // A call under way is itself waiting for the server's answer.
    if (m_serverLost || m_reconnecting || ServerCall::isWaiting())
        return;
    QList<std::pair<Connection *, quint64>> asked;
    for (Connection *connection : {ZConnection1, ZConnection2}) {
        if (const quint64 attachment = connection->attachmentHandle())
            asked.append({connection, attachment});
    }
    if (asked.isEmpty())
        return;
    m_heartbeatAsked = true;
    // Off the window's thread: a server that does not answer at all holds
    // up this thread alone, and no second question is asked meanwhile.
    std::thread([reply = m_heartbeatReply, asked] {
        QList<bool> stands;
        for (const auto &[connection, attachment] : asked)
            stands.append(Firebird::attachmentStatus(attachment).isEmpty());
        const std::lock_guard answering(reply->lock);
        DataModule *module = reply->module;
        if (!module)
            return;
        QMetaObject::invokeMethod(
            module,
            [module, asked, stands] {
                module->m_heartbeatAsked = false;
                for (qsizetype i = 0; i < asked.size(); ++i)
                    asked.at(i).first->takeAnswer(asked.at(i).second, stands.at(i));
            },
            Qt::QueuedConnection);
    }).detach();
}

void DataModule::askWhetherSilent()
{
    // A stopped server sends no reset: the last question may never be
    // answered. Whether it answers at all is asked on a connection of the
    // probe's own, once.
    if (m_serverLost || m_silenceProbe || ServerCall::isWaiting())
        return;
    m_silenceProbe = new ServerProbe(m_location.host(), m_location.port(), this);
    ServerProbe *probe = m_silenceProbe;
    connect(probe, &ServerProbe::answered, this, [this, probe](ServerProbe::Reply reply) {
        probe->deleteLater();
        if (reply == ServerProbe::Reply::Answers || m_serverLost || ServerCall::isWaiting())
            return;
        // Both connections are as good as gone: what waits on them (the
        // heartbeat's question, and whatever waits behind it) is cut free,
        // the foot line shows, the retries begin, and the next statement
        // asks before it waits.
        QList<std::pair<Connection *, quint64>> gone;
        for (Connection *connection : {ZConnection1, ZConnection2})
            gone.append({connection, connection->attachmentHandle()});
        ServerWatch::cutServer(m_location.host(), m_location.port());
        for (const auto &[connection, attachment] : gone)
            connection->takeAnswer(attachment, false);
    });
    probe->start(serverAnswerWait);
}

bool DataModule::serverAnswers() const
{
    return ServerProbe::ask(m_location.host(), m_location.port(), 1000) == ServerProbe::Reply::Answers;
}

void DataModule::reconnect()
{
    if (!m_location.isServer())
        return;
    if (!m_refusal.isEmpty())
        throw DbError(m_refusal);
    if (m_reconnecting) {
        // Closing a lost connection lets events through while it waits for
        // the driver; a statement among them finds the server still away.
        throw DbError(QStringLiteral("Trwa ponowne łączenie z serwerem %1.").arg(m_location.host()), {},
                      EngineStatus{{NetworkCode::lostDbConnection}});
    }
    const QScopedValueRollback busy(m_reconnecting, true);
    // A statement found one connection gone; the other went with it.
    bool lost = false;
    for (Connection *connection : {ZConnection1, ZConnection2})
        lost = !connection->checkConnection() || lost;
    if (lost) {
        if (!serverAnswers()) {
            throw DbError(QStringLiteral("Serwer baz danych %1 nie odpowiada na porcie %2.")
                              .arg(m_location.host())
                              .arg(m_location.port()),
                          {}, EngineStatus{{NetworkCode::networkError, NetworkCode::lostDbConnection}});
        }
        // The subscriptions went with the connections.
        m_changes->stop();
        m_refusal = connectAgain();
        if (!m_refusal.isEmpty()) {
            // Asking again would only be refused again, every two seconds.
            m_retry.stop();
            for (Connection *connection : {ZConnection1, ZConnection2})
                connection->abandon();
            Q_EMIT reconnectRefused(m_refusal, !m_timerTry);
            throw DbError(m_refusal);
        }
        followChanges();
        // What the other computers changed meanwhile was not heard.
        m_changes->readAllAgain();
        // A list whose read the loss cut short is read again.
        for (BackgroundRead *read : {m_catalogueRead, m_pupilsRead}) {
            if (read->state() == BackgroundRead::State::Failed)
                read->start();
        }
    }
    m_retry.stop();
    if (m_serverLost) {
        m_serverLost = false;
        Q_EMIT serverLostChanged(false);
    }
}

QString DataModule::connectAgain()
{
    const QString again = QStringLiteral("Program nie łączy się już z serwerem; to, co wpisano, zostaje w oknach. "
                                         "Zamknij program i zaloguj się ponownie.");
    for (Connection *connection : {ZConnection1, ZConnection2}) {
        if (!connection->isLost())
            continue;
        try {
            connection->reconnect();
        } catch (const DbError &error) {
            if (!error.status().has(isc_login))
                throw; // still away
            return QStringLiteral("Serwer nie przyjął ponownego logowania użytkownika %1: dyrektor usunął to konto "
                                  "albo zmienił jego hasło. %2\n\n%3")
                .arg(m_login.user, again, error.message());
        }
    }
    // The engine passes over a role no longer granted, connecting without
    // any rights.
    for (Connection *connection : {ZConnection1, ZConnection2}) {
        if (Roles::current(*connection) != Roles::name(m_role)) {
            return QStringLiteral("Użytkownik %1 nie ma już roli „%2”: dyrektor zmienił ją albo odebrał. %3")
                .arg(m_login.user, Roles::caption(m_role), again);
        }
    }
    return {};
}

void DataModule::stopBackgroundReads()
{
    m_catalogueRead->stop();
    m_pupilsRead->stop();
    m_waiting.clear();
}

bool DataModule::isReadingInBackground() const
{
    return m_catalogueRead->isReading() || m_pupilsRead->isReading() || !m_waiting.isEmpty();
}

void DataModule::openWaitingDataSets()
{
    while (!m_waiting.isEmpty())
        m_waiting.takeFirst()->open();
}

void DataModule::openWaitingWhenIdle()
{
    QTimer::singleShot(0, this, [this] {
        if (m_waiting.isEmpty())
            return;
        try {
            m_waiting.takeFirst()->open();
        } catch (const DbError &error) {
            Q_EMIT waitingOpenFailed(error.message());
        }
        openWaitingWhenIdle();
    });
}

void DataModule::openDataSets(Opening opening)
{
    stopBackgroundReads();
    m_readable = dataSets();
    if (!m_location.isServer())
        readPupilsWithoutNotes(quczniowie, false);
    if (m_location.isServer()) {
        const QSet<QString> main = Roles::readableByCurrentRole(*ZConnection1);
        const QSet<QString> plan = Roles::readableByCurrentRole(*ZConnection2);
        // A role that may not read the pupils' confidential notes (the
        // library's) reads the pupils through the view without them.
        readPupilsWithoutNotes(quczniowie, !main.contains(QStringLiteral("UCZNIOWIE")) && main.contains(Schema::pupilsWithoutNotes));
        m_readable.removeIf([&](DataSet *dataSet) {
            const QSet<QString> &readable = dataSet->connection() == ZConnection1 ? main : plan;
            return !readable.contains(Connection::storedName(dataSet->writtenTable()));
        });
        // Before the catalogue is read: what it reads is taken as known.
        try {
            m_changes->keepChangeLog(ZConnection1);
        } catch (const DbError &error) {
            // The catalogue is read again whole after a change instead.
            ErrorLog::logFailure(QStringLiteral("Nie udało się odczytać dziennika zmian na serwerze."), error);
        }
    }
    // Opened after the window shows: nothing shown first needs them, and the
    // timetable's own file is first read by them.
    const QList<DataSet *> timetable = {qplan2, qslprzedm, tplan, tplandyr, tgodz};
    const bool timetableLater = opening == Opening::LargeInBackground && !m_location.isServer();
    for (DataSet *dataSet : std::as_const(m_readable)) {
        if (timetableLater && timetable.contains(dataSet))
            m_waiting << dataSet;
        else if (dataSet == qksiazki && opening == Opening::LargeInBackground)
            m_catalogueRead->start();
        else if (dataSet == quczniowie && opening == Opening::LargeInBackground)
            m_pupilsRead->start();
        else if (dataSet == qorg)
            qorg->requery({QStringLiteral("select * from org")});
        else
            dataSet->open();
    }
    followChanges();
    if (!m_waiting.isEmpty())
        openWaitingWhenIdle();
}

void DataModule::followChanges()
{
    m_changes->stop();
    if (!m_location.isServer())
        return;
    m_heartbeat.start();
    try {
        for (DataSet *dataSet : std::as_const(m_readable)) {
            // The catalogue's 100,000 books: only the changed ones are read.
            if (dataSet == qksiazki)
                m_changes->followRows(dataSet, QStringLiteral("RID"));
            else
                m_changes->follow(dataSet);
        }
        // The loan register has no dataset; its lists listen for it.
        m_changes->watch(ZConnection1, QStringLiteral("wypozyczenia"));
        // Nor have the school's settings and the classes' timetables: the
        // pages and the timetable window showing them listen themselves.
        m_changes->watch(ZConnection1, QStringLiteral("ustawienia"));
        m_changes->watch(ZConnection2, QStringLiteral("plany_pliki"));
        // The head's changes of the school's users, which the main window
        // tells the user they concern.
        m_changes->watch(ZConnection1, SchoolUsers::changeEventTable());
    } catch (const DbError &error) {
        // The lists still work, read when opened; they only do not follow
        // the other computers' changes (a firewall closing the server's
        // event port, say).
        m_changes->stop();
        ErrorLog::logFailure(QStringLiteral("Listy nie będą odświeżane po zmianach z innych komputerów."), error);
    }
}

} // namespace Ferolin
