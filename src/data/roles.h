#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace Ferolin {

class Connection;

// The school's roles on a server installation. Each is a role of the engine
// in both databases, with its rights granted by the schema's upgrade steps
// from one list (schemarights.h), so that the engine itself refuses
// what a role may not do, whatever the client sends. A user works in exactly
// one of them, and connects with it.
//
//   DYREKTOR     everything, the school's users included (and backups);
//   SEKRETARIAT  everything but the users and the backups (their settings
//                included);
//   BIBLIOTEKA   the library: books, authors, publishers and the loan
//                register; reads the classes and the pupils it lends to
//                (without their notes), and the institution type for its
//                wording; nothing else.
// No role changes the schema's version or the change log.
//
// An embedded installation has one user, the head, who may do everything: it
// counts as DYREKTOR without a users page.
enum class Role { Dyrektor, Sekretariat, Biblioteka };

// What a role may do with one object of the schema.
enum class Access { None, Read, Write };

namespace Roles {

// Strongest first: a user granted several works in the first of them.
const QList<Role> &all();

// As the engine knows it: "DYREKTOR", "SEKRETARIAT", "BIBLIOTEKA".
QString name(Role role);
// For the user: "dyrektor", "sekretariat", "biblioteka".
QString caption(Role role);
std::optional<Role> named(const QString &engineName);
// The engine's administrator role of a database, RDB$ADMIN: the head holds it
// in both, for what the school roles do not reach (schema upgrades, users'
// grants, backups).
inline QString administrator()
{
    return QStringLiteral("RDB$ADMIN");
}

bool managesUsers(Role role);
bool makesBackups(Role role);
// The library alone, without the school's other pages.
bool libraryOnly(Role role);

// The school roles granted to the connected user, strongest first.
QList<Role> grantedToCurrentUser(Connection &db);
// The role the connection works in, as the engine has it ("NONE" for none).
QString current(Connection &db);
// The tables (upper case) the connection's current role may read.
QSet<QString> readableByCurrentRole(Connection &db);

} // namespace Roles
} // namespace Ferolin
