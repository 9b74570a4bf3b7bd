#include "connection.h"

#include "databaselocation.h"
#include "dberror.h"
#include "firebirdenv.h"
#include "firebirdtools.h"
#include "roles.h"
#include "servercall.h"
#include "serverprobe.h"
#include "serverwatch.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>

namespace Ferolin {

namespace {

QString engineMessage(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// Qt's driver passes on the engine's SQLCODE alone of its status.
DbError engineError(const QSqlError &error, const QString &statement = {})
{
    EngineStatus status;
    status.sqlCode = error.nativeErrorCode().toInt();
    return DbError(engineMessage(error), statement, status);
}

} // namespace

Connection::Connection(const QString &name, QObject *parent)
    : QObject(parent)
    , m_connectionName(QStringLiteral("ferolin-%1-%2").arg(name).arg(quintptr(this), 0, 16))
{
    setObjectName(name);
    Firebird::prepareEnvironment();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
    db.setUserName(QString::fromUtf16(Firebird::userName));
    db.setPassword(QString::fromUtf16(Firebird::password));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
}

Connection::~Connection()
{
    disconnect();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Connection::setDatabase(const QString &file)
{
    m_file = file;
}

void Connection::setServer(const QString &host, int port, const QString &user, const QString &password)
{
    m_host = host;
    m_port = port;
    QSqlDatabase db = sqlDatabase();
    db.setHostName(host);
    db.setPort(host.isEmpty() ? -1 : port);
    db.setUserName(host.isEmpty() ? QString::fromUtf16(Firebird::userName) : user);
    db.setPassword(host.isEmpty() ? QString::fromUtf16(Firebird::password) : password);
    if (host.isEmpty())
        setRole({});
}

void Connection::setRole(const QString &role)
{
    m_role = role;
    QString options = QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
    if (!role.isEmpty())
        options += QStringLiteral(";ISC_DPB_SQL_ROLE_NAME=") + role;
    sqlDatabase().setConnectOptions(options);
}

QSqlDatabase Connection::sqlDatabase() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void Connection::connect()
{
    QSqlDatabase db = sqlDatabase();
    if (!db.isValid())
        throw DbError(QStringLiteral("Brak sterownika Firebird (QIBASE) dla Qt"));
    if (db.isOpen())
        return;
    m_primaryKeys.clear();
    m_textLengths.clear();
    db.setDatabaseName(m_file);
    if (isOnServer()) {
        connectToServer(db);
        m_lost = false;
        return;
    }
    if (const QString problem = Firebird::lockFolderProblem(); !problem.isEmpty())
        throw DbError(problem);
    if (!db.open()) {
        const QString message = engineMessage(db.lastError());
        // The driver keeps only the SQLCODE; the engine's own codes tell a
        // file in use or out of reach from a damaged one.
        EngineStatus status = Firebird::attachStatus(m_file);
        status.sqlCode = db.lastError().nativeErrorCode().toInt();
        // The embedded engine lets one process at a time use a file; say so
        // plainly instead of passing on the lock manager's words.
        if (QFileInfo::exists(m_file)
            && message.contains(QRegularExpression(QStringLiteral("lock|in use|another engine"),
                                                   QRegularExpression::CaseInsensitiveOption))) {
            throw DbError(QStringLiteral("Baza danych %1 jest używana przez inny program (może drugi Ferolin jest "
                                         "już uruchomiony).\n%2")
                              .arg(m_file, message),
                          {}, status);
        }
        throw DbError(message, {}, status);
    }
}

void Connection::connectToServer(QSqlDatabase &db)
{
    const ServerLogin login{db.userName(), db.password()};
    if (const QString problem = loginProblem(login); !problem.isEmpty())
        throw DbError(problem);
    // A server that takes the connection but never answers (its process
    // stopped) would hold the client's connect for minutes.
    if (ServerProbe::ask(m_host, m_port, serverAnswerWait) == ServerProbe::Reply::Silent) {
        throw DbError(QStringLiteral("Serwer baz danych %1 nie odpowiada (port %2): przyjmuje połączenie, ale przez %3 s "
                                     "nie odpowiedział. Serwer może być zawieszony albo przeciążony; spróbuj ponownie "
                                     "za chwilę.")
                          .arg(m_host)
                          .arg(m_port)
                          .arg(serverAnswerWait / 1000),
                      {}, EngineStatus{{NetworkCode::networkError}});
    }
    bool opened = false;
    bool interrupted = false;
    // The window goes on while the server takes the login.
    ServerCall::run(m_host, 0, [&] { opened = db.open(); }, interrupted);
    if (!opened) {
        const QString engine = engineMessage(db.lastError());
        // Qt's driver passes on the engine's words alone; its codes are read
        // back from them, so that a server away is told from a login refused.
        EngineStatus status = Firebird::networkCodesIn(engine);
        status.sqlCode = db.lastError().nativeErrorCode().toInt();
        throw DbError(serverConnectionMessage(engine, m_host, m_port, m_file), {}, status);
    }
    // From here on a call that waits on a server gone silent is cut free.
    ServerWatch::attached(Firebird::attachmentHandle(db), m_host, m_port);
    // The server's documented configuration requires encryption; a server
    // that lets it go would carry every record in clear.
    bool encrypted = false;
    try {
        runStatement(QStringLiteral("select rdb$get_context('SYSTEM', 'WIRE_ENCRYPTED') from rdb$database"), {},
                     [&](QSqlQuery &query) {
                         encrypted = query.next() && query.value(0).toString().trimmed() == QLatin1String("TRUE");
                     });
    } catch (const DbError &) {
        closeDatabase();
        throw;
    }
    if (!encrypted) {
        closeDatabase();
        throw DbError(QStringLiteral("Połączenie z serwerem %1 nie jest szyfrowane. Program nie pracuje na takim "
                                     "połączeniu: w pliku firebird.conf serwera ustaw WireCrypt = Required.")
                          .arg(m_host));
    }
}

DbError Connection::refusedByRole(const DbError &error) const
{
    if (!isOnServer() || !error.message().contains(QLatin1String("no permission for"), Qt::CaseInsensitive))
        return error;
    const std::optional<Role> role = Roles::named(m_role);
    return DbError(QStringLiteral("Serwer odmówił: %1 nie pozwala na tę czynność. Jeśli dyrektor zmienił Ci rolę, "
                                  "zamknij program i zaloguj się ponownie.\n\nKomunikat serwera: %2")
                       .arg(role ? QStringLiteral("rola „%1”").arg(Roles::caption(*role))
                                 : QStringLiteral("Twoje konto"),
                            error.message()),
                   error.statement(), error.status());
}

void Connection::disconnect()
{
    QSqlDatabase db = sqlDatabase();
    if (inTransaction())
        rollbackTransaction();
    if (db.isOpen())
        closeDatabase();
    m_lost = false;
}

bool Connection::checkConnection()
{
    if (m_lost)
        return false;
    if (!isOnServer() || !isConnected())
        return true;
    const EngineStatus status = Firebird::attachmentStatus(sqlDatabase());
    if (status.isEmpty())
        return true;
    m_lost = true;
    Q_EMIT connectionLost();
    return false;
}

quint64 Connection::attachmentHandle() const
{
    if (m_lost || !isOnServer() || !isConnected())
        return 0;
    return Firebird::attachmentHandle(sqlDatabase());
}

void Connection::takeAnswer(quint64 attachment, bool stands)
{
    if (stands || attachment == 0 || attachment != attachmentHandle())
        return;
    m_lost = true;
    Q_EMIT connectionLost();
}

void Connection::reconnect()
{
    if (inTransaction())
        throw DbError(QStringLiteral("Nie można połączyć się ponownie z serwerem w trakcie zapisu."));
    const QScopedValueRollback busy(m_reconnecting, true);
    // The attachment the driver holds is gone: closing frees what it kept,
    // and opening makes a new one with the same login and options.
    closeDatabase();
    try {
        connect();
    } catch (const DbError &error) {
        m_lost = true;
        // Still away: the connection stays lost, and so says the error.
        EngineStatus status = error.status();
        if (status.has(NetworkCode::networkError) && !error.connectionLost())
            status.codes << NetworkCode::lostDbConnection;
        throw DbError(error.message(), {}, status);
    }
}

void Connection::closeDatabase()
{
    QSqlDatabase db = sqlDatabase();
    const quint64 attachment = Firebird::attachmentHandle(db);
    db.close();
    // Only once closed: the watch may cut the close itself free.
    ServerWatch::detached(attachment);
}

void Connection::abandon()
{
    closeDatabase();
    m_lost = true;
}

void Connection::recoverIfLost()
{
    if (!m_lost || m_reconnecting || inTransaction())
        return;
    if (m_recover)
        m_recover();
    else
        reconnect();
}

DbError Connection::failure(const QSqlError &error, const QString &statement)
{
    DbError failed = engineError(error, statement);
    if (!isOnServer())
        return failed;
    // Known lost (a statement of a transaction begun before): no need to ask.
    EngineStatus status = m_lost ? EngineStatus{{NetworkCode::lostDbConnection}} : Firebird::attachmentStatus(sqlDatabase());
    if (status.isEmpty())
        return refusedByRole(failed); // the server answers: the statement itself was refused
    status.sqlCode = failed.status().sqlCode;
    if (!DbError(QString(), {}, status).connectionLost())
        status.codes << NetworkCode::lostDbConnection;
    if (!m_lost) {
        m_lost = true;
        Q_EMIT connectionLost();
    }
    return DbError(failed.message(), statement, status);
}

bool Connection::isConnected() const
{
    return sqlDatabase().isOpen();
}

// Outside a transaction each statement gets one of its own, and its commit
// is checked: the driver's own auto-commit would pass over a failed commit.
void Connection::runStatement(const QString &sql, const QVariantList &values,
                              const std::function<void(QSqlQuery &)> &readRows)
{
    recoverIfLost();
    QSqlDatabase db = sqlDatabase();
    if (!db.isOpen())
        throw DbError(QStringLiteral("Baza danych nie jest otwarta"));
    const bool own = !inTransaction();
    // After a rollback the statements of the rest of the scope would
    // otherwise run in auto-commit, outside any transaction.
    if (!own && m_rolledBack)
        throw DbError(QStringLiteral("Transakcja została wycofana po błędzie; polecenie nie zostało wykonane."));
    bool committing = false;
    callServer(sql, committing, [&] {
        if (own && !db.transaction())
            throw db.lastError();
        try {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.prepare(sql))
                throw query.lastError();
            for (const QVariant &value : values)
                query.addBindValue(value);
            if (!query.exec())
                throw query.lastError();
            readRows(query);
            query.clear();
            committing = own;
            if (own)
                ServerCall::passCommitGate(sql);
            if (own && !db.commit())
                throw db.lastError();
        } catch (...) {
            if (own)
                db.rollback();
            throw;
        }
    });
}

void Connection::callServer(const QString &statement, const bool &committing, const std::function<void()> &work)
{
    bool interrupted = false;
    const quint64 attachment = isOnServer() ? attachmentHandle() : 0;
    try {
        if (isOnServer())
            ServerCall::run(m_host, attachment, work, interrupted);
        else
            work();
    } catch (const QSqlError &error) {
        DbError failed = failure(error, statement);
        // The user gave up waiting, or the server watch did on a server
        // that stopped answering while the window waited.
        const bool cut = !interrupted && ServerWatch::wasCut(attachment);
        if (!interrupted && !cut) {
            // The connection went while the commit was on its way: the
            // server may have carried it out before.
            if (committing && failed.connectionLost())
                failed.setCommitUnknown();
            throw failed;
        }
        throw givenUpOn(failed, statement, committing, cut);
    }
}

DbError Connection::givenUpOn(const DbError &failed, const QString &statement, bool committing, bool byWatch) const
{
    // The request had reached the server; whether a commit was carried
    // out before the client let go cannot be known until it answers.
    const QString stopped = byWatch ? QStringLiteral("Serwer baz danych %1 przestał odpowiadać; program przestał na "
                                                     "niego czekać po %2 s")
                                          .arg(m_host)
                                          .arg((ServerWatch::stalledAfter() + ServerWatch::answerWait()) / 1000)
                                    : QStringLiteral("Przerwano czekanie na serwer %1").arg(m_host);
    const QString words =
        committing ? stopped + QStringLiteral(" w chwili zatwierdzania zmian, więc nie wiadomo, czy je zapisał. Gdy "
                                              "serwer znów odpowie, sprawdź, czy zmiany są zapisane, zanim "
                                              "wprowadzisz je ponownie.")
        : byWatch  ? stopped + QStringLiteral(". Polecenie nie zostało wykonane; program połączy się ponownie, gdy "
                                              "serwer znów zacznie odpowiadać.")
                   : stopped + QStringLiteral(", który nie odpowiadał. Polecenie nie zostało wykonane; serwer wycofa "
                                              "je, gdy znów zacznie odpowiadać.");
    DbError given(words + QStringLiteral("\n\nKomunikat serwera: ") + failed.message(), statement, failed.status());
    if (committing)
        given.setCommitUnknown();
    return given;
}

void Connection::run(const QString &sql, const QVariantList &values,
                     const std::function<void(QSqlQuery &)> &readRows)
{
    runStatement(sql, values, readRows);
}

int Connection::execute(const QString &sql, const QVariantList &values)
{
    int affected = 0;
    runStatement(sql, values, [&](QSqlQuery &query) { affected = query.numRowsAffected(); });
    return affected;
}

void Connection::executeEach(const QString &sql, qsizetype count,
                             const std::function<QVariantList(qsizetype)> &values)
{
    if (count <= 0)
        return;
    runStatement(sql, values(0), [&](QSqlQuery &query) {
        for (qsizetype i = 1; i < count; ++i) {
            for (const QVariant &value : values(i))
                query.addBindValue(value);
            if (!query.exec())
                throw engineError(query.lastError(), sql);
        }
    });
}

QVariantList Connection::insertReturning(const QString &sql, const QVariantList &values, const QStringList &keys)
{
    QVariantList returned;
    runStatement(sql, values, [&](QSqlQuery &query) {
        if (query.next()) {
            for (int i = 0; i < keys.size(); ++i)
                returned << query.value(i);
        }
    });
    if (returned.size() != keys.size())
        throw DbError(QStringLiteral("Baza danych nie zwróciła klucza nowego wiersza"));
    return returned;
}

qint64 Connection::nextValue(const QString &generator)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!identifier.match(generator).hasMatch())
        throw DbError(QStringLiteral("Niepoprawna nazwa generatora: %1").arg(generator));
    qint64 value = 0;
    bool found = false;
    runStatement(QStringLiteral("select gen_id(%1, 1) from rdb$database").arg(generator), {},
                 [&](QSqlQuery &query) {
                     if (query.next()) {
                         value = query.value(0).toLongLong();
                         found = true;
                     }
                 });
    if (!found)
        throw DbError(QStringLiteral("Generator %1 nie zwrócił wartości").arg(generator));
    return value;
}

QString Connection::storedName(const QString &table)
{
    // Unquoted names are stored upper case; a quoted one exactly as written.
    if (table.startsWith(QLatin1Char('"')) && table.endsWith(QLatin1Char('"')) && table.size() > 1)
        return table.mid(1, table.size() - 2);
    return table.toUpper();
}

QStringList Connection::primaryKey(const QString &table)
{
    const QString stored = storedName(table);
    const auto cached = m_primaryKeys.constFind(stored);
    if (cached != m_primaryKeys.constEnd())
        return *cached;

    QStringList columns;
    runStatement(QStringLiteral("select s.rdb$field_name from rdb$relation_constraints c "
                                "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                                "where c.rdb$relation_name = ? and c.rdb$constraint_type = 'PRIMARY KEY' "
                                "order by s.rdb$field_position"),
                 {stored}, [&](QSqlQuery &query) {
                     while (query.next())
                         columns << query.value(0).toString().trimmed();
                 });
    if (columns.isEmpty())
        throw DbError(QStringLiteral("Tabela %1 nie ma klucza głównego; nie można w niej zapisywać zmian.").arg(table));
    m_primaryKeys.insert(stored, columns);
    return columns;
}

QHash<QString, int> Connection::textLengths(const QString &table)
{
    const QString stored = storedName(table);
    const auto cached = m_textLengths.constFind(stored);
    if (cached != m_textLengths.constEnd())
        return *cached;

    QHash<QString, int> lengths;
    // 14 is CHAR, 37 VARCHAR; the character length holds whatever the
    // character set's bytes per character.
    runStatement(QStringLiteral("select rf.rdb$field_name, f.rdb$character_length from rdb$relation_fields rf "
                                "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                                "where rf.rdb$relation_name = ? and f.rdb$field_type in (14, 37) "
                                "and f.rdb$character_length is not null"),
                 {stored}, [&](QSqlQuery &query) {
                     while (query.next())
                         lengths.insert(query.value(0).toString().trimmed().toUpper(), query.value(1).toInt());
                 });
    m_textLengths.insert(stored, lengths);
    return lengths;
}

void Connection::addRollbackStep(QObject *owner, std::function<void()> undo)
{
    if (!inTransaction() || m_rolledBack)
        return;
    for (const RollbackStep &step : std::as_const(m_rollbackSteps)) {
        if (step.owner == owner)
            return;
    }
    m_rollbackSteps.append({owner, std::move(undo)});
}

void Connection::beginTransaction()
{
    if (m_transactionDepth == 0) {
        recoverIfLost();
        QSqlDatabase db = sqlDatabase();
        if (!db.isOpen())
            throw DbError(QStringLiteral("Baza danych nie jest otwarta"));
        const bool committing = false;
        callServer({}, committing, [&] {
            if (!db.transaction())
                throw db.lastError();
        });
        m_rolledBack = false;
        m_rollbackSteps.clear();
    }
    ++m_transactionDepth;
}

void Connection::commitTransaction()
{
    if (m_rolledBack)
        throw DbError(QStringLiteral("Transakcja została wycofana po błędzie; niczego nie zapisano."));
    QSqlDatabase db = sqlDatabase();
    try {
        const bool committing = true;
        callServer(QStringLiteral("commit"), committing, [&] {
            ServerCall::passCommitGate({});
            if (!db.commit())
                throw db.lastError();
        });
    } catch (const DbError &) {
        rollbackTransaction();
        throw;
    }
    m_rollbackSteps.clear();
}

void Connection::rollbackTransaction()
{
    if (m_rolledBack)
        return;
    m_rolledBack = true;
    QSqlDatabase db = sqlDatabase();
    try {
        const bool committing = false;
        callServer(QStringLiteral("rollback"), committing, [&] { db.rollback(); });
    } catch (const DbError &) {
        // Given up on: the server rolls back what the attachment it lost
        // had not committed.
    }
    // Memory follows the file back: every dataset touched shows again what
    // it showed before the transaction began.
    const QList<RollbackStep> steps = std::exchange(m_rollbackSteps, {});
    for (auto step = steps.crbegin(); step != steps.crend(); ++step) {
        if (step->owner)
            step->undo();
    }
}

void Connection::endTransaction()
{
    if (--m_transactionDepth == 0) {
        m_rolledBack = false;
        m_rollbackSteps.clear();
    }
}

} // namespace Ferolin
