#pragma once

#include "roles.h"

#include <QList>
#include <QString>

namespace Ferolin {

class Connection;

namespace Schema {

struct UpgradeStep;

// Every object of the schema that a school role may use, with what each role
// may do with it: the one list the grants are made from and the rights test
// reads. Write on a table is every right; Read is select. On a sequence and a
// procedure anything but None is its use. An object missing from the list
// is granted to the head and the office whole and to the library not at all
// (and the rights test names it as missing).
enum class ObjectKind { Table, View, Sequence, Procedure };
enum class SchemaFile { Main, Plan, Both };

struct ObjectRights
{
    QString name; // as stored (upper case)
    ObjectKind kind;
    SchemaFile file;
    Access head;    // DYREKTOR
    Access office;  // SEKRETARIAT
    Access library; // BIBLIOTEKA

    Access of(Role role) const;
};

const QList<ObjectRights> &objectRights();
// The line of an object (name in any case); nullptr when it has none.
const ObjectRights *rightsOf(const QString &object);
Access accessOf(Role role, const QString &object);

// The pupils without their notes, for the library: its role reads this view
// instead of the table, whose notes are confidential.
inline const QString pupilsWithoutNotes = QStringLiteral("UCZNIOWIE_BEZ_NOTATEK");
// The settings a role without the right to write USTAWIENIA still sets: the
// library's own (keys "biblioteka/..."), through this procedure, which has
// the right itself and refuses any other key.
inline const QString librarySettingsKeyPrefix = QStringLiteral("biblioteka/");
inline const QString librarySettingProcedure = QStringLiteral("ZAPISZ_USTAWIENIE_BIBLIOTEKI");
// The change log is read-only to the school's roles: its triggers write it,
// and these procedures, with rights of their own, purge it and tell its top.
inline const QString changeLogPurgeProcedure = QStringLiteral("USUN_STARE_ZMIANY");
inline const QString changeLogTopProcedure = QStringLiteral("ZMIANY_NUMER");

// The table whose change event tells of a change to object: the table a
// view shows (a view posts no event of its own), the object itself otherwise.
QString changedTableOf(const QString &object);

// A statement of the schema's own, with no rows (DDL, grants).
void runDdl(Connection &db, const QString &sql);
// A name checked to be a plain identifier, upper case, before it goes into a
// statement (names come from the program's own lists and the engine's
// catalogue; still, nothing else is put into one). Throws DbError.
QString identifier(const QString &name);

// Grants each school role what the list gives it on object (a name of the
// list's kind in the catalogue, in any case).
void grantByList(Connection &db, const QString &object, ObjectKind kind);

// The step that brings the rights of an existing file to the list: in the
// main file the pupils' view, the settings' and the change log's procedures
// and their own rights; then, in both files, every right of the school's
// roles on every object taken back and granted again from the list.
UpgradeStep rightsByList(const QString &description, SchemaFile file);

} // namespace Schema
} // namespace Ferolin
