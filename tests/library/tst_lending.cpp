// Lending and returns: the book and pupil current when "OK" is pressed in the
// lending window, the refusals that keep a book from being lent to nobody,
// the question before lending a book that is out, returning, and the
// lent-only filter.

#include "lending.h"
#include "loans.h"
#include "libraryfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

using namespace Ferolin;
using namespace LibraryFixture;

namespace {

// Rows are ordered by title so the expected lists stay fixed, and each row reads as title, wypoz
// and wypozyczyl joined by '|', with "<null>" for an empty column; for example, a book on the
// shelf that was never lent reads "Lalka|<null>|<null>".
const QString loans = QStringLiteral("select tytul, wypoz, wypozyczyl from ksiazki order by tytul");

// Gathers the library page's widgets by object name, together with the lending window. Each test
// builds it only after startSchool and showPage, when these widgets are the ones on screen.
struct Lending
{
    explicit Lending(StartedProgram &program)
        : form(program.app->Form18)
        , books(program.named<DataGrid>("DBAdvGrid6"))
        , classes(program.named<DataGrid>("DBAdvGrid8"))
        , lend(program.named<QPushButton>("AdvGlowButton6"))
        , giveBack(program.named<QPushButton>("AdvGlowButton12"))
        , lentOnly(program.named<QCheckBox>("AdvOfficeCheckBox1"))
    {}

    // The lending window; the tests read its pupil grid, book label and confirm button while it is
    // open.
    LendDialog *form;
    // Column 5 of this grid shows the borrower and is empty for a book on the shelf; in title
    // order row 0 is the first title.
    DataGrid *books;
    DataGrid *classes;
    QPushButton *lend;
    QPushButton *giveBack;
    QCheckBox *lentOnly;
};

// Another computer of the school at its own desk: its own data module on the
// same databases, lending and returning as the program does.
struct OtherDesk : Windows
{
    // Connects its own data module to the databases in the given folder before opening its data
    // sets, then points the inherited ndb at that module. That way lendCurrentBook and
    // returnCurrentBook, called with this object, change the shared data from this desk and not
    // through the program's data module.
    explicit OtherDesk(const QString &folder)
        : m_folder(folder)
    {
        m_module.connectDatabases(folder);
        m_module.openDataSets();
        ndb = &m_module;
    }
    // Returns the folder it was built with; twoDesksLendOneBook passes the program's installation
    // folder, so both desks work on one set of databases.
    QString programFolder() const override { return m_folder; }

private:
    QString m_folder;
    // ndb holds this member's address, so it is valid only while this object lives.
    DataModule m_module;
};

// Texts of the message boxes seen so far, in the order they were seen, so a test can compare the
// whole sequence and not only the last box.
QStringList messages(const StartedProgram &program)
{
    QStringList texts;
    for (const ModalAnswers::Seen &box : program.answers.messageBoxes())
        texts << box.text;
    return texts;
}

} // namespace

// Each slot starts its own program with fresh data, and each *_data slot supplies the rows for the
// slot of the same name.
class TestLending : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lendsWhatIsCurrentWhenOkIsPressed();
    void lendingRefused_data();
    void lendingRefused();
    void lendingALentBookAsks_data();
    void lendingALentBookAsks();
    void refusedLoanLeavesTheBookAsStored();
    void twoDesksLendOneBook_data();
    void twoDesksLendOneBook();
    void returnTwice();
    void lentOnlyFilter();
};

// The window is opened for the first book and first class, then the book, the class and the pupil
// are all changed while it is open. The loan written on "OK" must carry only the choices current
// at that moment.
void TestLending::lendsWhatIsCurrentWhenOkIsPressed()
{
    StartedProgram program;
    addClass(program, 1, "1a", {"Adamska Ala", "Borek Bartek"});
    addClass(program, 2, "2b", {"Cichy Czesław", "Dudek Dorota"});
    addBooks(program, {{"Lalka"}, {"Potop"}, {"Quo vadis"}});
    program.startSchool();
    showPage(program, libraryPage);
    const Lending page(program);

    // The first book in title order is current, so the label names it and the pupil grid lists the
    // first class.
    page.lend->click();
    // Beside the main window, which stays usable.
    QVERIFY(page.form->isVisible());
    QVERIFY(!page.form->isModal());
    // Kept above the main window: a click there does not hide it.
    QVERIFY(page.form->windowHandle());
    // A transient parent set to the main window is what keeps this window above it when the main
    // window is clicked.
    QCOMPARE(page.form->windowHandle()->transientParent(), program.app->mainWindow->windowHandle());
    QCOMPARE(gridColumn(page.form->pupilGrid(), 1), (QStringList{"Adamska Ala", "Borek Bartek"}));
    QCOMPARE(page.form->bookLabel()->text(), "Książka: „Lalka”");

    // Another book, another class and its second pupil, all chosen while
    // the window is open.
    clickRow(page.books, 1);
    QCOMPARE(page.form->bookLabel()->text(), "Książka: „Potop”");
    // The classes grid is reached through other pages, so the window has to survive page switches;
    // processEvents lets the switch take effect before the grid is clicked.
    program.named<QTabWidget>("fdf")->setCurrentWidget(program.named("AdvSmoothTabPager12"));
    program.named<QTabWidget>("AdvOfficePager1")->setCurrentWidget(program.named("AdvOfficePage2"));
    QCoreApplication::processEvents();
    clickRow(page.classes, 1);
    // Back on the library page the window is still shown, and its pupil list now holds the second
    // class.
    showPage(program, libraryPage);
    QVERIFY(page.form->isVisible());
    QCOMPARE(gridColumn(page.form->pupilGrid(), 1), (QStringList{"Cichy Czesław", "Dudek Dorota"}));
    // Row 1 is the class's second pupil, the one the stored loan and the grid must name.
    clickRow(page.form->pupilGrid(), 1);
    page.form->confirmButton()->click();

    QVERIFY(!page.form->isVisible());
    // Zero means that no modal window appeared without an answer queued for it.
    QCOMPARE(program.answers.unexpected(), 0);
    // Only the second book is written, with wypoz 1 and the pupil chosen last; the other two keep
    // their null columns.
    QCOMPARE(rows(program, loans), (QStringList{"Lalka|<null>|<null>", "Potop|1|Dudek Dorota", "Quo vadis|<null>|<null>"}));
    QCOMPARE(gridColumn(page.books, 5), (QStringList{"", "Dudek Dorota", ""}));
    // The book lent stays the current one.
    QCOMPARE(program.app->ndb->qksiazki->currentRow(), 1);
}

// Four refusals, each with the message expected. In the pupils column the single entry "-" adds no
// class at all, an empty list adds a class with no pupils, and {null} adds one pupil whose name is
// null.
void TestLending::lendingRefused_data()
{
    QTest::addColumn<QList<Book>>("books");
    QTest::addColumn<QStringList>("pupils"); // "-": no class at all
    QTest::addColumn<QString>("message");

    const QList<Book> one{{"Lalka"}};
    // A class with a pupil is present, so only the absence of any book can cause this refusal.
    QTest::newRow("no book") << QList<Book>{} << QStringList{"Adamska Ala"} << LendingMessages::noBook;
    QTest::newRow("no class") << one << QStringList{"-"} << LendingMessages::noPupil;
    QTest::newRow("a class without pupils") << one << QStringList{} << LendingMessages::noPupil;
    QTest::newRow("a pupil without a name") << one << QStringList{null} << LendingMessages::pupilWithoutName;
}

// Opening the window raises no box; the OK answer is queued afterwards for the refusal that
// confirming raises. Exactly one box must appear, with the row's text.
void TestLending::lendingRefused()
{
    QFETCH(QList<Book>, books);
    QFETCH(QStringList, pupils);
    QFETCH(QString, message);

    StartedProgram program;
    // The "-" sentinel is the only case that skips addClass; an empty list still creates the
    // class.
    if (pupils != QStringList{"-"})
        addClass(program, 1, "1a", pupils);
    addBooks(program, books);
    program.startSchool();
    showPage(program, libraryPage);
    const Lending page(program);

    page.lend->click();
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.form->confirmButton()->click();

    QCOMPARE(messages(program), QStringList{message});
    QCOMPARE(program.answers.unexpected(), 0);
    // Nothing written, no row started, and the window waits for a pupil.
    QCOMPARE(rows(program, loans), books.isEmpty() ? QStringList{} : QStringList{"Lalka|<null>|<null>"});
    // Browse means no edit was left open on qksiazki, so nothing is waiting to be posted later.
    QCOMPARE(program.app->ndb->qksiazki->state(), DataSet::State::Browse);
    QVERIFY(page.form->isVisible());
}

// With "Ok" the new pupil replaces the earlier borrower. With "Anuluj" the stored row keeps the
// earlier borrower, and the window stays open.
void TestLending::lendingALentBookAsks_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("stored");

    QTest::newRow("Ok") << true << "Lalka|1|Adamska Ala";
    QTest::newRow("Anuluj") << false << "Lalka|1|Zieliński Zenon";
}

// The book is created already lent, its borrower given as the fourth field, so confirming asks a
// question; answerQuestion presses OK or cancel according to ok and copies the question's text
// into question.
void TestLending::lendingALentBookAsks()
{
    QFETCH(bool, ok);
    QFETCH(QString, stored);

    StartedProgram program;
    addClass(program, 1, "1a", {"Adamska Ala"});
    addBooks(program, {{"Lalka", null, null, "Zieliński Zenon"}});
    program.startSchool();
    showPage(program, libraryPage);
    const Lending page(program);

    QString question;
    page.lend->click();
    program.answers.then(answerQuestion(ok, &question));
    page.form->confirmButton()->click();

    // The whole text must match lendAgain built from the earlier borrower and the new pupil, in
    // that order; the contains check states on its own that the earlier borrower is named.
    QCOMPARE(question, LendingMessages::lendAgain("Zieliński Zenon", "Adamska Ala"));
    QVERIFY(question.contains("Zieliński Zenon"));
    QCOMPARE(rows(program, loans), QStringList{stored});
    // The window closes only when the loan went through.
    QCOMPARE(page.form->isVisible(), !ok);
}

void TestLending::refusedLoanLeavesTheBookAsStored()
{
    StartedProgram program;
    addClass(program, 1, "1a", {"Adamska Ala"});
    addBooks(program, {{"Lalka"}});
    // The database itself refuses any update that sets wypoz to 1, by raising this exception, so
    // the program's write fails at the server and not in its own checks.
    exec(program.db(), "create exception e_no_loans 'Wypożyczenia wstrzymane'");
    exec(program.db(), "create trigger t_no_loans for ksiazki before update as begin "
                       "if (new.wypoz = 1) then exception e_no_loans; end");
    program.startSchool();
    showPage(program, libraryPage);
    const Lending page(program);

    page.lend->click();
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.form->confirmButton()->click();

    // One box, and it carries the server's exception message; QVERIFY2 prints the box's text if
    // the check fails.
    const QStringList boxes = messages(program);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains("Wypożyczenia wstrzymane"), qPrintable(boxes.first()));
    // Nothing written, nothing pending to be written later, the window open
    // for another try.
    QCOMPARE(rows(program, loans), QStringList{"Lalka|<null>|<null>"});
    QCOMPARE(program.app->ndb->qksiazki->state(), DataSet::State::Browse);
    // The catalogue grid must not show a borrower that the server refused.
    QCOMPARE(gridColumn(page.books, 5), QStringList{""});
    QVERIFY(page.form->isVisible());
}

void TestLending::twoDesksLendOneBook_data()
{
    // This row's columns: lentTo is the borrower the book starts with, message is the last box on
    // this desk, stored is the book's row afterwards, and openLoans is the count of loans not yet
    // returned.
    QTest::addColumn<QString>("lentTo");    // "": the book is on the shelf at first
    QTest::addColumn<QString>("message");   // what the desk that came second reads
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("openLoans");

    // The other desk lends the shelved book to the second pupil first, so this desk's OK is
    // refused with a message naming that pupil and class, and there is one open loan.
    QTest::newRow("lent meanwhile") << "" << "Ta książka jest już wypożyczona: Borek Bartek, klasa 1a."
                                    << "Lalka|1|Borek Bartek" << 1;
    // This desk asked about lending it again; the other took it back meanwhile.
    QTest::newRow("returned meanwhile") << "Zieliński Zenon" << LendingMessages::returnedMeanwhile << "Lalka|0|" << 0;
}

void TestLending::twoDesksLendOneBook()
{
    QFETCH(QString, lentTo);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    QFETCH(int, openLoans);

    StartedProgram program;
    addClass(program, 1, "1a", {"Adamska Ala", "Borek Bartek"});
    // An empty lentTo becomes a null borrower, so the book starts on the shelf.
    addBooks(program, {{"Lalka", null, null, lentTo.isEmpty() ? null : lentTo}});
    program.startSchool();
    showPage(program, libraryPage);
    const Lending page(program);
    // Built after the lending window's data is read, yet before OK, so the other desk's change
    // lands between the two.
    OtherDesk library(program.installation.folder());

    // Both read the book as it was; this desk opens the lending window, the
    // library's desk is quicker.
    page.lend->click();
    if (lentTo.isEmpty()) {
        // Row 1 of the other desk's pupils is the second pupil, the one the expected message
        // names.
        library.ndb->quczniowie->moveTo(1);
        // The due date is 14 days after today; the lend has to succeed for the race to exist.
        QVERIFY(lendCurrentBook(library, Loans::today().addDays(14)));
    } else {
        // Answers are used in the order they are queued: this OK is for the box the other desk's
        // return raises, the next is "yes" to this desk's lend-again question, and the one after
        // the branch is for the final message.
        program.answers.then(ModalAnswers::pressOkInMessageBox());
        returnCurrentBook(library);
        program.answers.then(answerQuestion(true));
    }
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.form->confirmButton()->click();

    // Every queued answer was used, so each box and question expected here did appear.
    QCOMPARE(program.answers.pending(), 0);
    // The last box is compared, because in the returned case the return's own box comes first.
    QCOMPARE(messages(program).constLast(), message);
    QCOMPARE(rows(program, loans), QStringList{stored});
    // Counts the loans whose data_zwr is still null.
    QCOMPARE(program.scalar("select count(*) from wypozyczenia where data_zwr is null").toInt(), openLoans);
    // The catalogue shows the book as it is now; the window stays open to
    // choose again.
    QCOMPARE(gridColumn(page.books, 5), QStringList{stored.section('|', 2)});
    QCOMPARE(program.app->ndb->qksiazki->state(), DataSet::State::Browse);
    QVERIFY(page.form->isVisible());
}

void TestLending::returnTwice()
{
    StartedProgram program;
    addClass(program, 1, "1a", {"Adamska Ala"});
    addBooks(program, {{"Lalka"}});
    program.startSchool();
    showPage(program, libraryPage);
    const Lending page(program);

    // Never lent, lent, returned, and returned again.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.giveBack->click();
    page.lend->click();
    page.form->confirmButton()->click();
    QCOMPARE(rows(program, loans), QStringList{"Lalka|1|Adamska Ala"});
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.giveBack->click();
    // After a return wypoz is 0 and the borrower text is empty, not null.
    QCOMPARE(rows(program, loans), QStringList{"Lalka|0|"});
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.giveBack->click();

    // The second return of the same book is refused like the first return of a book never lent.
    QCOMPARE(messages(program),
             (QStringList{LendingMessages::notLent, LendingMessages::returned, LendingMessages::notLent}));
    QCOMPARE(program.answers.unexpected(), 0);
    QCOMPARE(rows(program, loans), QStringList{"Lalka|0|"});
    QCOMPARE(gridColumn(page.books, 5), QStringList{""});
}

void TestLending::lentOnlyFilter()
{
    StartedProgram program;
    // Three of the four books are created with a borrower as the fourth field.
    addBooks(program, {{"Ania z Zielonego Wzgórza", null, null, "Zając Zofia"},
                       {"Balladyna"},
                       {"Chłopi", null, null, "Adamska Ala"},
                       {"Dziady", null, null, "Mazur Marek"}});
    // This book is stored as 0 with an empty borrower instead of nulls, so the filter has to leave
    // out that form of "not lent" too.
    exec(program.db(), "update ksiazki set wypoz = 0, wypozyczyl = '' where tytul = 'Balladyna'");
    program.startSchool();
    showPage(program, libraryPage);
    const Lending page(program);

    // With the filter on, rows are ordered by borrower, not by title: the title column lists
    // "Chłopi", "Dziady", "Ania z Zielonego Wzgórza".
    page.lentOnly->click();
    QCOMPARE(gridColumn(page.books, 5), (QStringList{"Adamska Ala", "Mazur Marek", "Zając Zofia"}));
    QCOMPARE(gridColumn(page.books, 4), (QStringList{"Chłopi", "Dziady", "Ania z Zielonego Wzgórza"}));

    // Returning does not re-read the list: the book stays, without borrower.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    // The current book is the first filtered row, so row 0 loses its borrower while the other rows
    // are unchanged.
    page.giveBack->click();
    QCOMPARE(gridColumn(page.books, 5), (QStringList{"", "Mazur Marek", "Zając Zofia"}));

    // Unchecking brings back all four books in title order.
    page.lentOnly->click();
    QCOMPARE(gridColumn(page.books, 4),
             (QStringList{"Ania z Zielonego Wzgórza", "Balladyna", "Chłopi", "Dziady"}));
    // Checking again re-reads the list, so the returned book is gone and two rows remain.
    page.lentOnly->click();
    QCOMPARE(gridColumn(page.books, 5), (QStringList{"Mazur Marek", "Zając Zofia"}));
}

// QTEST_MAIN supplies main(); the .moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestLending)
#include "tst_lending.moc"
