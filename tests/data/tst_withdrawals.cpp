// Withdrawals from the library's stock and the inventory numbers: a
// withdrawn book stays in the catalogue with its mark and its register row,
// a lent one only with its loan ended, and nothing half-written when refused;
// numbers are matched as the catalogue stores them and never proposed twice.

#include "connection.h"
#include "connectionrows.h"
#include "dberror.h"
#include "firebirdenv.h"
#include "inventorynumbers.h"
#include "loans.h"
#include "testinstallation.h"
#include "transaction.h"
#include "upgrades.h"
#include "withdrawals.h"

#include <QTest>

using namespace Ferolin;

namespace {

// Inserts one catalogue row and returns the rid the database generates for it. An empty value is
// bound as a null QVariant rather than as an empty string, so books inserted without a value have
// a null value column and show an empty last field in the register, as the "Zgubiona" line does.
qint64 insertBook(Connection &db, const QString &number, const QString &title, const QString &value = {})
{
    return db
        .insertReturning(QStringLiteral("insert into ksiazki (nrinw, tytul, wartosc) values (?, ?, ?) returning rid"),
                         {number, title, value.isEmpty() ? QVariant() : QVariant(value)}, {QStringLiteral("RID")})
        .first()
        .toLongLong();
}

// Fills only the fields every withdrawal in these tests needs. Pupil, pupilId, class and
// settlement stay at their defaults unless a test sets them. The document number defaults to
// "P/1", which is why the damaged book's register line reads "P/1".
Withdrawals::Withdrawal withdrawal(qint64 bookId, const QDate &date, const QString &reason,
                                   const QString &document = QStringLiteral("P/1"))
{
    Withdrawals::Withdrawal w;
    w.bookId = bookId;
    w.date = date;
    w.reason = reason;
    w.documentNumber = document;
    return w;
}

} // namespace

class TestWithdrawals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void registerRowsByYear();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void lentBookLostByReaderEndsItsLoan();
    void lentBookOtherwiseOnlyWhenAsked();
    void registerNumbersGivenWhenMade();
    void cancelledWithdrawalStaysInTheRegister();

    void numberKeys_data();
    void numberKeys();
    void nextNumberNeverGivenTwice();

private:
    // Owns the database file. The connection below opens that file, and cleanup releases the
    // connection before the installation that holds it.
    std::unique_ptr<TestInstallation> m_installation;
    std::unique_ptr<Connection> m_db;
};

// Runs once before the first test, so the Firebird environment is prepared before init opens any
// connection.
void TestWithdrawals::initTestCase()
{
    Firebird::prepareEnvironment();
}

// Runs before every test function and every data row. Each one therefore starts from a fresh
// installation, and rows written by one test never reach the next.
void TestWithdrawals::init()
{
    m_installation = std::make_unique<TestInstallation>();
    m_db = std::make_unique<Connection>(QStringLiteral("withdrawals"));
    m_db->setDatabase(m_installation->filePath(Schema::mainDatabaseFile));
    m_db->connect();
}

// Reverses the order of init: the connection goes first, then the installation whose file it
// opened.
void TestWithdrawals::cleanup()
{
    m_db.reset();
    m_installation.reset();
}

void TestWithdrawals::registerRowsByYear()
{
    Connection &db = *m_db;
    // The number keeps its leading zeros and the value keeps its comma. The 2025 register line
    // shows both exactly as stored, "0001" and "12,50".
    const qint64 old = insertBook(db, "0001", "Stara", "12,50");
    const qint64 torn = insertBook(db, "2", "Podarta", "30");
    const qint64 lost = insertBook(db, "3", "Zgubiona");
    const qint64 kept = insertBook(db, "4", "Na półce");
    // A pupil row carrying the same name as the reader's loss below. That withdrawal itself
    // carries only the name and class and leaves pupilId unset.
    db.execute("insert into uczniowie (nazwisko) values ('Nowak Jan')");

    Withdrawals::withdraw(db, withdrawal(old, QDate(2025, 12, 30), Withdrawals::outdated, "Protokół 7/2025"));
    Withdrawals::withdraw(db, withdrawal(torn, QDate(2026, 3, 2), Withdrawals::damaged));
    Withdrawals::Withdrawal byReader = withdrawal(lost, QDate(2026, 1, 15), Withdrawals::lostByReader, "P/2");
    byReader.pupil = "Nowak Jan";
    byReader.classSymbol = "2a";
    byReader.settlement = Withdrawals::replaced;
    Withdrawals::withdraw(db, byReader);

    // Joins nine fields with '|'. An empty field leaves two bars side by side, so "P/1||||30"
    // means pupil, class and settlement are empty and the value is 30.
    const auto describe = [](const QList<Withdrawals::Withdrawal> &rows) {
        QStringList texts;
        for (const auto &w : rows)
            texts << QStringList{w.date.toString("dd.MM.yyyy"), w.inventoryNumber, w.title, w.reason,
                                 w.documentNumber, w.pupil, w.classSymbol, w.settlement, w.value}
                         .join('|');
        return texts;
    };
    // In the order they were made: the loss dated back comes after.
    QCOMPARE(describe(Withdrawals::registerOfYear(db, 2026)),
             QStringList({"02.03.2026|2|Podarta|zniszczona|P/1||||30",
                          "15.01.2026|3|Zgubiona|zagubiona przez czytelnika|P/2|Nowak Jan|2a|odkupiona|"}));
    // The December withdrawal falls in 2025 alone, although it was made in the same run as the
    // 2026 ones.
    QCOMPARE(describe(Withdrawals::registerOfYear(db, 2025)),
             QStringList({"30.12.2025|0001|Stara|nieaktualna|Protokół 7/2025||||12,50"}));
    // Year 0 selects the rows of every year, so all three withdrawals are counted.
    QCOMPARE(Withdrawals::registerOfYear(db, 0).size(), 3);
    // Lists only the years that hold withdrawals, newest first.
    QCOMPARE(Withdrawals::registerYears(db), QList<int>({2026, 2025}));

    // The books stay in the catalogue, marked; the one on the shelf is not.
    QCOMPARE(rows(db, "select nrinw, wycofana from ksiazki order by rid"),
             QStringList({"0001|2025-12-30", "2|2026-03-02", "3|2026-01-15", "4|-"}));
    QVERIFY(Withdrawals::isWithdrawn(db, old));
    QVERIFY(!Withdrawals::isWithdrawn(db, kept));
    // A rid with no catalogue row reports "not withdrawn" instead of throwing.
    QVERIFY(!Withdrawals::isWithdrawn(db, 999999));
}

// Each row describes one cause of refusal and a piece of the DbError message that must appear. The
// blank pupil " " stands for a reader's loss with no reader, and the test expects it to be refused
// like an empty one.
void TestWithdrawals::refusalsWriteNothing_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("pupil");
    QTest::addColumn<QString>("settlement");
    QTest::addColumn<bool>("withdrawnBefore");
    QTest::addColumn<bool>("gone");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown reason") << "ukradziona" << "" << "" << false << false << "Nieznany powód";
    QTest::newRow("reader's loss without the reader")
        << Withdrawals::lostByReader << " " << "" << false << false << "Wskaż czytelnika";
    QTest::newRow("unknown settlement")
        << Withdrawals::lostByReader << "Nowak Jan" << "darowana" << false << false << "Nieznany sposób";
    QTest::newRow("withdrawn twice") << Withdrawals::damaged << "" << "" << true << false << "już wycofana";
    QTest::newRow("book gone") << Withdrawals::damaged << "" << "" << false << true << "nie ma już w katalogu";
}

void TestWithdrawals::refusalsWriteNothing()
{
    QFETCH(QString, reason);
    QFETCH(QString, pupil);
    QFETCH(QString, settlement);
    QFETCH(bool, withdrawnBefore);
    QFETCH(bool, gone);
    QFETCH(QString, message);
    Connection &db = *m_db;
    const qint64 book = insertBook(db, "10", "Książka");
    // For "withdrawn twice", a first withdrawal succeeds here. The one attempted below then meets
    // a book that already carries a withdrawal mark.
    if (withdrawnBefore)
        Withdrawals::withdraw(db, withdrawal(book, QDate(2026, 2, 1), Withdrawals::outdated));
    // For "book gone", the catalogue row is deleted, so the attempt below names a rid that no
    // longer exists.
    if (gone)
        db.execute("delete from ksiazki where rid = ?", {book});
    // The snapshot is taken after the setup above. An earlier successful withdrawal therefore
    // belongs to the baseline, and only the refused call is checked for writes.
    const QStringList before = rows(db, "select rid, wycofana from ksiazki") + rows(db, "select id from ubytki");

    Withdrawals::Withdrawal w = withdrawal(book, QDate(2026, 3, 1), reason);
    w.pupil = pupil;
    w.settlement = settlement;
    try {
        Withdrawals::withdraw(db, w);
        // Reached only if withdraw returned normally, which this test counts as a failure.
        QFAIL("withdrawn");
    } catch (const DbError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
    // The catalogue marks and the register ids must match the snapshot. A refusal may not leave a
    // mark on the book or a register row behind.
    QCOMPARE(rows(db, "select rid, wycofana from ksiazki") + rows(db, "select id from ubytki"), before);
}

void TestWithdrawals::lentBookLostByReaderEndsItsLoan()
{
    Connection &db = *m_db;
    const qint64 book = insertBook(db, "5", "Wypożyczona");
    const qint64 pupil = db.insertReturning("insert into uczniowie (nazwisko) values ('Zych Ewa') returning rid", {},
                                            {"RID"})
                             .first()
                             .toLongLong();
    // The book is marked as lent in two places: on its catalogue row, and by the open loan below.
    db.execute("update ksiazki set wypoz = 1, wypozyczyl = 'Zych Ewa' where rid = ?", {book});
    Loans::openLoan(db, book, pupil, "Zych Ewa", "3c", QDate(2026, 2, 1), QDate(2026, 2, 15));

    Withdrawals::Withdrawal w = withdrawal(book, QDate(2026, 3, 4), Withdrawals::lostByReader);
    w.pupilId = pupil;
    w.pupil = "Zych Ewa";
    w.classSymbol = "3c";
    w.settlement = Withdrawals::paid;
    // The third argument allows withdrawing a lent book. The checks that follow show what it does:
    // the lent flag drops to 0, the borrower name is cleared, the loan is closed with the
    // withdrawal date and the reason "zagubiona", and the register row keeps the pupil's id.
    Withdrawals::withdraw(db, w, true);

    QCOMPARE(rows(db, "select wypoz, wypozyczyl, wycofana from ksiazki"), QStringList({"0||2026-03-04"}));
    QCOMPARE(rows(db, "select data_zwr, zakonczenie from wypozyczenia"), QStringList({"2026-03-04|zagubiona"}));
    QCOMPARE(rows(db, "select iducznia, uczen, klasa, rozliczenie from ubytki"),
             QStringList({QString::number(pupil) + "|Zych Ewa|3c|zapłacona"}));
    QVERIFY(Loans::openLoans(db).isEmpty());
}

void TestWithdrawals::lentBookOtherwiseOnlyWhenAsked()
{
    Connection &db = *m_db;
    const qint64 book = insertBook(db, "6", "Wypożyczona");
    db.execute("update ksiazki set wypoz = 1, wypozyczyl = 'Nowak Jan' where rid = ?", {book});
    // This loan has no pupil id, only a name and class.
    Loans::openLoan(db, book, {}, "Nowak Jan", "1a", QDate(2026, 2, 1), QDate(2026, 2, 15));

    // Not unless the caller asked the user: the loan would be left without its book.
    QVERIFY_THROWS_EXCEPTION(DbError, Withdrawals::withdraw(db, withdrawal(book, QDate(2026, 3, 4), Withdrawals::damaged)));
    // After the refusal, the book is still lent and unmarked, the loan is still open, and no
    // register row exists.
    QCOMPARE(rows(db, "select wypoz, wycofana from ksiazki"), QStringList({"1|-"}));
    QCOMPARE(rows(db, "select data_zwr, zakonczenie from wypozyczenia"), QStringList({"-|-"}));
    QVERIFY(rows(db, "select id from ubytki").isEmpty());

    // With consent, the loan ends on the withdrawal date, and the withdrawal's reason "zniszczona"
    // becomes how it ended.
    Withdrawals::withdraw(db, withdrawal(book, QDate(2026, 3, 4), Withdrawals::damaged), true);
    QCOMPARE(rows(db, "select wypoz, wycofana from ksiazki"), QStringList({"0|2026-03-04"}));
    QCOMPARE(rows(db, "select data_zwr, zakonczenie from wypozyczenia"), QStringList({"2026-03-04|zniszczona"}));
    // A reader's fields belong to a reader's loss only.
    QCOMPARE(rows(db, "select powod, uczen, rozliczenie from ubytki"), QStringList({"zniszczona|-|-"}));
}

void TestWithdrawals::registerNumbersGivenWhenMade()
{
    Connection &db = *m_db;
    const qint64 first = insertBook(db, "1", "Pierwsza");
    const qint64 backDated = insertBook(db, "2", "Wpisana wstecz");
    const qint64 lastYear = insertBook(db, "3", "Z końca roku");
    const qint64 later = insertBook(db, "4", "Późniejsza");

    // withdraw returns the register number it assigned. The first withdrawal of 2026 gets 1.
    QCOMPARE(Withdrawals::withdraw(db, withdrawal(first, QDate(2026, 3, 2), Withdrawals::damaged)), 1);
    // Dated back: the year's next number, the first one keeps its own.
    QCOMPARE(Withdrawals::withdraw(db, withdrawal(backDated, QDate(2026, 1, 15), Withdrawals::damaged)), 2);
    // Each year numbers its own.
    QCOMPARE(Withdrawals::withdraw(db, withdrawal(lastYear, QDate(2025, 12, 30), Withdrawals::outdated)), 1);
    const auto numbered = [&](int year) {
        QStringList texts;
        for (const Withdrawals::Withdrawal &w : Withdrawals::registerOfYear(db, year))
            texts << QStringLiteral("%1|%2").arg(w.number).arg(w.title);
        return texts;
    };
    QCOMPARE(numbered(2026), (QStringList{"1|Pierwsza", "2|Wpisana wstecz"}));
    // Year 0 lists 2025 before 2026, and each year in its number order. This is the opposite order
    // from registerYears, which puts the newest year first.
    QCOMPARE(numbered(0), (QStringList{"1|Z końca roku", "1|Pierwsza", "2|Wpisana wstecz"}));

    // Inside a transaction of many (a stocktake's close) each gets its own.
    {
        // Even inside a transaction the caller opened, the next 2026 number follows 1 and 2. It is
        // still in the register after the commit.
        Transaction transaction(&db);
        QCOMPARE(Withdrawals::withdraw(db, withdrawal(later, QDate(2026, 2, 1), Withdrawals::lost)), 3);
        transaction.commit();
    }
    QCOMPARE(numbered(2026).last(), "3|Późniejsza");
}

void TestWithdrawals::cancelledWithdrawalStaysInTheRegister()
{
    Connection &db = *m_db;
    const qint64 found = insertBook(db, "7", "Odnaleziona", "20");
    const qint64 other = insertBook(db, "8", "Inna", "5");
    Withdrawals::withdraw(db, withdrawal(found, QDate(2026, 1, 10), Withdrawals::lost));
    Withdrawals::withdraw(db, withdrawal(other, QDate(2026, 1, 11), Withdrawals::damaged));
    // The first line of the 2026 register is number 1, the withdrawal of "Odnaleziona".
    const qint64 first = Withdrawals::registerOfYear(db, 2026).first().id;

    // The book turns up: back in stock, its withdrawal kept as cancelled.
    Withdrawals::cancel(db, first, QDate(2026, 3, 1));
    QVERIFY(!Withdrawals::isWithdrawn(db, found));
    const auto described = [&] {
        QStringList texts;
        for (const Withdrawals::Withdrawal &w : Withdrawals::registerOfYear(db, 2026))
            texts << QStringLiteral("%1|%2|%3").arg(w.number).arg(w.title, w.cancelled.toString(Qt::ISODate));
        return texts;
    };
    QCOMPARE(described(), (QStringList{"1|Odnaleziona|2026-03-01", "2|Inna|"}));
    // Cancelled once only, and nothing written by the refusal.
    QVERIFY_THROWS_EXCEPTION(DbError, Withdrawals::cancel(db, first, QDate(2026, 3, 2)));
    // The refused second cancellation leaves the book as it was: back in stock.
    QVERIFY(!Withdrawals::isWithdrawn(db, found));

    // Lost again later: a new withdrawal, a new number; the cancelled line stays.
    Withdrawals::withdraw(db, withdrawal(found, QDate(2026, 5, 5), Withdrawals::lost));
    QCOMPARE(described(), (QStringList{"1|Odnaleziona|2026-03-01", "2|Inna|", "3|Odnaleziona|"}));
    // The inventory book has the book once, with the withdrawal in force.
    QStringList lines;
    // Each entry is one catalogue number. Number "7" shows the later date 2026-05-05, not
    // 2026-01-10, because only the withdrawal still in force counts.
    for (const InventoryNumbers::Entry &entry : InventoryNumbers::inventoryBook(db))
        lines << QStringLiteral("%1|%2").arg(entry.number, entry.withdrawn.toString(Qt::ISODate));
    QCOMPARE(lines, (QStringList{"7|2026-05-05", "8|2026-01-11"}));
}

// The rows pin down the key rules. Blanks around the number are ignored. Leading zeros of an
// all-digit number are dropped, so "000" and "0" match. Letters match regardless of case. Zeros
// after a letter and blanks inside the number still count. A blank string and an empty one match.
void TestWithdrawals::numberKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("same");
    QTest::newRow("as stored") << "123" << "123" << true;
    QTest::newRow("leading zeros scanned") << "000123" << "123" << true;
    QTest::newRow("leading zeros stored") << "123" << "00123" << true;
    QTest::newRow("blanks around") << "  123 " << " 0123" << true;
    QTest::newRow("zero itself") << "000" << "0" << true;
    QTest::newRow("other number") << "1230" << "123" << false;
    QTest::newRow("letters by case") << "b/12" << "B/12 " << true;
    QTest::newRow("zeros kept inside letters") << "B/012" << "B/12" << false;
    QTest::newRow("inner blank counts") << "1 23" << "123" << false;
    QTest::newRow("empty") << "  " << "" << true;
}

void TestWithdrawals::numberKeys()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, same);
    // Only equality of the two keys is tested, never the text of a key.
    QCOMPARE(InventoryNumbers::key(typed) == InventoryNumbers::key(stored), same);
}

void TestWithdrawals::nextNumberNeverGivenTwice()
{
    Connection &db = *m_db;
    // An empty catalogue proposes "1".
    QCOMPARE(InventoryNumbers::proposedNext(db), QString("1"));
    insertBook(db, "0041", "A");
    insertBook(db, "B/900", "Nie liczbowy");
    insertBook(db, " 7 ", "B");
    // "0041" counts as 41 and " 7 " as 7, while "B/900" is not numeric and is left out. The
    // highest is 41, so 42 is proposed.
    QCOMPARE(InventoryNumbers::proposedNext(db), QString("42"));
    // Given, then its book deleted (entered by mistake): not proposed again.
    InventoryNumbers::noteGiven(db, "42");
    db.execute("insert into ksiazki (nrinw) values ('42')");
    db.execute("delete from ksiazki where nrinw = '42'");
    QCOMPARE(InventoryNumbers::proposedNext(db), QString("43"));
    // A smaller number given by hand does not take the kept one back.
    InventoryNumbers::noteGiven(db, "10");
    QCOMPARE(InventoryNumbers::proposedNext(db), QString("43"));
    // A withdrawn book keeps its number taken.
    const qint64 withdrawn = insertBook(db, "50", "Wycofana");
    Withdrawals::withdraw(db, withdrawal(withdrawn, QDate(2026, 1, 1), Withdrawals::outdated));
    QCOMPARE(InventoryNumbers::proposedNext(db), QString("51"));
}

QTEST_GUILESS_MAIN(TestWithdrawals)
#include "tst_withdrawals.moc"
