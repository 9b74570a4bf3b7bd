// A stocktake over a small library with books on the shelf, lent, missing
// and withdrawn, scanned with unknown and repeated numbers: the counts, the
// scans kept across a restart, one stocktake at a time, and the close that
// withdraws the missing books in one step.

#include "connection.h"
#include "connectionrows.h"
#include "dberror.h"
#include "firebirdenv.h"
#include "stocktake.h"
#include "testinstallation.h"
#include "transaction.h"
#include "upgrades.h"
#include "withdrawals.h"

#include <QTest>
#include <QThread>

#include <atomic>

using namespace Ferolin;
using namespace Ferolin::Stocktakes;

namespace {

// Start and close times shared by the tests; resumed opens pass later times to show that the
// stored start is kept, and the close time's date is the date written on the withdrawals.
const QDateTime started(QDate(2026, 5, 4), QTime(8, 0));
const QDateTime ended(QDate(2026, 5, 6), QTime(14, 30));

// What the scans of the fixture are expected to give, in order.
const QList<std::pair<QString, Outcome>> fixtureScans{
    {"1", Outcome::Found},
    {"002", Outcome::Found},
    {"3 ", Outcome::Found},
    {"4", Outcome::Found},
    {"6", Outcome::FoundLent},
    {"1", Outcome::Twice},
    {"999", Outcome::Unknown},
    {"7", Outcome::Withdrawn},
    {" 0001", Outcome::Twice},
};

// Traced from the fixture: found 5, lent 1 and missing 1 add up to the 7 books. The book without a
// number is not among them. Repeated and unknown scans still add to scans, so all nine entries of
// fixtureScans count.
Counts fixtureCounts()
{
    Counts counts;
    counts.books = 7;   // 1-6 and 8; 7 is withdrawn
    counts.found = 5;   // 1, 2, 3, 4, 6
    counts.lent = 1;    // 5, out and not on the shelf
    counts.missing = 1; // 8
    counts.unknown = 2; // 999 and the withdrawn 7
    counts.twice = 1;   // 1, however often
    counts.scans = 9;
    return counts;
}

// Puts every count on one line, so a failed QCOMPARE prints all fields of both sides at once
// instead of a single differing member.
QByteArray describe(const Counts &c)
{
    return QStringLiteral("książek %1, znalezione %2, wypożyczone %3, brak %4, nieznane %5, dwa razy %6, skanów %7")
        .arg(c.books)
        .arg(c.found)
        .arg(c.lent)
        .arg(c.missing)
        .arg(c.unknown)
        .arg(c.twice)
        .arg(c.scans)
        .toUtf8();
}

} // namespace

// Each test starts from a fresh installation holding the fixture library and no stocktake, because
// init runs before every test function.
class TestStocktake : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void countsOfTheFixture();
    void resumedAfterRestart();
    void oneStocktakeAtATime();
    void closingWithdrawsTheMissingInOneStep();
    void scanIntoAClosedStocktakeIsRefused();
    void scanDuringACloseWaitsAndIsRefused();
    void closeDuringAScanCountsIt();
    void numbersMatchedAsStored_data();
    void numbersMatchedAsStored();
    void copiesUnderOneNumberTold_data();
    void copiesUnderOneNumberTold();
    void closeWithdrawsTheCopyNotScanned();

private:
    // Fills the fresh database through m_db: eight numbered books, one without a number, two of
    // them lent and one withdrawn.
    void addFixtureLibrary();
    // Whether another connection's statement holding text is running (waiting
    // for a row, here), as the engine's monitoring tables tell it.
    bool running(const QString &text);
    // Opens a new connection to the installation's main database under the given name; tests use
    // several of these to stand for separate computers.
    std::unique_ptr<Connection> connect(const QString &name);

    // Owns the database the connections open; it is created in init and reset in cleanup.
    std::unique_ptr<TestInstallation> m_installation;
    // The test's own connection; resetAfterRestart replaces it to simulate a program restart.
    std::unique_ptr<Connection> m_db;
};

void TestStocktake::initTestCase()
{
    // Runs once, before any connection is made by init.
    Firebird::prepareEnvironment();
}

void TestStocktake::init()
{
    // A new installation per test, so scans and closes of one test never reach the next.
    m_installation = std::make_unique<TestInstallation>();
    m_db = connect(QStringLiteral("stocktake"));
    addFixtureLibrary();
}

void TestStocktake::cleanup()
{
    // The connection goes first, so it is closed before the installation that holds its database
    // file is destroyed.
    m_db.reset();
    m_installation.reset();
}

std::unique_ptr<Connection> TestStocktake::connect(const QString &name)
{
    auto db = std::make_unique<Connection>(name);
    db->setDatabase(m_installation->filePath(Schema::mainDatabaseFile));
    db->connect();
    return db;
}

// Numbers are stored with zeros ("0003") and blanks (" 4"), so the scans "3 " and "4" only match
// if both sides are compared after trimming and dropping zeros; book 8 is the one never scanned.
void TestStocktake::addFixtureLibrary()
{
    Connection &db = *m_db;
    // Numbers as typed over the years: with zeros, with blanks.
    const QList<std::tuple<QString, QString, QString, bool>> books{
        {"1", "Pan Tadeusz", "25,00", false}, {"2", "Lalka", "30", false},  {"0003", "Quo vadis", "18", false},
        {" 4", "Potop", "22", false},        {"5", "Chłopi", "40", true},   {"6", "Ferdydurke", "15", true},
        {"7", "Stara", "5", false},          {"8", "Zgubiona", "12,50", false}, {"", "Bez numeru", "1", false}};
    // A lent book gets wypoz 1 and a borrower; the others get nulls in both columns; values are
    // stored as text with comma decimals.
    for (const auto &[number, title, value, lent] : books)
        db.execute("insert into ksiazki (nrinw, tytul, wartosc, wypoz, wypozyczyl) values (?, ?, ?, ?, ?)",
                   {number, title, value, lent ? QVariant(1) : QVariant(), lent ? QVariant("Nowak Jan") : QVariant()});
    // Book 7 is withdrawn before any stocktake and with no stocktake id, which is why later
    // queries filtering on idskontrum leave it out.
    const QVariant old = rows(db, "select rid from ksiazki where nrinw = '7'").value(0);
    Withdrawals::Withdrawal withdrawal;
    withdrawal.bookId = old;
    withdrawal.date = QDate(2025, 6, 1);
    withdrawal.reason = Withdrawals::outdated;
    Withdrawals::withdraw(db, withdrawal);
}

void TestStocktake::countsOfTheFixture()
{
    // Set to true first, so the check below proves openOrStart writes false when it starts a new
    // stocktake.
    bool resumed = true;
    Stocktake stocktake = Stocktake::openOrStart(*m_db, started, &resumed);
    QVERIFY(!resumed);
    // Each scan is checked against its expected outcome, and the typed text is printed on failure;
    // "6" gives FoundLent because a lent book turned up on the shelf.
    for (const auto &[typed, outcome] : fixtureScans) {
        const ScanResult result = stocktake.scan(typed);
        QVERIFY2(result.outcome == outcome, qPrintable(typed));
    }
    QCOMPARE(describe(stocktake.counts()), describe(fixtureCounts()));
    // Listed in inventory order, not as scanned.
    QCOMPARE(stocktake.comparison().unknownNumbers(), QStringList({"7", "999"}));
    QCOMPARE(stocktake.comparison().missing().size(), 1);
    QCOMPARE(stocktake.comparison().missing().first().title, QString("Zgubiona"));
    // An empty Enter is no scan.
    QCOMPARE(stocktake.scan("   ").outcome, Outcome::Empty);
    // Nine rows, one per fixture scan, repeats and unknowns included, while the blank scan above
    // added none.
    QCOMPARE(rows(*m_db, "select count(*) from skontrum_skany"), QStringList({"9"}));
}

void TestStocktake::resumedAfterRestart()
{
    {
        // The inner scope destroys this stocktake before the connection is replaced, as when the
        // program exits.
        Stocktake stocktake = Stocktake::openOrStart(*m_db, started);
        for (const auto &[typed, outcome] : fixtureScans.mid(0, 5))
            stocktake.scan(typed);
    }
    // The program closed: a new connection, as at the next start.
    m_db = connect(QStringLiteral("again"));
    bool resumed = false;
    // Opened a day later, yet the header keeps the original start and the five stored scans are
    // counted again.
    Stocktake stocktake = Stocktake::openOrStart(*m_db, started.addDays(1), &resumed);
    QVERIFY(resumed);
    QCOMPARE(stocktake.header().started, started);
    QCOMPARE(stocktake.counts().found, 5);
    // The remaining four scans include "1" again, which gives Twice only because the scans stored
    // before the restart were loaded.
    for (const auto &[typed, outcome] : fixtureScans.mid(5))
        QVERIFY2(stocktake.scan(typed).outcome == outcome, qPrintable(typed));
    QCOMPARE(describe(stocktake.counts()), describe(fixtureCounts()));
}

void TestStocktake::oneStocktakeAtATime()
{
    // A second connection stands for a second computer.
    auto other = connect(QStringLiteral("other"));
    Stocktake first = Stocktake::openOrStart(*m_db, started);
    first.scan("1");
    bool resumed = false;
    // The later open joins the running stocktake instead of starting one; the same id and a found
    // count of 1 show the first scan was already visible to the other connection.
    Stocktake second = Stocktake::openOrStart(*other, started.addSecs(60), &resumed);
    QVERIFY(resumed);
    QCOMPARE(second.header().id, first.header().id);
    QCOMPARE(second.counts().found, 1);
    // The engine itself holds to one: a second open row is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, m_db->execute("insert into skontra (rozpoczete, otwarte) values (?, 1)", {started}));
    QCOMPARE(rows(*m_db, "select count(*) from skontra"), QStringList({"1"}));
}

void TestStocktake::closingWithdrawsTheMissingInOneStep()
{
    Stocktake stocktake = Stocktake::openOrStart(*m_db, started);
    for (const auto &[typed, outcome] : fixtureScans)
        stocktake.scan(typed);
    // True asks the close to withdraw the missing books, using the given text as document number.
    const Comparison final = stocktake.close(ended, true, "Skontrum 1/2026");
    QCOMPARE(describe(final.counts()), describe(fixtureCounts()));
    // Only book 8 is withdrawn by the close, with the close date, the lost reason, the document
    // number and its own value; the filter leaves out the earlier withdrawal of 7.
    QCOMPARE(rows(*m_db, "select k.nrinw, u.data, u.powod, u.nr_dokumentu, u.wartosc from ubytki u "
                         "join ksiazki k on k.rid = u.idksiazki where u.idskontrum is not null"),
             QStringList({"8|2026-05-06|zagubiona|Skontrum 1/2026|12,50"}));
    // Two withdrawn books: 7 from the fixture and 8 from this close.
    QCOMPARE(rows(*m_db, "select count(*) from ksiazki where wycofana is not null"), QStringList({"2"}));
    // A closed stocktake has its end time set and otwarte cleared, shown as "-".
    QCOMPARE(rows(*m_db, "select zakonczone, otwarte from skontra"), QStringList({"2026-05-06T14:30:00.000|-"}));
    QVERIFY(!inProgress(*m_db));
    // The next one is a new stocktake, and the withdrawn book is no longer counted.
    bool resumed = true;
    // With 8 withdrawn, books falls from 7 to 6; nothing is scanned yet, and the lent 5 and 6 are
    // not missing, so books 1 to 4 make missing 4.
    Stocktake next = Stocktake::openOrStart(*m_db, ended.addDays(1), &resumed);
    QVERIFY(!resumed);
    QCOMPARE(next.counts().books, 6);
    QCOMPARE(next.counts().missing, 4);

    // A close that fails half-way leaves the stocktake open and nothing withdrawn.
    m_db->execute("create exception e_ubytki 'Zablokowane'");
    m_db->execute("create trigger t_ubytki for ubytki before insert as begin exception e_ubytki; end");
    // The failed close leaves the stocktake open and the withdrawn count unchanged at 2, so its
    // update and withdrawals are undone together.
    QVERIFY_THROWS_EXCEPTION(DbError, next.close(ended.addDays(2), true, "Skontrum 2/2026"));
    QVERIFY(inProgress(*m_db));
    QCOMPARE(rows(*m_db, "select count(*) from ksiazki where wycofana is not null"), QStringList({"2"}));
}

void TestStocktake::scanIntoAClosedStocktakeIsRefused()
{
    auto other = connect(QStringLiteral("other"));
    Stocktake here = Stocktake::openOrStart(*m_db, started);
    Stocktake there = Stocktake::openOrStart(*other, started);
    // The other computer closes without withdrawing anything, which leaves the object here
    // outdated.
    there.close(ended, false, {});
    // The scan is checked against the database, not against the object's own state: it throws,
    // adds no scan and stores no row; the repeated close below is refused too.
    QVERIFY_THROWS_EXCEPTION(DbError, here.scan("1"));
    QCOMPARE(here.counts().scans, 0);
    QCOMPARE(rows(*m_db, "select count(*) from skontrum_skany"), QStringList({"0"}));
    QVERIFY_THROWS_EXCEPTION(DbError, here.close(ended, false, {}));
}

bool TestStocktake::running(const QString &text)
{
    // Each statement of m_db outside a transaction sees the monitoring
    // tables afresh.
    return rows(*m_db, QStringLiteral("select count(*) from mon$statements where mon$state = 1 "
                                      "and mon$attachment_id <> current_connection and mon$sql_text containing '%1'")
                           .arg(text))
               .value(0)
           != "0";
}

void TestStocktake::scanDuringACloseWaitsAndIsRefused()
{
    Stocktake here = Stocktake::openOrStart(*m_db, started);
    for (const char *typed : {"1", "2", "3", "4", "6"})
        here.scan(typed);
    const qint64 id = here.header().id;

    // Another computer closes it: the stocktake held while it compares and
    // withdraws what is missing (book 8).
    auto closing = connect(QStringLiteral("closing"));
    // The transaction stays open while its update marks the stocktake closed; the uncommitted
    // update holds the skontra row until the commit below, and exactly one open row matches.
    std::optional<Transaction> close(std::in_place, closing.get());
    QCOMPARE(closing->execute("update skontra set zakonczone = ?, otwarte = null where id = ? and otwarte = 1",
                              {ended, id}),
             1);

    // Meanwhile a third computer scans book 8.
    std::atomic_bool done{false};
    std::optional<Outcome> outcome;
    QString refusal;
    // The scanner makes its own connection inside the thread and records either an outcome or the
    // error text, not both.
    std::unique_ptr<QThread> scanner(QThread::create([&] {
        {
            auto db = connect(QStringLiteral("scanner"));
            Stocktake there = Stocktake::openOrStart(*db, started);
            try {
                outcome = there.scan("8").outcome;
            } catch (const DbError &error) {
                refusal = error.message();
            }
        }
        // Set only after the inner scope has closed the thread's connection.
        done = true;
    }));
    scanner->start();
    // Either its scan waits for the close, or it went through beside it.
    QTRY_VERIFY_WITH_TIMEOUT(done || running(QStringLiteral("skontra")), 60000);

    // Read through the closing connection inside its open transaction, so book 8 is still missing.
    const QList<Book> missing = readComparison(*closing, id).missing();
    QCOMPARE(missing.size(), 1);
    Withdrawals::Withdrawal withdrawal;
    withdrawal.bookId = missing.first().id;
    withdrawal.date = ended.date();
    withdrawal.reason = Withdrawals::lost;
    // Links the withdrawal to this stocktake, which is what the idskontrum filters in other tests
    // select.
    withdrawal.stocktakeId = id;
    Withdrawals::withdraw(*closing, withdrawal);
    // The commit releases the row, and the waiting scan then sees the stocktake closed.
    close->commit();
    close.reset();
    QVERIFY(scanner->wait(60000));

    // The scan was refused, not answered "found" for a book the close withdrew.
    QVERIFY2(!outcome, outcome ? qPrintable(QString::number(int(*outcome))) : "");
    QVERIFY2(refusal.contains("zostało już zakończone"), qPrintable(refusal));
    QCOMPARE(rows(*m_db, "select count(*) from skontrum_skany where nrinw = '8'"), QStringList({"0"}));
}

void TestStocktake::closeDuringAScanCountsIt()
{
    Stocktake here = Stocktake::openOrStart(*m_db, started);
    for (const char *typed : {"1", "2", "3", "4", "6"})
        here.scan(typed);
    const qint64 id = here.header().id;

    // Another computer is writing its scan of book 8, not committed yet.
    auto scanning = connect(QStringLiteral("scanning"));
    Stocktake there = Stocktake::openOrStart(*scanning, started);
    // The transaction holds the scan of book 8 uncommitted, so the closer's update of skontra has
    // to wait for it.
    std::optional<Transaction> scan(std::in_place, scanning.get());
    there.scan("8");

    // This one closes meanwhile, withdrawing what is missing.
    std::atomic_bool done{false};
    std::optional<Counts> counts;
    QString failure;
    // The closer reports either the final counts or the error message.
    std::unique_ptr<QThread> closer(QThread::create([&] {
        {
            auto db = connect(QStringLiteral("closer"));
            Stocktake closing = Stocktake::openOrStart(*db, started);
            try {
                counts = closing.close(ended, true, "Skontrum 1/2026").counts();
            } catch (const DbError &error) {
                failure = error.message();
            }
        }
        done = true;
    }));
    closer->start();
    // "zakonczone" matches the closer's update, so this waits until the close is blocked behind
    // the scan before that scan is committed.
    QTRY_VERIFY_WITH_TIMEOUT(done || running(QStringLiteral("zakonczone")), 60000);
    scan->commit();
    scan.reset();
    QVERIFY(closer->wait(60000));

    // The close waited for the scan and counted it: book 8 found, nothing withdrawn.
    QVERIFY2(counts, qPrintable(failure));
    // Six found: the five scanned here plus book 8 from the other computer; the lent 5 keeps
    // missing at 0.
    QCOMPARE(counts->found, 6);
    QCOMPARE(counts->missing, 0);
    QCOMPARE(rows(*m_db, "select count(*) from ubytki where idskontrum is not null"), QStringList({"0"}));
    QCOMPARE(rows(*m_db, QStringLiteral("select count(*) from skontra where id = %1 and otwarte is null").arg(id)),
             QStringList({"1"}));
}

void TestStocktake::numbersMatchedAsStored_data()
{
    // Each row stores one number and scans one text; found tells whether the scan should match it.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<bool>("found");
    QTest::newRow("as stored") << "123" << "123" << true;
    QTest::newRow("scanner's leading zeros") << "123" << "0000123" << true;
    QTest::newRow("catalogue's leading zeros") << "000123" << "123" << true;
    QTest::newRow("blanks from the scanner") << "123" << " 123  " << true;
    QTest::newRow("blanks in the catalogue") << " 123 " << "123" << true;
    QTest::newRow("a tab before Enter") << "123" << "123\t" << true;
    QTest::newRow("letters in either case") << "ab-12" << "AB-12" << true;
    QTest::newRow("another number") << "123" << "1234" << false;
    // A number made only of zeros still matches another such number.
    QTest::newRow("zero is not empty") << "0" << "00" << true;
}

void TestStocktake::numbersMatchedAsStored()
{
    QFETCH(QString, stored);
    QFETCH(QString, scanned);
    QFETCH(bool, found);
    // A Comparison used alone, without any database.
    Comparison comparison;
    // The single book is not withdrawn, so a scan that fails to match leaves it missing.
    comparison.addBook(Book{1, stored, "Tytuł", {}, {}, false}, false);
    QCOMPARE(comparison.scan(scanned).outcome, found ? Outcome::Found : Outcome::Unknown);
    QCOMPARE(comparison.counts().missing, found ? 0 : 1);
}

void TestStocktake::copiesUnderOneNumberTold_data()
{
    // "10" and "0010" are two books whose numbers differ only in zeros; a
    // number scanned means the copy stored exactly so, as at the desk, and
    // only a number stored by neither means either one.
    QTest::addColumn<QStringList>("stored"); // a leading "-" marks a withdrawn book
    QTest::addColumn<QStringList>("scanned");
    QTest::addColumn<QList<int>>("outcomes");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<int>("twice");
    // Outcomes are turned into ints so the column is a QList<int>, and they are compared as ints
    // below.
    const auto outcomes = [](std::initializer_list<Outcome> list) {
        QList<int> values;
        for (Outcome outcome : list)
            values << int(outcome);
        return values;
    };
    const QStringList both{"10", "0010"};
    QTest::newRow("the zeros scanned") << both << QStringList{"0010"} << outcomes({Outcome::Found})
                                       << QStringList{"10"} << 0;
    QTest::newRow("the plain one scanned") << both << QStringList{"10"} << outcomes({Outcome::Found})
                                           << QStringList{"0010"} << 0;
    QTest::newRow("the zeros twice") << both << QStringList{"0010", " 0010"}
                                     << outcomes({Outcome::Found, Outcome::Twice}) << QStringList{"10"} << 1;
    QTest::newRow("the plain one twice") << both << QStringList{"10", "10"}
                                         << outcomes({Outcome::Found, Outcome::Twice}) << QStringList{"0010"} << 1;
    // "010" matches neither copy exactly: the first scan takes one copy, the second the other, and
    // the third is counted twice.
    QTest::newRow("neither as stored: each in turn")
        << both << QStringList{"010", "010", "010"} << outcomes({Outcome::Found, Outcome::Found, Outcome::Twice})
        << QStringList{} << 1;
    // A scan matching the withdrawn "10" as stored gives Withdrawn and does not fall through to
    // "0010", which stays missing.
    QTest::newRow("the withdrawn one scanned") << QStringList{"-10", "0010"} << QStringList{"10"}
                                               << outcomes({Outcome::Withdrawn}) << QStringList{"0010"} << 0;
    // "B/1" equals "b/1" apart from case, so it matches that copy and not "B/01".
    QTest::newRow("letters' case is no difference") << QStringList{"b/1", "B/01"} << QStringList{"B/1"}
                                                    << outcomes({Outcome::Found}) << QStringList{"B/01"} << 0;
}

void TestStocktake::copiesUnderOneNumberTold()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, scanned);
    QFETCH(QList<int>, outcomes);
    QFETCH(QStringList, missing);
    QFETCH(int, twice);
    Comparison comparison;
    // Ids count from 1 in stored order, and a leading "-" is dropped from the number before the
    // book is added as withdrawn.
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const bool withdrawn = stored.at(i).startsWith('-');
        comparison.addBook(Book{i + 1, withdrawn ? stored.at(i).mid(1) : stored.at(i), "Tytuł", {}, {}, false},
                           withdrawn);
    }
    for (qsizetype i = 0; i < scanned.size(); ++i)
        QCOMPARE(int(comparison.scan(scanned.at(i)).outcome), outcomes.at(i));
    QStringList numbers;
    for (const Book &book : comparison.missing())
        numbers << book.number;
    QCOMPARE(numbers, missing);
    QCOMPARE(comparison.counts().twice, twice);
}

void TestStocktake::closeWithdrawsTheCopyNotScanned()
{
    // Two copies whose numbers differ only in zeros.
    m_db->execute("insert into ksiazki (nrinw, tytul) values ('10', 'Dziesiąta')");
    m_db->execute("insert into ksiazki (nrinw, tytul) values ('0010', 'Z zerami')");
    Stocktake stocktake = Stocktake::openOrStart(*m_db, started);
    // Every shelf book of the fixture plus "0010" is scanned, and the lent 5 is not missing, so
    // only "10" is left.
    for (const char *typed : {"1", "2", "3", "4", "6", "8", "0010"})
        stocktake.scan(typed);
    // The same rule as in Comparison holds when the close withdraws from the database.
    stocktake.close(ended, true, "Skontrum 1/2026");
    QCOMPARE(rows(*m_db, "select k.nrinw, k.tytul from ubytki u join ksiazki k on k.rid = u.idksiazki "
                         "where u.idskontrum is not null"),
             QStringList({"10|Dziesiąta"}));
}

// A main function without a GUI, and the moc output included for the class declared in this file.
QTEST_GUILESS_MAIN(TestStocktake)
#include "tst_stocktake.moc"
