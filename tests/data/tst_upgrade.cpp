// Schema versions: an installation made by the first installation creator is
// upgraded in place at its next start, with copies of both files beside them,
// and a failed upgrade puts both files back as they were.

#include "connection.h"
#include "connectionrows.h"
#include "datamodule.h"
#include "dberror.h"
#include "firebirdenv.h"
#include "firebirdscript.h"
#include "installer.h"
#include "schemarights.h"
#include "testhelpers.h"
#include "testinstallation.h"
#include "transaction.h"
#include "upgrades.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Ferolin;

namespace {

const QDateTime upgradeTime(QDate(2026, 12, 12), QTime(18, 46, 0));

// What the first creator ran, statement by statement (comments may change).
QByteArray statementsHash(const QString &name)
{
    return QCryptographicHash::hash(Setup::scriptStatements(schemaScript(name)).join(QStringLiteral("\n;\n")).toUtf8(),
                                    QCryptographicHash::Sha256)
        .toHex()
        .left(16);
}

// A statement run on a file of the installation by a connection of its own.
QVariant onFile(const QString &file, const QString &sql, const QVariantList &values = {})
{
    Connection db(QStringLiteral("probe"));
    db.setDatabase(file);
    db.connect();
    QVariant first;
    db.run(sql, values, [&](QSqlQuery &query) {
        if (query.isSelect() && query.next())
            first = query.value(0);
    });
    return first;
}

int versionOf(const QString &file)
{
    Connection db(QStringLiteral("probe"));
    db.setDatabase(file);
    db.connect();
    return Schema::storedVersion(db);
}

} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstSchemaStaysAsItWas();
    void firstInstallationIsUpgradedInPlace();
    void newInstallationIsCurrent();
    void everyTablePostsItsChangeEvent();
    void embeddedChangesAreNotLogged();
    void everyObjectIsGrantedToTheSchoolRoles();
    void aTableOfALaterStepIsGranted();
    void tablesOfStepsAfterTheRolesAreGranted();
    void rightsTooBroadBeforeAreTakenBack();
    void failedStepPutsBothFilesBack_data();
    void failedStepPutsBothFilesBack();
    void interruptedStartsKeepTheNewestPairPerVersion();
    void notesGetTheirSearchCopy();
    void formerWithdrawalsKeepTheNumbersShown();

private:
    QString main() const { return m_folder + Schema::mainDatabaseFile; }
    QString plan() const { return m_folder + Schema::planDatabaseFile; }
    QStringList filesInFolder() const { return QDir(m_folder).entryList(QDir::Files, QDir::Name); }

    std::unique_ptr<QTemporaryDir> m_template; // the first creator's files with old classes
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestUpgrade::initTestCase()
{
    Firebird::prepareEnvironment();
    m_template = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ferolin-first-XXXXXX"));
    const QString folder = m_template->path() + QLatin1Char('/');
    createFirstVersionInstallation(folder);
    // Classes left by an older program with too few timetable rows, and one
    // with all of them.
    Connection db(QStringLiteral("fixture"));
    db.setDatabase(folder + Schema::mainDatabaseFile);
    db.connect();
    for (const auto &[id, rows] : {std::pair{7, 5}, std::pair{8, 16}, std::pair{9, 0}}) {
        db.execute(QStringLiteral("insert into klasy (id, klasa) values (?, ?)"), {id, QString::number(id) + "a"});
        for (int row = 0; row < rows; ++row)
            db.execute(QStringLiteral("insert into planl (idp) values (?)"), {id});
    }
    // Notes as the first program wrote them: Polish letters, nothing at
    // all, and a text too long for the search copy.
    db.execute(QStringLiteral("insert into org (id, data, tytul, opis) values (?, ?, ?, ?)"),
               {1, QDate(2026, 3, 1), QStringLiteral("Mały ŻÓŁW"), QStringLiteral("Wycieczka do Łodzi")});
    db.execute(QStringLiteral("insert into org (id) values (2)"));
    db.execute(QStringLiteral("insert into org (id, tytul, opis) values (?, ?, ?)"),
               {3, QStringLiteral("Długa"), QString(9000, QLatin1Char('a'))});
    db.disconnect();
    onFile(folder + Schema::planDatabaseFile, QStringLiteral("insert into godziny (id, pon) values (7, '8:00')"));
}

void TestUpgrade::init()
{
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ferolin-upgrade-XXXXXX"));
    m_folder = m_dir->path() + QLatin1Char('/');
    for (const QString &name : {Schema::mainDatabaseFile, Schema::planDatabaseFile})
        QVERIFY(QFile::copy(m_template->filePath(name), m_folder + name));
}

void TestUpgrade::cleanup()
{
    m_dir.reset();
}

void TestUpgrade::firstSchemaStaysAsItWas()
{
    // The files of the first installations were made by these statements; a
    // change of the schema belongs in an upgrade step, or old installations
    // and new ones would differ.
    QCOMPARE(statementsHash(QStringLiteral("dyrdb.sql")), QByteArray("9b60782845a05f4d"));
    QCOMPARE(statementsHash(QStringLiteral("bazadyrplan.sql")), QByteArray("d961a804a17bb693"));
}

void TestUpgrade::firstInstallationIsUpgradedInPlace()
{
    const Schema::UpgradeSteps &steps = Schema::upgradeSteps();
    QCOMPARE(versionOf(main()), 0);

    const QStringList copies = Schema::upgradeInstallation(m_folder, steps, upgradeTime);
    QCOMPARE(copies, (QStringList{main() + ".kopia-2026-12-12-184600", plan() + ".kopia-2026-12-12-184600"}));
    for (const QString &copy : copies)
        QVERIFY(QFileInfo(copy).size() > 0);
    QCOMPARE(versionOf(main()), steps.main.size());
    QCOMPARE(versionOf(plan()), steps.plan.size());

    // Every class has its 16 timetable rows; nothing else changed.
    for (int id : {7, 8, 9})
        QCOMPARE(onFile(main(), QStringLiteral("select count(*) from planl where idp = ?"), {id}).toInt(), 16);
    QCOMPARE(onFile(plan(), QStringLiteral("select pon from godziny where id = 7")).toString(), QStringLiteral("8:00"));

    // The program opens it as it opens a new one.
    {
        DataModule ndb;
        ndb.connectDatabases(m_folder);
        ndb.openDataSets();
        QCOMPARE(ndb.tklasy->recordCount(), 3);
    }

    // A current installation is left alone: no copies, no changes.
    const QStringList files = filesInFolder();
    QCOMPARE(Schema::upgradeInstallation(m_folder, steps, upgradeTime.addDays(1)), QStringList());
    QCOMPARE(filesInFolder(), files);
}

void TestUpgrade::newInstallationIsCurrent()
{
    TestInstallation installation;
    QCOMPARE(versionOf(installation.filePath(Schema::mainDatabaseFile)), Schema::upgradeSteps().main.size());
    QCOMPARE(versionOf(installation.filePath(Schema::planDatabaseFile)), Schema::upgradeSteps().plan.size());
    const QStringList files = QDir(installation.folder()).entryList(QDir::Files);
    QCOMPARE(Schema::upgradeInstallation(installation.folder()), QStringList());
    QCOMPARE(QDir(installation.folder()).entryList(QDir::Files), files);
}

// Other computers' lists follow a table only through its trigger's event: a
// table without one would go stale there without a word.
void TestUpgrade::everyTablePostsItsChangeEvent()
{
    TestInstallation installation;
    for (const QString &name : {Schema::mainDatabaseFile, Schema::planDatabaseFile}) {
        Connection db(QStringLiteral("probe"));
        db.setDatabase(installation.filePath(name));
        db.connect();
        QStringList tables;
        db.run(QStringLiteral("select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 "
                              "and rdb$view_blr is null and rdb$relation_name <> 'WERSJA_SCHEMATU' order by 1"),
               {}, [&](QSqlQuery &query) {
                   while (query.next())
                       tables << query.value(0).toString();
               });
        QVERIFY2(tables.size() >= 2, qPrintable(name));
        for (const QString &table : std::as_const(tables)) {
            // Type 114 fires after insert, update and delete alike.
            int triggers = 0;
            db.run(QStringLiteral("select count(*) from rdb$triggers where rdb$relation_name = ? "
                                  "and rdb$trigger_type = 114 and rdb$trigger_inactive = 0 "
                                  "and rdb$trigger_source containing ?"),
                   {table, QStringLiteral("post_event '%1'").arg(Schema::changeEventName(table))},
                   [&](QSqlQuery &query) { triggers = query.next() ? query.value(0).toInt() : 0; });
            QVERIFY2(triggers == 1, qPrintable(name + QLatin1Char(' ') + table));
        }
    }
}

// The change log serves the other computers of a server installation; an
// embedded program's writes of books cost no entry.
void TestUpgrade::embeddedChangesAreNotLogged()
{
    TestInstallation installation;
    Connection db(QStringLiteral("probe"));
    db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
    db.connect();
    db.execute(QStringLiteral("insert into ksiazki (rid, tytul) values (1, 'Lalka')"));
    db.execute(QStringLiteral("update ksiazki set tytul = 'Potop' where rid = 1"));
    db.execute(QStringLiteral("delete from ksiazki where rid = 1"));
    int entries = -1;
    db.run(QStringLiteral("select count(*) from %1").arg(Schema::changeLogTable()), {},
           [&](QSqlQuery &query) { entries = query.next() ? query.value(0).toInt() : -1; });
    QCOMPARE(entries, 0);
}

namespace {

// The rights of a role on the objects of a file, by object: the letters of
// the engine's rights on a table ("SIUDR"), "G" (usage) on a sequence, "X"
// (execute) on a procedure, each sorted.
QMap<QString, QString> rightsOf(Connection &db, const QString &role)
{
    QMap<QString, QString> rights;
    db.run(QStringLiteral("select trim(rdb$relation_name), trim(rdb$privilege) from rdb$user_privileges "
                          "where rdb$user = ? and rdb$user_type = 13 order by 1, 2"),
           {role}, [&](QSqlQuery &query) {
               while (query.next())
                   rights[query.value(0).toString()] += query.value(1).toString();
           });
    for (QString &letters : rights)
        std::sort(letters.begin(), letters.end());
    return rights;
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

const QString tablesQuery =
    QStringLiteral("select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag, 0) = 0 order by 1");
const QString sequencesQuery =
    QStringLiteral("select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag, 0) = 0 order by 1");
const QString proceduresQuery =
    QStringLiteral("select rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 order by 1");

// The letters the engine shows for what a role may do with an object.
QString letters(Schema::ObjectKind kind, Access access)
{
    if (access == Access::None)
        return {};
    switch (kind) {
    case Schema::ObjectKind::Table:
    case Schema::ObjectKind::View:
        return access == Access::Write ? QStringLiteral("DIRSU") : QStringLiteral("S");
    case Schema::ObjectKind::Sequence:
        return QStringLiteral("G");
    case Schema::ObjectKind::Procedure:
        return QStringLiteral("X");
    }
    return {};
}

// Objects a test makes outside the program's list, with what each role of
// DYREKTOR, SEKRETARIAT, BIBLIOTEKA is to have ("DIRSU", "S", "G" or "").
using Outside = QMap<QString, QStringList>;

// What the school's roles have in a file against the list of the roles'
// rights (Schema::objectRights): a line per object and role whose rights
// differ, an object of the file the list lacks, and one the list puts in
// the file that the file lacks.
QStringList grantProblems(Connection &db, Schema::SchemaFile file, const Outside &outside = {})
{
    QMap<QString, QStringList> expected; // object -> letters per role
    QStringList problems;
    const QStringList objects = catalogue(db, tablesQuery) + catalogue(db, sequencesQuery)
                                + catalogue(db, proceduresQuery);
    for (const QString &object : objects) {
        if (outside.contains(object)) {
            expected.insert(object, outside.value(object));
            continue;
        }
        const Schema::ObjectRights *line = Schema::rightsOf(object);
        if (!line || (line->file != file && line->file != Schema::SchemaFile::Both)) {
            problems << QStringLiteral("%1: not in the list of the roles' rights for this file").arg(object);
            continue;
        }
        QStringList roles;
        for (Role role : Roles::all())
            roles << letters(line->kind, line->of(role));
        expected.insert(object, roles);
    }
    for (const Schema::ObjectRights &line : Schema::objectRights()) {
        if ((line.file == file || line.file == Schema::SchemaFile::Both) && !objects.contains(line.name))
            problems << QStringLiteral("%1: in the list, not in the file").arg(line.name);
    }
    for (qsizetype r = 0; r < Roles::all().size(); ++r) {
        const QString role = Roles::name(Roles::all().at(r));
        const QMap<QString, QString> granted = rightsOf(db, role);
        QStringList seen = granted.keys() + expected.keys();
        seen.removeDuplicates();
        for (const QString &object : std::as_const(seen)) {
            if (!expected.contains(object) && !objects.contains(object))
                continue; // a system object's grant is none of the list's
            const QString want = expected.value(object).value(r);
            if (granted.value(object) != want && expected.contains(object))
                problems << QStringLiteral("%1: %2 has \"%3\", not \"%4\"")
                                .arg(object, role, granted.value(object), want);
        }
    }
    return problems;
}

QString grantAdvice(const QString &file, const QStringList &problems)
{
    return file + QStringLiteral(": the school's roles' rights differ from the list\n  ")
        + problems.join(QStringLiteral("\n  "))
        + QStringLiteral("\nEach object has its line in Schema::objectRights; a step after the roles' step grants "
                         "what it makes, in the same step: Schema::grantTable.");
}

} // namespace

void TestUpgrade::everyObjectIsGrantedToTheSchoolRoles()
{
    TestInstallation installation;
    for (const QString &name : {Schema::mainDatabaseFile, Schema::planDatabaseFile}) {
        Connection db(QStringLiteral("probe"));
        db.setDatabase(installation.filePath(name));
        db.connect();
        QVERIFY(!catalogue(db, tablesQuery).isEmpty() && !catalogue(db, sequencesQuery).isEmpty());
        const QStringList problems = grantProblems(
            db, name == Schema::mainDatabaseFile ? Schema::SchemaFile::Main : Schema::SchemaFile::Plan);
        QVERIFY2(problems.isEmpty(), qPrintable(grantAdvice(name, problems)));
    }
}

void TestUpgrade::aTableOfALaterStepIsGranted()
{
    TestInstallation installation;
    Connection db(QStringLiteral("probe"));
    db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
    db.connect();
    // A step after the roles' step that forgets the grants: each object it
    // made is named, for each role that lacks it.
    Schema::UpgradeSteps steps = Schema::upgradeSteps();
    steps.main << Schema::statements(QStringLiteral("zapomniane uprawnienia"),
                                     {QStringLiteral("create table zapomniana (a integer)"),
                                      QStringLiteral("create sequence gen_zapomniana")});
    Schema::upgradeDatabase(db, steps.main);
    // Not in the program's list: named as such.
    QCOMPARE(grantProblems(db, Schema::SchemaFile::Main),
             (QStringList{QStringLiteral("ZAPOMNIANA: not in the list of the roles' rights for this file"),
                          QStringLiteral("GEN_ZAPOMNIANA: not in the list of the roles' rights for this file")}));
    const Outside forgottenRights{{QStringLiteral("ZAPOMNIANA"), {"DIRSU", "DIRSU", ""}},
                                  {QStringLiteral("GEN_ZAPOMNIANA"), {"G", "G", ""}}};
    const QStringList forgotten = grantProblems(db, Schema::SchemaFile::Main, forgottenRights);
    QCOMPARE(forgotten, (QStringList{QStringLiteral("GEN_ZAPOMNIANA: DYREKTOR has \"\", not \"G\""),
                                     QStringLiteral("ZAPOMNIANA: DYREKTOR has \"\", not \"DIRSU\""),
                                     QStringLiteral("GEN_ZAPOMNIANA: SEKRETARIAT has \"\", not \"G\""),
                                     QStringLiteral("ZAPOMNIANA: SEKRETARIAT has \"\", not \"DIRSU\"")}));

    // As a later step does it: the table and its grants together; what
    // came before it, in a step of its own.
    steps.main << Schema::UpgradeStep{QStringLiteral("nowa tabela"), [](Connection &db) {
                                          db.run(QStringLiteral("create table proba (klucz varchar(40))"), {},
                                                 [](QSqlQuery &) {});
                                          db.run(QStringLiteral("create sequence gen_proba"), {}, [](QSqlQuery &) {});
                                          Schema::grantTable(db, QStringLiteral("proba"), Access::Read);
                                          Schema::grantSequence(db, QStringLiteral("gen_proba"));
                                      }}
               << Schema::grantTables(QStringLiteral("uprawnienia zapomnianej tabeli"),
                                      {{QStringLiteral("zapomniana"), Access::None}})
               << Schema::UpgradeStep{QStringLiteral("uprawnienia zapomnianej sekwencji"), [](Connection &db) {
                                          Schema::grantSequence(db, QStringLiteral("gen_zapomniana"));
                                      }};
    Schema::upgradeDatabase(db, steps.main);
    Outside withProba = forgottenRights;
    withProba.insert(QStringLiteral("PROBA"), {"DIRSU", "DIRSU", "S"});
    withProba.insert(QStringLiteral("GEN_PROBA"), {"G", "G", ""});
    const QStringList problems = grantProblems(db, Schema::SchemaFile::Main, withProba);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
}

// A file that got the roles before the library's withdrawal and stocktake
// steps (an installation of a program that had the roles first): the steps
// that come to it later grant their tables themselves.
void TestUpgrade::tablesOfStepsAfterTheRolesAreGranted()
{
    TestInstallation installation;
    Connection db(QStringLiteral("probe"));
    db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
    db.connect();
    for (const char *sql : {"drop table ubytki", "drop table skontrum_skany", "drop table skontra",
                            "alter table ksiazki drop wycofana", "alter table wypozyczenia drop zakonczenie"})
        db.run(QString::fromLatin1(sql), {}, [](QSqlQuery &) {});
    const QStringList later{QStringLiteral("rejestr ubytków książek"), QStringLiteral("skontrum księgozbioru")};
    QList<Schema::UpgradeStep> steps = Schema::upgradeSteps().main;
    for (const Schema::UpgradeStep &step : Schema::upgradeSteps().main) {
        if (later.contains(step.description))
            steps << step;
    }
    QCOMPARE(steps.size(), Schema::upgradeSteps().main.size() + later.size());
    Schema::upgradeDatabase(db, steps);
    QCOMPARE(Schema::storedVersion(db), steps.size());
    const QStringList problems = grantProblems(db, Schema::SchemaFile::Main);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
}

// An installation of the program before the list: the library read the
// pupils' notes and wrote every setting, every role wrote the schema's
// version and the change log. The step taking the rights to the list takes
// all that back, whoever granted it.
void TestUpgrade::rightsTooBroadBeforeAreTakenBack()
{
    TestInstallation installation;
    const QList<std::pair<QString, QStringList>> files{
        {Schema::mainDatabaseFile,
         {"drop procedure zapisz_ustawienie_biblioteki", "drop procedure usun_stare_zmiany",
          "drop procedure zmiany_numer", "drop exception ustawienie_dyrektora", "drop view uczniowie_bez_notatek",
          "grant all on ustawienia to biblioteka", "grant select on uczniowie to biblioteka",
          "grant all on zmiany to biblioteka", "grant usage on sequence gen_zmiany_id to biblioteka",
          "grant all on ustawienia to sekretariat", "grant all on wersja_schematu to sekretariat",
          "grant all on zmiany to sekretariat", "grant usage on sequence gen_zmiany_id to sekretariat",
          "grant all on wersja_schematu to dyrektor", "grant all on zmiany to dyrektor"}},
        {Schema::planDatabaseFile,
         {"grant all on wersja_schematu to sekretariat", "grant all on wersja_schematu to dyrektor"}}};
    for (const auto &[name, older] : files) {
        const bool isMain = name == Schema::mainDatabaseFile;
        Connection db(QStringLiteral("probe"));
        db.setDatabase(installation.filePath(name));
        db.connect();
        for (const QString &sql : older)
            db.run(sql, {}, [](QSqlQuery &) {});
        QVERIFY(!grantProblems(db, isMain ? Schema::SchemaFile::Main : Schema::SchemaFile::Plan).isEmpty());

        // The step alone, as an installation one step behind gets it.
        const QList<Schema::UpgradeStep> &steps = isMain ? Schema::upgradeSteps().main : Schema::upgradeSteps().plan;
        const auto step = std::find_if(steps.cbegin(), steps.cend(), [](const Schema::UpgradeStep &each) {
            return each.description == QStringLiteral("uprawnienia ról według listy obiektów bazy");
        });
        QVERIFY(step != steps.cend());
        Transaction transaction(&db);
        step->apply(db);
        transaction.commit();
        const QStringList problems = grantProblems(db, isMain ? Schema::SchemaFile::Main : Schema::SchemaFile::Plan);
        QVERIFY2(problems.isEmpty(), qPrintable(grantAdvice(name, problems)));
    }
}

void TestUpgrade::failedStepPutsBothFilesBack_data()
{
    QTest::addColumn<bool>("planFails");
    QTest::newRow("a later step of dyrdb.gdb fails") << false;
    QTest::newRow("bazadyrplan.fdb fails after dyrdb.gdb is done") << true;
}

void TestUpgrade::failedStepPutsBothFilesBack()
{
    QFETCH(bool, planFails);
    const Schema::UpgradeStep failing = Schema::statements(QStringLiteral("krok, który zawodzi"),
                                                           {QStringLiteral("insert into brak_tabeli values (1)")});
    Schema::UpgradeSteps steps = Schema::upgradeSteps();
    steps.main << Schema::statements(QStringLiteral("nowa tabela"), {QStringLiteral("create table proba (a integer)")});
    steps.plan << Schema::statements(QStringLiteral("nowa tabela"), {QStringLiteral("create table proba (a integer)")});
    (planFails ? steps.plan : steps.main) << failing;
    const QStringList files = filesInFolder();

    const QString message = errorOf([&] { Schema::upgradeInstallation(m_folder, steps, upgradeTime); });
    QVERIFY2(message.contains(QStringLiteral("krok, który zawodzi")) && message.contains(QStringLiteral("przywrócono")),
             qPrintable(message));

    // Both files as before: the steps that had been committed are gone too.
    QCOMPARE(filesInFolder(), files);
    QCOMPARE(versionOf(main()), 0);
    QCOMPARE(versionOf(plan()), 0);
    QCOMPARE(onFile(main(), QStringLiteral("select count(*) from planl where idp = 7")).toInt(), 5);
    for (const QString &file : {main(), plan()}) {
        QCOMPARE(onFile(file, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'PROBA'"))
                     .toInt(),
                 0);
    }

    // Mended, the same installation upgrades.
    QVERIFY(!Schema::upgradeInstallation(m_folder, Schema::upgradeSteps(), upgradeTime).isEmpty());
    QCOMPARE(versionOf(main()), Schema::upgradeSteps().main.size());
}

void TestUpgrade::interruptedStartsKeepTheNewestPairPerVersion()
{
    // Two starts cut short before any step was committed each left a pair
    // of copies of the first version; one cut after the first step of
    // dyrdb.gdb left a pair of that version.
    const auto pair = [&](const QString &stamp, const QString &from) {
        for (const QString &name : {Schema::mainDatabaseFile, Schema::planDatabaseFile})
            QVERIFY(QFile::copy(from + name, m_folder + name + ".kopia-" + stamp));
    };
    pair("2026-12-10-080000", m_folder);
    pair("2026-12-11-080000", m_folder);
    QTemporaryDir later;
    const QString laterFolder = later.path() + QLatin1Char('/');
    for (const QString &name : {Schema::mainDatabaseFile, Schema::planDatabaseFile})
        QVERIFY(QFile::copy(m_folder + name, laterFolder + name));
    {
        Connection db(QStringLiteral("later"));
        db.setDatabase(laterFolder + Schema::mainDatabaseFile);
        db.connect();
        Schema::upgradeDatabase(db, Schema::upgradeSteps().main.mid(0, 1));
    }
    pair("2026-12-11-090000", laterFolder);

    const QStringList copies = Schema::upgradeInstallation(m_folder, Schema::upgradeSteps(), upgradeTime);
    QCOMPARE(copies, (QStringList{main() + ".kopia-2026-12-12-184600", plan() + ".kopia-2026-12-12-184600"}));
    QCOMPARE(QDir(m_folder).entryList({"*.kopia-*"}, QDir::Files, QDir::Name),
             (QStringList{"bazadyrplan.fdb.kopia-2026-12-11-090000", "bazadyrplan.fdb.kopia-2026-12-12-184600",
                          "dyrdb.gdb.kopia-2026-12-11-090000", "dyrdb.gdb.kopia-2026-12-12-184600"}));
    QCOMPARE(versionOf(main() + ".kopia-2026-12-12-184600"), 0);

    // The user is told which copies are kept.
    const QString notice = Schema::upgradeNotice(copies);
    for (const QString &copy : copies)
        QVERIFY2(notice.contains(QDir::toNativeSeparators(copy)), qPrintable(notice));
}

void TestUpgrade::notesGetTheirSearchCopy()
{
    Schema::upgradeInstallation(m_folder, Schema::upgradeSteps(), upgradeTime);
    const QString copy = QStringLiteral("select do_szukania from org where id = ?");
    QCOMPARE(onFile(main(), copy, {1}).toString(), QStringLiteral("maly zolw\nwycieczka do lodzi"));
    QCOMPARE(onFile(main(), copy, {2}).toString(), QStringLiteral("\n"));
    // Too long for the column: left for the search to fold as it reads.
    QVERIFY(onFile(main(), copy, {3}).isNull());

    // A title or text changed without the copy clears it rather than leave
    // it stale; changed with it, the copy written stays.
    onFile(main(), QStringLiteral("update org set opis = 'Łódź' where id = 1"));
    QVERIFY(onFile(main(), copy, {1}).isNull());
    onFile(main(), QStringLiteral("update org set tytul = 'Kot', do_szukania = 'kot' where id = 2"));
    QCOMPARE(onFile(main(), copy, {2}).toString(), QStringLiteral("kot"));
    onFile(main(), QStringLiteral("update org set data = '2026-04-01' where id = 2"));
    QCOMPARE(onFile(main(), copy, {2}).toString(), QStringLiteral("kot"));
}

void TestUpgrade::formerWithdrawalsKeepTheNumbersShown()
{
    // Up to the step that gives withdrawals their numbers, with withdrawals
    // written as before it, out of date order over two years.
    const QList<Schema::UpgradeStep> &all = Schema::upgradeSteps().main;
    qsizetype numbering = 0;
    while (numbering < all.size() && all.at(numbering).description != "numery pozycji rejestru ubytków")
        ++numbering;
    QVERIFY(numbering < all.size());
    Connection db(QStringLiteral("withdrawals"));
    db.setDatabase(main());
    db.connect();
    Schema::upgradeDatabase(db, all.mid(0, numbering));
    for (const auto &[book, day] : {std::pair{1, "2026-02-01"}, std::pair{2, "2025-11-03"}, std::pair{3, "2026-01-20"},
                                    std::pair{4, "2026-01-20"}})
        db.execute(QStringLiteral("insert into ubytki (idksiazki, data, powod) values (?, ?, 'zniszczona')"),
                   {book, QString::fromLatin1(day)});
    Schema::upgradeDatabase(db, all);

    // The numbers the register showed: by date, then as written.
    QCOMPARE(rows(db, QStringLiteral("select idksiazki, rok, nr from ubytki order by idksiazki")),
             (QStringList{"1|2026|3", "2|2025|1", "3|2026|1", "4|2026|2"}));
    // A number is one withdrawal's.
    QVERIFY_THROWS_EXCEPTION(DbError, db.execute(QStringLiteral("insert into ubytki (idksiazki, data, powod, rok, nr) "
                                                                "values (5, '2026-05-05', 'zniszczona', 2026, 2)")));
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
