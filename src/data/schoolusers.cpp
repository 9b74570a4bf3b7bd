/*
 * Manages the server logins that hold a school role, over two connections to the main and plan
 * databases opened with the manager's login and adminRole. Role changes go to both databases
 * through grantRole and revokeRoles, while create, alter and drop user statements go through
 * changeAccount on the main connection. changeAccount takes a lock file for this computer and
 * retries on update conflicts. Statements that may carry a password run through runSecret, which
 * words the engine's refusal for the user. Finished changes of roles or logins post a change event
 * through announce.
 */
#include "schoolusers.h"

#include "connection.h"
#include "dberror.h"
#include "transaction.h"
#include "upgrades.h"

#include <QDir>
#include <QLockFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>

namespace Ferolin {

namespace {

// Granted with any school role that manages users, revoked with the school roles, and the role
// both connections attach with.
const QString adminRole = Roles::administrator();

// Quotes text as a string literal by doubling each single quote, so O'Hara becomes 'O''Hara'.
QString literal(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Double-quotes an identifier the same way, so a grantor name is used exactly as the system table
// gives it, case included.
QString quotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The engine's words about a refused change of a login, in the user's.
QString managementMessage(const QString &engine, const QString &user)
{
    // Each check is a case-insensitive search for a fragment of the engine's text, and the first
    // branch that matches decides the wording.
    const auto says = [&](const char *words) { return engine.contains(QLatin1String(words), Qt::CaseInsensitive); };
    QString message;
    if (says("no permission") || says("not grantor") || says("only SYSDBA"))
        message = QStringLiteral("Serwer nie pozwala temu kontu zarządzać użytkownikami szkoły: może to tylko "
                                 "dyrektor.");
    else if (says("PRIMARY or UNIQUE KEY") || says("already exist"))
        message = QStringLiteral("Na serwerze jest już użytkownik %1: wybierz inną nazwę.").arg(user);
    else if (says("record not found for user"))
        message = QStringLiteral("Na serwerze nie ma użytkownika %1.").arg(user);
    else
        message = QStringLiteral("Serwer odmówił zmiany konta %1.").arg(user);
    // The engine's own text always follows. remove recognises the not-found case by the start of
    // its sentence, so that sentence must keep its opening words.
    return message + QStringLiteral("\n\nKomunikat serwera: ") + engine;
}

QStringList schoolRoleNames()
{
    QStringList names;
    for (Role role : Roles::all())
        names << Roles::name(role);
    return names;
}

} // namespace

// The lock file is named after the host, with each character other than a letter, digit or dot
// turned into an underscore, and after the port. Host db-1 on port 3050 gives
// ferolin-konta-db_1-3050.lock in the temporary folder.
SchoolUsers::SchoolUsers(const DatabaseLocation &location, const ServerLogin &manager)
    : m_manager(manager)
    , m_main(std::make_unique<Connection>(QStringLiteral("users-main")))
    , m_plan(std::make_unique<Connection>(QStringLiteral("users-plan")))
    , m_turnFile(QDir(QDir::tempPath())
                     .filePath(QStringLiteral("ferolin-konta-%1-%2.lock")
                                   .arg(QString(location.host()).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_")))
                                   .arg(location.port())))
{
    // Both connections attach as the manager under adminRole. A failed connect throws out of the
    // constructor.
    for (const auto &[connection, database] :
         {std::pair{m_main.get(), location.mainDatabase()}, std::pair{m_plan.get(), location.planDatabase()}}) {
        connection->setServer(location.host(), location.port(), manager.user, manager.password);
        connection->setRole(adminRole);
        connection->setDatabase(database);
        connection->connect();
    }
}

SchoolUsers::~SchoolUsers() = default;

QList<SchoolUser> SchoolUsers::list()
{
    QMap<QString, Role> strongest;
    const QStringList roles = schoolRoleNames();
    m_main->run(QStringLiteral("select trim(rdb$user), trim(rdb$relation_name) from rdb$user_privileges "
                               "where rdb$privilege = 'M' and rdb$user_type = 8 and rdb$relation_name in (?, ?, ?)"),
                {roles[0], roles[1], roles[2]}, [&](QSqlQuery &query) {
                    while (query.next()) {
                        const QString user = query.value(0).toString();
                        const std::optional<Role> role = Roles::named(query.value(1).toString());
                        // The roles run strongest first.
                        if (role && (!strongest.contains(user) || *role < strongest.value(user)))
                            strongest.insert(user, *role);
                    }
                });
    QList<SchoolUser> users;
    // QMap iterates in key order, so the list comes out sorted by user name.
    for (auto user = strongest.cbegin(); user != strongest.cend(); ++user)
        users.append({user.key(), user.value()});
    return users;
}

// Validates the name and password, then creates the login, with admin rights when the role manages
// users, then grants the role in both databases. If granting fails, the grants made so far are
// revoked and the login is dropped before the grant's error is rethrown.
void SchoolUsers::add(const QString &name, const QString &password, Role role)
{
    if (const QString problem = newUserProblem(name, password, password); !problem.isEmpty())
        throw DbError(problem);
    const QString user = name.toUpper();
    changeAccount(QStringLiteral("create user %1 password %2%3")
                      .arg(user, literal(password),
                           Roles::managesUsers(role) ? QStringLiteral(" grant admin role") : QString()),
                  user);
    try {
        grantRole(user, role);
    } catch (const DbError &) {
        try {
            revokeRoles(user);
            changeAccount(QStringLiteral("drop user ") + user, user);
        } catch (const DbError &) {
            // The refusal that brought us here is what the user needs to see.
        }
        throw;
    }
    announce();
}

void SchoolUsers::changeRole(const QString &name, Role role)
{
    const QString user = name.toUpper();
    // Refused before anything is revoked, so the manager's own roles are never touched here.
    refuseOwn(user, QStringLiteral("zmienić własnej roli"));
    // Revoking every school role first leaves the new role as the only one. The admin-rights
    // change comes after the grants and follows the new role.
    revokeRoles(user);
    grantRole(user, role);
    changeAccount(QStringLiteral("alter user %1 %2 admin role")
                      .arg(user, Roles::managesUsers(role) ? QStringLiteral("grant") : QStringLiteral("revoke")),
                  user);
    announce();
}

// A new password changes no role, so no change event is posted.
void SchoolUsers::setPassword(const QString &name, const QString &password)
{
    if (const QString problem = newPasswordProblem(password, password); !problem.isEmpty())
        throw DbError(problem);
    const QString user = name.toUpper();
    changeAccount(QStringLiteral("alter user %1 password %2").arg(user, literal(password)), user);
}

void SchoolUsers::remove(const QString &name)
{
    const QString user = name.toUpper();
    refuseOwn(user, QStringLiteral("usunąć własnego konta"));
    // Grants are taken back before the login is dropped, so no grant is left naming a user the
    // server no longer has.
    revokeRoles(user);
    try {
        changeAccount(QStringLiteral("drop user ") + user, user);
    } catch (const DbError &error) {
        // Removed from the server by someone else already: its roles are
        // gone now too, which is all that was left to do.
        if (!error.message().startsWith(QStringLiteral("Na serwerze nie ma użytkownika")))
            throw;
    }
    announce();
}

void SchoolUsers::grantRole(const QString &user, Role role)
{
    // Each database commits in its own transaction, the main one first. A failure in the plan
    // database leaves the main one's grants committed.
    for (Connection *db : {m_main.get(), m_plan.get()}) {
        Transaction transaction(db);
        runSecret(*db, QStringLiteral("grant %1 to %2").arg(Roles::name(role), user), user);
        if (Roles::managesUsers(role))
            runSecret(*db, QStringLiteral("grant %1 to %2").arg(adminRole, user), user);
        transaction.commit();
    }
}

// Finds, in each database, the grants of the school roles and of adminRole to user, and revokes
// each one.
void SchoolUsers::revokeRoles(const QString &user)
{
    const QStringList roles = schoolRoleNames();
    for (Connection *db : {m_main.get(), m_plan.get()}) {
        QList<std::pair<QString, QString>> grants;
        db->run(QStringLiteral("select trim(rdb$relation_name), trim(rdb$grantor) from rdb$user_privileges "
                               "where rdb$user = ? and rdb$user_type = 8 and rdb$privilege = 'M' "
                               "and rdb$relation_name in (?, ?, ?, ?)"),
                {user, roles[0], roles[1], roles[2], adminRole}, [&](QSqlQuery &query) {
                    while (query.next())
                        grants.append({query.value(0).toString(), query.value(1).toString()});
                });
        // Each grant is taken back as made, by whoever made it.
        Transaction transaction(db);
        for (const auto &[role, grantor] : std::as_const(grants))
            runSecret(*db, QStringLiteral("revoke %1 from %2 granted by %3").arg(role, user, quotedName(grantor)),
                      user);
        transaction.commit();
    }
}

void SchoolUsers::refuseOwn(const QString &user, const QString &what) const
{
    // user arrives upper-cased, while the manager's login keeps the case it was typed in, hence
    // the case-insensitive compare.
    if (user.compare(m_manager.user, Qt::CaseInsensitive) == 0)
        throw DbError(QStringLiteral("Nie możesz %1: szkoła musi mieć dyrektora, który zarządza użytkownikami. "
                                     "Poproś o to innego dyrektora.")
                          .arg(what));
}

void SchoolUsers::runSecret(Connection &db, const QString &sql, const QString &user)
{
    try {
        db.run(sql, {}, [](QSqlQuery &) {});
    } catch (const DbError &error) {
        // The new error keeps the engine's status, so changeAccount's isUpdateConflict check still
        // works on it.
        throw DbError(managementMessage(error.message(), user), {}, error.status());
    }
}

// All the schools of a server share its list of users: two changes of
// users' administrator rights at one moment (two heads, or two schools)
// meet there as an update conflict. The statement changed nothing then, and
// a second try a moment later gets through.
void SchoolUsers::changeAccount(const QString &sql, const QString &user)
{
    // Two changes of users committed at the same moment on one Firebird 3
    // server can wait for each other outside the engine's lock manager, for
    // ever. The programs of one computer take turns; a turn not given within
    // half a minute is refused rather than waited for.
    QLockFile turn(m_turnFile);
    // QLockFile unlocks when it is destroyed, so the turn ends on every return or throw of this
    // method.
    if (!turn.tryLock(30000))
        throw DbError(QStringLiteral("Inny program na tym komputerze zmienia właśnie konta użytkowników serwera. "
                                     "Spróbuj ponownie za chwilę."));
    // Up to five attempts, with pauses of 50, 100, 150 and 200 ms between them, half a second in
    // all.
    constexpr int tries = 5;
    for (int attempt = 1;; ++attempt) {
        try {
            runSecret(*m_main, sql, user);
            return;
        } catch (const DbError &error) {
            // Gives up on the fifth attempt, on any error but an update conflict, and whenever the
            // main connection is inside a transaction.
            if (attempt == tries || !error.isUpdateConflict() || m_main->inTransaction())
                throw;
        }
        QThread::msleep(50 * attempt);
    }
}

void SchoolUsers::announce()
{
    try {
        m_main->run(QStringLiteral("execute block as begin post_event '%1'; end")
                        .arg(Schema::changeEventName(changeEventTable())),
                    {}, [](QSqlQuery &) {});
    } catch (const DbError &) {
        // The change is made; the others learn of it at their next login.
    }
}

// Compares the first role the server now grants the connection's user with the role the program
// works in; when they match there is nothing to say.
QString SchoolUsers::accountChange(Connection &db, Role role)
{
    const QList<Role> granted = Roles::grantedToCurrentUser(db);
    if (!granted.isEmpty() && granted.first() == role)
        return {};
    const QString user = db.sqlDatabase().userName();
    // No granted role at all means the role was taken away or the login removed.
    if (granted.isEmpty())
        return QStringLiteral("Dyrektor usunął Twoje konto %1 albo odebrał mu rolę w tej szkole. Zapisz to, nad czym "
                              "pracujesz, i zamknij program: przy następnym logowaniu konto nie będzie już miało "
                              "dostępu do danych szkoły.")
            .arg(user);
    return QStringLiteral("Dyrektor zmienił rolę Twojego konta %1 z „%2” na „%3”. Zapisz to, nad czym pracujesz, "
                          "zamknij program i zaloguj się ponownie, aby pracować w nowej roli.")
        .arg(user, Roles::caption(role), Roles::caption(granted.first()));
}

QString SchoolUsers::newUserProblem(const QString &name, const QString &password, const QString &repeated)
{
    // Checks in order and returns the first problem: what loginProblem says of the pair, then
    // reserved and role names compared upper-cased, then the password.
    if (const QString problem = loginProblem({name, password}); !problem.isEmpty())
        return problem;
    const QString upper = name.toUpper();
    if (upper == QLatin1String("SYSDBA") || upper == QLatin1String("PUBLIC") || upper == QLatin1String("NONE")
        || upper.startsWith(QLatin1String("RDB$")) || Roles::named(upper))
        return QStringLiteral("Nazwa „%1” jest zarezerwowana przez serwer albo jest nazwą roli: wybierz inną.")
            .arg(name);
    return newPasswordProblem(password, repeated);
}

// The password goes through loginProblem's checks, then the two typings must match exactly. An
// empty result means it may be sent.
QString SchoolUsers::newPasswordProblem(const QString &password, const QString &repeated)
{
    if (const QString problem = loginProblem({QStringLiteral("X"), password}); !problem.isEmpty())
        return problem;
    if (password != repeated)
        return QStringLiteral("Hasła się różnią: wpisz to samo hasło dwa razy.");
    return {};
}

} // namespace Ferolin
