// The library's registers and letters as printed: a row with the longest
// texts a school library writes (a reader's loss settled, a document number,
// a publisher and year, a withdrawal noted in the inventory book, a school's
// full name) shows every word, nothing cut off at the cell's edge. A
// register of many pages is headed and numbered on each, and a text too long
// even for two lines ends with "…" inside its cell.

#include "librarystock.h"
#include "reminderletters.h"
#include "reportlayout.h"

#include <QTest>

using namespace Ferolin;
using namespace Ferolin::Reports;

namespace {

// Fixed reference day: the stocktake ends on it, the reminder letter is dated on it, and the
// overdue loan's dates are counted back from it.
const QDate day(2026, 12, 13);

// Two withdrawals that share every long text: the reader's loss settled by replacement, and a copy
// of it that was cancelled later, so the register prints both a live line and a cancelled one.
QList<Withdrawals::Withdrawal> withdrawals()
{
    Withdrawals::Withdrawal lost;
    lost.date = QDate(2026, 11, 30);
    lost.inventoryNumber = QStringLiteral("B-012345");
    lost.author = QStringLiteral("Władysław Stanisław Reymont");
    lost.title = QStringLiteral("Chłopi. Tom 1: Jesień");
    lost.reason = Withdrawals::lostByReader;
    lost.documentNumber = QStringLiteral("Protokół ubytków nr 12/2026");
    lost.pupil = QStringLiteral("Żółkiewska-Wiśniewska Łucja");
    lost.classSymbol = QStringLiteral("8b");
    lost.settlement = Withdrawals::replaced;
    lost.value = QStringLiteral("128,90");
    // Four-digit register number; when the register spans every year, the number is also printed
    // with its year, which makes the cell wider still.
    lost.number = 1234;
    // Found again: cancelled, its line kept.
    Withdrawals::Withdrawal found = lost;
    found.number = 1235;
    // The cancellation date equals `day`, so the cancelled line falls inside the 2026 register.
    found.cancelled = QDate(2026, 12, 13);
    return {lost, found};
}

// A missing book whose value has a thousands separator and a currency sign, the widest value text
// this data uses.
QList<Stocktakes::Book> missingBooks()
{
    Stocktakes::Book book;
    book.number = QStringLiteral("B-012345");
    book.author = QStringLiteral("Władysław Stanisław Reymont");
    book.title = QStringLiteral("Chłopi. Tom 1: Jesień");
    book.value = QStringLiteral("1 128,90 zł");
    book.returned = QDate(2026, 11, 30);
    return {book};
}

// One inventory entry with its withdrawal columns filled: date, reason and document. This makes
// the book print the withdrawal note beside the purchase particulars.
QList<InventoryNumbers::Entry> inventory()
{
    InventoryNumbers::Entry entry;
    entry.number = QStringLiteral("B-012345");
    entry.entered = QDate(2016, 2, 15);
    entry.author = QStringLiteral("Władysław Stanisław Reymont");
    entry.title = QStringLiteral("Chłopi. Tom 1: Jesień");
    entry.publisher = QStringLiteral("Wydawnictwo Literackie");
    entry.year = QStringLiteral("2011");
    entry.value = QStringLiteral("128,90");
    entry.source = QStringLiteral("dar Rady Rodziców");
    entry.withdrawn = QDate(2026, 11, 30);
    entry.withdrawalReason = Withdrawals::lostByReader;
    entry.withdrawalDocument = QStringLiteral("Protokół ubytków nr 12/2026");
    return {entry};
}

// The loan was lent 40 days and due 19 days before `day`, so it is overdue on the letter's date.
QList<Loans::Loan> overdueLoans()
{
    Loans::Loan loan;
    loan.pupilId = 1;
    loan.pupil = QStringLiteral("Żółkiewska-Wiśniewska Łucja");
    loan.classSymbol = QStringLiteral("8b");
    // The class at lending matches the current class, so the pupil has not moved class since
    // borrowing.
    loan.classAtLending = loan.classSymbol;
    loan.title = QStringLiteral("Chłopi. Tom 1: Jesień");
    loan.author = QStringLiteral("Władysław Stanisław Reymont");
    loan.inventoryNumber = QStringLiteral("B-012345");
    loan.lent = day.addDays(-40);
    loan.due = day.addDays(-19);
    return {loan};
}

} // namespace

// Two data-driven checks over laid-out reports: no cell is clipped, and long registers repeat
// their headings and page numbers on every page.
class TestLibraryRegisters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void longestTextsPrintWhole_data();
    void longestTextsPrintWhole();
    void everyPageHeadedAndNumbered_data();
    void everyPageHeadedAndNumbered();
};

void TestLibraryRegisters::longestTextsPrintWhole_data()
{
    // Each row carries a report already laid out by the data function; the test functions only
    // inspect its pages.
    QTest::addColumn<std::shared_ptr<LaidOutReport>>("report");
    // Year 2026 limits the register to that year; 0 takes every year.
    QTest::newRow("withdrawal register") << std::make_shared<LaidOutReport>(
        withdrawalRegisterDefinition(), withdrawalRegisterData(withdrawals(), 2026));
    // Over every year the numbers show their years.
    QTest::newRow("withdrawal register, every year") << std::make_shared<LaidOutReport>(
        withdrawalRegisterDefinition(), withdrawalRegisterData(withdrawals(), 0));
    Stocktakes::Record record;
    // Stocktake number 1, running from 8:00 three days before `day` to 14:30 on `day`.
    record.header = Stocktakes::Header{1, QDateTime(day.addDays(-3), QTime(8, 0)), QDateTime(day, QTime(14, 30))};
    record.missing = missingBooks();
    // The same book is listed both as missing and as found on loan, so both sections of the record
    // are printed.
    record.foundLent = missingBooks();
    // An unknown number longer than any inventory number, reused for the list of numbers scanned
    // twice.
    record.unknown = QStringList{QStringLiteral("B-0123456789-X")};
    record.twice = record.unknown;
    // Marked withdrawn with a document, so the record also prints its withdrawal note.
    record.withdrawn = true;
    record.document = QStringLiteral("protokół skontrum z 13.12.2026");
    QTest::newRow("stocktake record") << std::make_shared<LaidOutReport>(stocktakeRecordDefinition(),
                                                                         stocktakeRecordData(record));
    QTest::newRow("inventory book") << std::make_shared<LaidOutReport>(inventoryBookDefinition(),
                                                                       inventoryBookData(inventory()));
    // The school's full name and address, as the reminder letter's heading prints them.
    const SchoolParticulars school{
        QStringLiteral("Zespół Szkolno-Przedszkolny nr 3 im. Marii Konopnickiej w Przykładowie Wielkim"),
        QStringLiteral("ul. Szkolna 12, 00-123 Przykładowo Wielkie")};
    // The letter covers the one pupil whose key comes from the first overdue loan.
    QTest::newRow("reminder letter") << std::make_shared<LaidOutReport>(
        reminderLetterDefinition(), reminderLetterData(overdueLoans(), {pupilKey(overdueLoans().first())}, school, day));
}

// Every cell on every page must hold its text whole; on failure the message joins the cell's lines
// with '|' so the line breaks can be seen.
void TestLibraryRegisters::longestTextsPrintWhole()
{
    QFETCH(std::shared_ptr<LaidOutReport>, report);
    // Without this check, a report with no pages would pass the loop below without checking
    // anything.
    QVERIFY(report->pageCount() > 0);
    for (int page = 0; page < report->pageCount(); ++page) {
        for (const PlacedCell &cell : report->page(page).cells)
            QVERIFY2(!cell.clipped, qPrintable(cell.lines.join(QLatin1Char('|'))));
    }
}

namespace {

// A title no cell of two lines holds.
const QString endlessTitle = QStringLiteral("Przygody dobrego wojaka Szwejka podczas wojny światowej, tom pierwszy, "
                                            "drugi, trzeci i czwarty, z ilustracjami Józefa Lady, w przekładzie "
                                            "Pawła Hulki-Laskowskiego");

// Joining with spaces lets a wrapped heading or page number be compared as one string.
QString cellText(const PlacedCell &cell)
{
    return cell.lines.join(QLatin1Char(' '));
}

} // namespace

void TestLibraryRegisters::everyPageHeadedAndNumbered_data()
{
    QTest::addColumn<std::shared_ptr<LaidOutReport>>("report");
    QTest::addColumn<QStringList>("headings");
    // At 90 rows, each register is meant to run past three pages; the test below asserts at least
    // three.
    const int rows = 90; // three pages and more of each register

    QList<InventoryNumbers::Entry> entries;
    QList<Withdrawals::Withdrawal> register_;
    QList<Stocktakes::Book> missing;
    for (int i = 1; i <= rows; ++i) {
        // Each row copies the single sample and gets its own number, i. Row 45 (rows / 2) gets the
        // title no cell can hold, so it falls between the first and last rows.
        InventoryNumbers::Entry entry = inventory().first();
        entry.number = QString::number(i);
        Withdrawals::Withdrawal withdrawal = withdrawals().first();
        withdrawal.number = i;
        Stocktakes::Book book = missingBooks().first();
        book.number = QString::number(i);
        if (i == rows / 2) {
            entry.title = endlessTitle;
            withdrawal.title = endlessTitle;
            book.title = endlessTitle;
        }
        entries.append(entry);
        register_.append(withdrawal);
        missing.append(book);
    }
    // Headings come from the register's own list; the stocktake record below is given its column
    // captions directly.
    QTest::newRow("inventory book") << std::make_shared<LaidOutReport>(inventoryBookDefinition(),
                                                                       inventoryBookData(entries))
                                    << inventoryBookHeadings();
    QTest::newRow("withdrawal register") << std::make_shared<LaidOutReport>(withdrawalRegisterDefinition(),
                                                                            withdrawalRegisterData(register_, 2026))
                                         << withdrawalRegisterHeadings();
    // Only the missing list is filled, so the record's table is the 90 missing books.
    Stocktakes::Record record;
    record.header = Stocktakes::Header{1, QDateTime(day.addDays(-3), QTime(8, 0)), QDateTime(day, QTime(14, 30))};
    record.missing = missing;
    QTest::newRow("stocktake record") << std::make_shared<LaidOutReport>(stocktakeRecordDefinition(),
                                                                         stocktakeRecordData(record))
                                      << QStringList{"Lp.", "Nr inw.", "Autor", "Tytuł", "Wartość"};
}

void TestLibraryRegisters::everyPageHeadedAndNumbered()
{
    QFETCH(std::shared_ptr<LaidOutReport>, report);
    QFETCH(QStringList, headings);
    const int pages = report->pageCount();
    // On failure, the page count is printed.
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    // Page numbers sit in a strip of pageNumberHeight at the bottom of the printable area; the
    // 1e-6 absorbs floating-point rounding.
    const QRectF area = report->definition().printableArea();
    // This is set when the cut-short title is met, so the checks on it cannot be skipped silently.
    bool endlessSeen = false;
    for (int page = 0; page < pages; ++page) {
        const Page laid = report->page(page);
        QStringList texts;
        for (const PlacedCell &cell : laid.cells) {
            texts << cellText(cell);
            // No cell reaches into the page number's room, but the number.
            if (!cellText(cell).startsWith(QStringLiteral("Strona ")))
                QVERIFY(cell.rect.bottom() <= area.bottom() - LaidOutReport::pageNumberHeight + 1e-6);
            // Cut short: the whole lines the row holds, the last ending with
            // "…", each inside the cell.
            if (cellText(cell).startsWith(QStringLiteral("Przygody dobrego"))) {
                endlessSeen = true;
                // The cut title keeps at least two lines, and the last one ends in U+2026, the
                // ellipsis.
                QVERIFY(cell.lines.size() >= 2);
                QVERIFY2(cell.lines.last().endsWith(QChar(0x2026)), qPrintable(cellText(cell)));
                // The kept lines, stacked at lineHeight, fit the cell's height.
                QVERIFY(cell.lines.size() * cell.lineHeight <= cell.rect.height());
                // Each shaped line fits the cell's width less the padding on both sides.
                for (const ShapedLine &line : cell.shaped)
                    QVERIFY(line.width <= cell.rect.width() - 2 * cell.padding + 1e-6);
            }
        }
        // A page of rows is headed (a last one holding the sums alone is not).
        const auto bands = report->bands(page);
        // Headings are required only on pages with a detail band; a trailing page holding only the
        // sums has none.
        if (std::any_of(bands.begin(), bands.end(), [](const PlacedBand &band) { return band.kind == BandKind::Detail; }))
            for (const QString &heading : headings)
                QVERIFY2(texts.contains(heading),
                         qPrintable(QStringLiteral("page %1: %2").arg(page + 1).arg(heading)));
        // Page numbers are one-based and count the total, for example "Strona 2 z 4".
        QVERIFY2(texts.contains(QStringLiteral("Strona %1 z %2").arg(page + 1).arg(pages)),
                 qPrintable(QString::number(page + 1)));
        // Each page's rows begin under its headings.
        if (page > 0 && bands.back().kind == BandKind::Detail)
            QCOMPARE(bands.front().kind, BandKind::Headings);
    }
    // The title cut short must have appeared on some page.
    QVERIFY(endlessSeen);
}

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this file.
QTEST_MAIN(TestLibraryRegisters)
#include "tst_libraryregisters.moc"
