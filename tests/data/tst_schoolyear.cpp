// The turn of the school year and the leavers' archive: the symbols classes
// are promoted to, a whole turn on a small school with books out (and the
// same turn refused part-way, which must leave the school as it was), two
// classes that would share a symbol, a leaver brought back, and anonymising,
// after which no name of an anonymised leaver is left in any text of either
// database. A year is closed once, and a turn cut after its commit has its
// timetables dropped at the next start.

#include "connection.h"
#include "connectionrows.h"
#include "dberror.h"
#include "firebirdenv.h"
#include "loans.h"
#include "schoolyear.h"
#include "testinstallation.h"
#include "timetablefiles.h"
#include "timetables.h"
#include "upgrades.h"
#include "withdrawals.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using namespace Ferolin;
using namespace Ferolin::SchoolYear;

namespace {

// Every text of every table of a file (columns of character, varchar and
// text blob type), each as "TABLE.COLUMN: value".
QStringList everyText(Connection &db)
{
    // The table and column names are gathered in full first; only then is each column read in a
    // second pass.
    QList<std::pair<QString, QString>> columns;
    // Names are trimmed because the system tables pad them with blanks, which would otherwise end
    // up inside the quoted identifiers below; system tables and views are left out.
    db.run(QStringLiteral("select trim(rf.rdb$relation_name), trim(rf.rdb$field_name) from rdb$relation_fields rf "
                          "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                          "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                          "where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null "
                          "and (f.rdb$field_type in (14, 37) or (f.rdb$field_type = 261 and f.rdb$field_sub_type = 1))"),
           {}, [&](QSqlQuery &query) {
               while (query.next())
                   columns.append({query.value(0).toString(), query.value(1).toString()});
           });
    QStringList texts;
    for (const auto &[table, column] : std::as_const(columns)) {
        // Quoting the names as stored keeps their exact case when the query is built.
        db.run(QStringLiteral("select \"%1\" from \"%2\"").arg(column, table), {}, [&](QSqlQuery &query) {
            // Null values are skipped; the others are kept with their source, for example
            // "UCZNIOWIE.NOTATKI: Uwagi o: …", so a failure shows where a name was left.
            while (query.next())
                if (!query.value(0).isNull())
                    texts << table + QLatin1Char('.') + column + QStringLiteral(": ") + query.value(0).toString();
        });
    }
    return texts;
}

// A small school: both files, each class with its timetable rows, hours
// and file.
struct School
{
    // Declared before the connections, so it is built first and destroyed after them.
    TestInstallation installation;
    Connection main{QStringLiteral("main")};
    Connection plan{QStringLiteral("plan")};

    // Connects to both files of the installation and makes sure the timetable folder exists before
    // any class file is written.
    School()
    {
        main.setDatabase(installation.filePath(Schema::mainDatabaseFile));
        main.connect();
        plan.setDatabase(installation.filePath(Schema::planDatabaseFile));
        plan.connect();
        QDir(installation.folder()).mkpath(timetableFolder);
    }

    // A class as the class dialog makes it, its key from the generator.
    void addClass(int id, const QString &symbol)
    {
        // Draws from the generator until it reaches the given key, so keys the program draws later
        // come after it: after classes 1 to 4 a new class gets a key above 4. If the generator is
        // already past the key, one value is drawn and the loop stops.
        while (main.nextValue(QStringLiteral("GEN_KLASY_ID")) < id) {
        }
        main.execute(QStringLiteral("insert into klasy (id, klasa) values (?, ?)"), {id, symbol});
        // Sixteen timetable rows, each with "matematyka" on Monday; state() and wholeTurn count
        // them and read that value back.
        for (int row = 0; row < 16; ++row)
            main.execute(QStringLiteral("insert into planl (idp, pon) values (?, ?)"), {id, QStringLiteral("matematyka")});
        // The class's hours go into the other file, under the same key.
        plan.execute(QStringLiteral("insert into godziny (id, pon) values (?, '8:00')"), {id});
        // Writes a small timetable file, so the class also has a file the turn can keep or remove.
        QFile file(timetableFile(installation.folder(), id));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("plan");
    }

    // Empty notes are stored as NULL, not as empty text. Returns the pupil's RID from the
    // RETURNING clause.
    QVariant addPupil(const QVariant &classId, const QString &name, const QString &notes = {})
    {
        return main
            .insertReturning(QStringLiteral("insert into uczniowie (idu, nazwisko, notatki) values (?, ?, ?) "
                                            "returning rid"),
                             {classId, name, notes.isEmpty() ? QVariant() : QVariant(notes)}, {QStringLiteral("RID")})
            .first();
    }

    // Lends a book as the lending window does; returned: as "Zwrot" does.
    void lend(const QString &title, const QVariant &pupil, const QString &name, const QString &symbol,
              const QDate &day, bool returned = false)
    {
        // Marks the book as lent to the name, then opens a loan due in 14 days.
        const QVariant book = main.insertReturning(QStringLiteral("insert into ksiazki (tytul, wypoz, wypozyczyl) "
                                                                  "values (?, 1, ?) returning rid"),
                                                   {title, name}, {QStringLiteral("RID")})
                                  .first();
        Loans::openLoan(main, book, pupil, name, symbol, day, day.addDays(14));
        // A returned book has its loan closed seven days after lending and its lending marks
        // cleared.
        if (returned) {
            Loans::closeOpenLoans(main, book, day.addDays(7));
            main.execute(QStringLiteral("update ksiazki set wypoz = 0, wypozyczyl = '' where rid = ?"), {book});
        }
    }

    bool hasFile(int id) const { return QFile::exists(timetableFile(installation.folder(), id)); }

    // Everything a turn may touch, to compare before and after.
    QStringList state()
    {
        // Classes, pupils with their archive fields, timetable rows per class, hours, loans, and
        // whether the files for keys 1 to 6 exist, each in a fixed order, so two calls compare
        // line by line.
        QStringList all = rows(main, QStringLiteral("select id, klasa from klasy order by id"))
                          + rows(main, QStringLiteral("select rid, idu, nazwisko, absolwent_rok, absolwent_klasa "
                                                      "from uczniowie order by rid"))
                          + rows(main, QStringLiteral("select idp, count(*), max(pon) from planl group by idp"))
                          + rows(plan, QStringLiteral("select id, pon from godziny order by id"))
                          + rows(main, QStringLiteral("select id, iducz, uczen, klasa, data_zwr from wypozyczenia "
                                                      "order by id"));
        for (int id = 1; id <= 6; ++id)
            all << QStringLiteral("file %1: %2").arg(id).arg(hasFile(id));
        return all;
    }
};

// 1a, VII b and 8a (its last year), a preschool group, and two books out.
std::unique_ptr<School> fixtureSchool()
{
    // Pupils: Ala and Bartek in 1a, Cezary in VII b, Dorota (with notes) and Ewa in 8a, Filip in
    // the group. Dorota has "Lalka" out and Bartek has "Potop".
    auto school = std::make_unique<School>();
    school->addClass(1, QStringLiteral("1a"));
    school->addClass(2, QStringLiteral("VII b"));
    school->addClass(3, QStringLiteral("8a"));
    school->addClass(4, QStringLiteral("Grupa 3-latków"));
    school->addPupil(1, QStringLiteral("Adamska Ala"));
    const QVariant bartek = school->addPupil(1, QStringLiteral("Borek Bartek"));
    school->addPupil(2, QStringLiteral("Cichy Cezary"));
    const QVariant dorota = school->addPupil(3, QStringLiteral("Dudek Dorota"), QStringLiteral("Laureatka konkursu"));
    school->addPupil(3, QStringLiteral("Ernest Ewa"));
    school->addPupil(4, QStringLiteral("Fik Filip"));
    const QDate day(2026, 5, 10);
    school->lend(QStringLiteral("Lalka"), dorota, QStringLiteral("Dudek Dorota"), QStringLiteral("8a"), day);
    school->lend(QStringLiteral("Potop"), bartek, QStringLiteral("Borek Bartek"), QStringLiteral("1a"), day);
    return school;
}

// Each entry gives the key, the current symbol, the new symbol and whether the class leaves: 8a
// leaves with no new symbol and the group keeps its own. The new "1a" may reuse the symbol because
// class 1 becomes 2a in the same turn.
YearTurn fixtureTurn(bool clearTimetables)
{
    YearTurn turn;
    turn.schoolYear = QStringLiteral("2025/2026");
    turn.clearTimetables = clearTimetables;
    turn.classes = {{1, QStringLiteral("1a"), QStringLiteral("2a"), false},
                    {2, QStringLiteral("VII b"), QStringLiteral("VIII b"), false},
                    {3, QStringLiteral("8a"), QString(), true},
                    {4, QStringLiteral("Grupa 3-latków"), QStringLiteral("Grupa 3-latków"), false}};
    turn.newClasses = {QStringLiteral("1a")};
    return turn;
}

// Each open loan as "pupil:class now/class at lending", sorted so the order openLoans gives does
// not matter.
QStringList classesOfLoans(Connection &db)
{
    QStringList result;
    for (const Loans::Loan &loan : Loans::openLoans(db))
        result << loan.pupil + QLatin1Char(':') + loan.classSymbol + QLatin1Char('/') + loan.classAtLending;
    result.sort();
    return result;
}

} // namespace

class TestSchoolYear : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void promotion_data();
    void promotion();
    void endingSchoolYear_data();
    void endingSchoolYear();
    void wholeTurn_data();
    void wholeTurn();
    void turnRefusedPartWayLeavesTheSchool_data();
    void turnRefusedPartWayLeavesTheSchool();
    void fileThatWillNotGoIsReported();
    void closedYearsDecide_data();
    void closedYearsDecide();
    void yearClosedTwiceIsRefused();
    void turnCutBeforeTheTimetablesGoIsFinishedAtTheStart();
    void sameSymbolTwiceRefused_data();
    void sameSymbolTwiceRefused();
    void leaverBroughtBack();
    void settingsDefaults();
    void anonymisingLeavesNoNameBehind();
    void leaversFoundAsOtherSearchesFind_data();
    void leaversFoundAsOtherSearchesFind();
};

// Sets up the Firebird environment once, before any test connects.
void TestSchoolYear::initTestCase()
{
    Firebird::prepareEnvironment();
}

// Each row gives a symbol, what it should be promoted to, whether it was read as a class, and the
// year read from it. A symbol that is not read stays as it is, with year 0.
void TestSchoolYear::promotion_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("promoted");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("year");

    QTest::newRow("number and letter") << "1a" << "2a" << true << 1;
    QTest::newRow("two digits") << "9c" << "10c" << true << 9;
    QTest::newRow("number, blank, letter") << "3 b" << "4 b" << true << 3;
    QTest::newRow("number alone") << "7" << "8" << true << 7;
    QTest::newRow("profile after the number") << "2 TI-1" << "3 TI-1" << true << 2;
    QTest::newRow("Roman with blank") << "VII b" << "VIII b" << true << 7;
    QTest::newRow("Roman into the next letter") << "VIII a" << "IX a" << true << 8;
    QTest::newRow("Roman four") << "III" << "IV" << true << 3;
    QTest::newRow("Roman, letter joined") << "IVc" << "Vc" << true << 4;
    QTest::newRow("Roman with a dash") << "II-d" << "III-d" << true << 2;
    QTest::newRow("preschool group") << "Grupa 3-latków" << "Grupa 3-latków" << false << 0;
    QTest::newRow("a name that begins like a numeral") << "Iskierki" << "Iskierki" << false << 0;
    QTest::newRow("a numeral not written so") << "IIII a" << "IIII a" << false << 0;
    QTest::newRow("lower-case letters") << "vii b" << "vii b" << false << 0;
    QTest::newRow("empty") << "" << "" << false << 0;
    QTest::newRow("a year, not a class") << "2026a" << "2026a" << false << 0;
}

void TestSchoolYear::promotion()
{
    QFETCH(QString, symbol);
    QFETCH(QString, promoted);
    QFETCH(bool, readable);
    QFETCH(int, year);
    const Promotion promotion = promote(symbol);
    QCOMPARE(promotion.symbol, promoted);
    QCOMPARE(promotion.readable, readable);
    QCOMPARE(promotion.year, year);
}

// Any day from June to September 1 of 2026 gives 2025/2026; a January day gives the year that
// began the autumn before.
void TestSchoolYear::endingSchoolYear_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("schoolYear");
    QTest::newRow("June") << QDate(2026, 6, 26) << "2025/2026";
    QTest::newRow("last of August") << QDate(2026, 8, 31) << "2025/2026";
    QTest::newRow("September") << QDate(2026, 9, 1) << "2025/2026";
    QTest::newRow("January") << QDate(2027, 1, 4) << "2026/2027";
}

void TestSchoolYear::endingSchoolYear()
{
    QFETCH(QDate, day);
    QFETCH(QString, schoolYear);
    QCOMPARE(SchoolYear::endingSchoolYear(day), schoolYear);
    // The end of "2025/2026" is read from its last four digits, 2026. A pair of years that are not
    // one apart, or a single year, gives no end.
    QCOMPARE(schoolYearEnd(schoolYear), std::optional<int>(schoolYear.right(4).toInt()));
    QCOMPARE(schoolYearEnd(QStringLiteral("2025/2027")), std::nullopt);
    QCOMPARE(schoolYearEnd(QStringLiteral("2025")), std::nullopt);
}

void TestSchoolYear::wholeTurn_data()
{
    QTest::addColumn<bool>("clearTimetables");
    QTest::newRow("timetables kept") << false;
    QTest::newRow("timetables cleared") << true;
}

// Counts for the fixture school: three classes go up (the group counts, though its symbol stays),
// 8a's two pupils leave, 8a is removed and one class is added, with no file left behind.
void TestSchoolYear::wholeTurn()
{
    QFETCH(bool, clearTimetables);
    const auto school = fixtureSchool();
    const TurnOutcome outcome =
        turnYear(school->main, school->plan, school->installation.folder(), fixtureTurn(clearTimetables));
    QCOMPARE(outcome.promoted, 3);
    QCOMPARE(outcome.leavers, 2);
    QCOMPARE(outcome.removedClasses, 1);
    QCOMPARE(outcome.addedClasses, 1);
    QVERIFY(outcome.filesLeft.isEmpty());

    // Keys kept, the leaving class gone, the new one after the others.
    const QStringList classes = rows(school->main, QStringLiteral("select id, klasa from klasy order by id"));
    // Classes 1, 2 and 4 keep their keys with new symbols; the new class is last.
    QCOMPARE(classes.mid(0, 3), (QStringList{"1|2a", "2|VIII b", "4|Grupa 3-latków"}));
    QCOMPARE(classes.size(), 4);
    // Its key is read from the "id|symbol" row.
    const QString newId = classes.at(3).section(QLatin1Char('|'), 0, 0);
    QCOMPARE(classes.at(3), newId + "|1a");
    QVERIFY(newId.toInt() > 4);

    // Leavers lose their class (shown as 0) and get the year and the class they left; Dorota's
    // notes stay with her.
    QCOMPARE(rows(school->main, QStringLiteral("select nazwisko, coalesce(idu, 0), absolwent_rok, absolwent_klasa, "
                                               "notatki from uczniowie order by nazwisko")),
             (QStringList{"Adamska Ala|1|-|-|-", "Borek Bartek|1|-|-|-", "Cichy Cezary|2|-|-|-",
                          "Dudek Dorota|0|2025/2026|8a|Laureatka konkursu", "Ernest Ewa|0|2025/2026|8a|-",
                          "Fik Filip|4|-|-|-"}));

    // The removed class's timetable rows, hours and file go; the others'
    // rows stay, their days cleared when asked; the new class has its rows.
    const QString kept = clearTimetables ? QStringLiteral("-") : QStringLiteral("matematyka");
    // With timetables cleared the Monday values of the kept classes go as well; the new class has
    // 16 empty rows.
    QCOMPARE(rows(school->main, QStringLiteral("select idp, count(*), max(pon) from planl group by idp order by idp")),
             (QStringList{"1|16|" + kept, "2|16|" + kept, "4|16|" + kept, newId + "|16|-"}));
    // Only the removed class's hours leave the plan file.
    QCOMPARE(rows(school->plan, QStringLiteral("select id, pon from godziny order by id")),
             (QStringList{"1|8:00", "2|8:00", "4|8:00"}));
    // The removed class's file always goes; the others' files go exactly when timetables are
    // cleared.
    QCOMPARE(school->hasFile(3), false);
    for (const int id : {1, 2, 4})
        QCOMPARE(school->hasFile(id), !clearTimetables);

    // The books follow their pupils: the leaver's shows the archive.
    QCOMPARE(classesOfLoans(school->main),
             (QStringList{"Borek Bartek:2a/1a", "Dudek Dorota:absolwent 2025/2026/8a"}));
    QCOMPARE(Loans::openLoanClasses(school->main), (QStringList{"2a", "absolwent 2025/2026"}));
    // The leaver's loan also carries the year she left in.
    QCOMPARE(Loans::openLoans(school->main, QStringLiteral("absolwent 2025/2026")).first().leftInYear, "2025/2026");

    // The archive lists them, with the class they left from.
    QStringList archived;
    // Each leaver as "name|class left|year|books out": Dorota still has one book, Ewa none.
    for (const Leaver &leaver : leavers(school->main))
        archived << QStringLiteral("%1|%2|%3|%4").arg(leaver.name, leaver.classSymbol, leaver.schoolYear).arg(leaver.booksOut);
    QCOMPARE(archived, (QStringList{"Dudek Dorota|8a|2025/2026|1", "Ernest Ewa|8a|2025/2026|0"}));
    // The lower-case search "ewa" finds one leaver, Ernest Ewa.
    QCOMPARE(leavers(school->main, QStringLiteral("ewa")).size(), 1);
}

void TestSchoolYear::turnRefusedPartWayLeavesTheSchool_data()
{
    // The trigger clause that makes the engine refuse one step of the turn.
    QTest::addColumn<QString>("trigger");
    // Each step of the turn, refused by the engine in turn.
    QTest::newRow("archiving the pupils") << "for uczniowie before update";
    QTest::newRow("removing the class") << "for klasy before delete";
    QTest::newRow("renaming a class") << "for klasy before update";
    QTest::newRow("clearing a timetable") << "for planl before update";
    QTest::newRow("adding the new class") << "for klasy before insert";
    QTest::newRow("removing the hours") << "for godziny before delete";
}

// Adds an exception and a trigger that raises it at the chosen step, in the file holding that
// table, then runs a whole turn that clears timetables. The turn must fail with the exception's
// text and leave every record, every file and the archive as before.
void TestSchoolYear::turnRefusedPartWayLeavesTheSchool()
{
    QFETCH(QString, trigger);
    const auto school = fixtureSchool();
    Connection &db = trigger.contains(QStringLiteral("godziny")) ? school->plan : school->main;
    // Statements that return no rows get an empty handler.
    db.run(QStringLiteral("create exception e_odmowa 'Odmowa zmiany'"), {}, [](QSqlQuery &) {});
    db.run(QStringLiteral("create trigger t_odmowa %1 as begin exception e_odmowa; end").arg(trigger), {},
           [](QSqlQuery &) {});
    const QStringList before = school->state();

    try {
        turnYear(school->main, school->plan, school->installation.folder(), fixtureTurn(true));
        QFAIL("the turn went through");
    } catch (const DbError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("Odmowa zmiany")), qPrintable(error.message()));
    }
    // state() includes the timetable files, so none may be gone even though this turn would remove
    // or clear them.
    QCOMPARE(school->state(), before);
    QVERIFY(leavers(school->main).isEmpty());
}

// Puts a folder with something inside where class 3's timetable file is, so the file removal fails
// while the records change.
void TestSchoolYear::fileThatWillNotGoIsReported()
{
    const auto school = fixtureSchool();
    // Where the leaving class's timetable file is, a folder that cannot go.
    const QString file = timetableFile(school->installation.folder(), 3);
    QVERIFY(QFile::remove(file));
    // The inner folder keeps the outer one from being removed as an empty folder.
    QVERIFY(QDir().mkpath(file + QStringLiteral("/zawartość")));

    const TurnOutcome outcome =
        turnYear(school->main, school->plan, school->installation.folder(), fixtureTurn(false));
    // The records changed all the same; the file is named for the user.
    QCOMPARE(outcome.removedClasses, 1);
    QCOMPARE(outcome.filesLeft.size(), 1);
    // The report begins with the native path and a space and bracket, with text after it.
    QVERIFY2(outcome.filesLeft.first().startsWith(QDir::toNativeSeparators(file) + QStringLiteral(" (")),
             qPrintable(outcome.filesLeft.first()));
    // The hours of the removed class went, so none are reported.
    QVERIFY(outcome.hoursLeft.isEmpty());
    QCOMPARE(rows(school->main, QStringLiteral("select count(*) from klasy where id = 3")), QStringList{"0"});
}

// Each row seeds closed years and leavers' years, then asks which year to propose on a day and
// whether closing a given year is refused.
void TestSchoolYear::closedYearsDecide_data()
{
    QTest::addColumn<QStringList>("closed"); // recorded by turns, each on 15.06 of its end at 10:30
    QTest::addColumn<QString>("closedBy");
    QTest::addColumn<QStringList>("leftIn"); // leavers' years
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<QString>("refused"); // part of the refusal; empty: allowed

    // A day before and a day after September 1, which decides the proposed year.
    const QDate june(2026, 6, 20);
    const QDate september(2026, 9, 2);
    QTest::newRow("nothing closed") << QStringList() << "SYSDBA" << QStringList() << june << "2025/2026"
                                    << "2025/2026" << "";
    // Closing 2025/2026 again is refused with the day and time of the first closing.
    QTest::newRow("closed in June, turned again in September")
        << QStringList{"2025/2026"} << "SYSDBA" << QStringList() << september << "2026/2027" << "2025/2026"
        << "Rok szkolny 2025/2026 został już zamknięty 15.06.2026 o 10:30. ";
    // Someone other than SYSDBA who closed the year is named in the refusal.
    QTest::newRow("closed by the office on a server")
        << QStringList{"2025/2026"} << "SEKRETARKA" << QStringList() << june << "2026/2027" << "2025/2026"
        << "zamknięty 15.06.2026 o 10:30 przez SEKRETARKA.";
    QTest::newRow("the year after the last closed") << QStringList{"2025/2026"} << "SYSDBA" << QStringList() << june
                                                    << "2026/2027" << "2026/2027" << "";
    // Years closed long before do not block the one proposed.
    QTest::newRow("closed long ago") << QStringList{"2021/2022", "2022/2023"} << "SYSDBA" << QStringList() << june
                                     << "2025/2026" << "2025/2026" << "";
    QTest::newRow("earlier than the last closed")
        << QStringList{"2024/2025", "2025/2026"} << "SYSDBA" << QStringList() << june << "2026/2027"
        << "2023/2024" << "Rok szkolny 2023/2024 jest wcześniejszy niż zamknięty już rok 2025/2026.";
    // An earlier version's turn left its year with the leavers alone.
    QTest::newRow("known from the leavers only")
        << QStringList() << "SYSDBA" << QStringList{"2024/2025", "2025/2026"} << september << "2026/2027"
        << "2025/2026" << "został już zamknięty wcześniej (jego absolwenci są w archiwum)";
}

// Records each closed year as closed on 15 June of its end year at 10:30 and adds one leaver per
// year in leftIn, then checks the proposal and the refusal text.
void TestSchoolYear::closedYearsDecide()
{
    QFETCH(QStringList, closed);
    QFETCH(QString, closedBy);
    QFETCH(QStringList, leftIn);
    QFETCH(QDate, day);
    QFETCH(QString, proposed);
    QFETCH(QString, closing);
    QFETCH(QString, refused);
    School school;
    for (const QString &year : closed)
        school.main.execute(QStringLiteral("insert into zamkniete_lata (rok, zamknieto, zamknal) values (?, ?, ?)"),
                            {year, QDateTime(QDate(year.right(4).toInt(), 6, 15), QTime(10, 30)), closedBy});
    for (const QString &year : leftIn)
        school.main.execute(QStringLiteral("insert into uczniowie (nazwisko, absolwent_rok, absolwent_klasa) "
                                           "values (?, ?, '8a')"),
                            {QStringLiteral("Absolwent %1").arg(year), year});

    QCOMPARE(proposedSchoolYear(school.main, day), proposed);
    const QString refusal = closingRefusal(school.main, closing);
    if (refused.isEmpty())
        QCOMPARE(refusal, QString());
    else
        QVERIFY2(refusal.contains(refused), qPrintable(refusal));
    // When SYSDBA closed the year, the refusal never names that user.
    if (closedBy == QLatin1String("SYSDBA"))
        QVERIFY2(!refusal.contains(QStringLiteral("SYSDBA")), qPrintable(refusal));
}

// The same year a second time would move every class up once more and
// archive two year-groups under one year: refused, nothing changed.
void TestSchoolYear::yearClosedTwiceIsRefused()
{
    // The first turn records 2025/2026 as closed by SYSDBA.
    const auto school = fixtureSchool();
    turnYear(school->main, school->plan, school->installation.folder(), fixtureTurn(true));
    const QStringList once = school->state();
    QCOMPARE(rows(school->main, QStringLiteral("select rok, zamknal from zamkniete_lata")),
             QStringList{"2025/2026|SYSDBA"});

    // A second turn for the same year, with symbols as the first one left them.
    YearTurn again = fixtureTurn(false);
    again.classes = {{1, QStringLiteral("2a"), QStringLiteral("3a"), false},
                     {2, QStringLiteral("VIII b"), QString(), true},
                     {4, QStringLiteral("Grupa 3-latków"), QStringLiteral("Grupa 3-latków"), false}};
    again.newClasses = {QStringLiteral("1b")};
    // The first turn's closing is stamped now, so the refusal quotes today's date.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    try {
        turnYear(school->main, school->plan, school->installation.folder(), again);
        QFAIL("the year was closed twice");
    } catch (const DbError &error) {
        QVERIFY2(error.message().startsWith(QStringLiteral("Rok szkolny 2025/2026 został już zamknięty %1").arg(today)),
                 qPrintable(error.message()));
    }
    // Nothing changed, the archive still has two leavers, and September proposes the next year.
    QCOMPARE(school->state(), once);
    QCOMPARE(leavers(school->main).size(), 2);
    QCOMPARE(proposedSchoolYear(school->main, QDate(2026, 9, 1)), QStringLiteral("2026/2027"));
}

// Killed once the turn's records are committed and before the cleared
// timetables' files go: the next start drops them, so that no class shows
// last year's lessons, and says so.
void TestSchoolYear::turnCutBeforeTheTimetablesGoIsFinishedAtTheStart()
{
    // Both connections are closed while a separate helper runs a turn on the same files and kills
    // itself once the records are committed; the test waits up to two minutes and expects a crash
    // exit.
    const auto school = fixtureSchool();
    const QString folder = school->installation.folder();
    school->main.disconnect();
    school->plan.disconnect();
    QProcess cutter;
    cutter.setProcessChannelMode(QProcess::ForwardedChannels);
    cutter.start(QStringLiteral(CUTTER_PATH), {QStringLiteral("turn"), folder});
    QVERIFY(cutter.waitForFinished(120000));
    QCOMPARE(cutter.exitStatus(), QProcess::CrashExit);
    school->main.connect();
    school->plan.connect();

    // The cut: the classes turned, their timetables cleared in the records,
    // last year's files still there.
    QCOMPARE(rows(school->main, QStringLiteral("select klasa from klasy order by id")),
             (QStringList{"2a", "VIII b", "9a", "Grupa 3-latków"}));
    // Every timetable row has lost its Monday value in the records, yet all four files are still
    // there.
    QCOMPARE(rows(school->main, QStringLiteral("select count(*) from planl where pon is not null")), QStringList{"0"});
    for (int id = 1; id <= 4; ++id)
        QVERIFY(school->hasFile(id));

    // The start-up pass drops the four files still owed, with none left behind, and its notice
    // counts them.
    const Timetables::Finished finished = Timetables::finishRemovals(school->main, school->plan, folder);
    QCOMPARE(finished.dropped, 4);
    QVERIFY(finished.left.isEmpty());
    for (int id = 1; id <= 4; ++id)
        QVERIFY(!school->hasFile(id));
    const QString notice = Timetables::startNotice(finished);
    QVERIFY2(notice.contains(QStringLiteral("planów zajęć: 4")), qPrintable(notice));
    // Said once: the next start has nothing left to do.
    QCOMPARE(Timetables::startNotice(Timetables::finishRemovals(school->main, school->plan, folder)), QString());
}

// Each row gives what 7a becomes, whether 8a leaves, the new classes, and the refusal expected.
void TestSchoolYear::sameSymbolTwiceRefused_data()
{
    QTest::addColumn<QString>("seventh"); // what 7a becomes
    QTest::addColumn<bool>("eighthLeaves");
    QTest::addColumn<QStringList>("newClasses");
    QTest::addColumn<QString>("message"); // empty: allowed

    QTest::newRow("both promoted to 8a")
        << "8a" << false << QStringList() << "Klasa „7a” i klasa „8a” miałyby ten sam symbol „8a”. Zmień jeden z nich.";
    // Symbols are compared regardless of case: "8A" clashes with 8a, and the message quotes the
    // symbol as "8a".
    QTest::newRow("the same but for case")
        << "8A" << false << QStringList() << "Klasa „7a” i klasa „8a” miałyby ten sam symbol „8a”. Zmień jeden z nich.";
    QTest::newRow("8a leaves: 7a may take its symbol") << "8a" << true << QStringList() << "";
    QTest::newRow("a new class as a promoted one")
        << "8b" << true << QStringList{"8b"} << "Klasa „7a” i nowa klasa „8b” miałyby ten sam symbol „8b”. Zmień jeden z nich.";
    // Blanks around a symbol are ignored, so " 1a " and "1a" clash.
    QTest::newRow("two new classes alike")
        << "8b" << true << QStringList{"1a", " 1a "} << "Nowa klasa „1a” i nowa klasa „1a” miałyby ten sam symbol „1a”. Zmień jeden z nich.";
    QTest::newRow("a class without a symbol") << " " << true << QStringList() << "Klasa „7a” nie ma symbolu.";
}

// The check alone must give the expected message; the turn must then pass when none is expected,
// or throw exactly that message and change nothing.
void TestSchoolYear::sameSymbolTwiceRefused()
{
    QFETCH(QString, seventh);
    QFETCH(bool, eighthLeaves);
    QFETCH(QStringList, newClasses);
    QFETCH(QString, message);

    School school;
    school.addClass(1, QStringLiteral("7a"));
    school.addClass(2, QStringLiteral("8a"));
    school.addPupil(2, QStringLiteral("Adamska Ala"));
    YearTurn turn;
    turn.schoolYear = QStringLiteral("2025/2026");
    turn.classes = {{1, QStringLiteral("7a"), seventh, false}, {2, QStringLiteral("8a"), QStringLiteral("8a"), eighthLeaves}};
    turn.newClasses = newClasses;
    QCOMPARE(refusal(turn), message);

    const QStringList before = school.state();
    try {
        turnYear(school.main, school.plan, school.installation.folder(), turn);
        QVERIFY(message.isEmpty());
    } catch (const DbError &error) {
        QCOMPARE(error.message(), message);
        QCOMPARE(school.state(), before);
    }
}

// Dorota comes first among the leavers after the turn; bringing her into class 2 (VIII b) clears
// her archive fields and keeps her notes.
void TestSchoolYear::leaverBroughtBack()
{
    const auto school = fixtureSchool();
    turnYear(school->main, school->plan, school->installation.folder(), fixtureTurn(false));
    const Leaver dorota = leavers(school->main).first();
    QCOMPARE(dorota.name, "Dudek Dorota");

    // Moved in error: back into a class, with her book and her notes.
    bringBack(school->main, dorota.id, 2);
    QCOMPARE(rows(school->main, QStringLiteral("select idu, absolwent_rok, absolwent_klasa, notatki from uczniowie "
                                               "where nazwisko = 'Dudek Dorota'")),
             QStringList{"2|-|-|Laureatka konkursu"});
    // Her open loan now shows VIII b and still the class it was lent in, 8a.
    QCOMPARE(classesOfLoans(school->main), (QStringList{"Borek Bartek:2a/1a", "Dudek Dorota:VIII b/8a"}));
    QCOMPARE(leavers(school->main).size(), 1);

    // Nowhere to go, or nobody to bring.
    const qint64 ewa = leavers(school->main).first().id;
    // Class 3 was removed in the turn, and Dorota is no longer a leaver, so both calls throw and
    // the archive keeps one leaver.
    QVERIFY_THROWS_EXCEPTION(DbError, bringBack(school->main, ewa, 3));
    QVERIFY_THROWS_EXCEPTION(DbError, bringBack(school->main, dorota.id, 2));
    QCOMPARE(leavers(school->main).size(), 1);
}

// The keeping period starts at its default and can be set. The last year, when not set, follows
// VER.TYP2: 0, 2 and 3 give 8, 1 gives 0.
void TestSchoolYear::settingsDefaults()
{
    School school;
    QCOMPARE(keepYears(school.main), defaultKeepYears);
    setKeepYears(school.main, 3);
    QCOMPARE(keepYears(school.main), 3);

    for (const auto &[type, year] : {std::pair{0, 8}, std::pair{1, 0}, std::pair{2, 8}, std::pair{3, 8}}) {
        school.main.execute(QStringLiteral("update ver set typ2 = ?"), {type});
        QCOMPARE(lastYear(school.main), year);
    }
    setLastYear(school.main, 6);
    QCOMPARE(lastYear(school.main), 6);
    // TYP2 is 3 here, whose default is 8, so reading 0 back shows that 0 is kept as a setting.
    setLastYear(school.main, 0);
    QCOMPARE(lastYear(school.main), 0);
}

void TestSchoolYear::anonymisingLeavesNoNameBehind()
{
    School school;
    school.addClass(1, QStringLiteral("8a"));
    struct Pupil
    {
        QString name;
        QString year;
        bool bookOut;
    };
    // Kept 5 years: on 13.12.2026 those who left by 2020/2021 are past it.
    const QList<Pupil> pupils{{QStringLiteral("Zawadzka Zuzanna"), QStringLiteral("2019/2020"), false},
                              {QStringLiteral("Żmuda Żaneta"), QStringLiteral("2020/2021"), false},
                              {QStringLiteral("Wrona Wiktor"), QStringLiteral("2020/2021"), false},
                              {QStringLiteral("Tomczyk Tadeusz"), QStringLiteral("2020/2021"), true},
                              {QStringLiteral("Sowa Stefan"), QStringLiteral("2021/2022"), false}};
    // Each leaver gets notes and a returned loan under their name. Tomczyk also has a book still
    // out, and Wrona and Sowa each lose a book and pay for it.
    for (const Pupil &pupil : pupils) {
        const QVariant id = school.addPupil(1, pupil.name, QStringLiteral("Uwagi o: ") + pupil.name);
        school.lend(QStringLiteral("Lalka"), id, pupil.name, QStringLiteral("8a"), QDate(2020, 3, 2), true);
        if (pupil.bookOut)
            school.lend(QStringLiteral("Potop"), id, pupil.name, QStringLiteral("8a"), QDate(2021, 3, 2));
        school.main.execute(QStringLiteral("update uczniowie set idu = null, absolwent_rok = ?, absolwent_klasa = '8a' "
                                           "where rid = ?"),
                            {pupil.year, id});
        // A book the leaver lost and paid for: the withdrawal register
        // names the reader.
        if (pupil.name == QStringLiteral("Wrona Wiktor") || pupil.name == QStringLiteral("Sowa Stefan")) {
            school.lend(QStringLiteral("Quo vadis"), id, pupil.name, QStringLiteral("8a"), QDate(2021, 5, 4));
            Withdrawals::Withdrawal lost;
            lost.bookId = rows(school.main, QStringLiteral("select max(rid) from ksiazki")).first().toLongLong();
            lost.date = QDate(2021, 6, 1);
            lost.reason = Withdrawals::lostByReader;
            lost.pupilId = id;
            lost.pupil = pupil.name;
            lost.classSymbol = QStringLiteral("8a");
            lost.settlement = Withdrawals::paid;
            Withdrawals::withdraw(school.main, lost, true);
        }
    }
    const QDate day(2026, 12, 13);
    QList<qint64> due;
    QStringList dueNames;
    for (const Leaver &leaver : pastKeeping(school.main, day, 5)) {
        due << leaver.id;
        dueNames << leaver.name;
    }
    // A leaver with a book still out waits for it.
    QCOMPARE(dueNames, (QStringList{"Wrona Wiktor", "Żmuda Żaneta", "Zawadzka Zuzanna"}));
    // On the last of August the 2020/2021 leavers are not yet past the five years, leaving only
    // Zawadzka.
    QCOMPARE(pastKeeping(school.main, QDate(2026, 8, 31), 5).size(), 1);

    QCOMPARE(anonymise(school.main, due), 3);
    QVERIFY(pastKeeping(school.main, day, 5).isEmpty());

    // Surnames are searched without regard to case over every text of both files.
    QStringList texts = everyText(school.main) + everyText(school.plan);
    for (const QString &name : {QStringLiteral("Zawadzka"), QStringLiteral("Żmuda"), QStringLiteral("Wrona")}) {
        const QStringList left = texts.filter(name, Qt::CaseInsensitive);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral("; "))));
    }
    // The scan sees names where they are.
    QVERIFY(!texts.filter(QStringLiteral("Sowa Stefan")).isEmpty());
    QVERIFY(!texts.filter(QStringLiteral("Tomczyk Tadeusz")).isEmpty());

    // Each anonymised leaver is renamed "Absolwent <year> nr <n>", numbered within the year, and
    // loses their notes.
    QCOMPARE(rows(school.main, QStringLiteral("select nazwisko, absolwent_rok, absolwent_nr, notatki from uczniowie "
                                              "where absolwent_nr is not null order by rid")),
             (QStringList{"Absolwent 2019/2020 nr 1|2019/2020|1|-", "Absolwent 2020/2021 nr 2|2020/2021|2|-",
                          "Absolwent 2020/2021 nr 1|2020/2021|1|-"}));
    // Loans still count: the returned ones (and the one ended by the loss)
    // carry the new name.
    QCOMPARE(rows(school.main, QStringLiteral("select count(*) from wypozyczenia where uczen starting with 'Absolwent'")),
             QStringList{"4"});
    QCOMPARE(rows(school.main, QStringLiteral("select count(*) from wypozyczenia")), QStringList{"8"});
    // The withdrawal register keeps the reader's loss and class, under the
    // new name; the leaver kept still has his own.
    QCOMPARE(rows(school.main, QStringLiteral("select uczen, klasa, rozliczenie from ubytki order by id")),
             (QStringList{"Absolwent 2020/2021 nr 1|8a|zapłacona", "Sowa Stefan|8a|zapłacona"}));
    // An anonymised leaver is not brought back.
    QVERIFY_THROWS_EXCEPTION(DbError, bringBack(school.main, due.first(), 1));
}

// Searches ignore letter marks both ways and case, trim blanks and match inside the name; an empty
// search lists every leaver.
void TestSchoolYear::leaversFoundAsOtherSearchesFind_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("no letter marks typed") << "dab" << QStringList{"Dąb Łucja"};
    QTest::newRow("capitals and marks") << "ŁUCJA" << QStringList{"Dąb Łucja", "Żółć Łucja"};
    QTest::newRow("marks typed, none stored") << "kośmider" << QStringList{"Kosmider Ola"};
    QTest::newRow("inside the name, blanks around") << "  olc " << QStringList{"Żółć Łucja"};
    QTest::newRow("nothing like it") << "xyz" << QStringList{};
    QTest::newRow("empty: everyone") << "" << QStringList{"Dąb Łucja", "Kosmider Ola", "Żółć Łucja"};
}

void TestSchoolYear::leaversFoundAsOtherSearchesFind()
{
    QFETCH(QString, search);
    QFETCH(QStringList, found);
    // Three leavers with no class, all from the same year.
    School school;
    for (const char *name : {"Żółć Łucja", "Dąb Łucja", "Kosmider Ola"})
        school.main.execute(QStringLiteral("insert into uczniowie (idu, nazwisko, absolwent_rok, absolwent_klasa) "
                                           "values (null, ?, '2025/2026', '8a')"),
                            {QString::fromUtf8(name)});
    QStringList names;
    for (const Leaver &leaver : leavers(school.main, search))
        names << leaver.name;
    // Sorted, since the order leavers() gives is not what is checked.
    names.sort();
    QCOMPARE(names, found);
}

QTEST_GUILESS_MAIN(TestSchoolYear)
#include "tst_schoolyear.moc"
