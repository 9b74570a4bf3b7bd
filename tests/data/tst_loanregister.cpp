// The register of loans: an installation whose books were lent before it
// existed keeps every loan through the upgrade, and the lists a librarian
// reads (open loans, the overdue ones, books out per pupil and class) answer
// from it.

#include "connection.h"
#include "connectionrows.h"
#include "firebirdenv.h"
#include "loans.h"
#include "testhelpers.h"
#include "testinstallation.h"
#include "upgrades.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;

namespace {

// Adds a book with only its title and returns the RID the insert hands back, so loans can refer to
// it.
qint64 insertBook(Connection &db, const QString &title)
{
    return db.insertReturning(QStringLiteral("insert into ksiazki (tytul) values (?) returning rid"), {title},
                              {QStringLiteral("RID")})
        .first()
        .toLongLong();
}

// Keeps the loans' order, so each comparison below checks both which loans came back and the order
// they came in.
QStringList titles(const QList<Loans::Loan> &loans)
{
    QStringList result;
    for (const Loans::Loan &loan : loans)
        result << loan.title;
    return result;
}

} // namespace

class TestLoanRegister : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void booksLentTheOldWayKeepTheirLoans();
    void openAndOverdueLists();
    void daysOverdue_data();
    void daysOverdue();
    void extendOnlyAnOpenLoan();
    void classOfTodayThroughThePupil();
    void deletedBookKeptInItsLoans();
    void classSymbolOrder_data();
    void classSymbolOrder();
    void classesOfLoansReadAsTheEngineGivesThem();
};

// Runs once before any test case, ahead of every connection the tests open.
void TestLoanRegister::initTestCase()
{
    Firebird::prepareEnvironment();
}

void TestLoanRegister::booksLentTheOldWayKeepTheirLoans()
{
    // The XXXXXX in the template is replaced to make a unique folder, which is removed when the
    // test ends.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ferolin-loans-XXXXXX"));
    // Ends with a slash because file names are appended to it directly.
    const QString folder = dir.path() + QLatin1Char('/');
    // The installation starts in its first layout, so the loans below exist only as flags and
    // names on the book rows.
    createFirstVersionInstallation(folder);
    {
        // The block ends this connection's lifetime before the upgrade opens the same database
        // file.
        Connection db(QStringLiteral("old"));
        db.setDatabase(folder + Schema::mainDatabaseFile);
        db.connect();
        // Class ids 1 and 2 are the keys the pupils' idu column points at.
        db.execute(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
        db.execute(QStringLiteral("insert into klasy (id, klasa) values (2, '2b')"));
        // Nowak Jan is in both classes, so a loan stored under that name cannot be tied to one
        // pupil.
        for (const auto &[classId, name] : {std::pair{1, "Adamska Ala"}, std::pair{1, "Nowak Jan"},
                                             std::pair{2, "Nowak Jan"}, std::pair{2, "Zych Ewa"}})
            db.execute(QStringLiteral("insert into uczniowie (idu, nazwisko) values (?, ?)"),
                       {classId, QString::fromUtf8(name)});
        // Lent to one pupil, to a name two pupils share, to nobody the
        // school knows; returned; never lent.
        db.execute(QStringLiteral("insert into ksiazki (tytul, wypoz, wypozyczyl) values "
                                  "('Lalka', 1, 'Adamska Ala')"));
        // This name is shared by two pupils, so the upgrade must leave this loan without a pupil
        // key or class.
        db.execute(QStringLiteral("insert into ksiazki (tytul, wypoz, wypozyczyl) values "
                                  "('Potop', 1, 'Nowak Jan')"));
        // This borrower matches no pupil at all.
        db.execute(QStringLiteral("insert into ksiazki (tytul, wypoz, wypozyczyl) values "
                                  "('Quo vadis', 1, 'Gość z biblioteki miejskiej')"));
        // A flag of 0 with an empty borrower counts as returned, so this book gets no loan row.
        db.execute(QStringLiteral("insert into ksiazki (tytul, wypoz, wypozyczyl) values ('Chłopi', 0, '')"));
        // Never lent: the flag and borrower keep their defaults.
        db.execute(QStringLiteral("insert into ksiazki (tytul) values ('Dziady')"));
    }

    // The test only requires the upgrade to give back a non-empty result.
    QVERIFY(!Schema::upgradeInstallation(folder).isEmpty());

    Connection db(QStringLiteral("upgraded"));
    db.setDatabase(folder + Schema::mainDatabaseFile);
    db.connect();
    // Ala's key is read as text so it can be compared with the joined row strings below.
    const QString ala = rows(db, QStringLiteral("select rid from uczniowie where nazwisko = 'Adamska Ala'")).first();
    // Only the three lent books get a loan row. Only Ala, whose name is unique, gains a pupil key
    // and class; the other two keep just the name. No loan has a lending, due or return date.
    QCOMPARE(rows(db, QStringLiteral("select k.tytul, w.iducz, w.uczen, w.klasa, w.data_wyp, w.termin, w.data_zwr "
                                     "from wypozyczenia w join ksiazki k on k.rid = w.idk order by k.tytul")),
             (QStringList{"Lalka|" + ala + "|Adamska Ala|1a|-|-|-", "Potop|-|Nowak Jan|-|-|-|-",
                          "Quo vadis|-|Gość z biblioteki miejskiej|-|-|-|-"}));
    // Every lent book is among the open loans, from a day not known: by class,
    // a class not known last, then by pupil.
    QCOMPARE(titles(Loans::openLoans(db)), (QStringList{"Lalka", "Quo vadis", "Potop"}));
    // Counts go by pupil key, so Ala has exactly one book out.
    QCOMPARE(Loans::booksOutForPupil(db, ala.toLongLong()), 1);
    // Potop's borrower name matches a pupil in this class, but its loan has no key, so only Lalka
    // counts here.
    QCOMPARE(Loans::booksOutForClass(db, 1), 1);
    // Class 2 also holds a Nowak Jan, yet Potop still counts for neither class.
    QCOMPARE(Loans::booksOutForClass(db, 2), 0);
}

void TestLoanRegister::openAndOverdueLists()
{
    TestInstallation installation;
    Connection db(QStringLiteral("lists"));
    db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
    db.connect();

    // Every due date is an offset from this day, so the overdue filter below can be checked
    // against it.
    const QDate day(2026, 3, 10);
    struct Fixture
    {
        const char *title;
        const char *pupil;
        const char *classSymbol;
        QDate due;
        bool returned;
    };
    // Covers due later, past due, due on the day, returned, and no due date at all.
    const Fixture fixtures[] = {
        {"Lalka", "Adamska Ala", "1a", day.addDays(3), false},
        {"Potop", "Borek Bartek", "2b", day.addDays(-5), false},
        {"Quo vadis", "Adamska Ala", "1a", day.addDays(-1), false},
        {"Chłopi", "Cichy Czesław", "1a", day, false}, // due today: not overdue yet
        {"Dziady", "Borek Bartek", "2b", day.addDays(-30), true},
        {"Faraon", "Dudek Dorota", "", QDate(), false}, // lent before the register
    };
    for (const Fixture &fixture : fixtures) {
        const qint64 book = insertBook(db, QString::fromUtf8(fixture.title));
        // No pupil key is given, only a name and class symbol, and each book is lent 40 days
        // before the reference day.
        Loans::openLoan(db, book, {}, QString::fromUtf8(fixture.pupil), QString::fromUtf8(fixture.classSymbol),
                        day.addDays(-40), fixture.due);
        // Closing must report exactly one loan closed, the one just opened.
        if (fixture.returned)
            QCOMPARE(Loans::closeOpenLoans(db, book, day.addDays(-2)), 1);
    }

    // By due date, the unknown last; the returned one is not out.
    QCOMPARE(titles(Loans::openLoans(db)), (QStringList{"Potop", "Quo vadis", "Chłopi", "Lalka", "Faraon"}));
    // With a day given, only loans due strictly before it are listed: Chłopi, due that same day,
    // is left out, and so is Faraon, which has no due date.
    QCOMPARE(titles(Loans::openLoans(db, {}, day)), (QStringList{"Potop", "Quo vadis"}));
    // Filtering by class keeps the same due-date order: -1, 0, +3.
    QCOMPARE(titles(Loans::openLoans(db, QStringLiteral("1a"))), (QStringList{"Quo vadis", "Chłopi", "Lalka"}));
    // The class filter and the overdue filter combine.
    QCOMPARE(titles(Loans::openLoans(db, QStringLiteral("1a"), day)), QStringList{"Quo vadis"});
    // Faraon's empty class symbol is not listed. 2b appears once, from Potop; Dziady is also 2b
    // but was returned.
    QCOMPARE(Loans::openLoanClasses(db), (QStringList{"1a", "2b"}));

    // A book deleted while out keeps its loan, which says what became of it.
    db.execute(QStringLiteral("delete from ksiazki where tytul = 'Potop'"));
    // The loan outlives its book row, and the placeholder title takes the place of the lost one.
    QCOMPARE(titles(Loans::openLoans(db, QStringLiteral("2b"))), QStringList{"(książka usunięta z katalogu)"});
}

void TestLoanRegister::daysOverdue_data()
{
    QTest::addColumn<QDate>("due");
    QTest::addColumn<QDate>("returned");
    QTest::addColumn<int>("days");

    const QDate day(2026, 3, 10);
    // Due later and due on the day both give 0, so a loan counts as late only from the day after
    // its due date.
    QTest::newRow("due later") << day.addDays(1) << QDate() << 0;
    QTest::newRow("due today") << day << QDate() << 0;
    QTest::newRow("a day late") << day.addDays(-1) << QDate() << 1;
    // February 2026 has 28 days, so 27 Feb to 10 Mar is 1 + 10 = 11 days.
    QTest::newRow("over a month's end") << QDate(2026, 2, 27) << QDate() << 11;
    // Returned nine days after its due date, it still reports 0, because a returned loan is no
    // longer overdue.
    QTest::newRow("returned late") << day.addDays(-9) << day.addDays(-1) << 0;
    QTest::newRow("no due date") << QDate() << QDate() << 0;
}

void TestLoanRegister::daysOverdue()
{
    QFETCH(QDate, due);
    QFETCH(QDate, returned);
    QFETCH(int, days);
    // Only the due and return dates are set, because daysOverdue reads nothing else and takes
    // today as its argument.
    Loans::Loan loan;
    loan.due = due;
    loan.returned = returned;
    QCOMPARE(loan.daysOverdue(QDate(2026, 3, 10)), days);
}

void TestLoanRegister::extendOnlyAnOpenLoan()
{
    TestInstallation installation;
    Connection db(QStringLiteral("extend"));
    db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
    db.connect();
    const qint64 book = insertBook(db, QStringLiteral("Lalka"));
    Loans::openLoan(db, book, {}, QStringLiteral("Adamska Ala"), QStringLiteral("1a"), QDate(2026, 3, 1),
                    QDate(2026, 3, 15));
    // The only open loan, so first() is that loan.
    const qint64 loan = Loans::openLoans(db).first().id;

    Loans::extendLoan(db, loan, QDate(2026, 3, 29));
    QCOMPARE(Loans::openLoans(db).first().due, QDate(2026, 3, 29));

    // Returned before the extended due date of 29 March.
    Loans::closeOpenLoans(db, book, QDate(2026, 3, 20));
    // Extending a closed loan must raise an error, which errorOf catches and returns as a
    // non-empty message.
    QVERIFY(!errorOf([&] { Loans::extendLoan(db, loan, QDate(2026, 4, 30)); }).isEmpty());
    // The refused extension leaves the due date as it was after the first extension, and the
    // return date is kept.
    QCOMPARE(Loans::bookHistory(db, book).first().due, QDate(2026, 3, 29));
    QCOMPARE(Loans::bookHistory(db, book).first().returned, QDate(2026, 3, 20));
}

void TestLoanRegister::classOfTodayThroughThePupil()
{
    TestInstallation installation;
    Connection db(QStringLiteral("classes"));
    db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
    db.connect();
    // The ids are in a different order from the symbols' numeric order, so sorting by symbol can
    // be told apart from sorting by id.
    db.execute(QStringLiteral("insert into klasy (id, klasa) values (1, '2a')"));
    db.execute(QStringLiteral("insert into klasy (id, klasa) values (2, '10a')"));
    db.execute(QStringLiteral("insert into klasy (id, klasa) values (3, '1a')"));
    // Returns the new pupil's RID as a QVariant, the form openLoan takes for a pupil key.
    const auto pupil = [&](int classId, const QString &name) {
        return db.insertReturning(QStringLiteral("insert into uczniowie (idu, nazwisko) values (?, ?) returning rid"),
                                  {classId, name}, {QStringLiteral("RID")})
            .first();
    };
    const QVariant ala = pupil(1, QStringLiteral("Adamska Ala"));
    const QVariant bartek = pupil(1, QStringLiteral("Borek Bartek"));
    const QVariant celina = pupil(2, QStringLiteral("Cichy Celina"));
    const QVariant dorota = pupil(3, QStringLiteral("Dudek Dorota"));
    const QDate day(2026, 3, 10);
    // Lends a new book on the reference day, due 14 days later. The symbol is stored as the class
    // at lending.
    const auto lend = [&](const QString &title, const QVariant &pupilId, const QString &name, const QString &symbol) {
        Loans::openLoan(db, insertBook(db, title), pupilId, name, symbol, day, day.addDays(14));
    };
    lend(QStringLiteral("Lalka"), ala, QStringLiteral("Adamska Ala"), QStringLiteral("2a"));
    lend(QStringLiteral("Potop"), bartek, QStringLiteral("Borek Bartek"), QStringLiteral("2a"));
    lend(QStringLiteral("Faraon"), celina, QStringLiteral("Cichy Celina"), QStringLiteral("10a"));
    lend(QStringLiteral("Chłopi"), dorota, QStringLiteral("Dudek Dorota"), QStringLiteral("1a"));
    // Lent before the register knew pupils by key: its class stays as stored.
    lend(QStringLiteral("Dziady"), {}, QStringLiteral("Gość z 2a"), QStringLiteral("2a"));

    // "Edytuj klasę" renames 2a, and Bartek moves to 1a.
    db.execute(QStringLiteral("update klasy set klasa = '3a' where id = 1"));
    // Bartek moves to class id 3 (1a); his loan keeps 2a as the class at lending.
    db.execute(QStringLiteral("update uczniowie set idu = 3 where rid = ?"), {bartek});

    QStringList classes;
    for (const Loans::Loan &loan : Loans::openLoans(db))
        classes << loan.title + QLatin1Char(':') + loan.classSymbol + QLatin1Char('/') + loan.classAtLending;
    // The first symbol is today's class, read through the pupil key, and the second is the class
    // stored at lending. Dziady has no key, so both are the stored 2a. All due dates are equal, so
    // the order goes by today's class with numbers compared by value (1a, 2a, 3a, 10a), then by
    // pupil.
    QCOMPARE(classes, (QStringList{"Potop:1a/2a", "Chłopi:1a/1a", "Dziady:2a/2a", "Lalka:3a/2a", "Faraon:10a/10a"}));
    // 2a is still listed only because of Dziady, the loan without a pupil key.
    QCOMPARE(Loans::openLoanClasses(db), (QStringList{"1a", "2a", "3a", "10a"}));
    QCOMPARE(titles(Loans::openLoans(db, QStringLiteral("3a"))), QStringList{"Lalka"});
    // Potop is filtered by Bartek's class of today, not by the 2a it was lent in.
    QCOMPARE(titles(Loans::openLoans(db, QStringLiteral("1a"))), (QStringList{"Potop", "Chłopi"}));
    QCOMPARE(titles(Loans::openLoans(db, QStringLiteral("2a"))), QStringList{"Dziady"});
    // The history keeps the class of the day of lending.
    QCOMPARE(Loans::pupilHistory(db, bartek).first().classAtLending, "2a");
}

void TestLoanRegister::deletedBookKeptInItsLoans()
{
    TestInstallation installation;
    Connection db(QStringLiteral("deleted"));
    db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
    db.connect();
    // This book has an inventory number and author, so the test can check those fields survive the
    // book's deletion.
    const qint64 book =
        db.insertReturning(QStringLiteral("insert into ksiazki (nrinw, tytul, autor) values ('I-7', 'Lalka', "
                                          "'Prus Bolesław') returning rid"),
                           {}, {QStringLiteral("RID")})
            .first()
            .toLongLong();
    const qint64 other = insertBook(db, QStringLiteral("Potop"));
    // Each book gets one loan, returned, so the other book's history can show it is not touched.
    for (const qint64 id : {book, other}) {
        Loans::openLoan(db, id, {}, QStringLiteral("Adamska Ala"), QStringLiteral("1a"), QDate(2026, 1, 5),
                        QDate(2026, 1, 19));
        Loans::closeOpenLoans(db, id, QDate(2026, 1, 15));
    }
    // Once the loan is closed, the book has no open loans.
    QCOMPARE(Loans::openLoansOfBook(db, book).size(), 0);
    Loans::openLoan(db, book, {}, QStringLiteral("Borek Bartek"), QStringLiteral("1a"), QDate(2026, 2, 2),
                    QDate(2026, 2, 16));
    QCOMPARE(Loans::openLoansOfBook(db, book).size(), 1);
    QCOMPARE(Loans::openLoansOfBook(db, book).first().pupil, "Borek Bartek");
    Loans::closeOpenLoans(db, book, QDate(2026, 2, 10));

    // Must be called while the book row still exists: the history below reads its title, inventory
    // number and author after the row is gone.
    Loans::keepBookInLoans(db, book);
    db.execute(QStringLiteral("delete from ksiazki where rid = ?"), {book});

    const QList<Loans::Loan> history = Loans::bookHistory(db, book);
    // Both loans of the deleted book, the returned one and the second one, are kept and marked.
    QCOMPARE(history.size(), 2);
    for (const Loans::Loan &loan : history) {
        QVERIFY(loan.bookDeleted);
        QCOMPARE(loan.title, "Lalka (usunięta z katalogu)");
        QCOMPARE(loan.inventoryNumber, "I-7");
        QCOMPARE(loan.author, "Prus Bolesław");
    }
    // The other book's loans are its own.
    QCOMPARE(Loans::bookHistory(db, other).first().title, "Potop");
    // The other book was not deleted and keeps its own title, unmarked.
    QVERIFY(!Loans::bookHistory(db, other).first().bookDeleted);
}

void TestLoanRegister::classSymbolOrder_data()
{
    QTest::addColumn<QStringList>("symbols");
    QTest::addColumn<QStringList>("ordered");

    // Numbers are compared by value, so 3 comes before 10a; the same number is then ordered by its
    // letters.
    QTest::newRow("numbers by value") << QStringList{"10a", "1a", "2b", "1b", "3"}
                                      << QStringList{"1a", "1b", "2b", "3", "10a"};
    // Letters follow Polish alphabetical order, with each accented letter right after its base
    // letter: c, ć, l, ł, z, ż.
    QTest::newRow("Polish letters") << QStringList{"1ż", "1z", "1ł", "1l", "1c", "1ć"}
                                    << QStringList{"1c", "1ć", "1l", "1ł", "1z", "1ż"};
    // The empty symbol sorts after every other symbol.
    QTest::newRow("a class not known last") << QStringList{"", "2a", "10a"} << QStringList{"2a", "10a", ""};
}

void TestLoanRegister::classSymbolOrder()
{
    QFETCH(QStringList, symbols);
    QFETCH(QStringList, ordered);
    // std::sort needs a strict weak ordering, so the comparator must be consistent for every pair,
    // including equal and empty symbols.
    std::sort(symbols.begin(), symbols.end(),
              [](const QString &a, const QString &b) { return Loans::compareClassSymbols(a, b) < 0; });
    QCOMPARE(symbols, ordered);
}

// The loans page takes the classes from the open loans it has just read
// instead of asking the engine: both must give the same list.
void TestLoanRegister::classesOfLoansReadAsTheEngineGivesThem()
{
    TestInstallation installation;
    Connection db(QStringLiteral("classes"));
    db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
    db.connect();
    const QDate day(2026, 3, 10);
    // Counts up so each book gets a distinct title.
    int book = 0;
    // Lent before pupils were known by key: the class as typed then, a
    // trailing blank, capitals and none included.
    for (const char *symbol : {"2a", "10a", "2a ", "1a", "2A", "", "10a", "IV b"})
        Loans::openLoan(db, insertBook(db, QStringLiteral("Książka %1").arg(++book)), {}, QStringLiteral("Uczeń"),
                        QString::fromUtf8(symbol), day, day.addDays(14));
    // "2a" and "2a " are one class to the engine, which keeps either text.
    const auto trimmed = [](QStringList symbols) {
        // Strips trailing spaces from both lists, so whichever text the engine kept for the same
        // class compares equal.
        for (QString &symbol : symbols) {
            while (symbol.endsWith(QLatin1Char(' ')))
                symbol.chop(1);
        }
        return symbols;
    };
    // The repeated 10a and the 2a / "2a " pair appear once each, and the empty class is left out.
    const QStringList engines = trimmed(Loans::openLoanClasses(db));
    // Capitals are kept apart: 2A is its own class, listed after 2a.
    QCOMPARE(engines, (QStringList{"1a", "2a", "2A", "10a", "IV b"}));
    // The page's own list, built from the loans it read, must match the engine's in members and
    // order.
    QCOMPARE(trimmed(Loans::loanClasses(Loans::openLoans(db))), engines);
}

QTEST_GUILESS_MAIN(TestLoanRegister)
#include "tst_loanregister.moc"
