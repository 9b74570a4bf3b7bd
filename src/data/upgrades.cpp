#include "upgrades.h"

#include "connection.h"
#include "databaselocation.h"
#include "dberror.h"
#include "inventorynumbers.h"
#include "notesearch.h"
#include "schemarights.h"
#include "schoolsettings.h"
#include "timetables.h"
#include "transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace Ferolin::Schema {

namespace {

const QString versionTable = QStringLiteral("WERSJA_SCHEMATU");

// A class written before its rows were written with it in one transaction
// could be left with only some of them when the program ended half-way.
void fillTimetableRows(Connection &db)
{
    QList<std::pair<QVariant, int>> classes;
    db.run(QStringLiteral("select k.id, (select count(*) from planl p where p.idp = k.id) from klasy k"), {},
           [&](QSqlQuery &query) {
               while (query.next())
                   classes.append({query.value(0), query.value(1).toInt()});
           });
    for (const auto &[id, rows] : std::as_const(classes)) {
        for (int row = rows; row < Timetables::rowsPerClass; ++row)
            db.execute(QStringLiteral("insert into planl (idp) values (?)"), {id});
    }
}

// The copy of every note written so far, and a trigger that clears the copy
// of a note whose title or text changes without it, so that no copy is stale.
void fillNoteSearch(Connection &db)
{
    db.run(QStringLiteral("create trigger org_do_szukania for org active before update position 0 as "
                          "begin "
                          "if ((new.tytul is distinct from old.tytul or new.opis is distinct from old.opis) "
                          "and new.do_szukania is not distinct from old.do_szukania) then "
                          "new.do_szukania = null; "
                          "end"),
           {}, [](QSqlQuery &) {});
    NoteSearch::fillMissing(db);
}

// The withdrawals written before they kept their numbers get those the
// register showed them under (by date, then as written), so that a register
// printed before keeps them; then a number is one withdrawal's for good.
// Made in a step after the one adding the columns: the engine knows them
// only once that step is committed.
void numberFormerWithdrawals(Connection &db)
{
    QList<std::pair<qint64, int>> withdrawals;
    db.run(QStringLiteral("select id, extract(year from data) from ubytki order by data, id"), {},
           [&](QSqlQuery &query) {
               while (query.next())
                   withdrawals.append({query.value(0).toLongLong(), query.value(1).toInt()});
           });
    QHash<int, int> last;
    for (const auto &[id, year] : std::as_const(withdrawals))
        db.execute(QStringLiteral("update ubytki set rok = ?, nr = ? where id = ?"), {year, ++last[year], id});
    db.execute(QStringLiteral("create unique index ix_ubytki_rok_nr on ubytki (rok, nr)"));
    // One withdrawal in force a book: a cancelled one (ANULOWANO, the book
    // found again) stays in the register beside a later one.
    db.execute(QStringLiteral("drop index ix_ubytki_idksiazki"));
    db.execute(QStringLiteral("create unique index ix_ubytki_idksiazki_w_mocy on ubytki "
                              "computed by (iif(anulowano is null, idksiazki, -id))"));
}

bool hasVersionTable(Connection &db)
{
    bool found = false;
    db.run(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = ?"), {versionTable},
           [&](QSqlQuery &query) { found = query.next() && query.value(0).toInt() > 0; });
    return found;
}

QString stamp(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

const QString copyInfix = QStringLiteral(".kopia-");
const QString partialSuffix = QStringLiteral(".tworzona");

// A name beside the file that no file holds yet, the same for both files.
QString copySuffix(const QString &folder, const QDateTime &now)
{
    const QString base = stamp(now);
    QString suffix = base;
    for (int n = 2; QFileInfo::exists(folder + mainDatabaseFile + copyInfix + suffix)
                    || QFileInfo::exists(folder + planDatabaseFile + copyInfix + suffix);
         ++n)
        suffix = base + QStringLiteral("-%1").arg(n);
    return suffix;
}

void syncFolderOf(const QString &file)
{
    const int handle = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
}

// Copies a file whole under a name of its own, then renames it to `to`
// (replacing what is there in one step): a cut leaves either the old `to`
// or the whole copy, and at most a partial file that start-up sweeps.
bool copyWhole(const QString &from, const QString &to)
{
    const QString partial = to + partialSuffix;
    QFile::remove(partial);
    {
        QFile in(from);
        QFile out(partial);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            if ((chunk.isEmpty() && in.error() != QFile::NoError) || out.write(chunk) != chunk.size()) {
                out.close();
                QFile::remove(partial);
                return false;
            }
        }
        if (!out.flush() || ::fsync(out.handle()) != 0) {
            out.close();
            QFile::remove(partial);
            return false;
        }
    }
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(partial);
        return false;
    }
    syncFolderOf(to);
    return true;
}

// The version a file holds, read by a connection of its own; empty when it
// cannot be opened.
std::optional<int> versionOf(const QString &file)
{
    try {
        Connection db(QStringLiteral("upgrade"));
        db.setDatabase(file);
        db.connect();
        return storedVersion(db);
    } catch (const DbError &) {
        return std::nullopt;
    }
}

// Each interrupted start during an upgrade made a pair of copies; of the
// pairs holding the same versions as the files now, only the newest (the
// one just made, `keep`) stays.
void removeEarlierPairs(const QString &folder, const QString &keep, int mainVersion, int planVersion)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({mainDatabaseFile + copyInfix + QLatin1Char('*')}, QDir::Files)) {
        const QString suffix = name.mid(mainDatabaseFile.size() + copyInfix.size());
        if (suffix == keep || suffix.endsWith(partialSuffix))
            continue;
        const QString main = dir.filePath(name);
        const QString plan = dir.filePath(planDatabaseFile + copyInfix + suffix);
        if (!QFileInfo::exists(plan) || versionOf(main) != mainVersion || versionOf(plan) != planVersion)
            continue;
        QFile::remove(main);
        QFile::remove(plan);
    }
}

// Every table of each file as the schema scripts made it; the change event
// of a table appended later goes into the step that creates it.
const QStringList mainTables{QStringLiteral("szkola"),       QStringLiteral("new_table"),  QStringLiteral("ver"),
                             QStringLiteral("org"),          QStringLiteral("pracownicy"), QStringLiteral("klasy"),
                             QStringLiteral("uczniowie"),    QStringLiteral("planl"),      QStringLiteral("slprzedmioty"),
                             QStringLiteral("wydawnictwa"),  QStringLiteral("autorzy"),    QStringLiteral("ksiazki"),
                             QStringLiteral("bhp"),          QStringLiteral("posiedzenia"), QStringLiteral("remonty"),
                             QStringLiteral("wypozyczenia")};
const QStringList planTables{QStringLiteral("plang"), QStringLiteral("godziny")};

// The log of changed rows and the triggers writing to it. A key that an
// update changes is logged as both keys.
QStringList changeLogStatements()
{
    QStringList sql{QStringLiteral("create sequence %1").arg(changeLogGenerator()),
                    QStringLiteral("create table %1 ("
                                   "id bigint not null constraint pk_zmiany primary key, "
                                   "tabela varchar(31) character set utf8 not null, "
                                   "klucz integer not null, "
                                   "rodzaj char(1) not null, "
                                   "kiedy timestamp default current_timestamp not null)")
                        .arg(changeLogTable()),
                    QStringLiteral("create index ix_zmiany_kiedy on %1 (kiedy)").arg(changeLogTable())};
    for (const QString &table : changeLoggedTables()) {
        const QString entry = QStringLiteral("insert into %1 (id, tabela, klucz, rodzaj) values "
                                             "(next value for %2, '%3', %4, %5); ")
                                  .arg(changeLogTable(), changeLogGenerator(), table);
        sql << QStringLiteral("create trigger zmiany_%1 for %1 active after insert or update or delete position 1 "
                              "as begin "
                              "if (rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') is not null) then begin "
                              "if (not inserting) then %2"
                              "if (inserting or (updating and new.rid is distinct from old.rid)) then %3"
                              "end end")
                   .arg(table, entry.arg(QStringLiteral("old.rid"), QStringLiteral("iif(deleting, 'D', 'U')")),
                        entry.arg(QStringLiteral("new.rid"), QStringLiteral("'I'")));
    }
    return sql;
}

bool hasSchoolRoles(Connection &db)
{
    bool found = false;
    db.run(QStringLiteral("select count(*) from rdb$roles where rdb$role_name = ?"), {Roles::name(Role::Dyrektor)},
           [&](QSqlQuery &query) { found = query.next() && query.value(0).toInt() > 0; });
    return found;
}

// Tables with the triggers posting their change events, and what goes with
// them, in one step. A file whose roles were made before (the step comes
// after the roles' step, or the file got the roles from an earlier program)
// has the tables granted here; otherwise the roles' step grants them.
UpgradeStep tablesWithChangeEvents(const QString &description, const QStringList &tables, const QStringList &sql)
{
    const UpgradeStep create = statements(description, sql);
    const UpgradeStep events = changeEvents(description, tables);
    return {description, [create, events, tables](Connection &db) {
                create.apply(db);
                events.apply(db);
                if (hasSchoolRoles(db)) {
                    for (const QString &table : tables)
                        grantTable(db, table);
                }
            }};
}

// A table with the trigger posting its change event, in one step.
UpgradeStep tableWithChangeEvent(const QString &description, const QString &table, const QString &createTable)
{
    return tablesWithChangeEvents(description, {table}, {createTable});
}

// The school's settings that earlier versions kept in .ini files beside an
// embedded installation's databases. A server's databases were made with
// the table (or moved there after this step), so they have none to take.
void moveSchoolSettings(Connection &db)
{
    if (db.isOnServer())
        return;
    SchoolSettings::moveFormerSettingsFiles(db, QFileInfo(db.database()).absolutePath());
}

} // namespace

namespace {

// `rights` for DYREKTOR and SEKRETARIAT, `libraryRights` (when not empty)
// for BIBLIOTEKA.
void grantObject(Connection &db, const QString &object, const QString &rights, const QString &libraryRights)
{
    for (Role role : Roles::all()) {
        const QString granted = role == Role::Biblioteka ? libraryRights : rights;
        if (!granted.isEmpty())
            runDdl(db, QStringLiteral("grant %1 on %2 to %3").arg(granted, object, Roles::name(role)));
    }
}

QStringList catalogue(Connection &db, const QString &sql)
{
    QStringList names;
    db.run(sql, {}, [&](QSqlQuery &query) {
        while (query.next())
            names << query.value(0).toString();
    });
    return names;
}

} // namespace

void grantTable(Connection &db, const QString &table)
{
    grantByList(db, table, ObjectKind::Table);
}

void grantTable(Connection &db, const QString &table, Access library)
{
    const QString libraryRights = library == Access::Write  ? QStringLiteral("all")
                                  : library == Access::Read ? QStringLiteral("select")
                                                            : QString();
    grantObject(db, QStringLiteral("table ") + identifier(table), QStringLiteral("all"), libraryRights);
}

void grantSequence(Connection &db, const QString &sequence, Access library)
{
    grantObject(db, QStringLiteral("sequence ") + identifier(sequence), QStringLiteral("usage"),
                library == Access::None ? QString() : QStringLiteral("usage"));
}

void grantProcedure(Connection &db, const QString &procedure, Access library)
{
    grantObject(db, QStringLiteral("procedure ") + identifier(procedure), QStringLiteral("execute"),
                library == Access::None ? QString() : QStringLiteral("execute"));
}

UpgradeStep grantTables(const QString &description, const QList<std::pair<QString, Access>> &tables)
{
    return {description, [tables](Connection &db) {
                for (const auto &[table, library] : tables)
                    grantTable(db, table, library);
            }};
}

UpgradeStep schoolRoles(const QString &description)
{
    return {description, [](Connection &db) {
                for (Role role : Roles::all())
                    runDdl(db, QStringLiteral("create role ") + Roles::name(role));
                // Whoever brings an older server installation to this version
                // is its head: without a school role nobody could log in, and
                // the server's administrator may not.
                const QStringList users =
                    catalogue(db, QStringLiteral("select trim(current_user) from rdb$database"));
                const QString user = users.value(0);
                if (!user.isEmpty() && user.compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) != 0)
                    runDdl(db, QStringLiteral("grant %1 to user \"%2\"")
                                   .arg(Roles::name(Role::Dyrektor), QString(user).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
                const QStringList tables = catalogue(
                    db, QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                       "where coalesce(rdb$system_flag, 0) = 0 order by 1"));
                for (const QString &table : tables)
                    grantByList(db, table, ObjectKind::Table);
                const QStringList sequences = catalogue(
                    db, QStringLiteral("select trim(rdb$generator_name) from rdb$generators "
                                       "where coalesce(rdb$system_flag, 0) = 0 order by 1"));
                for (const QString &sequence : sequences)
                    grantByList(db, sequence, ObjectKind::Sequence);
                const QStringList procedures = catalogue(
                    db, QStringLiteral("select trim(rdb$procedure_name) from rdb$procedures "
                                       "where coalesce(rdb$system_flag, 0) = 0 order by 1"));
                for (const QString &procedure : procedures)
                    grantByList(db, procedure, ObjectKind::Procedure);
            }};
}

UpgradeStep changeEvents(const QString &description, const QStringList &tables)
{
    QStringList sql;
    for (const QString &table : tables) {
        const QString stored = table.toUpper();
        sql << QStringLiteral("create trigger zmiana_%1 for %1 active after insert or update or delete position 0 "
                              "as begin post_event '%2'; end")
                   .arg(stored, changeEventName(stored));
    }
    return statements(description, sql);
}

QString changeLogTable()
{
    return QStringLiteral("ZMIANY");
}

QString changeLogGenerator()
{
    return QStringLiteral("GEN_ZMIANY_ID");
}

QStringList changeLoggedTables()
{
    return {QStringLiteral("KSIAZKI")};
}

QString changeEventName(const QString &table)
{
    return QStringLiteral("ferolin_") + table.toUpper();
}

UpgradeStep statements(const QString &description, const QStringList &sql)
{
    return {description, [sql](Connection &db) {
                for (const QString &statement : sql)
                    db.run(statement, {}, [](QSqlQuery &) {});
            }};
}

namespace {

// Each school year a turn closed, when and by whom: a year is closed once
// (see schoolyear.h).
UpgradeStep closedSchoolYears()
{
    return tableWithChangeEvent(QStringLiteral("zamknięte lata szkolne"), QStringLiteral("zamkniete_lata"),
                                QStringLiteral("create table zamkniete_lata ("
                                               "rok varchar(20) character set utf8 not null "
                                               "constraint pk_zamkniete_lata primary key, "
                                               "zamknieto timestamp not null, "
                                               "zamknal varchar(63) character set utf8)"));
}

// The timetables that committed changes dropped and that a cut may have
// left in place: the next start drops them (see timetables.h).
UpgradeStep timetablesToDrop()
{
    return tableWithChangeEvent(QStringLiteral("plany zajęć do usunięcia"), QStringLiteral("plany_do_usuniecia"),
                                QStringLiteral("create table plany_do_usuniecia ("
                                               "idklasy integer not null constraint pk_plany_do_usuniecia primary key, "
                                               "kiedy timestamp not null)"));
}

} // namespace

const UpgradeSteps &upgradeSteps()
{
    static const UpgradeSteps steps{
        // dyrdb.gdb
        {
            {QStringLiteral("uzupełnienie wierszy planu zajęć każdej klasy do 16"), fillTimetableRows},
            statements(QStringLiteral("rejestr wypożyczeń książek"),
                       {QStringLiteral("create table wypozyczenia ("
                                       "id integer generated by default as identity "
                                       "constraint pk_wypozyczenia primary key, "
                                       "idk integer not null, iducz integer, uczen t_tekst, klasa t_tekst, "
                                       "data_wyp date, termin date, data_zwr date)"),
                        QStringLiteral("create index ix_wypozyczenia_idk on wypozyczenia (idk)"),
                        QStringLiteral("create index ix_wypozyczenia_iducz on wypozyczenia (iducz)"),
                        QStringLiteral("create index ix_wypozyczenia_otwarte on wypozyczenia (data_zwr, termin)")}),
            // Books lent before the register keep their loan, from a day not
            // known. The pupil is known by key only when the name is one
            // pupil's alone.
            statements(QStringLiteral("wpisanie wypożyczonych książek do rejestru wypożyczeń"),
                       {QStringLiteral(
                           "insert into wypozyczenia (idk, iducz, uczen, klasa) "
                           "select k.rid, "
                           "(select case when count(*) = 1 then min(u.rid) end from uczniowie u "
                           "where u.nazwisko = k.wypozyczyl), "
                           "k.wypozyczyl, "
                           "(select case when count(*) = 1 then min(kl.klasa) end from uczniowie u "
                           "left join klasy kl on kl.id = u.idu where u.nazwisko = k.wypozyczyl) "
                           "from ksiazki k where k.wypoz = 1 and not exists "
                           "(select 1 from wypozyczenia w where w.idk = k.rid and w.data_zwr is null)")}),
            // A book deleted from the catalogue leaves in its loans what it was.
            statements(QStringLiteral("tytuł, numer i autor usuniętej książki w jej wypożyczeniach"),
                       {QStringLiteral("alter table wypozyczenia add tytul t_tekst, add nrinw t_tekst, "
                                       "add autor t_tekst")}),
            // The diary searches a folded copy of each note (see notesearch.h).
            statements(QStringLiteral("kopia notatek do wyszukiwania"),
                       {QStringLiteral("alter table org add do_szukania varchar(%1) character set utf8")
                            .arg(NoteSearch::maxLength)}),
            {QStringLiteral("wypełnienie kopii notatek do wyszukiwania"), fillNoteSearch},
            changeEvents(QStringLiteral("zdarzenia zmian tabel dla list innych komputerów"), mainTables),
            // The school's settings, the same for every computer (see
            // schoolsettings.h), and then those of the former .ini files.
            tableWithChangeEvent(QStringLiteral("ustawienia szkoły w bazie danych"), QStringLiteral("ustawienia"),
                                 QStringLiteral("create table ustawienia ("
                                                "klucz varchar(100) character set utf8 not null "
                                                "constraint pk_ustawienia primary key, "
                                                "wartosc varchar(4000) character set utf8)")),
            {QStringLiteral("przeniesienie ustawień szkoły z plików .ini do bazy danych"), moveSchoolSettings},
            // Leavers stay pupils without a class, so that their loans and
            // notes keep their key (see schoolyear.h); the school-wide
            // settings of the year's turn go with the institution type.
            statements(QStringLiteral("archiwum absolwentów i ustawienia roku szkolnego"),
                       {QStringLiteral("alter table uczniowie add absolwent_rok t_tekst, add absolwent_klasa t_tekst, "
                                       "add absolwent_nr integer"),
                        QStringLiteral("alter table ver add absolwenci_lat integer, add ostatni_rok integer")}),
            // A withdrawn book stays in the catalogue, marked by the day it
            // left (KSIAZKI.WYCOFANA, read with every book at no cost), with
            // its withdrawal in the register UBYTKI; a loan that ended
            // without the book coming back says how (ZAKONCZENIE).
            tablesWithChangeEvents(
                QStringLiteral("rejestr ubytków książek"), {QStringLiteral("ubytki")},
                {QStringLiteral("create table ubytki ("
                                "id integer generated by default as identity constraint pk_ubytki primary key, "
                                "idksiazki integer not null, "
                                "data date not null, "
                                "powod varchar(40) character set utf8 not null, "
                                "nr_dokumentu t_tekst, "
                                "iducznia integer, uczen t_tekst, klasa t_tekst, "
                                "rozliczenie varchar(20) character set utf8, "
                                "wartosc t_tekst, "
                                "idskontrum integer, "
                                "wpisano timestamp default current_timestamp)"),
                 // One withdrawal a book: two computers cannot both withdraw it.
                 QStringLiteral("create unique index ix_ubytki_idksiazki on ubytki (idksiazki)"),
                 QStringLiteral("create index ix_ubytki_data on ubytki (data)"),
                 QStringLiteral("alter table ksiazki add wycofana date"),
                 QStringLiteral("alter table wypozyczenia add zakonczenie varchar(40) character set utf8")}),
            // The inventory book's columns: when a book was entered and where
            // it came from (purchase, gift ...).
            statements(QStringLiteral("data wpisu i źródło książki w księdze inwentarzowej"),
                       {QStringLiteral("alter table ksiazki add data_wpisu date, add zrodlo t_tekst")}),
            // Stocktakes: at most one open (OTWARTE is 1 only while it is, and
            // unique), each scan stored as it comes.
            tablesWithChangeEvents(
                QStringLiteral("skontrum księgozbioru"), {QStringLiteral("skontra"), QStringLiteral("skontrum_skany")},
                {QStringLiteral("create table skontra ("
                                "id integer generated by default as identity constraint pk_skontra primary key, "
                                "rozpoczete timestamp not null, "
                                "zakonczone timestamp, "
                                "otwarte smallint constraint uq_skontra_otwarte unique, "
                                "uwagi t_tekst)"),
                 QStringLiteral("create table skontrum_skany ("
                                "id integer generated by default as identity "
                                "constraint pk_skontrum_skany primary key, "
                                "idskontrum integer not null, "
                                "nrinw t_tekst not null, "
                                "idksiazki integer, "
                                "czas timestamp default current_timestamp)"),
                 QStringLiteral("create index ix_skontrum_skany_idskontrum on skontrum_skany (idskontrum)")}),
            // The lending desk finds a scanned number among 100,000 books at
            // once through an index on the number's key (see inventorynumbers.h).
            statements(QStringLiteral("indeks numerów inwentarzowych dla wypożyczalni"),
                       {QStringLiteral("create index ix_ksiazki_nrinw_klucz on ksiazki computed by (%1)")
                            .arg(InventoryNumbers::storedKey)}),
            // The books' changed rows for the other computers' catalogues (see
            // changelog.h), written only through the network.
            tablesWithChangeEvents(QStringLiteral("dziennik zmienionych wierszy dla list innych komputerów"),
                                   {changeLogTable()}, changeLogStatements()),
            // Roles are kept per file by the engine: each file gets its own.
            // It grants what every step above made. A step after it grants
            // its own tables (Schema::grantTable; what each role may do with
            // them is their line in Schema::objectRights).
            schoolRoles(QStringLiteral("role użytkowników szkoły i ich uprawnienia")),
            // A withdrawal keeps the register's number given when it was made:
            // its year's (of its date) next, never given again.
            statements(QStringLiteral("numery pozycji rejestru ubytków"),
                       {QStringLiteral("alter table ubytki add rok smallint, add nr integer, add anulowano date")}),
            {QStringLiteral("numery dawnych pozycji rejestru ubytków"), numberFormerWithdrawals},
            // A closed stocktake keeps its record as it was at the close (see
            // stocktake.h), to be printed again.
            statements(QStringLiteral("protokoły zakończonych skontrów"),
                       {QStringLiteral("alter table skontra add protokol blob sub_type 0")}),
            closedSchoolYears(),
            timetablesToDrop(),
            // The library reads no pupil's notes nor writes the backups'
            // settings, no role alters the schema's version or the change
            // log: what was granted more widely before is taken back.
            rightsByList(QStringLiteral("uprawnienia ról według listy obiektów bazy"), SchemaFile::Main),
        },
        // bazadyrplan.fdb
        {
            changeEvents(QStringLiteral("zdarzenia zmian tabel dla list innych komputerów"), planTables),
            // On a server installation each class's timetable, byte for byte
            // as its file in "plany" would hold it; the version counts the
            // saves, so that a save over another computer's is noticed.
            tableWithChangeEvent(QStringLiteral("plany zajęć klas w bazie danych"), QStringLiteral("plany_pliki"),
                                 QStringLiteral("create table plany_pliki ("
                                                "idklasy integer not null constraint pk_plany_pliki primary key, "
                                                "tresc blob sub_type 0 not null, "
                                                "wersja integer not null, "
                                                "zmieniono timestamp not null, "
                                                "zmienil varchar(63) character set utf8)")),
            // As in the main list: steps after it grant their own tables.
            schoolRoles(QStringLiteral("role użytkowników szkoły i ich uprawnienia")),
            rightsByList(QStringLiteral("uprawnienia ról według listy obiektów bazy"), SchemaFile::Plan),
        },
    };
    return steps;
}

int installationVersion(const UpgradeSteps &steps)
{
    return int(steps.main.size() + steps.plan.size());
}

int storedVersion(Connection &db)
{
    if (!hasVersionTable(db))
        return 0;
    int version = 0;
    db.run(QStringLiteral("select max(wersja) from ") + versionTable, {}, [&](QSqlQuery &query) {
        if (query.next())
            version = query.value(0).toInt();
    });
    return version;
}

bool behind(Connection &main, Connection &plan, const UpgradeSteps &steps)
{
    return storedVersion(main) < steps.main.size() || storedVersion(plan) < steps.plan.size();
}

void upgradeDatabase(Connection &db, const QList<UpgradeStep> &steps)
{
    int version = storedVersion(db);
    if (version >= steps.size())
        return;
    // The table first, committed on its own: only then can a step's
    // transaction write the version into it.
    if (!hasVersionTable(db))
        db.run(QStringLiteral("create table %1 (wersja integer not null constraint pk_wersja_schematu primary key)")
                   .arg(versionTable),
               {}, [](QSqlQuery &) {});
    int rows = 0;
    db.run(QStringLiteral("select count(*) from ") + versionTable, {}, [&](QSqlQuery &query) {
        if (query.next())
            rows = query.value(0).toInt();
    });
    if (rows == 0)
        db.execute(QStringLiteral("insert into %1 (wersja) values (?)").arg(versionTable), {version});

    for (; version < steps.size(); ++version) {
        const UpgradeStep &step = steps.at(version);
        try {
            Transaction transaction(&db);
            step.apply(db);
            db.execute(QStringLiteral("update %1 set wersja = ?").arg(versionTable), {version + 1});
            transaction.commit();
        } catch (const DbError &error) {
            throw DbError(QStringLiteral("Krok %1 aktualizacji bazy danych %2 (%3) nie powiódł się:\n%4")
                              .arg(version + 1)
                              .arg(QDir::toNativeSeparators(db.database()), step.description, error.message()));
        }
    }
}

QStringList upgradeInstallation(const QString &folder, const UpgradeSteps &steps, const QDateTime &now)
{
    struct File
    {
        QString path;
        const QList<UpgradeStep> *steps;
        QString copy;
    };
    // A server installation's databases are upgraded once connected; files
    // left in its folder (kept after a move to the server) are nobody's data.
    if (DatabaseLocation::read(folder).isServer())
        return {};
    QList<File> files = {{folder + mainDatabaseFile, &steps.main, {}}, {folder + planDatabaseFile, &steps.plan, {}}};

    bool behind = false;
    QList<int> versions;
    for (const File &file : std::as_const(files)) {
        if (!QFileInfo::exists(file.path))
            return {};
        // A file that cannot be opened cannot be upgraded either: connecting
        // reports it, in the program's own words.
        const std::optional<int> version = versionOf(file.path);
        if (!version)
            return {};
        versions << *version;
        behind = behind || *version < file.steps->size();
    }
    if (!behind)
        return {};

    // The copies, made while no connection holds the files, each whole
    // before it takes its name.
    const QString suffix = copySuffix(folder, now);
    QStringList copies;
    for (File &file : files) {
        file.copy = file.path + copyInfix + suffix;
        if (!copyWhole(file.path, file.copy)) {
            for (const QString &copy : std::as_const(copies))
                QFile::remove(copy);
            throw DbError(QStringLiteral("Nie można zrobić kopii %1 przed aktualizacją bazy danych; niczego nie "
                                         "zmieniono. Sprawdź, czy w folderze jest wolne miejsce i czy wolno w nim "
                                         "zapisywać.")
                              .arg(QDir::toNativeSeparators(file.copy)));
        }
        copies << file.copy;
    }
    removeEarlierPairs(folder, suffix, versions[0], versions[1]);

    try {
        for (const File &file : std::as_const(files)) {
            Connection db(QStringLiteral("upgrade"));
            db.setDatabase(file.path);
            db.connect();
            upgradeDatabase(db, *file.steps);
        }
    } catch (const DbError &error) {
        // Every connection is closed by now: the files can be put back.
        // Each file replaced by its copy in one step: never a moment without it.
        QStringList unrestored;
        for (const File &file : std::as_const(files)) {
            if (!copyWhole(file.copy, file.path))
                unrestored << QDir::toNativeSeparators(file.copy);
        }
        if (!unrestored.isEmpty()) {
            throw DbError(QStringLiteral("%1\n\nNie udało się przywrócić plików baz danych sprzed aktualizacji. "
                                         "Ich kopie to: %2. Zamknij program i skopiuj je na miejsce plików "
                                         "%3 i %4.")
                              .arg(error.message(), unrestored.join(QStringLiteral(", ")), mainDatabaseFile,
                                   planDatabaseFile));
        }
        for (const QString &copy : std::as_const(copies))
            QFile::remove(copy);
        throw DbError(QStringLiteral("%1\n\nBazy danych przywrócono do stanu sprzed aktualizacji. Ta wersja programu "
                                     "nie może z nich korzystać, dopóki aktualizacja się nie powiedzie.")
                          .arg(error.message()));
    }
    return copies;
}

bool upgradeServerDatabases(Connection &main, Connection &plan, const UpgradeSteps &steps)
{
    bool upgraded = false;
    for (const auto &[db, fileSteps] : {std::pair{&main, &steps.main}, std::pair{&plan, &steps.plan}}) {
        int version = 0;
        try {
            version = storedVersion(*db);
        } catch (const DbError &error) {
            // A user the version table is not granted to cannot upgrade
            // either (the steps need the owner's rights): the first start
            // by the school's administrator does it.
            if (error.status().sqlCode == -551)
                continue;
            throw;
        }
        if (version >= fileSteps->size())
            continue;
        upgraded = true;
        try {
            upgradeDatabase(*db, *fileSteps);
        } catch (const DbError &error) {
            throw DbError(QStringLiteral("%1\n\nBaza danych na serwerze %2 pozostała w stanie sprzed tego kroku. Ta "
                                         "wersja programu nie może z niej korzystać, dopóki aktualizacja się nie "
                                         "powiedzie: zamknij program na pozostałych komputerach i uruchom go "
                                         "ponownie.")
                              .arg(error.message(), db->host()));
        }
    }
    return upgraded;
}

QString upgradeNotice(const QStringList &copies)
{
    QStringList names;
    for (const QString &copy : copies)
        names << QStringLiteral("„%1”").arg(QDir::toNativeSeparators(copy));
    return QStringLiteral("Bazy danych zaktualizowano do wersji tego programu. Ich kopie sprzed aktualizacji to %1; "
                          "starsze kopie z tej samej wersji danych usunięto. Gdy program działa poprawnie, możesz "
                          "je usunąć.")
        .arg(names.join(QStringLiteral(" i ")));
}

} // namespace Ferolin::Schema
