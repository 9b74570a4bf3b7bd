/*
 * Maps each school role to the name the engine knows it by and to a caption for the user, and
 * parses engine names back into roles. It also reads the engine's catalogue for the roles granted
 * to the connected user, its current role and the tables that role may select.
 */
#include "roles.h"

#include "connection.h"

#include <QSqlQuery>

namespace Ferolin::Roles {

namespace {

// In the engine's list of rights: a user (8) or a role (13) as the grantee,
// and 'M' for membership of a role.
constexpr int userGrantee = 8;
constexpr int roleGrantee = 13;

} // namespace

const QList<Role> &all()
{
    // This order is the order grantedToCurrentUser returns its roles in, so the first role granted
    // is the one a user works in.
    static const QList<Role> roles{Role::Dyrektor, Role::Sekretariat, Role::Biblioteka};
    return roles;
}

QString name(Role role)
{
    switch (role) {
    case Role::Dyrektor:
        return QStringLiteral("DYREKTOR");
    case Role::Sekretariat:
        return QStringLiteral("SEKRETARIAT");
    case Role::Biblioteka:
        return QStringLiteral("BIBLIOTEKA");
    }
    // Reached only for a value outside the enum; callers get an empty string then.
    return {};
}

QString caption(Role role)
{
    switch (role) {
    case Role::Dyrektor:
        return QStringLiteral("dyrektor");
    case Role::Sekretariat:
        return QStringLiteral("sekretariat");
    case Role::Biblioteka:
        return QStringLiteral("biblioteka");
    }
    return {};
}

std::optional<Role> named(const QString &engineName)
{
    for (Role role : all()) {
        // Trimmed and compared without case, so " dyrektor" gives Role::Dyrektor; a name of no
        // school role gives nullopt.
        if (name(role).compare(engineName.trimmed(), Qt::CaseInsensitive) == 0)
            return role;
    }
    return std::nullopt;
}

bool managesUsers(Role role)
{
    return role == Role::Dyrektor;
}

bool makesBackups(Role role)
{
    return role == Role::Dyrektor;
}

bool libraryOnly(Role role)
{
    return role == Role::Biblioteka;
}

QList<Role> grantedToCurrentUser(Connection &db)
{
    QSet<QString> granted;
    db.run(QStringLiteral("select trim(rdb$relation_name) from rdb$user_privileges "
                          "where rdb$user = current_user and rdb$user_type = ? and rdb$privilege = 'M'"),
           {userGrantee}, [&](QSqlQuery &query) {
               while (query.next())
                   granted.insert(query.value(0).toString());
           });
    QList<Role> roles;
    for (Role role : all()) {
        // Membership names come trimmed from the query, and only those equal to a school role's
        // upper-case name count.
        if (granted.contains(name(role)))
            roles << role;
    }
    return roles;
}

QString current(Connection &db)
{
    QString role;
    db.run(QStringLiteral("select trim(current_role) from rdb$database"), {}, [&](QSqlQuery &query) {
        if (query.next())
            role = query.value(0).toString();
    });
    // Stays empty if the query yields no row.
    return role;
}

QSet<QString> readableByCurrentRole(Connection &db)
{
    QSet<QString> tables;
    db.run(QStringLiteral("select trim(rdb$relation_name) from rdb$user_privileges "
                          "where rdb$user = current_role and rdb$user_type = ? and rdb$privilege = 'S'"),
           {roleGrantee}, [&](QSqlQuery &query) {
               while (query.next())
                   tables.insert(query.value(0).toString().toUpper());
           });
    return tables;
}

} // namespace Ferolin::Roles
