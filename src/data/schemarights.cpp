#include "schemarights.h"

#include "connection.h"
#include "dberror.h"
#include "upgrades.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

namespace Ferolin::Schema {

namespace {

constexpr Access W = Access::Write;
constexpr Access R = Access::Read;
constexpr Access N = Access::None;

using K = ObjectKind;
using F = SchemaFile;

} // namespace

Access ObjectRights::of(Role role) const
{
    switch (role) {
    case Role::Dyrektor:
        return head;
    case Role::Sekretariat:
        return office;
    case Role::Biblioteka:
        return library;
    }
    return Access::None;
}

const QList<ObjectRights> &objectRights()
{
    // clang-format off
    static const QList<ObjectRights> list{
        //  object                   kind          file    head office library
        // The school and its head; the library heads its letters and yearly
        // report with the school's name and address.
        {QStringLiteral("SZKOLA"),         K::Table, F::Main, W, W, R},
        {QStringLiteral("NEW_TABLE"),      K::Table, F::Main, W, W, N},
        // The institution type: a preschool's library lends to children.
        {QStringLiteral("VER"),            K::Table, F::Main, W, W, R},
        {QStringLiteral("ORG"),            K::Table, F::Main, W, W, N},
        {QStringLiteral("PRACOWNICY"),     K::Table, F::Main, W, W, N},
        // The classes and pupils a book is lent to; the pupils' notes are
        // confidential, so the library reads them through the view alone.
        {QStringLiteral("KLASY"),          K::Table, F::Main, W, W, R},
        {QStringLiteral("UCZNIOWIE"),      K::Table, F::Main, W, W, N},
        {pupilsWithoutNotes,               K::View,  F::Main, R, R, R},
        {QStringLiteral("PLANL"),          K::Table, F::Main, W, W, N},
        {QStringLiteral("SLPRZEDMIOTY"),   K::Table, F::Main, W, W, N},
        {QStringLiteral("BHP"),            K::Table, F::Main, W, W, N},
        {QStringLiteral("POSIEDZENIA"),    K::Table, F::Main, W, W, N},
        {QStringLiteral("REMONTY"),        K::Table, F::Main, W, W, N},
        // The library's own.
        {QStringLiteral("KSIAZKI"),        K::Table, F::Main, W, W, W},
        {QStringLiteral("WYPOZYCZENIA"),   K::Table, F::Main, W, W, W},
        {QStringLiteral("AUTORZY"),        K::Table, F::Main, W, W, W},
        {QStringLiteral("WYDAWNICTWA"),    K::Table, F::Main, W, W, W},
        {QStringLiteral("UBYTKI"),         K::Table, F::Main, W, W, W},
        {QStringLiteral("SKONTRA"),        K::Table, F::Main, W, W, W},
        {QStringLiteral("SKONTRUM_SKANY"), K::Table, F::Main, W, W, W},
        // The school's settings: the backups' are the head's (a librarian
        // keeping one backup would have the head's next one delete the
        // rest); the library's own are set through their procedure.
        {QStringLiteral("USTAWIENIA"),     K::Table, F::Main, W, R, R},
        {librarySettingProcedure,          K::Procedure, F::Main, W, W, W},
        // The catalogue's change log: its triggers write it, every program
        // reads it and purges it through its procedures.
        {QStringLiteral("ZMIANY"),         K::Table, F::Main, R, R, R},
        {changeLogPurgeProcedure,          K::Procedure, F::Main, W, W, W},
        {changeLogTopProcedure,            K::Procedure, F::Main, W, W, W},
        {QStringLiteral("GEN_ZMIANY_ID"),  K::Sequence, F::Main, N, N, N},
        // The keys the head's and the office's pages draw.
        {QStringLiteral("GEN_ORG_ID"),     K::Sequence, F::Main, W, W, N},
        {QStringLiteral("GEN_KLASY_ID"),   K::Sequence, F::Main, W, W, N},
        {QStringLiteral("GEN_PLANL_ID"),   K::Sequence, F::Main, W, W, N},
        // The school years closed, recorded by the turn, which is the head's.
        {QStringLiteral("ZAMKNIETE_LATA"), K::Table, F::Main, W, R, N},
        // The timetables a committed turn or class removal still has to drop.
        {QStringLiteral("PLANY_DO_USUNIECIA"), K::Table, F::Main, W, W, N},
        // The timetables.
        {QStringLiteral("PLANG"),          K::Table, F::Plan, W, W, N},
        {QStringLiteral("GODZINY"),        K::Table, F::Plan, W, W, N},
        {QStringLiteral("PLANY_PLIKI"),    K::Table, F::Plan, W, W, N},
        {QStringLiteral("GEN_PLANG_ID"),   K::Sequence, F::Plan, W, W, N},
        // Read by every program to know the schema; changed by upgrades
        // alone, under the engine's administrator role.
        {QStringLiteral("WERSJA_SCHEMATU"), K::Table, F::Both, R, R, R},
    };
    // clang-format on
    return list;
}

const ObjectRights *rightsOf(const QString &object)
{
    const QString stored = object.toUpper();
    for (const ObjectRights &rights : objectRights()) {
        if (rights.name == stored)
            return &rights;
    }
    return nullptr;
}

Access accessOf(Role role, const QString &object)
{
    if (const ObjectRights *rights = rightsOf(object))
        return rights->of(role);
    return role == Role::Biblioteka ? Access::None : Access::Write;
}

QString changedTableOf(const QString &object)
{
    const QString stored = object.toUpper();
    return stored == pupilsWithoutNotes ? QStringLiteral("UCZNIOWIE") : stored;
}

void runDdl(Connection &db, const QString &sql)
{
    db.run(sql, {}, [](QSqlQuery &) {});
}

QString identifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plain.match(name).hasMatch())
        throw DbError(QStringLiteral("Niepoprawna nazwa obiektu bazy danych: %1").arg(name));
    return name.toUpper();
}

namespace {

QString kindWord(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Table:
        return QStringLiteral("table");
    case ObjectKind::View:
        return QStringLiteral("table"); // the engine grants on a view as on a table
    case ObjectKind::Sequence:
        return QStringLiteral("sequence");
    case ObjectKind::Procedure:
        return QStringLiteral("procedure");
    }
    return {};
}

QString rightsWords(ObjectKind kind, Access access)
{
    if (access == Access::None)
        return {};
    switch (kind) {
    case ObjectKind::Table:
    case ObjectKind::View:
        return access == Access::Write ? QStringLiteral("all") : QStringLiteral("select");
    case ObjectKind::Sequence:
        return QStringLiteral("usage");
    case ObjectKind::Procedure:
        return QStringLiteral("execute");
    }
    return {};
}

QStringList catalogue(Connection &db, const QString &sql)
{
    QStringList names;
    db.run(sql, {}, [&](QSqlQuery &query) {
        while (query.next())
            names << query.value(0).toString().trimmed();
    });
    return names;
}

// The engine's letters of a right and the word that takes it back.
QString rightWord(const QString &letter)
{
    static const QHash<QString, QString> words{
        {QStringLiteral("S"), QStringLiteral("select")},     {QStringLiteral("I"), QStringLiteral("insert")},
        {QStringLiteral("U"), QStringLiteral("update")},     {QStringLiteral("D"), QStringLiteral("delete")},
        {QStringLiteral("R"), QStringLiteral("references")}, {QStringLiteral("X"), QStringLiteral("execute")},
        {QStringLiteral("G"), QStringLiteral("usage")}};
    return words.value(letter);
}

// Takes back every right the school's roles hold on object, whoever granted
// it (a second head may have run an earlier step).
void revokeSchoolRoles(Connection &db, const QString &object, ObjectKind kind)
{
    struct Granted
    {
        QString role, right, grantor, column;
    };
    QList<Granted> granted;
    QStringList roles;
    for (Role role : Roles::all())
        roles << Roles::name(role);
    db.run(QStringLiteral("select trim(rdb$user), trim(rdb$privilege), trim(rdb$grantor), trim(rdb$field_name) "
                          "from rdb$user_privileges where rdb$relation_name = ? and rdb$user_type = 13"),
           {identifier(object)}, [&](QSqlQuery &query) {
               while (query.next()) {
                   const QString role = query.value(0).toString();
                   if (roles.contains(role))
                       granted.append({role, query.value(1).toString(), query.value(2).toString(),
                                       query.value(3).toString()});
               }
           });
    for (const Granted &each : std::as_const(granted)) {
        const QString word = rightWord(each.right);
        if (word.isEmpty())
            continue;
        const QString column = each.column.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(identifier(each.column));
        runDdl(db, QStringLiteral("revoke %1%2 on %3 %4 from role %5 granted by \"%6\"")
                       .arg(word, column, kindWord(kind), identifier(object), each.role,
                            QString(each.grantor).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
    }
}

// The main file's view and procedures, each with the rights it needs of its
// own, so that the roles need none on what lies behind them.
void createRoutines(Connection &db)
{
    runDdl(db, QStringLiteral("create view %1 as select rid, idu, nazwisko, absolwent_rok, absolwent_klasa, "
                              "absolwent_nr from uczniowie")
                   .arg(pupilsWithoutNotes));
    runDdl(db, QStringLiteral("grant select on uczniowie to view %1").arg(pupilsWithoutNotes));

    runDdl(db, QStringLiteral("create exception ustawienie_dyrektora 'To ustawienie szkoły może zmienić tylko "
                              "dyrektor.'"));
    // A blank after each variable's colon: Qt would take ":name" for a
    // placeholder of its own; the engine reads both alike.
    runDdl(db, QStringLiteral("create procedure %1 (nowy_klucz varchar(100) character set utf8, "
                              "nowa_wartosc varchar(4000) character set utf8) as begin "
                              "if (nowy_klucz is null or nowy_klucz not starting with '%2') then "
                              "exception ustawienie_dyrektora; "
                              "update or insert into ustawienia (klucz, wartosc) values (: nowy_klucz, : nowa_wartosc) "
                              "matching (klucz); end")
                   .arg(librarySettingProcedure, librarySettingsKeyPrefix));
    runDdl(db, QStringLiteral("grant select, insert, update on ustawienia to procedure %1").arg(librarySettingProcedure));
    runDdl(db, QStringLiteral("grant usage on exception ustawienie_dyrektora to procedure %1")
                   .arg(librarySettingProcedure));

    runDdl(db, QStringLiteral("create procedure %1 as begin "
                              "delete from %2 where kiedy < dateadd(-1 day to current_timestamp); end")
                   .arg(changeLogPurgeProcedure, changeLogTable()));
    runDdl(db, QStringLiteral("grant select, delete on %1 to procedure %2").arg(changeLogTable(), changeLogPurgeProcedure));
    runDdl(db, QStringLiteral("create procedure %1 returns (numer bigint) as begin "
                              "numer = gen_id(%2, 0); suspend; end")
                   .arg(changeLogTopProcedure, changeLogGenerator()));
    runDdl(db, QStringLiteral("grant usage on sequence %1 to procedure %2").arg(changeLogGenerator(), changeLogTopProcedure));
    for (const QString &table : changeLoggedTables()) {
        const QString trigger = QStringLiteral("ZMIANY_") + table;
        runDdl(db, QStringLiteral("grant insert on %1 to trigger %2").arg(changeLogTable(), trigger));
        runDdl(db, QStringLiteral("grant usage on sequence %1 to trigger %2").arg(changeLogGenerator(), trigger));
    }
}

} // namespace

void grantByList(Connection &db, const QString &object, ObjectKind kind)
{
    for (Role role : Roles::all()) {
        const QString words = rightsWords(kind, accessOf(role, object));
        if (!words.isEmpty())
            runDdl(db, QStringLiteral("grant %1 on %2 %3 to %4")
                           .arg(words, kindWord(kind), identifier(object), Roles::name(role)));
    }
}

UpgradeStep rightsByList(const QString &description, SchemaFile file)
{
    return {description, [file](Connection &db) {
                if (file == SchemaFile::Main)
                    createRoutines(db);
                const QList<std::pair<ObjectKind, QString>> kinds{
                    {ObjectKind::Table, QStringLiteral("select trim(rdb$relation_name) from rdb$relations where "
                                                       "coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null")},
                    {ObjectKind::View, QStringLiteral("select trim(rdb$relation_name) from rdb$relations where "
                                                      "coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is not null")},
                    {ObjectKind::Sequence, QStringLiteral("select trim(rdb$generator_name) from rdb$generators "
                                                          "where coalesce(rdb$system_flag, 0) = 0")},
                    {ObjectKind::Procedure, QStringLiteral("select trim(rdb$procedure_name) from rdb$procedures "
                                                           "where coalesce(rdb$system_flag, 0) = 0")}};
                for (const auto &[kind, sql] : kinds) {
                    for (const QString &object : catalogue(db, sql)) {
                        revokeSchoolRoles(db, object, kind);
                        grantByList(db, object, kind);
                    }
                }
            }};
}

} // namespace Ferolin::Schema
