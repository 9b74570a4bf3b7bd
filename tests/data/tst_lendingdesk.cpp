// The lending desk's steps on the database: a typed or scanned inventory
// number matched as the catalogue stores it, a book lent and taken back
// through the loan register, each step refused with nothing written when
// the book is no longer as read, and each step undone as an action of its
// own: exactly back as it was, or refused when someone changed it since.

#include "connection.h"
#include "connectionrows.h"
#include "firebirdenv.h"
#include "lendingdesk.h"
#include "loans.h"
#include "testinstallation.h"
#include "upgrades.h"

#include <QTest>

#include <memory>

using namespace Ferolin;

namespace {

// The day every lending here starts from: 21 days on gives a due date of 2026-03-23, 14 days gives
// 2026-03-16, and a return three days on falls on 2026-03-05, as the expected rows below show.
const QDate today(2026, 3, 2);
// Title, lent flag and borrower of the book numbered '12'; rows() gives each row as its columns
// joined by '|', so a lent book reads "Lalka|1|Adamska Ala" and one on the shelf "Lalka|0|".
const QString bookState = QStringLiteral("select tytul, wypoz, wypozyczyl from ksiazki where nrinw = '12'");
// The loan fields a lending or return sets, oldest loan first; an open loan shows "-" in the
// return date's place.
const QString loanState = QStringLiteral("select uczen, klasa, data_wyp, termin, data_zwr from wypozyczenia order by id");
// Every column, for "exactly as before".
const QString loanRows = QStringLiteral("select * from wypozyczenia order by id");
// Every column of every book, so an undo is checked for leaving no trace on the catalogue either.
const QString bookRows = QStringLiteral("select * from ksiazki order by rid");

// A fresh installation with one class '1a' and one pupil, opened through two connections to the
// same database file, so that one of them can act as a second desk whose changes the first must
// notice.
struct Library
{
    TestInstallation installation;
    Connection db{QStringLiteral("desk")};

    // The same school at another desk.
    Connection other{QStringLiteral("otherDesk")};

    // Both connections are pointed at the same main database file and connected before anything is
    // written; the seed rows go through db, and the pupil's class number 1 is the class '1a'.
    Library()
    {
        for (Connection *connection : {&db, &other}) {
            connection->setDatabase(installation.filePath(Schema::mainDatabaseFile));
            connection->connect();
        }
        db.execute(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
        db.execute(QStringLiteral("insert into uczniowie (idu, nazwisko) values (1, 'Adamska Ala')"));
    }

    // The number is a QVariant so that a book with a null inventory number can be stored, as
    // initTestCase does.
    void addBook(const QVariant &number, const QString &title)
    {
        db.execute(QStringLiteral("insert into ksiazki (nrinw, tytul) values (?, ?)"), {number, title});
    }

    Desk::Book book(const QString &number) { return bookAt(db, number); }
    // Static so it can read through either desk's connection; it returns a default Book unless
    // exactly one book matches, so a number matching two books, such as "007", gives no book.
    static Desk::Book bookAt(Connection &desk, const QString &number)
    {
        const QList<Desk::Book> found = Desk::findBooks(desk, number);
        return found.size() == 1 ? found.first() : Desk::Book();
    }

    // The pupil's rid is read back because the insert does not set it; there is only one pupil, so
    // the first row is hers.
    Desk::Pupil ala()
    {
        return {rows(db, QStringLiteral("select rid from uczniowie")).first().toLongLong(), QStringLiteral("Adamska Ala"),
                QStringLiteral("1a")};
    }
};

// Held by pointer so that the shared catalogue is built only in initTestCase, after the
// environment is prepared, and destroyed in cleanupTestCase.
std::unique_ptr<Library> shelves;

} // namespace

class TestLendingDesk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void numbersMatchedAsStored_data();
    void numbersMatchedAsStored();
    void lendTakeBackAndUndo();
    void undoRefusedWhenChangedSince_data();
    void undoRefusedWhenChangedSince();
};

void TestLendingDesk::initTestCase()
{
    Firebird::prepareEnvironment();
    // The catalogue's numbers are typed text: zeros and spaces as typed.
    shelves = std::make_unique<Library>();
    // Numbers with leading zeros, blanks around, letters, all zeros and an empty one; each row of
    // numbersMatchedAsStored_data is traced against these.
    for (const auto &[number, title] : {std::pair{"12", "Lalka"}, std::pair{"0042", "Potop"}, std::pair{" 7 ", "Chłopi"},
                                        std::pair{"07", "Dziady"}, std::pair{"A/01", "Quo vadis"},
                                        std::pair{"000", "Pan Tadeusz"}, std::pair{"", "Bez numeru"}})
        shelves->addBook(QString::fromUtf8(number), QString::fromUtf8(title));
    shelves->addBook(QVariant(), QStringLiteral("Numer nieznany"));
}

void TestLendingDesk::cleanupTestCase()
{
    // Drops the shared catalogue's installation and both its connections once the last test
    // function has run.
    shelves.reset();
}

void TestLendingDesk::numbersMatchedAsStored_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");

    // Each row gives the typed text and the titles expected, in the order findBooks returns them.
    QTest::newRow("as stored") << "12" << QStringList{"Lalka"};
    QTest::newRow("scanner's spaces and tab") << "  12\t" << QStringList{"Lalka"};
    QTest::newRow("leading zero typed") << "012" << QStringList{"Lalka"};
    QTest::newRow("leading zeros stored") << "42" << QStringList{"Potop"};
    QTest::newRow("zeros on both sides") << "00042" << QStringList{"Potop"};
    QTest::newRow("stored with spaces") << "7" << QStringList{"Chłopi"};
    // "07" is stored as is, so it finds only "Dziady" and not " 7 ", which agrees with it only
    // once zeros are dropped.
    QTest::newRow("exact before other zeros") << "07" << QStringList{"Dziady"};
    // With no exact match, both books whose numbers differ from "007" only in zeros and blanks are
    // found.
    QTest::newRow("only zeros differ: both") << "007" << QStringList{"Chłopi", "Dziady"};
    QTest::newRow("zeros of a number with letters kept") << "A/1" << QStringList{};
    QTest::newRow("letters and zeros") << "A/01" << QStringList{"Quo vadis"};
    QTest::newRow("letters in lower case") << " a/01" << QStringList{"Quo vadis"};
    QTest::newRow("a leading zero before letters") << "0A/01" << QStringList{};
    // "0" finds the all-zero "000" rather than nothing.
    QTest::newRow("zero is a number") << "0" << QStringList{"Pan Tadeusz"};
    QTest::newRow("a longer number") << "120" << QStringList{};
    QTest::newRow("a space inside") << "1 2" << QStringList{};
    // Neither the empty nor the null stored number is found for empty input.
    QTest::newRow("nothing typed") << "" << QStringList{};
    QTest::newRow("spaces only") << "   " << QStringList{};
}

void TestLendingDesk::numbersMatchedAsStored()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    QStringList titles;
    for (const Desk::Book &book : Desk::findBooks(shelves->db, typed))
        titles << book.title;
    QCOMPARE(titles, found);
}

// Uses a Library of its own, so the shared catalogue's books are never lent.
void TestLendingDesk::lendTakeBackAndUndo()
{
    Library library;
    library.addBook(QStringLiteral("12"), QStringLiteral("Lalka"));
    // Read before lending and kept; it is reused below as a book no longer as read.
    const Desk::Book onShelf = library.book(QStringLiteral("12"));
    QVERIFY(!onShelf.lent);

    Desk::Lending lent(onShelf, library.ala(), today, today.addDays(21));
    QVERIFY(lent.perform(library.db));
    QCOMPARE(rows(library.db, bookState), QStringList{"Lalka|1|Adamska Ala"});
    QCOMPARE(rows(library.db, loanState), QStringList{"Adamska Ala|1a|2026-03-02|2026-03-23|-"});
    // The same book as read before, lent again: the second sees the first.
    QVERIFY(!Desk::Lending(onShelf, library.ala(), today, today.addDays(21)).perform(library.db));
    QCOMPARE(rows(library.db, loanState).size(), 1);

    // Undone: no loan, the book on the shelf.
    QCOMPARE(lent.undo(library.db), QString());
    QCOMPARE(rows(library.db, bookState), QStringList{"Lalka|0|"});
    // The undone lending leaves no loan row at all.
    QCOMPARE(rows(library.db, loanRows), QStringList{});

    QVERIFY(Desk::Lending(library.book(QStringLiteral("12")), library.ala(), today, today.addDays(14))
                .perform(library.db));
    const Desk::Book out = library.book(QStringLiteral("12"));
    QVERIFY(out.lent);
    // Every column after the lending, to compare with once the return is undone.
    const QStringList booksOut = rows(library.db, bookRows);
    const QStringList loansOut = rows(library.db, loanRows);
    Desk::Return returned(out, today.addDays(3));
    QVERIFY(returned.perform(library.db));
    QCOMPARE(rows(library.db, bookState), QStringList{"Lalka|0|"});
    QCOMPARE(rows(library.db, loanState), QStringList{"Adamska Ala|1a|2026-03-02|2026-03-16|2026-03-05"});
    // A second return built from the same read of the book is refused.
    QVERIFY(!Desk::Return(out, today.addDays(3)).perform(library.db));

    // The return undone: the same loan open again with its dates and pupil,
    // the book out as before, every column as it was.
    QCOMPARE(returned.undo(library.db), QString());
    QCOMPARE(rows(library.db, bookState), QStringList{"Lalka|1|Adamska Ala"});
    QCOMPARE(rows(library.db, loanState), QStringList{"Adamska Ala|1a|2026-03-02|2026-03-16|-"});
    QCOMPARE(rows(library.db, loanRows), loansOut);
    QCOMPARE(rows(library.db, bookRows), booksOut);
}

// What another desk did to the book or its loan after this desk's action.
enum class Meanwhile { TakenBack, DueExtended, LentAgain, LentAndTakenBack, LeaverRenamed };
// Lets the enum be a QTest data column.
Q_DECLARE_METATYPE(Meanwhile)

void TestLendingDesk::undoRefusedWhenChangedSince_data()
{
    // True undoes a lending; false lends, then returns, and undoes the return.
    QTest::addColumn<bool>("lending"); // else a return is undone
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<QString>("refusal");

    // The two refusals the rows expect: the book changed, or its loan changed at another computer.
    const QString bookMoved = "Nie można cofnąć: książka „Lalka” (nr inw. 12) zmieniła się w międzyczasie.";
    const QString loanChanged = "Nie można cofnąć: wypożyczenie książki „Lalka” (nr inw. 12) zmieniono w międzyczasie "
                                "przy innym komputerze.";
    QTest::newRow("lending; taken back elsewhere") << true << Meanwhile::TakenBack << bookMoved;
    QTest::newRow("lending; due date extended") << true << Meanwhile::DueExtended << loanChanged;
    QTest::newRow("return; lent again elsewhere") << false << Meanwhile::LentAgain << bookMoved;
    QTest::newRow("return; lent and taken back elsewhere")
        << false << Meanwhile::LentAndTakenBack
        << "Nie można cofnąć: książkę „Lalka” (nr inw. 12) w międzyczasie znowu wypożyczono i zwrócono.";
    QTest::newRow("return; the leaver's loans renamed") << false << Meanwhile::LeaverRenamed << loanChanged;
}

// Undo refuses, naming why, and writes nothing: the other desk's change stands.
void TestLendingDesk::undoRefusedWhenChangedSince()
{
    QFETCH(bool, lending);
    QFETCH(Meanwhile, meanwhile);
    QFETCH(QString, refusal);

    // A fresh library for each row, so no row sees another's loans.
    Library library;
    library.addBook(QStringLiteral("12"), QStringLiteral("Lalka"));
    const QString number = QStringLiteral("12");
    std::unique_ptr<Desk::Action> action =
        std::make_unique<Desk::Lending>(library.book(number), library.ala(), today, today.addDays(14));
    QVERIFY(action->perform(library.db));
    if (!lending) {
        // The book is read again because the lending changed it; only the return is undone from
        // here on.
        action = std::make_unique<Desk::Return>(library.book(number), today.addDays(1));
        QVERIFY(action->perform(library.db));
    }

    Connection &other = library.other;
    const QDate later = today.addDays(2);
    switch (meanwhile) {
    case Meanwhile::TakenBack:
        QVERIFY(Desk::Return(Library::bookAt(other, number), later).perform(other));
        break;
    case Meanwhile::DueExtended:
        // Extends the only loan, this desk's, to 28 days after today.
        Loans::extendLoan(other, rows(other, QStringLiteral("select id from wypozyczenia")).first().toLongLong(),
                          today.addDays(28));
        break;
    case Meanwhile::LentAgain:
    case Meanwhile::LentAndTakenBack:
        QVERIFY(Desk::Lending(Library::bookAt(other, number), library.ala(), later, later.addDays(14)).perform(other));
        if (meanwhile == Meanwhile::LentAndTakenBack)
            QVERIFY(Desk::Return(Library::bookAt(other, number), later).perform(other));
        break;
    case Meanwhile::LeaverRenamed:
        // As the year's turn does to a leaver's finished loans.
        other.execute(QStringLiteral("update wypozyczenia set uczen = 'Absolwent 2025/2026 nr 1' "
                                     "where data_zwr is not null"));
        break;
    }
    // Taken after the other desk's change: a refused undo must leave these exactly.
    const QStringList books = rows(library.db, bookRows);
    const QStringList loans = rows(library.db, loanRows);

    // The refusal is compared as a whole text.
    QCOMPARE(action->undo(library.db), refusal);
    QCOMPARE(rows(library.db, bookRows), books);
    QCOMPARE(rows(library.db, loanRows), loans);
}

// Runs without a GUI application.
QTEST_GUILESS_MAIN(TestLendingDesk)
#include "tst_lendingdesk.moc"
