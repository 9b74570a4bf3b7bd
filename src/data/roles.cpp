#include "roles.h"

#include "connection.h"

#include <QHash>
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
        if (name(role).compare(engineName.trimmed(), Qt::CaseInsensitive) == 0)
            return role;
    }
    return std::nullopt;
}

Access libraryAccess(const QString &object)
{
    static const QHash<QString, Access> library{
        {QStringLiteral("KSIAZKI"), Access::Write},     {QStringLiteral("WYPOZYCZENIA"), Access::Write},
        {QStringLiteral("AUTORZY"), Access::Write},     {QStringLiteral("WYDAWNICTWA"), Access::Write},
        // The pupils a book is lent to, found by class.
        {QStringLiteral("KLASY"), Access::Read},        {QStringLiteral("UCZNIOWIE"), Access::Read},
        // The institution type: a preschool's library lends to children.
        {QStringLiteral("VER"), Access::Read},          {QStringLiteral("WERSJA_SCHEMATU"), Access::Read},
        // The school's name and address head the reminder letters and the
        // library's yearly report.
        {QStringLiteral("SZKOLA"), Access::Read},
        // The school's settings hold the loan period, set on the library tab.
        {QStringLiteral("USTAWIENIA"), Access::Write},
        // The librarian withdraws books and runs the stocktakes.
        {QStringLiteral("UBYTKI"), Access::Write},      {QStringLiteral("SKONTRA"), Access::Write},
        {QStringLiteral("SKONTRUM_SKANY"), Access::Write},
        // The catalogue's change log and its numbers: the triggers write it as
        // the librarian lends; every program reads and purges it.
        {QStringLiteral("ZMIANY"), Access::Write},      {QStringLiteral("GEN_ZMIANY_ID"), Access::Write},
        // A library table of a later step goes here too.
    };
    return library.value(object.toUpper(), Access::None);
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
