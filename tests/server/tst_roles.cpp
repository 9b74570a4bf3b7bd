// The school's roles, enforced by the server itself: a connection that
// ignores the program's pages (a plain connection with the role) is refused
// what its role may not do; the program logs each user in with the role
// granted, never as SYSDBA; and the head manages the users, the others may
// not.

#include "backgroundread.h"
#include "changenotifier.h"
#include "datamodule.h"
#include "dberror.h"
#include "privateserver.h"
#include "reminderletters.h"
#include "schemarights.h"
#include "schoolsettings.h"
#include "schoolusers.h"
#include "testhelpers.h"
#include "transaction.h"

#include <QSignalSpy>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>

#include <map>
#include <memory>

using namespace Ferolin;

// Lets Role be a column of the data tables below; QTest::addColumn<Role> and QFETCH need the type
// registered, or the _data functions would not build.
Q_DECLARE_METATYPE(Ferolin::Role)

namespace {

// A connection as a client of its own would make it: the user, the role,
// and any statement.
std::unique_ptr<Connection> connectAs(const ServerInstallation &installation, const ServerLogin &login, Role role,
                                      bool planDatabase = false)
{
    auto db = std::make_unique<Connection>(QStringLiteral("client"));
    const DatabaseLocation location = installation.location();
    db->setServer(location.host(), location.port(), login.user, login.password);
    // The role is named before connecting: the server gives an attachment a role's rights only
    // when the role comes with the login, so a client without it here would be refused even what
    // the role may do.
    db->setRole(Roles::name(role));
    // The plan flag picks the second file of the location, where lesson hours and the timetable's
    // sequence live; rows and objects of that file must pass true.
    db->setDatabase(planDatabase ? location.planDatabase() : location.mainDatabase());
    db->connect();
    // The caller owns the open connection; it stays attached until the pointer is destroyed, so
    // callers hold it for as long as their statements run.
    return db;
}

// The login refused by the program, with its words; empty when it connects.
QString loginRefusal(const ServerInstallation &installation, const ServerLogin &login)
{
    DataModule ndb;
    ndb.setServerLogin(login);
    // errorOf gives the words of what the connect threw; nothing thrown gives an empty string,
    // which alone would read as a successful login.
    const QString refusal = errorOf([&] { ndb.connectDatabases(installation.folder()); });
    // A connect that throws nothing but leaves the second connection closed still counts as
    // refused, so callers that check isEmpty() never take that case for a login that worked.
    if (refusal.isEmpty() && !ndb.ZConnection2->isConnected())
        return QStringLiteral("not connected");
    return refusal;
}

} // namespace

// One server installation with a head, an office and a library login serves every test function;
// tests that change accounts make their own users, so the three in m_users keep their roles
// throughout.
class TestRoles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase()
    {
        // The clients go before the installation, so no kept connection outlives the server it is
        // attached to.
        m_clients.clear();
        m_installation.reset();
    }
    void theEngineRefusesWhatTheRoleMayNot_data();
    void theEngineRefusesWhatTheRoleMayNot();
    void everyObjectAndRoleAsTheListSays_data();
    void everyObjectAndRoleAsTheListSays();
    void settingsEachRoleMayWrite_data();
    void settingsEachRoleMayWrite();
    void eachUserWorksInTheRoleGranted();
    void sysdbaAndLoginsWithoutARoleAreRefused();
    void theLibraryOpensOnlyItsDataSets();
    void theLibrarysLettersNameTheSchool();
    void theCatalogueReadInTheBackgroundWorksInTheRole_data();
    void theCatalogueReadInTheBackgroundWorksInTheRole();
    void onlyTheHeadManagesUsers();
    void usersAddedChangedAndRemoved();
    void aSecondHeadChangesWhatTheFirstGranted();
    void aChangeOfTheAccountIsToldAtOnce();
    void theEngineRefusalIsExplained();
    void newUserRefusals_data();
    void newUserRefusals();

private:
    // A plain client in role, to the main or the plan file, kept for the test.
    Connection &client(Role role, bool planDatabase);

    std::unique_ptr<ServerInstallation> m_installation;
    // The head is the installation's own login; the office and library logins are added in
    // initTestCase with their roles already granted.
    QMap<Role, ServerLogin> m_users;
    // Keyed by role and file, so at most one plain client per pair is opened, then reused by every
    // data row that asks for it.
    std::map<std::pair<Role, bool>, std::unique_ptr<Connection>> m_clients;
};

Connection &TestRoles::client(Role role, bool planDatabase)
{
    // operator[] inserts an empty pointer the first time a pair is asked for; the check below
    // fills it, and later calls return the same connection.
    std::unique_ptr<Connection> &kept = m_clients[{role, planDatabase}];
    if (!kept)
        kept = connectAs(*m_installation, m_users.value(role), role, planDatabase);
    return *kept;
}

void TestRoles::initTestCase()
{
    // Built once for all tests; initTestCase fails if the private server can't be made, and
    // nothing after it runs.
    m_installation = std::make_unique<ServerInstallation>();
    m_users.insert(Role::Dyrektor, m_installation->login());
    // addUser returns the login it created, with the role granted on the server.
    m_users.insert(Role::Sekretariat, m_installation->addUser(Role::Sekretariat, QStringLiteral("sek")));
    m_users.insert(Role::Biblioteka, m_installation->addUser(Role::Biblioteka, QStringLiteral("bib")));
    // A class with a pupil, a book and an employee, as the head keeps them.
    auto head = connectAs(*m_installation, m_installation->login(), Role::Dyrektor);
    // Pupil 1 and class 1 are the ids the library's loan rows in the data table refer to.
    head->execute(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
    head->execute(QStringLiteral("insert into uczniowie (idu, nazwisko) values (1, 'Kowalska Ala')"));
    // The book starts not lent (wypoz 0), so the library's lending row has a change to make.
    head->execute(QStringLiteral("insert into ksiazki (tytul, wypoz) values ('Pan Tadeusz', 0)"));
    // An employee row gives the library's refused reads and deletes of staff a non-empty table to
    // be refused on.
    head->execute(QStringLiteral("insert into pracownicy (nazwisko) values ('Nowak')"));
}

void TestRoles::theEngineRefusesWhatTheRoleMayNot_data()
{
    QTest::addColumn<Role>("role");
    QTest::addColumn<bool>("planDatabase");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");

    // Each row names the role, the file (true for the plan file), the statement and whether the
    // engine must let it through.
    const auto row = [](const char *name, Role role, bool plan, const char *sql, bool allowed) {
        QTest::newRow(name) << role << plan << QString::fromUtf8(sql) << allowed;
    };
    // The library: its catalogue and loans, reading the classes and pupils.
    row("library reads staff", Role::Biblioteka, false, "select count(*) from pracownicy", false);
    row("library reads the diary", Role::Biblioteka, false, "select count(*) from org", false);
    row("library reads the school", Role::Biblioteka, false, "select count(*) from szkola", true);
    row("library changes the school", Role::Biblioteka, false, "update szkola set nazwa = 'X'", false);
    row("library changes a pupil", Role::Biblioteka, false, "update uczniowie set nazwisko = 'X'", false);
    row("library adds a class", Role::Biblioteka, false, "insert into klasy (id, klasa) values (9, '9a')", false);
    // Taking a sequence's next value is a right of its own; the library is refused the class key
    // even apart from inserting classes.
    row("library takes a class key", Role::Biblioteka, false, "select gen_id(gen_klasy_id, 1) from rdb$database", false);
    // Lesson hours live in the plan file, so this row connects to it.
    row("library reads lesson hours", Role::Biblioteka, true, "select count(*) from godziny", false);
    // Their notes are confidential: the library reads the pupils without them.
    row("library reads pupils' notes", Role::Biblioteka, false, "select count(*) from uczniowie", false);
    // The view without notes is what the library reads instead of the table, refused above.
    row("library reads pupils", Role::Biblioteka, false, "select count(*) from uczniowie_bez_notatek", true);
    row("library reads classes", Role::Biblioteka, false, "select count(*) from klasy", true);
    // This updates every book, but the transaction in the test function rolls it back.
    row("library lends", Role::Biblioteka, false, "update ksiazki set wypoz = 1, wypozyczyl = 'Kowalska Ala'", true);
    row("library registers a loan", Role::Biblioteka, false,
        "insert into wypozyczenia (idk, iducz, uczen) values (1, 1, 'Kowalska Ala')", true);
    row("library adds an author", Role::Biblioteka, false, "insert into autorzy (autor) values ('Mickiewicz')", true);
    row("library withdraws a book", Role::Biblioteka, false,
        "insert into ubytki (idksiazki, data, powod) values (1, current_date, 'zniszczenie')", true);
    row("library opens a stocktake", Role::Biblioteka, false,
        "insert into skontra (rozpoczete, otwarte) values (current_timestamp, 1)", true);
    row("library scans for a stocktake", Role::Biblioteka, false,
        "insert into skontrum_skany (idskontrum, nrinw) values (1, 'A-1')", true);
    // The office: everything of the school's data.
    row("office reads staff", Role::Sekretariat, false, "select count(*) from pracownicy", true);
    // Class 8 differs from the head's class 1, so the insert can't fail for a duplicate key
    // instead of a right.
    row("office adds a class", Role::Sekretariat, false, "insert into klasy (id, klasa) values (8, '8a')", true);
    row("office takes a note key", Role::Sekretariat, false, "select gen_id(gen_org_id, 1) from rdb$database", true);
    row("office changes lesson hours", Role::Sekretariat, true, "insert into godziny (id, pon) values (8, '8:00')", true);
    row("office takes a timetable key", Role::Sekretariat, true, "select gen_id(gen_plang_id, 1) from rdb$database",
        true);
    // Neither may change the schema.
    row("office drops a table", Role::Sekretariat, false, "drop table bhp", false);
    // The head reading staff checks that the refusals above come from the roles, not from the
    // table.
    row("head reads staff", Role::Dyrektor, false, "select count(*) from pracownicy", true);
}

void TestRoles::theEngineRefusesWhatTheRoleMayNot()
{
    QFETCH(Role, role);
    QFETCH(bool, planDatabase);
    QFETCH(QString, sql);
    QFETCH(bool, allowed);

    // A fresh connection per row, not a kept one, so each statement starts from a connection on
    // which nothing else has run.
    auto db = connectAs(*m_installation, m_users.value(role), role, planDatabase);
    // Nothing of the test's data changes: every statement is rolled back.
    Transaction transaction(db.get());
    // The callback reads nothing: only whether the statement is accepted matters.
    const QString error = errorOf([&] { db->run(sql, {}, [](QSqlQuery &) {}); });
    // A refused row must fail with the engine's "no permission" words; a syntax error or a missing
    // table fails the row instead of passing it, and a statement that ran shows itself in the
    // message.
    if (allowed)
        QVERIFY2(error.isEmpty(), qPrintable(error));
    else
        QVERIFY2(error.contains(QStringLiteral("no permission")), qPrintable(error.isEmpty() ? sql : error));
}

namespace {

// The engine's refusal for want of a right, told from any other failure.
bool refusedForRights(const QString &error)
{
    // Any other error, such as a bad statement, is not a refusal, so a row expecting one fails on
    // it.
    return error.contains(QStringLiteral("no permission"));
}

// How a procedure of the list is called, with arguments it accepts.
const QMap<QString, QString> procedureCalls{
    {Schema::librarySettingProcedure,
     QStringLiteral("execute procedure %1 ('biblioteka/proba', '1')").arg(Schema::librarySettingProcedure)},
    {Schema::changeLogPurgeProcedure, QStringLiteral("execute procedure %1").arg(Schema::changeLogPurgeProcedure)},
    {Schema::changeLogTopProcedure, QStringLiteral("select numer from %1").arg(Schema::changeLogTopProcedure)},
};

} // namespace

void TestRoles::everyObjectAndRoleAsTheListSays_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<Role>("role");
    // One row for each object of the rights list and each role, named by both, so a failure says
    // which object and which role.
    for (const Schema::ObjectRights &line : Schema::objectRights()) {
        for (Role role : Roles::all())
            QTest::addRow("%s %s", qPrintable(line.name), qPrintable(Roles::name(role))) << line.name << role;
    }
}

// What the engine lets each role do with each object of the list, tried by
// a plain client in the role, as any program could: reading and writing
// a table or view, using a sequence, calling a procedure.
void TestRoles::everyObjectAndRoleAsTheListSays()
{
    QFETCH(QString, object);
    QFETCH(Role, role);
    // Dereferenced without a check: the object name came from objectRights() in the data function.
    const Schema::ObjectRights &line = *Schema::rightsOf(object);
    // Anything but None lets the role read or call; only Write lets it change a table or view.
    const Access access = line.of(role);
    QList<std::pair<QString, bool>> tries; // statement, whether the role may
    switch (line.kind) {
    case Schema::ObjectKind::Table:
    case Schema::ObjectKind::View: {
        QString column;
        // The object's first column, read by the head's kept client on the object's own file,
        // gives the writes below a real column to name.
        client(Role::Dyrektor, line.file == Schema::SchemaFile::Plan).run(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = ? "
                                 "order by rdb$field_position"),
                  {object}, [&](QSqlQuery &query) {
                      if (query.next())
                          column = query.value(0).toString();
                  });
        // A table or view without a column found would leave the update and insert statements
        // malformed, so the test stops here.
        QVERIFY(!column.isEmpty());
        // Each write has where 1 = 0 and touches no row, yet the engine still checks the right.
        // For klasy with first column ID the update is "update klasy set ID = ID where 1 = 0".
        tries << std::pair{QStringLiteral("select count(*) from %1").arg(object), access != Access::None}
              << std::pair{QStringLiteral("update %1 set %2 = %2 where 1 = 0").arg(object, column),
                           access == Access::Write}
              << std::pair{QStringLiteral("delete from %1 where 1 = 0").arg(object), access == Access::Write}
              << std::pair{QStringLiteral("insert into %1 (%2) select %2 from %1 where 1 = 0").arg(object, column),
                           access == Access::Write};
        break;
    }
    case Schema::ObjectKind::Sequence:
        // gen_id with step 0 reads the sequence without moving it.
        tries << std::pair{QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(object), access != Access::None};
        break;
    case Schema::ObjectKind::Procedure:
        // A procedure added to the rights list without a call in procedureCalls fails here with
        // these words instead of running an empty statement.
        QVERIFY2(procedureCalls.contains(object), "say here how the procedure is called");
        tries << std::pair{procedureCalls.value(object), access != Access::None};
        break;
    }
    // Both files when the object is in both.
    QList<bool> files;
    // Main alone tries the main file, Plan alone the plan file, and any other file value tries
    // both.
    if (line.file != Schema::SchemaFile::Plan)
        files << false;
    if (line.file != Schema::SchemaFile::Main)
        files << true;
    for (bool plan : std::as_const(files)) {
        // The kept client for this role and file, opened once across all rows.
        Connection &db = client(role, plan);
        for (const auto &[sql, allowed] : std::as_const(tries)) {
            // Nothing of the test's data changes: every statement is rolled back.
            Transaction transaction(&db);
            // The engine checks the rights as it prepares the statement.
            const QString error = errorOf([&] { db.run(sql, {}, [](QSqlQuery &) {}); });
            if (allowed)
                QVERIFY2(error.isEmpty(), qPrintable(sql + QStringLiteral(": ") + error));
            else
                QVERIFY2(refusedForRights(error), qPrintable(sql + QStringLiteral(": ") + (error.isEmpty() ? "allowed" : error)));
        }
    }
}

void TestRoles::settingsEachRoleMayWrite_data()
{
    QTest::addColumn<Role>("role");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("allowed");
    // The library's own settings every role sets; the backups' the head
    // alone (one backup kept, set by another role, would have the head's
    // next backup delete the others).
    for (Role role : Roles::all()) {
        const QString name = Roles::name(role);
        QTest::addRow("%s loan period", qPrintable(name)) << role << SchoolSettings::loanPeriodDays << true;
        QTest::addRow("%s next number", qPrintable(name)) << role << SchoolSettings::nextInventoryNumber << true;
        for (const QString &key : {SchoolSettings::backupsKept, SchoolSettings::backupOnClose})
            QTest::addRow("%s %s", qPrintable(name), qPrintable(key)) << role << key << (role == Role::Dyrektor);
    }
}

void TestRoles::settingsEachRoleMayWrite()
{
    QFETCH(Role, role);
    QFETCH(QString, key);
    QFETCH(bool, allowed);
    // The kept main-file client; each statement below stays inside the rolled-back transaction.
    Connection &db = client(role, false);
    Transaction transaction(&db); // rolled back
    // setValues throws on refusal; errorOf turns that into words, empty when the write went
    // through.
    const QString error = errorOf([&] { SchoolSettings::setValues(db, {{key, QStringLiteral("1")}}); });
    if (allowed) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Read back on the same connection inside the still-open transaction, so the uncommitted
        // write is seen.
        QCOMPARE(SchoolSettings::value(db, key).toString(), QStringLiteral("1"));
    } else {
        QVERIFY2(refusedForRights(error), qPrintable(error.isEmpty() ? QStringLiteral("allowed") : error));
    }
    // The procedure the others write through takes nothing but the library's.
    if (key.startsWith(Schema::librarySettingsKeyPrefix)) {
        // This runs for every role on the library's keys, the head's too, so the procedure refuses
        // a backup key even to the head; the head sets those keys only through setValues.
        const QString other = errorOf([&] {
            db.execute(QStringLiteral("execute procedure %1 (?, ?)").arg(Schema::librarySettingProcedure),
                       {SchoolSettings::backupsKept, QStringLiteral("1")});
        });
        QVERIFY2(other.contains(QStringLiteral("To ustawienie szkoły może zmienić tylko dyrektor.")), qPrintable(other));
    }
}

void TestRoles::eachUserWorksInTheRoleGranted()
{
    for (Role role : Roles::all()) {
        DataModule ndb;
        ndb.setServerLogin(m_users.value(role));
        // The module finds the role from the login alone; the test never tells it which role to
        // expect.
        ndb.connectDatabases(m_installation->folder());
        QCOMPARE(ndb.role(), role);
        // Both of the module's connections must carry the role, not only the one whose role was
        // found.
        for (Connection *connection : {ndb.ZConnection1, ndb.ZConnection2}) {
            QString current;
            connection->run(QStringLiteral("select current_role from rdb$database"), {}, [&](QSqlQuery &query) {
                QVERIFY(query.next());
                // Trimmed, so trailing blanks in the returned role don't fail the comparison with
                // the role's name.
                current = query.value(0).toString().trimmed();
            });
            QCOMPARE(current, Roles::name(role));
        }
    }
}

void TestRoles::sysdbaAndLoginsWithoutARoleAreRefused()
{
    // Both spellings, so the refusal does not depend on how the administrator typed the name.
    for (const QString &name : {QStringLiteral("SYSDBA"), QStringLiteral("sysdba")}) {
        const QString refusal = loginRefusal(*m_installation, {name, m_installation->server.sysdba().password});
        QVERIFY2(refusal.contains(QStringLiteral("nie loguje się administrator serwera (SYSDBA)")), qPrintable(refusal));
    }
    // A login of the server that this school never gave a role.
    const ServerLogin stranger = m_installation->server.freshLogin(QStringLiteral("obcy"));
    // The login is made through an administration connection, not SchoolUsers, so no role of the
    // school is granted to it.
    const auto admin = m_installation->administration(m_installation->location().mainDatabase());
    admin->execute(QStringLiteral("create user %1 password '%2'").arg(stranger.user, stranger.password));
    const QString refusal = loginRefusal(*m_installation, stranger);
    // Dropped before the check, so a failing check still leaves no stray login on the server.
    admin->execute(QStringLiteral("drop user ") + stranger.user);
    QVERIFY2(refusal.contains(QStringLiteral("nie ma w tej szkole żadnej roli")), qPrintable(refusal));
}

void TestRoles::theLibraryOpensOnlyItsDataSets()
{
    DataModule ndb;
    ndb.setServerLogin(m_users.value(Role::Biblioteka));
    ndb.connectDatabases(m_installation->folder());
    ndb.openDataSets();
    QStringList open;
    for (DataSet *dataSet : ndb.dataSets()) {
        if (dataSet->isActive())
            open << dataSet->objectName();
    }
    // The exact list in order: one data set more or less that the library opens fails here.
    QCOMPARE(open, (QStringList{QStringLiteral("tszkola"), QStringLiteral("qwyd"), QStringLiteral("qaut"), QStringLiteral("qksiazki"),
                                QStringLiteral("tklasy"), QStringLiteral("quczniowie"), QStringLiteral("ttyp")}));
    // The module's own count of what the role may read agrees with what opened.
    QCOMPARE(ndb.readableDataSets().size(), open.size());
    // The pupils of the class follow it, as the lending window shows them,
    // without their confidential notes.
    QCOMPARE(ndb.quczniowie->recordCount(), 1);
    QVERIFY(ndb.quczniowie->columnNames().contains(QStringLiteral("NAZWISKO")));
    QVERIFY(!ndb.quczniowie->columnNames().contains(QStringLiteral("NOTATKI")));
}

// The reminder letters and the library's yearly report name the school
// from its particulars, which the library's role reads (and may not change).
void TestRoles::theLibrarysLettersNameTheSchool()
{
    auto head = connectAs(*m_installation, m_installation->login(), Role::Dyrektor);
    head->execute(QStringLiteral("insert into szkola (nazwa, adres) values (?, ?)"),
                  {QStringLiteral("Szkoła Podstawowa nr 1"), QStringLiteral("ul. Polna 1, Łódź")});
    // The guard deletes the school's row even when a check below returns early, so later tests see
    // no school.
    const auto removeSchool = qScopeGuard([&] { head->execute(QStringLiteral("delete from szkola")); });
    // The head reads the row first, so a failure for the library below comes from its role, not
    // from missing data.
    QCOMPARE(Reports::schoolParticulars(*head).name, QStringLiteral("Szkoła Podstawowa nr 1"));
    auto library = connectAs(*m_installation, m_users.value(Role::Biblioteka), Role::Biblioteka);
    const Reports::SchoolParticulars school = Reports::schoolParticulars(*library);
    QCOMPARE(school.name, QStringLiteral("Szkoła Podstawowa nr 1"));
    QCOMPARE(school.address, QStringLiteral("ul. Polna 1, Łódź"));
}

void TestRoles::theCatalogueReadInTheBackgroundWorksInTheRole_data()
{
    QTest::addColumn<Role>("role");
    QTest::newRow("biblioteka") << Role::Biblioteka;
    QTest::newRow("sekretariat") << Role::Sekretariat;
}

// The read's own connection to the server is made as the user's: with the
// role too, or the server would give it none of the role's rights.
void TestRoles::theCatalogueReadInTheBackgroundWorksInTheRole()
{
    QFETCH(Role, role);
    DataModule ndb;
    ndb.setServerLogin(m_users.value(role));
    ndb.connectDatabases(m_installation->folder());
    // The spies are attached before openDataSets, so a signal sent while it runs is not missed.
    QSignalSpy failed(ndb.catalogueRead(), &BackgroundRead::failed);
    QSignalSpy ready(ndb.catalogueRead(), &BackgroundRead::ready);
    ndb.openDataSets(DataModule::Opening::LargeInBackground);
    // Waits up to a minute for either outcome; the next line prints the failure's first argument
    // if one came.
    QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty() || !failed.isEmpty(), 60000);
    QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
    QVERIFY(ndb.qksiazki->isActive());
    // The one book inserted in initTestCase.
    QCOMPARE(ndb.qksiazki->recordCount(), 1);
}

void TestRoles::onlyTheHeadManagesUsers()
{
    for (Role role : {Role::Sekretariat, Role::Biblioteka}) {
        SchoolUsers users(m_installation->location(), m_users.value(role));
        // Trying to add a head: the refusal must name the account's lack of rights, not some other
        // failure.
        const QString refusal = errorOf([&] { users.add(QStringLiteral("NIEDOSZLY"), QStringLiteral("Haslo-1"), Role::Dyrektor); });
        QVERIFY2(refusal.startsWith(QStringLiteral("Serwer nie pozwala temu kontu zarządzać użytkownikami")),
                 qPrintable(refusal));
        // Nor can they give themselves a stronger role.
        const QString own = errorOf([&] {
            // Each tries to make the other non-head account a head.
            users.changeRole(role == Role::Sekretariat ? m_users.value(Role::Biblioteka).user
                                                       : m_users.value(Role::Sekretariat).user,
                             Role::Dyrektor);
        });
        QVERIFY2(!own.isEmpty(), Roles::name(role).toUtf8());
        // Its own role is unchanged after the refused attempt.
        QVERIFY(roleAtLogin(*m_installation, m_users.value(role)) == role);
    }
    // The refused add left no login called NIEDOSZLY on the server.
    QVERIFY(!loginRefusal(*m_installation, {QStringLiteral("NIEDOSZLY"), QStringLiteral("Haslo-1")}).isEmpty());
}

void TestRoles::usersAddedChangedAndRemoved()
{
    SchoolUsers users(m_installation->location(), m_installation->login());
    const ServerLogin librarian = m_installation->server.freshLogin(QStringLiteral("nowa"));
    users.add(librarian.user, librarian.password, Role::Biblioteka);
    // The list shows the user with the role just granted, and the login gets it.
    QVERIFY(users.list().contains(SchoolUser{librarian.user, Role::Biblioteka}));
    QVERIFY(roleAtLogin(*m_installation, librarian) == Role::Biblioteka);

    users.changeRole(librarian.user, Role::Sekretariat);
    QVERIFY(users.list().contains(SchoolUser{librarian.user, Role::Sekretariat}));
    QVERIFY(roleAtLogin(*m_installation, librarian) == Role::Sekretariat);

    // A password with a single and double quotes, so setting it must quote them for the server;
    // the old password is refused next, the new one logs in.
    users.setPassword(librarian.user, QStringLiteral("Nowe'haslo \"2\""));
    QVERIFY(!loginRefusal(*m_installation, librarian).isEmpty());
    QVERIFY(roleAtLogin(*m_installation, {librarian.user, QStringLiteral("Nowe'haslo \"2\"")}) == Role::Sekretariat);

    // The head's own account stays: a school never loses its last head.
    const QString own = errorOf([&] { users.remove(m_installation->login().user); });
    QVERIFY2(own.startsWith(QStringLiteral("Nie możesz usunąć własnego konta")), qPrintable(own));
    const QString demoted = errorOf([&] { users.changeRole(m_installation->login().user, Role::Biblioteka); });
    QVERIFY2(demoted.startsWith(QStringLiteral("Nie możesz zmienić własnej roli")), qPrintable(demoted));

    users.remove(librarian.user);
    // Checked against the last role the user had before removal.
    QVERIFY(!users.list().contains(SchoolUser{librarian.user, Role::Sekretariat}));
    QVERIFY(!loginRefusal(*m_installation, {librarian.user, QStringLiteral("Nowe'haslo \"2\"")}).isEmpty());
}

void TestRoles::aSecondHeadChangesWhatTheFirstGranted()
{
    // The engine takes back only what the one revoking granted; the second
    // head must still be able to change what the first one set up.
    const ServerLogin secondHead = m_installation->addUser(Role::Dyrektor, QStringLiteral("dyr2"));
    // An account added in the library role, changed by the second head alone, who granted it
    // nothing at first.
    const ServerLogin pupilHelper = m_installation->addUser(Role::Biblioteka, QStringLiteral("pom"));
    SchoolUsers users(m_installation->location(), secondHead);
    users.changeRole(pupilHelper.user, Role::Sekretariat);
    QVERIFY(roleAtLogin(*m_installation, pupilHelper) == Role::Sekretariat);
    users.changeRole(pupilHelper.user, Role::Dyrektor);
    QVERIFY(roleAtLogin(*m_installation, pupilHelper) == Role::Dyrektor);
    // A head made by a head manages users in turn.
    SchoolUsers(m_installation->location(), pupilHelper).changeRole(secondHead.user, Role::Biblioteka);
    QVERIFY(roleAtLogin(*m_installation, secondHead) == Role::Biblioteka);
}

void TestRoles::aChangeOfTheAccountIsToldAtOnce()
{
    const ServerLogin clerk = m_installation->addUser(Role::Sekretariat, QStringLiteral("zmiana"));
    DataModule ndb;
    ndb.setServerLogin(clerk);
    ndb.connectDatabases(m_installation->folder());
    // The clerk's first connection watches the table of account changes; the spy is made next, so
    // no notification before it is counted.
    ndb.changeNotifier()->watch(ndb.ZConnection1, SchoolUsers::changeEventTable());
    QSignalSpy changes(ndb.changeNotifier(), &ChangeNotifier::tableChanged);
    // Waits again and again, skipping notifications of other tables; false once a wait runs out
    // without one for the accounts table.
    const auto announced = [&] {
        while (changes.wait(patientWait)) {
            if (changes.constLast().at(1).toString() == SchoolUsers::changeEventTable())
                return true;
        }
        return false;
    };
    SchoolUsers users(m_installation->location(), m_installation->login());

    users.changeRole(clerk.user, Role::Biblioteka);
    QVERIFY(announced());
    // Given the role the session started with, the change reads as a move from the office to the
    // library.
    const QString changed = SchoolUsers::accountChange(*ndb.ZConnection1, Role::Sekretariat);
    QVERIFY2(changed.contains(QStringLiteral("z „sekretariat” na „biblioteka”")), qPrintable(changed));
    // The head, whose role stands, is told nothing.
    auto head = connectAs(*m_installation, m_installation->login(), Role::Dyrektor);
    // The head's role still matches, so there is nothing to tell.
    QCOMPARE(SchoolUsers::accountChange(*head, Role::Dyrektor), QString());

    // Counting starts afresh for the removal.
    changes.clear();
    users.remove(clerk.user);
    QVERIFY(announced());
    const QString removed = SchoolUsers::accountChange(*ndb.ZConnection1, Role::Sekretariat);
    QVERIFY2(removed.startsWith(QStringLiteral("Dyrektor usunął Twoje konto")), qPrintable(removed));
}

void TestRoles::theEngineRefusalIsExplained()
{
    auto db = connectAs(*m_installation, m_users.value(Role::Biblioteka), Role::Biblioteka);
    const QString refusal = errorOf([&] { db->execute(QStringLiteral("delete from pracownicy")); });
    QVERIFY2(refusal.startsWith(QStringLiteral("Serwer odmówił: rola „biblioteka” nie pozwala na tę czynność.")),
             qPrintable(refusal));
    // The engine's own words follow the program's explanation, naming the right and the table.
    QVERIFY(refusal.contains(QStringLiteral("no permission for DELETE access to TABLE PRACOWNICY")));
}

void TestRoles::newUserRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("expected");

    QTest::newRow("quote in the name") << "o'brien" << "Haslo-1" << "Haslo-1" << "niedozwolone znaki";
    QTest::newRow("Polish letters") << "Łucja" << "Haslo-1" << "Haslo-1" << "niedozwolone znaki";
    QTest::newRow("the server's administrator") << "sysdba" << "Haslo-1" << "Haslo-1" << "zarezerwowana";
    QTest::newRow("a role's name") << "Biblioteka" << "Haslo-1" << "Haslo-1" << "zarezerwowana";
    QTest::newRow("passwords differ") << "ala" << "Haslo-1" << "Haslo-2" << "Hasła się różnią";
    // Both passwords empty and equal, so the add below runs too.
    QTest::newRow("no password") << "ala" << "" << "" << "Nie podano hasła";
    // ą takes two bytes in UTF-8, so the 200 letters make a 400-byte password.
    QTest::newRow("password of 200 Polish letters") << "ala" << QString(200, QChar(0x0105))
                                                    << QString(200, QChar(0x0105)) << "Hasło jest za długie";
}

void TestRoles::newUserRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, repeated);
    QFETCH(QString, expected);
    // Checked without the server; each row's words must be in the problem found.
    const QString problem = SchoolUsers::newUserProblem(name, password, repeated);
    QVERIFY2(problem.contains(expected), qPrintable(problem));
    // Sent anyway, the server is not asked: the same words come back.
    SchoolUsers users(m_installation->location(), m_installation->login());
    // Only when the two passwords match, since add takes one; it must then throw the very words
    // the local check gave, without asking the server.
    if (password == repeated)
        QCOMPARE(errorOf([&] { users.add(name, password, Role::Biblioteka); }), problem);
}

// A QCoreApplication with no GUI, whose event loop QSignalSpy::wait and QTRY_VERIFY_WITH_TIMEOUT
// need for signals to arrive.
QTEST_GUILESS_MAIN(TestRoles)
#include "tst_roles.moc"
