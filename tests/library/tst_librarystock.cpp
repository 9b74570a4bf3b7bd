// The library's stock as the librarian works it: withdrawing books from the
// catalogue (a lent one's loan ending with it), the deletion kept for a book
// entered by mistake, the withdrawal register's page and printout, the
// inventory book, and a stocktake scanned through its page, resumed after a
// restart and closed with the missing books withdrawn.

#include "fixedtoday.h"
#include "lending.h"
#include "libraryfixture.h"
#include "librarystock.h"
#include "loans.h"
#include "reportpreview.h"
#include "stockpages.h"
#include "stocktakepage.h"
#include "backgroundwork.h"
#include "connection.h"
#include "datamodule.h"
#include "withdrawaldialog.h"
#include "withdrawals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace Ferolin;
using namespace LibraryFixture;

namespace {

// Tests that hold a FixedToday on this date can compare the dates the program writes, such as
// "2026-03-10". lend() uses this constant even in tests that do not fix the day.
const QDate today(2026, 3, 10);

// Object-name pairs for showPage, the outer pager first, leading to pages of the library tab.
const PagePath withdrawalsPage = {{"fdf", "AdvSmoothTabPage3"}, {"libraryPager", "withdrawalsPage"}};
const PagePath inventoryPage = {{"fdf", "AdvSmoothTabPage3"}, {"libraryPager", "inventoryBookPage"}};
const PagePath stocktakePage = {{"fdf", "AdvSmoothTabPage3"}, {"libraryPager", "stocktakePage"}};

// Texts of every message box seen so far, in the order they appeared.
QStringList messages(const StartedProgram &program)
{
    QStringList texts;
    for (const ModalAnswers::Seen &box : program.answers.messageBoxes())
        texts << box.text;
    return texts;
}

// A book written behind the program's back; returns its key.
qint64 addBook(StartedProgram &program, const QString &number, const QString &title, const QVariant &entered = {},
               const QString &value = {})
{
    // An empty value is written as null, not as an empty string; the default entered is an invalid
    // QVariant, which also leaves data_wpisu null. The key is taken as max(rid) straight after the
    // insert, so this relies on each new row getting a larger rid than those before it.
    exec(program.db(), "insert into ksiazki (nrinw, tytul, data_wpisu, wartosc) values (?, ?, ?, ?)",
         {number, title, entered, value.isEmpty() ? QVariant() : QVariant(value)});
    return program.scalar(QStringLiteral("select max(rid) from ksiazki")).toLongLong();
}

// Lends the book to the pupil as the register does, behind the program's back.
void lend(StartedProgram &program, qint64 book, const QString &pupil, const QString &classSymbol)
{
    // The pupil is looked up by nazwisko holding the full name as addClass stored it. The loan
    // starts 20 days before today and is due 6 days before it; for 2026-03-10 that is 2026-02-18
    // and 2026-03-04, so the loan is overdue.
    const QVariant pupilId = program.scalar(QStringLiteral("select rid from uczniowie where nazwisko = '%1'").arg(pupil));
    exec(program.db(), "update ksiazki set wypoz = 1, wypozyczyl = ? where rid = ?", {pupil, book});
    exec(program.db(),
         "insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin) values (?, ?, ?, ?, ?, ?)",
         {book, pupilId, pupil, classSymbol, today.addDays(-20), today.addDays(-6)});
}

int rowOf(DataGrid *grid, const QString &title)
{
    // Column 4 holds titles; -1 means the title is not in the grid.
    return int(gridColumn(grid, 4).indexOf(title));
}

QList<QStringList> tableRows(RegisterPage *page)
{
    // The rows as the page's model shows them, compared cell by cell with the expectations.
    return page->model()->rows();
}

// Types the numbers into the stocktake's field, each ended by Enter, as a
// scanner does.
void scan(StocktakePage *page, const QStringList &numbers)
{
    // Characters are typed as given, leading spaces included, so the page's own handling of
    // spacing is what gets tested.
    for (const QString &number : numbers) {
        QTest::keyClicks(page->numberEdit(), number);
        QTest::keyClick(page->numberEdit(), Qt::Key_Return);
    }
}

} // namespace

// Each slot starts its own program; slots that compare stored or shown dates hold a FixedToday
// first.
class TestLibraryStock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withdrawingALentBookLostByItsReader();
    void withdrawingALentBookForAnotherReasonAsks_data();
    void withdrawingALentBookForAnotherReasonAsks();
    void deletionOnlyForABookEnteredByMistake_data();
    void deletionOnlyForABookEnteredByMistake();
    void withdrawalRegisterPageAndPrintout();
    void inventoryBookInNumberOrder();
    void newBookGetsTheNextFreeNumber();
    void stocktakeScannedResumedAndClosed();
    void closingNamesTheMissingAndKeepsTheRecord();
    void booksLentDuringTheStocktakeAreNotMissing();
    void valuesSummedAsWritten();
    void withdrawalCancelledWhenTheBookTurnsUp();
    void stocktakeComparedOnAWorker();
};

// The second book, valued "35,00", is lent before the start. Withdrawing it must end its loan,
// fill ubytki with the reader, the settlement and the value, and hide it from the catalogue.
void TestLibraryStock::withdrawingALentBookLostByItsReader()
{
    const FixedToday fixed(today);
    StartedProgram program;
    addClass(program, 1, "2a", {"Nowak Jan"});
    addBook(program, "1", "Lalka");
    const qint64 lost = addBook(program, "2", "Potop", {}, "35,00");
    lend(program, lost, "Nowak Jan", "2a");
    program.startSchool();
    showPage(program, libraryPage);
    auto *grid = program.named<DataGrid>("DBAdvGrid6");
    // Selected by title so the test does not depend on the grid's order.
    clickRow(grid, rowOf(grid, "Potop"));

    QString reasonShown;
    QString readerShown;
    bool readerLocked = false;
    // Queued before the click that opens the dialog. A failed QVERIFY in a lambda leaves only the
    // lambda, while QTest still records the failure.
    program.answers.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<WithdrawalDialog *>(modal);
        QVERIFY(dialog);
        // The book is out: its reader lost it, unless the librarian says otherwise.
        reasonShown = dialog->reasonList()->currentText();
        readerShown = dialog->pupilList()->currentText();
        // The reader comes from the loan and cannot be changed in the dialog.
        readerLocked = !dialog->pupilList()->isEnabled();
        dialog->settlementList()->setCurrentText(Withdrawals::replaced);
        dialog->documentEdit()->setText("Protokół 4/2026");
        dialog->withdrawButton()->click();
    });
    program.named<QPushButton>("withdrawBookButton")->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    QCOMPARE(reasonShown, Withdrawals::lostByReader);
    QCOMPARE(readerShown, QString("Nowak Jan (2a)"));
    QVERIFY(readerLocked);
    // The book is no longer lent, its borrower text is empty, and wycofana holds today.
    QCOMPARE(rows(program, "select wypoz, wypozyczyl, wycofana from ksiazki where nrinw = '2'"),
             QStringList{"0||2026-03-10"});
    QCOMPARE(rows(program, "select data_zwr, zakonczenie from wypozyczenia"), QStringList{"2026-03-10|zagubiona"});
    // The value is copied from the book as written, "35,00", and the settlement chosen is stored
    // as "odkupiona".
    QCOMPARE(rows(program, "select powod, nr_dokumentu, uczen, klasa, rozliczenie, wartosc from ubytki"),
             QStringList{"zagubiona przez czytelnika|Protokół 4/2026|Nowak Jan|2a|odkupiona|35,00"});
    // Gone from the catalogue's view, back with "Pokaż wycofane".
    QCOMPARE(gridColumn(grid, 4), QStringList{"Lalka"});
    // Column 6 shows the withdrawal date as dd.MM.yyyy and is empty for a book still in stock.
    program.named<QCheckBox>("showWithdrawnBox")->setChecked(true);
    QCOMPARE(gridColumn(grid, 4), (QStringList{"Lalka", "Potop"}));
    QCOMPARE(gridColumn(grid, 6), (QStringList{"", "10.03.2026"}));

    // A withdrawn book is not withdrawn again.
    clickRow(grid, 1);
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("withdrawBookButton")->click();
    QCOMPARE(messages(program), QStringList{"Ta książka została już wycofana z księgozbioru 10.03.2026."});
    // Still a single ubytki row: the refusal wrote nothing.
    QCOMPARE(program.scalar("select count(*) from ubytki").toInt(), 1);
    // Nor lent again from the catalogue.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    // The lending window opens, yet its OK is refused for the withdrawn book; wypoz stays 0 and no
    // second loan is added.
    program.named<QPushButton>("AdvGlowButton6")->click();
    program.app->Form18->confirmButton()->click();
    QCOMPARE(messages(program).last(), LendingMessages::withdrawn);
    QCOMPARE(rows(program, "select wypoz from ksiazki where nrinw = '2'"), QStringList{"0"});
    QCOMPARE(program.scalar("select count(*) from wypozyczenia").toInt(), 1);
}

void TestLibraryStock::withdrawingALentBookForAnotherReasonAsks_data()
{
    QTest::addColumn<bool>("agreed");
    QTest::newRow("agreed") << true;
    QTest::newRow("refused") << false;
}

// A reason other than lost by the reader disables the settlement list, and withdrawing a lent book
// then asks first. The dialog's handler and the question's handler are queued in the order they
// appear.
void TestLibraryStock::withdrawingALentBookForAnotherReasonAsks()
{
    QFETCH(bool, agreed);
    const FixedToday fixed(today);
    StartedProgram program;
    addClass(program, 1, "3b", {"Zych Ewa"});
    const qint64 book = addBook(program, "7", "Chłopi");
    lend(program, book, "Zych Ewa", "3b");
    program.startSchool();
    showPage(program, libraryPage);
    clickRow(program.named<DataGrid>("DBAdvGrid6"), 0);

    program.answers.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<WithdrawalDialog *>(modal);
        QVERIFY(dialog);
        dialog->reasonList()->setCurrentText(Withdrawals::damaged);
        QVERIFY(!dialog->settlementList()->isEnabled());
        dialog->withdrawButton()->click();
    });
    QString question;
    program.answers.then(answerQuestion(agreed, &question));
    program.named<QPushButton>("withdrawBookButton")->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(question, QString("Ta książka jest wypożyczona: Zych Ewa (3b). Wycofanie zakończy jej wypożyczenie "
                               "(„zniszczona”). Wycofać ją?"));
    // Agreed: the loan ends today marked "zniszczona", and ubytki gets no pupil, since the reader
    // is not held responsible for this reason.
    if (agreed) {
        QCOMPARE(rows(program, "select wypoz, wycofana from ksiazki"), QStringList{"0|2026-03-10"});
        QCOMPARE(rows(program, "select data_zwr, zakonczenie from wypozyczenia"),
                 QStringList{"2026-03-10|zniszczona"});
        QCOMPARE(rows(program, "select powod, uczen from ubytki"), QStringList{"zniszczona|<null>"});
    } else {
        QCOMPARE(rows(program, "select wypoz, wycofana from ksiazki"), QStringList{"1|<null>"});
        QCOMPARE(rows(program, "select data_zwr from wypozyczenia"), QStringList{"<null>"});
        QCOMPARE(program.scalar("select count(*) from ubytki").toInt(), 0);
    }
}

// Deletion is allowed only for a book entered today and never lent. A book entered yesterday, a
// book lent and returned today, and a book with no entry date are all refused.
void TestLibraryStock::deletionOnlyForABookEnteredByMistake_data()
{
    QTest::addColumn<QDate>("entered");
    QTest::addColumn<bool>("lentBefore");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("entered today, never lent") << today << false << true;
    QTest::newRow("entered yesterday") << today.addDays(-1) << false << false;
    QTest::newRow("entered today, lent and back") << today << true << false;
    QTest::newRow("entered before dates were kept") << QDate() << false << false;
}

void TestLibraryStock::deletionOnlyForABookEnteredByMistake()
{
    QFETCH(QDate, entered);
    QFETCH(bool, lentBefore);
    QFETCH(bool, deleted);
    const FixedToday fixed(today);
    StartedProgram program;
    addClass(program, 1, "1a", {"Adamska Ala"});
    // An invalid QDate is written as a null data_wpisu.
    const qint64 book = addBook(program, "12", "Omyłka", entered.isValid() ? QVariant(entered) : QVariant());
    // The loan is closed today and the book cleared, so it is on the shelf but has a loan in its
    // history.
    if (lentBefore) {
        lend(program, book, "Adamska Ala", "1a");
        exec(program.db(), "update wypozyczenia set data_zwr = ?", {today});
        exec(program.db(), "update ksiazki set wypoz = 0, wypozyczyl = ''");
    }
    program.startSchool();
    showPage(program, libraryPage);
    clickRow(program.named<DataGrid>("DBAdvGrid6"), 0);

    // An allowed deletion asks a question, answered "yes"; a refused one shows a box, answered
    // with OK.
    if (deleted)
        program.answers.then(answerQuestion(true));
    else
        program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("AdvGlowButton45")->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    // The allowed case leaves no book at all; the refused case leaves the one book.
    QCOMPARE(program.scalar("select count(*) from ksiazki").toInt(), deleted ? 0 : 1);
    QCOMPARE(messages(program), deleted ? QStringList() : QStringList{LendingMessages::deleteRefusedNotAMistake});
}

// Three withdrawals are entered in this order: November 2025, February 2026, and then January
// 2026. The register numbers them per year in the order they were entered, not by date.
void TestLibraryStock::withdrawalRegisterPageAndPrintout()
{
    const FixedToday fixed(today);
    StartedProgram program;
    const qint64 old = addBook(program, "3", "Stara encyklopedia", {}, "10");
    const qint64 torn = addBook(program, "15", "Podarty atlas", {}, "20,50");
    const qint64 outdated = addBook(program, "4", "Informator 2019");
    program.startSchool();
    // Withdrawals go straight through the program's own connection, without the dialog.
    Connection &db = *program.app->ndb->ZConnection1;
    // Only the book, date, reason and document number are set; the other fields keep their
    // defaults.
    const auto withdraw = [&](qint64 book, const QDate &day, const QString &reason, const QString &document) {
        Withdrawals::Withdrawal w;
        w.bookId = book;
        w.date = day;
        w.reason = reason;
        w.documentNumber = document;
        Withdrawals::withdraw(db, w);
    };
    withdraw(old, QDate(2025, 11, 3), Withdrawals::outdated, "P/9/2025");
    withdraw(torn, QDate(2026, 2, 1), Withdrawals::damaged, "P/1/2026");
    withdraw(outdated, QDate(2026, 1, 20), Withdrawals::outdated, "P/1/2026");

    showPage(program, withdrawalsPage);
    auto *page = program.named<WithdrawalsPage>("withdrawalsPage");
    // This year's, by the numbers they were given: the one dated back after.
    QCOMPARE(page->yearList()->currentText(), QString("2026"));
    // Within 2026 the February withdrawal was entered first, so it is number 1 and the January one
    // is number 2. The book with no value shows an empty last cell.
    QCOMPARE(tableRows(page),
             (QList<QStringList>{{"1", "01.02.2026", "15", "", "Podarty atlas", "zniszczona", "P/1/2026", "", "20,50"},
                                 {"2", "20.01.2026", "4", "", "Informator 2019", "nieaktualna", "P/1/2026", "", ""}}));
    // The total is 20,50 alone: the book with no value adds nothing.
    QCOMPARE(page->summaryLabel()->text(), QString("Razem: 2 poz., wartość 20,50 zł"));

    // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so the
    // signal is emitted by hand to run the page's reaction.
    page->yearList()->setCurrentIndex(page->yearList()->findText("2025"));
    emit page->yearList()->activated(page->yearList()->currentIndex());
    QCOMPARE(tableRows(page).size(), 1);
    QCOMPARE(tableRows(page).first().value(4), QString("Stara encyklopedia"));

    // The printout holds what the page shows, under the year's title.
    QList<QStringList> printed;
    QStringList title;
    // The preview is rejected after its data is read, so nothing is printed.
    program.answers.then([&](QWidget *modal) {
        auto *preview = qobject_cast<Reports::ReportPreview *>(modal);
        QVERIFY(preview);
        printed = preview->report().data().rows;
        title = preview->report().data().titleValues;
        preview->reject();
    });
    page->printButton()->click();
    QCOMPARE(printed, tableRows(page));
    // The 2025 book's value "10" appears formatted as "10,00 zł".
    QCOMPARE(title, (QStringList{"rok 2025", "1 poz., wartość 10,00 zł"}));
}

void TestLibraryStock::inventoryBookInNumberOrder()
{
    const FixedToday fixed(today);
    StartedProgram program;
    // These numbers only sort right by value: "0002" comes before "9", which comes before "10"; a
    // number that is not numeric, "B/1", comes last.
    addBook(program, "10", "Dziesiąta", QDate(2024, 9, 1), "12");
    addBook(program, "9", "Dziewiąta", QDate(2024, 9, 1), "8");
    // Withdrawn after the start, so it is still listed, with its withdrawal in column 7.
    const qint64 withdrawn = addBook(program, "0002", "Druga", QDate(2020, 1, 5), "5");
    addBook(program, "B/1", "Z darów", {}, "");
    // zrodlo shows in column 6 of the inventory page.
    exec(program.db(), "update ksiazki set zrodlo = 'dar' where nrinw = 'B/1'");
    program.startSchool();
    Withdrawals::Withdrawal w;
    w.bookId = withdrawn;
    w.date = QDate(2026, 1, 2);
    w.reason = Withdrawals::damaged;
    w.documentNumber = "P/1";
    Withdrawals::withdraw(*program.app->ndb->ZConnection1, w);

    showPage(program, inventoryPage);
    auto *page = program.named<InventoryBookPage>("inventoryBookPage");
    QStringList shown;
    for (const QStringList &row : tableRows(page))
        shown << QStringList{row.value(0), row.value(1), row.value(3), row.value(6), row.value(7)}.join('|');
    // Numbers by value, the withdrawn one kept with its withdrawal, others after.
    QCOMPARE(shown, (QStringList{"0002|05.01.2020|Druga||ubytek 02.01.2026: zniszczona, P/1",
                                 "9|01.09.2024|Dziewiąta||", "10|01.09.2024|Dziesiąta||", "B/1||Z darów|dar|"}));
    // Four entries, three of them still in stock, valued 12 + 8 + 0 (the book with no value) =
    // 20,00; the withdrawn book's 5 is left out.
    QCOMPARE(page->summaryLabel()->text(), QString("4 pozycje, w tym 3 na stanie o wartości 20,00 zł"));
}

void TestLibraryStock::newBookGetsTheNextFreeNumber()
{
    const FixedToday fixed(today);
    StartedProgram program;
    // The last number is "0099", so the next one proposed is its value plus one, "100", without
    // the leading zeros.
    addBook(program, "0099", "Ostatnia");
    program.startSchool();
    showPage(program, libraryPage);

    QString proposed;
    QString enteredOn;
    program.answers.then([&](QWidget *modal) {
        auto *dialog = static_cast<RecordDialog *>(modal);
        proposed = dialog->findChild<QLineEdit *>("nrinw")->text();
        // The entry date is proposed as today, shown as dd.MM.yyyy.
        enteredOn = dialog->findChild<QDateTimeEdit *>("data_wpisu")->text();
        typeText(dialog->findChild<QLineEdit *>("tytul"), "Nowa");
        dialog->confirmButton()->click();
    });
    program.named<QPushButton>("AdvGlowButton5")->click();
    QCOMPARE(proposed, QString("100"));
    QCOMPARE(enteredOn, QString("10.03.2026"));
    QCOMPARE(rows(program, "select nrinw, data_wpisu from ksiazki where tytul = 'Nowa'"),
             QStringList{"100|2026-03-10"});

    // A number another book holds, written otherwise, is refused: the dialog
    // stays open with what was typed.
    bool stillOpen = false;
    // "99 " equals the stored "0099" once trimmed and read by value, so the book is refused. The
    // error box opens while this handler is still running and is answered by the OK queued after
    // it; cancel then closes the dialog.
    program.answers.then([&](QWidget *modal) {
        auto *dialog = static_cast<RecordDialog *>(modal);
        replaceText(dialog->findChild<QLineEdit *>("nrinw"), "99 ");
        typeText(dialog->findChild<QLineEdit *>("tytul"), "Druga nowa");
        dialog->confirmButton()->click();
        stillOpen = dialog->isVisible();
        dialog->cancelButton()->click();
    });
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("AdvGlowButton5")->click();
    QVERIFY(stillOpen);
    QVERIFY2(messages(program).value(0).contains("Numer inwentarzowy 99 ma już książka „Ostatnia”"),
             qPrintable(messages(program).value(0)));
    // Only the first new book was added.
    QCOMPARE(program.scalar("select count(*) from ksiazki").toInt(), 2);
}

// Five books, one of them lent; three are scanned and one number is scanned twice. The stocktake
// is then resumed after a restart and closed with the unscanned book withdrawn.
void TestLibraryStock::stocktakeScannedResumedAndClosed()
{
    const FixedToday fixed(today);
    StartedProgram program;
    addClass(program, 1, "2a", {"Nowak Jan"});
    addBook(program, "1", "Pan Tadeusz", {}, "25");
    addBook(program, "0002", "Lalka", {}, "30");
    addBook(program, "3", "Potop", {}, "22");
    const qint64 out = addBook(program, "4", "Chłopi", {}, "40");
    addBook(program, "5", "Zgubiona", {}, "12,50");
    lend(program, out, "Nowak Jan", "2a");
    program.startSchool();
    showPage(program, stocktakePage);
    auto *page = program.named<StocktakePage>("stocktakePage");
    // Numbers cannot be scanned until a stocktake is started or resumed.
    QVERIFY(!page->numberEdit()->isEnabled());
    page->startButton()->click();
    // Starting runs work in the background; QTRY_VERIFY waits until it ends.
    QTRY_VERIFY(!page->isWorking());
    QVERIFY(page->numberEdit()->isEnabled());

    // "  1" matches number 1 once the spaces are trimmed, "2" matches "0002", "0001" repeats 1,
    // and "777" is not in the catalogue.
    scan(page, {"  1", "2", "0001", "777"});
    // The scan list shows the newest first.
    QCOMPARE(page->scanList()->item(0)->text(), QString("777: tego numeru nie ma w katalogu"));
    QCOMPARE(page->scanList()->item(1)->text(), QString("0001 – „Pan Tadeusz”: ten numer już zeskanowano"));
    QCOMPARE(page->scanList()->item(2)->text(), QString("2 – „Lalka”: jest"));
    Stocktakes::Counts counts{5, 2, 1, 2, 1, 1, 4};
    // The expected label is built with countsText, so the wording is not fixed here.
    QCOMPARE(page->countsLabel()->text(), StocktakePage::countsText(counts));

    // The program ends mid-way; the next start goes on with the same stocktake.
    program.app.reset();
    program.start();
    showPage(program, stocktakePage);
    page = program.named<StocktakePage>("stocktakePage");
    QCOMPARE(page->startButton()->text(), QString("Wznów skontrum"));
    page->startButton()->click();
    QTRY_VERIFY(!page->isWorking());
    QCOMPARE(page->countsLabel()->text(), StocktakePage::countsText(counts));
    // After the restart, scans still add to the same stocktake's counts.
    scan(page, {"3"});
    counts = {5, 3, 1, 1, 1, 1, 5};
    QCOMPARE(page->countsLabel()->text(), StocktakePage::countsText(counts));

    // Closed with the missing book withdrawn; the record lists it with its value.
    QList<QStringList> printed;
    QStringList fields;
    // Two answers, in order: the close question, answered "Wycofaj brakujące", and then the
    // record's preview.
    program.answers.then([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        for (QAbstractButton *button : box->buttons())
            if (button->text() == "Wycofaj brakujące")
                button->click();
    });
    program.answers.then([&](QWidget *modal) {
        auto *preview = qobject_cast<Reports::ReportPreview *>(modal);
        QVERIFY(preview);
        printed = preview->report().data().rows;
        fields = preview->report().data().titleValues;
        preview->reject();
    });
    page->closeButton()->click();
    QTRY_VERIFY(!page->isWorking());
    QCOMPARE(program.answers.pending(), 0);
    // The missing book, then the number nobody holds and the one scanned twice.
    QCOMPARE(printed, (QList<QStringList>{{"1", "5", "", "Zgubiona", "12,50"},
                                          {"", "", "", "Zeskanowane numery nieznane w katalogu", ""},
                                          {"1", "777", "", "", ""},
                                          {"", "", "", "Numery zeskanowane więcej niż raz", ""},
                                          {"1", "0001", "", "", ""}}));
    // The title values from index 2 onwards repeat the final counts, and index 9 is the missing
    // books' total value.
    QCOMPARE(fields.mid(2, 7), (QStringList{"5", "3", "1", "1", "1", "1", "5"}));
    QCOMPARE(fields.value(9), QString("12,50 zł"));
    QCOMPARE(rows(program, "select k.nrinw, u.powod from ubytki u join ksiazki k on k.rid = u.idksiazki"),
             QStringList{"5|zagubiona"});
    // The closed stocktake stays in skontra with otwarte null and zakonczone set.
    QCOMPARE(rows(program, "select count(*) from skontra where otwarte is null and zakonczone is not null"),
             QStringList{"1"});
    QVERIFY(!page->numberEdit()->isEnabled());
    // With no stocktake open, the page is back to offering a new one.
    QCOMPARE(page->startButton()->text(), QString("Rozpocznij skontrum"));
    // The catalogue no longer lists the withdrawn book.
    showPage(program, libraryPage);
    QVERIFY(!gridColumn(program.named<DataGrid>("DBAdvGrid6"), 4).contains("Zgubiona"));
}

// No FixedToday here, so the note uses QDate::currentDate(). Books 2 and 4 start lent; the scans
// repeat 3, add an unknown "X-9" and find 4 on the shelf.
void TestLibraryStock::closingNamesTheMissingAndKeepsTheRecord()
{
    StartedProgram program;
    addClass(program, 1, "2a", {"Nowak Jan"});
    addBook(program, "1", "Pan Tadeusz", {}, "25");
    const qint64 back = addBook(program, "2", "Lalka", {}, "1 250,00");
    addBook(program, "3", "Potop", {}, "22");
    const qint64 out = addBook(program, "4", "Chłopi", {}, "40");
    addBook(program, "5", "Zgubiona", {}, "12,50");
    lend(program, back, "Nowak Jan", "2a");
    lend(program, out, "Nowak Jan", "2a");
    program.startSchool();
    showPage(program, stocktakePage);
    auto *page = program.named<StocktakePage>("stocktakePage");
    QCOMPARE(page->closedList()->count(), 0);
    QVERIFY(!page->reprintButton()->isEnabled());
    page->startButton()->click();
    QTRY_VERIFY(!page->isWorking());
    // "Chłopi" is on the shelf though recorded as lent; "Lalka" is out.
    scan(page, {"1", "3", "4", "3", "X-9"});
    // "Lalka" comes back while the stocktake is open, its shelf scanned already.
    exec(program.db(), "update wypozyczenia set data_zwr = ? where idk = ?", {QDate::currentDate(), back});
    exec(program.db(), "update ksiazki set wypoz = 0, wypozyczyl = '' where rid = ?", {back});
    // Built the same way as the program's note, day as dd.MM.yyyy, so the question and the record
    // can be compared as whole strings.
    const QString returnNote = "zwrócona w czasie skontrum " + QDate::currentDate().toString("dd.MM.yyyy")
                               + ", nie zeskanowana";

    // The question names the books it would withdraw, the one returned marked;
    // closed without withdrawing.
    program.answers.then([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        for (QAbstractButton *button : box->buttons())
            if (button->text() == "Nie wycofuj")
                button->click();
    });
    QList<QStringList> printed;
    const auto readPreview = [&](QWidget *modal) {
        auto *preview = qobject_cast<Reports::ReportPreview *>(modal);
        QVERIFY(preview);
        printed = preview->report().data().rows;
        preview->reject();
    };
    program.answers.then(readPreview);
    page->closeButton()->click();
    QTRY_VERIFY(!page->isWorking());
    QCOMPARE(program.answers.pending(), 0);
    // The first modal seen is the close question; its headline and details are compared in full.
    const ModalAnswers::Seen question = program.answers.seen().value(0);
    QCOMPARE(question.headline, "Zakończyć skontrum? Brakujących książek: 2. Można je od razu wycofać z księgozbioru "
                                "jako zagubione. Uwaga: 1 z nich zwrócono w czasie skontrum i nie zeskanowano; mogą "
                                "stać na półce.");
    QCOMPARE(question.details, "Brakujące książki:\n2 – „Lalka” — " + returnNote + "\n5 – „Zgubiona”");
    // Missing books come first, numbered, with values as written ("1 250,00"). Then come the
    // unknown numbers, the numbers scanned twice, and the lent books found on the shelf.
    const QList<QStringList> record{{"1", "2", "", "Lalka (" + returnNote + ")", "1 250,00"},
                                    {"2", "5", "", "Zgubiona", "12,50"},
                                    {"", "", "", "Zeskanowane numery nieznane w katalogu", ""},
                                    {"1", "X-9", "", "", ""},
                                    {"", "", "", "Numery zeskanowane więcej niż raz", ""},
                                    {"1", "3", "", "", ""},
                                    {"", "", "", "Na półce, choć zapisane jako wypożyczone", ""},
                                    {"1", "4", "", "Chłopi", "40"}};
    QCOMPARE(printed, record);
    QCOMPARE(rows(program, "select count(*) from ubytki"), QStringList{"0"});

    // Kept in the list of closed stocktakes, its record printed again the same
    // after the catalogue has changed.
    exec(program.db(), "update ksiazki set tytul = 'Inny tytuł', wartosc = '1' where nrinw = '5'");
    QCOMPARE(page->closedList()->count(), 1);
    QVERIFY(page->reprintButton()->isEnabled());
    printed.clear();
    program.answers.then(readPreview);
    page->reprintButton()->click();
    QCOMPARE(printed, record);
    QCOMPARE(program.answers.unexpected(), 0);
}

// Book 4 is lent before the start. Books 2 and 3 are lent while the stocktake is open: 2 before
// its shelf is scanned, 3 after. Neither may count as missing.
void TestLibraryStock::booksLentDuringTheStocktakeAreNotMissing()
{
    StartedProgram program;
    addClass(program, 1, "2a", {"Nowak Jan"});
    addBook(program, "1", "Pan Tadeusz", {}, "25");
    const qint64 lentUnscanned = addBook(program, "2", "Lalka", {}, "30");
    const qint64 lentAfterScan = addBook(program, "3", "Potop", {}, "22");
    const qint64 lentBefore = addBook(program, "4", "Chłopi", {}, "40");
    addBook(program, "5", "Zgubiona", {}, "12,50");
    lend(program, lentBefore, "Nowak Jan", "2a");
    program.startSchool();
    showPage(program, stocktakePage);
    auto *page = program.named<StocktakePage>("stocktakePage");
    page->startButton()->click();
    QTRY_VERIFY(!page->isWorking());
    // "Chłopi" is on the shelf though lent before the stocktake began.
    scan(page, {"1", "3", "4"});
    // While the stocktake is open the desk lends "Lalka", its shelf not
    // reached yet, and "Potop", found on its shelf already.
    const QDate day = QDate::currentDate();
    const QVariant pupil = program.scalar(QStringLiteral("select rid from uczniowie where nazwisko = 'Nowak Jan'"));
    // The loans are written with no due date, as the desk's lend is simulated here.
    for (const qint64 book : {lentUnscanned, lentAfterScan}) {
        exec(program.db(), "update ksiazki set wypoz = 1, wypozyczyl = 'Nowak Jan' where rid = ?", {book});
        exec(program.db(), "insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp) values (?, ?, ?, ?, ?)",
             {book, pupil, "Nowak Jan", "2a", day});
    }

    // Closed withdrawing the missing: only "Zgubiona" goes, the question
    // naming the two lent meanwhile apart from it.
    program.answers.then([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        for (QAbstractButton *button : box->buttons())
            if (button->text() == "Wycofaj brakujące")
                button->click();
    });
    QList<QStringList> printed;
    const auto readPreview = [&](QWidget *modal) {
        auto *preview = qobject_cast<Reports::ReportPreview *>(modal);
        QVERIFY(preview);
        printed = preview->report().data().rows;
        preview->reject();
    };
    program.answers.then(readPreview);
    // The answers are used while the worker runs, so pending is awaited with QTRY_COMPARE and not
    // checked once.
    page->closeButton()->click();
    // The comparison and the close run on a worker, the question between them.
    QTRY_COMPARE(program.answers.pending(), 0);
    QTRY_VERIFY(!page->isWorking());
    const QString dayText = day.toString("dd.MM.yyyy");
    const ModalAnswers::Seen question = program.answers.seen().value(0);
    QCOMPARE(question.headline, "Zakończyć skontrum? Brakujących książek: 1. Można je od razu wycofać z księgozbioru "
                                "jako zagubione. Wypożyczone w czasie skontrum (2) nie brakują i nie zostaną "
                                "wycofane.");
    QCOMPARE(question.details, "Brakujące książki:\n5 – „Zgubiona”\n\n"
                               "Wypożyczone w czasie skontrum (nie brakują):\n"
                               "2 – „Lalka” — wypożyczona " + dayText + ", nie zeskanowana\n"
                               "3 – „Potop” — zeskanowana " + dayText + ", wypożyczona " + dayText);
    // Only 5 is missing. The lent books found on the shelf and the books lent meanwhile have their
    // own sections, with a note naming the scan and lend days.
    const QList<QStringList> record{
        {"1", "5", "", "Zgubiona", "12,50"},
        {"", "", "", "Na półce, choć zapisane jako wypożyczone", ""},
        {"1", "4", "", "Chłopi", "40"},
        {"", "", "", "Wypożyczone w czasie skontrum (nie brakują)", ""},
        {"1", "2", "", "Lalka (wypożyczona " + dayText + ", nie zeskanowana)", "30"},
        {"2", "3", "", "Potop (zeskanowana " + dayText + ", wypożyczona " + dayText + ")", "22"}};
    QCOMPARE(printed, record);
    // Only book 5 was withdrawn.
    QCOMPARE(rows(program, "select k.nrinw from ubytki u join ksiazki k on k.rid = u.idksiazki"), QStringList{"5"});
    // Reprinted the same from the record kept.
    printed.clear();
    program.answers.then(readPreview);
    page->reprintButton()->click();
    QCOMPARE(printed, record);
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestLibraryStock::valuesSummedAsWritten()
{
    const FixedToday fixed(today);
    StartedProgram program;
    // As Polish users write sums; one that is no sum is not counted as one.
    const QStringList values{"1 250,00", "2 000", "12,5 zł", "1.000,50", "dużo", ""};
    QList<qint64> books;
    for (int i = 0; i < values.size(); ++i)
        books << addBook(program, QString::number(i + 1), "Książka " + QString::number(i + 1), {}, values.at(i));
    program.startSchool();
    // Withdrawn: "1 250,00", "2 000" and "dużo". The register totals 1 250,00 + 2 000 = 3 250,00
    // and notes the one value that is not a sum.
    for (const qint64 book : {books.at(0), books.at(1), books.at(4)}) {
        Withdrawals::Withdrawal w;
        w.bookId = book;
        w.date = QDate(2026, 2, 1);
        w.reason = Withdrawals::damaged;
        Withdrawals::withdraw(*program.app->ndb->ZConnection1, w);
    }

    showPage(program, withdrawalsPage);
    QCOMPARE(program.named<WithdrawalsPage>("withdrawalsPage")->summaryLabel()->text(),
             "Razem: 3 poz., wartość 3 250,00 zł (bez 1 wartości, które nie są kwotą)");
    showPage(program, inventoryPage);
    // In stock: "12,5 zł", "1.000,50" and "", giving 12,50 + 1 000,50 + 0 = 1 013,00; the dot in
    // "1.000,50" is read as a thousands separator.
    QCOMPARE(program.named<InventoryBookPage>("inventoryBookPage")->summaryLabel()->text(),
             "6 pozycji, w tym 3 na stanie o wartości 1 013,00 zł");
}

void TestLibraryStock::withdrawalCancelledWhenTheBookTurnsUp()
{
    const FixedToday fixed(today);
    StartedProgram program;
    const qint64 lost = addBook(program, "3", "Zagubiona", {}, "10");
    addBook(program, "4", "Na półce", {}, "5");
    program.startSchool();
    Withdrawals::Withdrawal w;
    w.bookId = lost;
    w.date = QDate(2026, 2, 1);
    w.reason = Withdrawals::lost;
    Withdrawals::withdraw(*program.app->ndb->ZConnection1, w);

    showPage(program, withdrawalsPage);
    auto *page = program.named<WithdrawalsPage>("withdrawalsPage");
    // Row 0 is the only withdrawal; it is made current so the cancel button acts on it.
    page->table()->setCurrentIndex(page->model()->index(0, 0));
    QString question;
    program.answers.then(answerQuestion(true, &question));
    page->cancelButton()->click();
    // It is the first withdrawal of 2026, hence number 1/2026.
    QCOMPARE(question, "Anulować ubytek nr 1/2026: „Zagubiona” (nr inw. 3)? Książka wróci do księgozbioru, a ubytek "
                       "zostanie w rejestrze jako anulowany.");
    // The line stays, marked, its value out of the total; the book is back.
    QCOMPARE(tableRows(page),
             (QList<QStringList>{{"1", "01.02.2026", "3", "", "Zagubiona", "zagubiona – anulowano 10.03.2026", "", "",
                                  "10"}}));
    // The cancelled line still counts as an entry, but its value 10 leaves the total.
    QCOMPARE(page->summaryLabel()->text(), "Razem: 1 poz. (anulowane: 1), wartość 0,00 zł");
    QCOMPARE(rows(program, "select wycofana from ksiazki where rid = " + QString::number(lost)), QStringList{"<null>"});
    showPage(program, libraryPage);
    QVERIFY(gridColumn(program.named<DataGrid>("DBAdvGrid6"), 4).contains("Zagubiona"));
    QCOMPARE(program.answers.unexpected(), 0);
}

// Resuming and closing compare every scan with the catalogue on a worker:
// the window answers meanwhile, the buttons wait, "Porównuję…" shows when it
// takes a while, and the counts are those the comparison gives on the
// window's own connection; a close cancelled changes nothing.
void TestLibraryStock::stocktakeComparedOnAWorker()
{
    StartedProgram program;
    addBook(program, "1", "Pan Tadeusz", {}, "25");
    addBook(program, "2", "Lalka", {}, "30");
    addBook(program, "3", "Potop", {}, "22");
    program.startSchool();
    showPage(program, stocktakePage);
    auto *page = program.named<StocktakePage>("stocktakePage");
    page->startButton()->click();
    QTRY_VERIFY(!page->isWorking());
    // One book found, one number scanned twice, and one unknown number, all recorded before the
    // restart.
    scan(page, {"1", "1", "9"});

    const auto gate = std::make_shared<BackgroundWork::Gate>();
    // Set before the restart, so the resume's comparison holds at the gate until open() is called.
    BackgroundWork::setGate(gate);
    // Clears the gate on every exit from the test, including an early return from a failed check.
    const auto ungate = qScopeGuard([] { BackgroundWork::setGate({}); });
    program.app.reset();
    program.start();
    showPage(program, stocktakePage);
    page = program.named<StocktakePage>("stocktakePage");
    page->startButton()->click();
    QVERIFY(page->isWorking());
    QVERIFY(!page->startButton()->isEnabled());
    bool ticked = false;
    // The timer can fire only if the event loop runs while the comparison waits at the gate.
    QTimer::singleShot(0, page, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    QTRY_VERIFY(program.named<QLabel>("stocktakeWorkingText")->isVisible());
    QVERIFY(!page->numberEdit()->isEnabled());
    gate->open();
    QTRY_VERIFY(!page->isWorking());
    QVERIFY(!program.named<QLabel>("stocktakeWorkingText")->isVisible());
    QVERIFY(page->numberEdit()->isEnabled());
    // The counts are read again from the window's own connection and must equal those the label
    // shows.
    const Stocktakes::Counts counts =
        Stocktakes::readComparison(*program.app->ndb->ZConnection1, page->stocktake()->header().id).counts();
    QCOMPARE(counts, (Stocktakes::Counts{3, 1, 0, 2, 1, 1, 3}));
    QCOMPARE(page->countsLabel()->text(), StocktakePage::countsText(counts));

    // Scans go on through the window's connection after the worker's is gone.
    scan(page, {"2"});
    // The scan goes through the window's connection; the count found rises from 1 to 2.
    QCOMPARE(page->stocktake()->counts().found, 2);

    // The question cancelled: still open, nothing written.
    program.answers.then([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        for (QAbstractButton *button : box->buttons())
            if (button->text() == "Anuluj")
                button->click();
    });
    page->closeButton()->click();
    // The close button stays disabled while the close's comparison runs and is enabled again once
    // it ends.
    QVERIFY(!page->closeButton()->isEnabled());
    QTRY_VERIFY(!page->isWorking());
    QCOMPARE(program.answers.pending(), 0);
    QVERIFY(page->closeButton()->isEnabled());
    QVERIFY(page->stocktake().has_value());
    // The stocktake is still open in the database after the cancelled close.
    QCOMPARE(rows(program, "select count(*) from skontra where otwarte = 1"), QStringList{"1"});
    QCOMPARE(program.answers.unexpected(), 0);
}

QTEST_MAIN(TestLibraryStock)
#include "tst_librarystock.moc"
