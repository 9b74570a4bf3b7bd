#pragma once

#include "databaselocation.h"
#include "roles.h"

#include <QList>
#include <QString>

#include <memory>

namespace Ferolin {

class Connection;

// One of the school's users: a login of the server holding a school role in
// the installation's databases.
struct SchoolUser
{
    QString name;
    Role role = Role::Biblioteka;

    bool operator==(const SchoolUser &) const = default;
};

// The users of a server installation, managed by a DYREKTOR (or, for the
// first head, by the server's administrator at set-up).
//
// What the engine asks of the manager, and so what a DYREKTOR is given:
//   - admin rights in the server's security database ("grant admin role"),
//     without which no login can be made, changed or removed; they take
//     effect only on an attachment made with the role RDB$ADMIN;
//   - the role RDB$ADMIN in both of the school's databases, with which the
//     school roles are granted and revoked whoever granted them before
//     (a revoke must name the grantor, and only an administrator of the
//     database may name another), and with which backups are made.
// Day-to-day work connects with the role DYREKTOR, not RDB$ADMIN: these
// rights are used only by the connections of this class, which it makes with
// the manager's login and drops when it goes. SEKRETARIAT and BIBLIOTEKA
// get none of them, so the engine refuses them user management outright.
//
// Passwords go to the server inside user-management statements over the
// connection's required wire encryption; they are never part of an error's
// statement, a log line or a file.
class SchoolUsers
{
public:
    // After each change of a user's role or login this event name (a change
    // event, Schema::changeEventName) is posted in the main database, so that
    // the program of a user whose role changed or who was removed can say so
    // at once (accountChange).
    static QString changeEventTable() { return QStringLiteral("KONTA_SZKOLY"); }

    // Connects to both databases. Throws DbError with the server's words.
    SchoolUsers(const DatabaseLocation &location, const ServerLogin &manager);
    ~SchoolUsers();

    SchoolUsers(const SchoolUsers &) = delete;
    SchoolUsers &operator=(const SchoolUsers &) = delete;

    // The users with a school role, by name; each with its strongest role.
    QList<SchoolUser> list();

    // Makes a new login on the server with the role in both databases.
    void add(const QString &name, const QString &password, Role role);
    // The user's only role from now on. The manager's own is refused, so
    // that a school always keeps a head who can manage its users.
    void changeRole(const QString &name, Role role);
    void setPassword(const QString &name, const QString &password);
    // Takes the user's roles in both databases and removes the login. The
    // manager's own login is refused.
    void remove(const QString &name);

    // What makes a new user's name or password unusable, in words for the
    // user; empty when they may be sent. repeated is the password typed again.
    static QString newUserProblem(const QString &name, const QString &password, const QString &repeated);
    static QString newPasswordProblem(const QString &password, const QString &repeated);

    // What the logged-in user of db, working in role, is told when the
    // server's grants no longer give that role (changed or taken away, the
    // login removed); empty when they still do. The engine keeps the rights
    // of a connection as they were at login, so the user is asked to save
    // and log in again.
    static QString accountChange(Connection &db, Role role);

private:
    void announce();
    void grantRole(const QString &name, Role role);
    void revokeRoles(const QString &name);
    void refuseOwn(const QString &name, const QString &what) const;
    // Runs a statement that may carry a password: a failure keeps the
    // engine's words, turned into the user's, and drops the statement.
    void runSecret(Connection &db, const QString &sql, const QString &user);
    // A statement on the server's list of users (create, alter or drop user).
    void changeAccount(const QString &sql, const QString &user);

    ServerLogin m_manager;
    std::unique_ptr<Connection> m_main;
    std::unique_ptr<Connection> m_plan;
    // Where this computer's changes of the server's users wait their turn.
    QString m_turnFile;
};

} // namespace Ferolin
