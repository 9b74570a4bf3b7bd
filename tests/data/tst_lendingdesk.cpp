// The lending desk's steps on the database: a typed or scanned inventory
// number matched as the catalogue stores it, a book lent and taken back
// through the loan register, each step refused with nothing written when
// the book is no longer as read, and the last step undone.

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

const QDate today(2026, 3, 2);
const QString bookState = QStringLiteral("select tytul, wypoz, wypozyczyl from ksiazki where nrinw = '12'");
const QString loanState = QStringLiteral("select uczen, klasa, data_wyp, termin, data_zwr from wypozyczenia order by id");

struct Library
{
    TestInstallation installation;
    Connection db{QStringLiteral("desk")};

    Library()
    {
        db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
        db.connect();
        db.execute(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
        db.execute(QStringLiteral("insert into uczniowie (idu, nazwisko) values (1, 'Adamska Ala')"));
    }

    void addBook(const QVariant &number, const QString &title)
    {
        db.execute(QStringLiteral("insert into ksiazki (nrinw, tytul) values (?, ?)"), {number, title});
    }

    Desk::Book book(const QString &number)
    {
        const QList<Desk::Book> found = Desk::findBooks(db, number);
        return found.size() == 1 ? found.first() : Desk::Book();
    }

    Desk::Pupil ala()
    {
        return {rows(db, QStringLiteral("select rid from uczniowie")).first().toLongLong(), QStringLiteral("Adamska Ala"),
                QStringLiteral("1a")};
    }
};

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
    void stepsRefusedWhenTheBookMovedOn();
};

void TestLendingDesk::initTestCase()
{
    Firebird::prepareEnvironment();
    // The catalogue's numbers are typed text: zeros and spaces as typed.
    shelves = std::make_unique<Library>();
    for (const auto &[number, title] : {std::pair{"12", "Lalka"}, std::pair{"0042", "Potop"}, std::pair{" 7 ", "Chłopi"},
                                        std::pair{"07", "Dziady"}, std::pair{"A/01", "Quo vadis"},
                                        std::pair{"000", "Pan Tadeusz"}, std::pair{"", "Bez numeru"}})
        shelves->addBook(QString::fromUtf8(number), QString::fromUtf8(title));
    shelves->addBook(QVariant(), QStringLiteral("Numer nieznany"));
}

void TestLendingDesk::cleanupTestCase()
{
    shelves.reset();
}

void TestLendingDesk::numbersMatchedAsStored_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("as stored") << "12" << QStringList{"Lalka"};
    QTest::newRow("scanner's spaces and tab") << "  12\t" << QStringList{"Lalka"};
    QTest::newRow("leading zero typed") << "012" << QStringList{"Lalka"};
    QTest::newRow("leading zeros stored") << "42" << QStringList{"Potop"};
    QTest::newRow("zeros on both sides") << "00042" << QStringList{"Potop"};
    QTest::newRow("stored with spaces") << "7" << QStringList{"Chłopi"};
    QTest::newRow("exact before other zeros") << "07" << QStringList{"Dziady"};
    QTest::newRow("only zeros differ: both") << "007" << QStringList{"Chłopi", "Dziady"};
    QTest::newRow("zeros of a number with letters kept") << "A/1" << QStringList{};
    QTest::newRow("letters and zeros") << "A/01" << QStringList{"Quo vadis"};
    QTest::newRow("letters in lower case") << " a/01" << QStringList{"Quo vadis"};
    QTest::newRow("a leading zero before letters") << "0A/01" << QStringList{};
    QTest::newRow("zero is a number") << "0" << QStringList{"Pan Tadeusz"};
    QTest::newRow("a longer number") << "120" << QStringList{};
    QTest::newRow("a space inside") << "1 2" << QStringList{};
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

void TestLendingDesk::lendTakeBackAndUndo()
{
    Library library;
    library.addBook(QStringLiteral("12"), QStringLiteral("Lalka"));
    const Desk::Book onShelf = library.book(QStringLiteral("12"));
    QVERIFY(!onShelf.lent);

    const std::optional<Desk::Done> lent = Desk::lend(library.db, onShelf, library.ala(), today, today.addDays(21));
    QVERIFY(lent);
    QCOMPARE(rows(library.db, bookState), QStringList{"Lalka|1|Adamska Ala"});
    QCOMPARE(rows(library.db, loanState), QStringList{"Adamska Ala|1a|2026-03-02|2026-03-23|-"});
    // The same book as read before, lent again: the second sees the first.
    QVERIFY(!Desk::lend(library.db, onShelf, library.ala(), today, today.addDays(21)));
    QCOMPARE(rows(library.db, loanState).size(), 1);

    // Undone: no loan, the book on the shelf.
    QVERIFY(Desk::undo(library.db, *lent));
    QCOMPARE(rows(library.db, bookState), QStringList{"Lalka|0|"});
    QCOMPARE(rows(library.db, loanState), QStringList{});

    QVERIFY(Desk::lend(library.db, library.book(QStringLiteral("12")), library.ala(), today, today.addDays(14)));
    const Desk::Book out = library.book(QStringLiteral("12"));
    QVERIFY(out.lent);
    const std::optional<Desk::Done> returned = Desk::takeBack(library.db, out, today.addDays(3));
    QVERIFY(returned);
    QCOMPARE(rows(library.db, bookState), QStringList{"Lalka|0|"});
    QCOMPARE(rows(library.db, loanState), QStringList{"Adamska Ala|1a|2026-03-02|2026-03-16|2026-03-05"});
    QVERIFY(!Desk::takeBack(library.db, out, today.addDays(3)));

    // The return undone: the same loan open again, the book out as before.
    QVERIFY(Desk::undo(library.db, *returned));
    QCOMPARE(rows(library.db, bookState), QStringList{"Lalka|1|Adamska Ala"});
    QCOMPARE(rows(library.db, loanState), QStringList{"Adamska Ala|1a|2026-03-02|2026-03-16|-"});
}

void TestLendingDesk::stepsRefusedWhenTheBookMovedOn()
{
    Library library;
    library.addBook(QStringLiteral("12"), QStringLiteral("Lalka"));
    const std::optional<Desk::Done> lent =
        Desk::lend(library.db, library.book(QStringLiteral("12")), library.ala(), today, today.addDays(14));
    QVERIFY(lent);
    // Another desk took it back meanwhile: the lending cannot be undone.
    const std::optional<Desk::Done> returned =
        Desk::takeBack(library.db, library.book(QStringLiteral("12")), today.addDays(1));
    QVERIFY(returned);
    const QStringList loans = rows(library.db, loanState);
    QVERIFY(!Desk::undo(library.db, *lent));
    QCOMPARE(rows(library.db, loanState), loans);
    QCOMPARE(rows(library.db, bookState), QStringList{"Lalka|0|"});

    // And lent again meanwhile: the return cannot be undone either.
    QVERIFY(Desk::lend(library.db, library.book(QStringLiteral("12")), library.ala(), today.addDays(1),
                       today.addDays(15)));
    const QStringList relent = rows(library.db, loanState);
    QVERIFY(!Desk::undo(library.db, *returned));
    QCOMPARE(rows(library.db, loanState), relent);
    QCOMPARE(rows(library.db, bookState), QStringList{"Lalka|1|Adamska Ala"});
}

QTEST_GUILESS_MAIN(TestLendingDesk)
#include "tst_lendingdesk.moc"
