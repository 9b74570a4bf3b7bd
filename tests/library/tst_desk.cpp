// The page "Wypożyczalnia" driven from the keyboard as a librarian with a
// scanner does: a pupil found by name in any class, numbers and Enter one
// after another, a number scanned twice, "Cofnij", a book out with another
// pupil asked about in the page (the scans meanwhile waiting for the
// answer), and every refusal listed with nothing written.

#include "deskpage.h"
#include "fixedtoday.h"
#include "libraryfixture.h"
#include "loans.h"
#include "loanspage.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableView>

using namespace Ferolin;
using namespace LibraryFixture;

namespace {

// Used with FixedToday so that every due date and loan row in these tests is exact. A loan made
// today is due 21 days later.
const QDate today(2026, 3, 10);
// The tabs that showPage walks through to reach the desk page.
const PagePath deskPage = {{"fdf", "AdvSmoothTabPage3"}, {"libraryPager", "lendingDeskPage"}};
// A snapshot of the books, ordered by rid so that two snapshots compare row by row. An equal
// snapshot after an action shows that nothing was written.
const QString bookState = QStringLiteral("select nrinw, tytul, wypoz, wypozyczyl from ksiazki order by rid");
// One row per loan in the order the loans were made: title, pupil, class, lending date, due date,
// return date. A null return date means the book is still out.
const QString loanState =
    QStringLiteral("select k.tytul, w.uczen, w.klasa, w.data_wyp, w.termin, w.data_zwr from wypozyczenia w "
                   "join ksiazki k on k.rid = w.idk order by w.id");

// Two classes and a leaver; five books, "Dziady" out with Cichy Czesław; a
// loan period of three weeks.
void fillLibrary(StartedProgram &program)
{
    // Must run before startSchool, which reads this data.
    addClass(program, 1, "1a", {"Adamska Ala", "Borek Bartek"});
    addClass(program, 2, "2b", {"Cichy Czesław", "Żółw Łucja"});
    // The leaver has no class and a leaving year. The tests expect him to be missing from the
    // pupil grid and every lending to him to be refused.
    exec(program.db(), "insert into uczniowie (idu, nazwisko, absolwent_rok) values (null, 'Zawada Zenon', '2024/2025')");
    // "0042" is later found by " 42" and "42". "5" and "05" are two books that "005" matches
    // together.
    for (const auto &[number, title] : {std::pair{"12", "Lalka"}, std::pair{"0042", "Potop"}, std::pair{"8", "Dziady"},
                                        std::pair{"5", "Wesele"}, std::pair{"05", "Ferdydurke"}})
        exec(program.db(), "insert into ksiazki (nrinw, tytul) values (?, ?)",
             {QString::fromUtf8(number), QString::fromUtf8(title)});
    // The book is marked out both in the books table and by an open loan below, and the two agree.
    exec(program.db(), "update ksiazki set wypoz = 1, wypozyczyl = 'Cichy Czesław' where tytul = 'Dziady'");
    // Lent three days before today and due eleven days after it.
    exec(program.db(),
         "insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin) "
         "select k.rid, u.rid, u.nazwisko, '2b', ?, ? from ksiazki k, uczniowie u "
         "where k.tytul = 'Dziady' and u.nazwisko = 'Cichy Czesław'",
         {today.addDays(-3), today.addDays(11)});
    // A loan period of 21 days, from which the page takes its default due date.
    exec(program.db(), "insert into ustawienia (klucz, wartosc) values ('biblioteka/okres_wypozyczenia_dni', '21')");
}

struct DeskAtHand
{
    // Showing the page leaves the keyboard in the pupil field, as pupilsFoundAcrossClasses checks.
    explicit DeskAtHand(StartedProgram &program)
        : page(program.named<DeskPage>("lendingDeskPage"))
    {
        showPage(program, deskPage);
    }

    // What has the keyboard now: the keys go there.
    QWidget *focused() const { return page->window()->focusWidget(); }

    // Keys go to whatever has focus, so a test fails whenever the focus moves somewhere
    // unexpected.
    void type(const QString &text) const { QTest::keyClicks(focused(), text); }
    void enter() const { QTest::keyClick(focused(), Qt::Key_Return); }
    // Types the number followed by Enter, the way a scanner does.
    void scan(const QString &number) const
    {
        type(number);
        enter();
    }
    void choosePupil(const QString &name) const
    {
        // Clearing first keeps the name from being added to an earlier one.
        page->pupilEdit()->setFocus();
        page->pupilEdit()->clear();
        type(name);
        enter();
    }

    // The lines listed, newest first.
    QStringList lines() const
    {
        QStringList texts;
        for (int row = 0; row < page->actionList()->count(); ++row)
            texts << page->actionList()->item(row)->text();
        return texts;
    }
    // The refusal flag is stored under Qt::UserRole on row 0, the newest line.
    bool lastRefused() const { return page->actionList()->item(0)->data(Qt::UserRole).toBool(); }

    DeskPage *page;
};

} // namespace

class TestDesk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pupilsFoundAcrossClasses();
    void scannerPathForOnePupil();
    void bookOutWithSomeoneElseIsAsked();
    void undoRefusedWhenTheLoanChangedElsewhere();
    void scansWhileAskedWaitForTheAnswer_data();
    void scansWhileAskedWaitForTheAnswer();
    void pupilWithOverdueOrAtTheLimitIsAskedAbout();
    void refusedWithNothingWritten_data();
    void refusedWithNothingWritten();
};

void TestDesk::pupilsFoundAcrossClasses()
{
    StartedProgram program;
    fillLibrary(program);
    program.startSchool();
    const DeskAtHand desk(program);
    QCOMPARE(desk.focused(), desk.page->pupilEdit());

    // Folded as every search is, across classes, the class beside each.
    desk.type("zolw");
    QCOMPARE(gridColumn(desk.page->pupilGrid(), 1), QStringList{"Żółw Łucja"});
    QCOMPARE(gridColumn(desk.page->pupilGrid(), 2), QStringList{"2b"});

    // The leaver is not among them: told instead.
    desk.page->pupilEdit()->clear();
    // "a" matches the four pupils in classes but not the leaver, even though his name also
    // contains an "a".
    desk.type("a");
    QCOMPARE(gridColumn(desk.page->pupilGrid(), 1),
             (QStringList{"Adamska Ala", "Borek Bartek", "Cichy Czesław", "Żółw Łucja"}));
    // Down picks the next one found, the keyboard staying in the field.
    QTest::keyClick(desk.focused(), Qt::Key_Down);
    QCOMPARE(desk.focused(), desk.page->pupilEdit());
    const auto *label = program.named<QLabel>("deskPupilLabel");
    QCOMPARE(label->text(), "Wypożycza: Borek Bartek, klasa 1a. Wypożyczonych książek: 0.");
    // Enter keeps that pupil and moves the keyboard to the number field.
    desk.enter();
    QCOMPARE(desk.focused(), desk.page->numberEdit());

    // Choosing the leaver finds no one. The refusal appears in the label and as a refused line.
    desk.choosePupil("zawada");
    QCOMPARE(gridColumn(desk.page->pupilGrid(), 1), QStringList{});
    const QString leaver = "Zawada Zenon (absolwent 2024/2025) nie jest już uczniem szkoły: książek się nie wypożycza.";
    QCOMPARE(label->text(), leaver);
    QCOMPARE(desk.lines(), QStringList{leaver});
    QVERIFY(desk.lastRefused());
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestDesk::scannerPathForOnePupil()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    program.startSchool();
    const DeskAtHand desk(program);
    const QStringList shelvesBefore = rows(program, bookState);

    desk.choosePupil("adamska");
    QCOMPARE(desk.focused(), desk.page->numberEdit());
    // The default due date is today plus the 21 days from the setting.
    QCOMPARE(desk.page->dueDateEdit()->date(), today.addDays(21));

    // Two books in a row, as a scanner types them; the number field keeps the keys.
    desk.scan("12");
    // " 42", with a space and without the zeros, lends the book numbered "0042".
    desk.scan(" 42");
    QCOMPARE(desk.focused(), desk.page->numberEdit());
    QCOMPARE(desk.page->numberEdit()->text(), QString());
    // The earlier loan stays first; the two new ones are due 21 days after today.
    QCOMPARE(rows(program, loanState),
             (QStringList{"Dziady|Cichy Czesław|2b|2026-03-07|2026-03-21|<null>",
                          "Lalka|Adamska Ala|1a|2026-03-10|2026-03-31|<null>",
                          "Potop|Adamska Ala|1a|2026-03-10|2026-03-31|<null>"}));
    QCOMPARE(desk.lines(),
             (QStringList{"Wypożyczono „Potop” (nr inw. 0042): Adamska Ala, klasa 1a, termin zwrotu 31.03.2026.",
                          "Wypożyczono „Lalka” (nr inw. 12): Adamska Ala, klasa 1a, termin zwrotu 31.03.2026."}));

    // The same number at once again is a second scan, not a return.
    desk.scan("0042");
    QVERIFY(desk.lastRefused());
    QCOMPARE(desk.lines().first(), "Książka „Potop” (nr inw. 0042) została przed chwilą wypożyczona (Adamska Ala): "
                                   "zeskanowano ją drugi raz. Aby przyjąć jej zwrot, zeskanuj ją jeszcze raz.");
    QCOMPARE(rows(program, loanState).size(), 3);

    // Once more: the pupil brings it back.
    desk.scan("42");
    QCOMPARE(desk.lines().first(), "Zwrot: „Potop” (nr inw. 0042) od: Adamska Ala.");
    QCOMPARE(rows(program, loanState).last(), "Potop|Adamska Ala|1a|2026-03-10|2026-03-31|2026-03-10");

    // "Cofnij" from the keyboard: the loan open again, the book out.
    QTest::keyClick(desk.focused(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rows(program, loanState).last(), "Potop|Adamska Ala|1a|2026-03-10|2026-03-31|<null>");
    QCOMPARE(desk.lines().first(), "Cofnięto zwrot: „Potop” (nr inw. 0042) jest znowu wypożyczona: Adamska Ala.");
    QVERIFY(!desk.page->undoButton()->isEnabled());
    QCOMPARE(desk.focused(), desk.page->numberEdit());

    // Another due date chosen on the page; then the lending undone: its loan
    // gone, the book on the shelf.
    desk.page->dueDateEdit()->setDate(today.addDays(30));
    desk.scan("5");
    QCOMPARE(rows(program, loanState).last(), "Wesele|Adamska Ala|1a|2026-03-10|2026-04-09|<null>");
    QVERIFY(desk.page->undoButton()->isEnabled());
    // Undoing a lending deletes its loan (back to 3) and puts the book on the shelf, with no flag
    // and no borrower.
    desk.page->undoButton()->click();
    QCOMPARE(rows(program, loanState).size(), 3);
    QCOMPARE(rows(program, "select wypoz, wypozyczyl from ksiazki where tytul = 'Wesele'"), QStringList{"0|"});

    // The catalogue and the loans follow.
    QCOMPARE(rows(program, bookState).size(), shelvesBefore.size());
    // Column 5 of the catalogue grid shows each book's borrower.
    QCOMPARE(gridColumn(program.named<DataGrid>("DBAdvGrid6"), 5),
             (QStringList{"Cichy Czesław", "", "Adamska Ala", "Adamska Ala", ""})); // Dziady, Ferdydurke, Lalka, Potop, Wesele
    // The loans page reads in the background, so the test waits until reading ends before counting
    // its 3 loans.
    program.named<QTabWidget>("libraryPager")->setCurrentWidget(program.named("loansPage"));
    QCoreApplication::processEvents();
    QTableView *loans = program.named<LoansPage>("loansPage")->loanView();
    QTRY_VERIFY(!program.named<LoansPage>("loansPage")->isReading());
    QCOMPARE(loans->model()->rowCount(), 3);
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestDesk::bookOutWithSomeoneElseIsAsked()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    program.startSchool();
    const DeskAtHand desk(program);
    const QStringList before = rows(program, loanState);

    // Asked in the page, the keyboard left in the number field; Alt+N leaves it.
    desk.choosePupil("adamska");
    // The book is out with another pupil, so a question panel opens and the keyboard stays in the
    // number field.
    desk.scan("8");
    QVERIFY(desk.page->questionPanel()->isVisible());
    QCOMPARE(desk.page->questionLabel()->text(),
             "Książka „Dziady” (nr inw. 8) jest wypożyczona: Cichy Czesław, klasa 2b — nie Adamska Ala. "
             "Przyjąć jej zwrot?");
    QCOMPARE(desk.focused(), desk.page->numberEdit());
    // Alt+N answers no: no loan changes, and the list line is not marked refused.
    QTest::keyClick(desk.focused(), Qt::Key_N, Qt::AltModifier);
    QVERIFY(!desk.page->questionPanel()->isVisible());
    QCOMPARE(rows(program, loanState), before);
    QCOMPARE(desk.lines().first(), "Bez zmian: książka „Dziady” (nr inw. 8) zostaje wypożyczona: Cichy Czesław, "
                                   "klasa 2b.");
    QVERIFY(!desk.lastRefused());
    QCOMPARE(desk.focused(), desk.page->numberEdit());

    // Alt+P takes it back.
    desk.scan("8");
    // Alt+P answers yes: the loan of the other pupil gets today as its return date.
    QTest::keyClick(desk.focused(), Qt::Key_P, Qt::AltModifier);
    QVERIFY(!desk.page->questionPanel()->isVisible());
    QCOMPARE(rows(program, loanState), QStringList{"Dziady|Cichy Czesław|2b|2026-03-07|2026-03-21|2026-03-10"});
    QCOMPARE(desk.lines().first(), "Zwrot: „Dziady” (nr inw. 8) od: Cichy Czesław.");

    // Without a pupil at the desk a book out is simply taken back.
    desk.page->undoButton()->click();
    QCOMPARE(rows(program, loanState), before);
    desk.page->pupilEdit()->clear();
    desk.page->numberEdit()->setFocus();
    desk.scan("8");
    QVERIFY(!desk.page->questionPanel()->isVisible());
    QCOMPARE(rows(program, loanState), QStringList{"Dziady|Cichy Czesław|2b|2026-03-07|2026-03-21|2026-03-10"});
    QCOMPARE(program.answers.unexpected(), 0);
}

// Another computer extended the loan just made: "Cofnij" keeps it, says why
// in the list, and has nothing more to undo.
void TestDesk::undoRefusedWhenTheLoanChangedElsewhere()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    program.startSchool();
    const DeskAtHand desk(program);
    desk.choosePupil("adamska");
    desk.scan("12");
    // Only the loan made today is still open with today's lending date, so this update moves its
    // due date to today plus 35 days.
    exec(program.db(), "update wypozyczenia set termin = ? where data_zwr is null and data_wyp = ?",
         {today.addDays(35), today});
    const QStringList books = rows(program, bookState);
    const QStringList loans = rows(program, loanState);

    // The undo sees the changed loan and refuses. It leaves both tables as they are and turns the
    // button off.
    desk.page->undoButton()->click();
    QCOMPARE(desk.lines().first(), "Nie można cofnąć: wypożyczenie książki „Lalka” (nr inw. 12) zmieniono w "
                                   "międzyczasie przy innym komputerze.");
    QVERIFY(desk.lastRefused());
    QVERIFY(!desk.page->undoButton()->isEnabled());
    QCOMPARE(desk.focused(), desk.page->numberEdit());
    QCOMPARE(rows(program, bookState), books);
    QCOMPARE(rows(program, loanState), loans);
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestDesk::scansWhileAskedWaitForTheAnswer_data()
{
    QTest::addColumn<bool>("takeBack");
    QTest::addColumn<QStringList>("loans");
    const QString lalka = "Lalka|Adamska Ala|1a|2026-03-10|2026-03-31|<null>";
    const QString potop = "Potop|Adamska Ala|1a|2026-03-10|2026-03-31|<null>";
    // The answer to the question changes only the first loan's return date. Both lendings that
    // waited happen either way.
    QTest::newRow("taken back") << true
                                << QStringList{"Dziady|Cichy Czesław|2b|2026-03-07|2026-03-21|2026-03-10", lalka, potop};
    QTest::newRow("left out") << false << QStringList{"Dziady|Cichy Czesław|2b|2026-03-07|2026-03-21|<null>", lalka,
                                                      potop};
}

void TestDesk::scansWhileAskedWaitForTheAnswer()
{
    QFETCH(bool, takeBack);
    QFETCH(QStringList, loans);
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    program.startSchool();
    const DeskAtHand desk(program);

    desk.choosePupil("adamska");
    desk.scan("8");
    QVERIFY(desk.page->questionPanel()->isVisible());
    // The scanner goes on: its Enter answers nothing, no number is lost.
    desk.scan("12");
    desk.scan("0042");
    QVERIFY(desk.page->questionPanel()->isVisible());
    QCOMPARE(desk.page->waitingNumbers(), (QStringList{"12", "0042"}));
    QCOMPARE(desk.page->numberEdit()->text(), QString());
    QCOMPARE(rows(program, loanState).size(), 1);

    // Answered with the mouse: the book as answered, then the numbers that waited, for the pupil they were
    // scanned for.
    desk.page->pupilEdit()->clear();
    (takeBack ? desk.page->yesButton() : desk.page->noButton())->click();
    QVERIFY(!desk.page->questionPanel()->isVisible());
    QCOMPARE(desk.page->waitingNumbers(), QStringList{});
    QCOMPARE(rows(program, loanState), loans);
    // The answer is handled first, then the waiting numbers in order, so the last scanned book
    // ("0042") gives the newest line.
    QCOMPARE(desk.lines().mid(0, 2),
             (QStringList{"Wypożyczono „Potop” (nr inw. 0042): Adamska Ala, klasa 1a, termin zwrotu 31.03.2026.",
                          "Wypożyczono „Lalka” (nr inw. 12): Adamska Ala, klasa 1a, termin zwrotu 31.03.2026."}));
    QCOMPARE(desk.focused(), desk.page->numberEdit());
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestDesk::pupilWithOverdueOrAtTheLimitIsAskedAbout()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    // Adamska Ala keeps a book nine days past its due date; the school lets a pupil have two books.
    exec(program.db(), "insert into ksiazki (nrinw, tytul, wypoz, wypozyczyl) values ('30', 'Stary', 1, 'Adamska Ala')");
    exec(program.db(),
         "insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin) "
         "select k.rid, u.rid, u.nazwisko, '1a', ?, ? from ksiazki k, uczniowie u "
         "where k.tytul = 'Stary' and u.nazwisko = 'Adamska Ala'",
         {today.addDays(-30), today.addDays(-9)});
    exec(program.db(), "insert into ksiazki (nrinw, tytul) values ('31', 'Nowa')");
    program.startSchool();
    // The limit set among the library's options, off until then.
    showPage(program, {{"fdf", "AdvSmoothTabPage4"}, {"AdvOfficePager2", "AdvOfficePager21"},
                       {"AdvOfficePager3", "loanOptionsPage"}});
    auto *limit = program.named<QSpinBox>("loanLimitBox");
    // The box shows its no-limit text until it is set to 2.
    QCOMPARE(limit->text(), "bez limitu");
    limit->setValue(2);
    const DeskAtHand desk(program);
    const auto *label = program.named<QLabel>("deskPupilLabel");

    desk.choosePupil("adamska");
    // The label counts 1 book out and 1 overdue.
    QCOMPARE(label->text(), "Wypożycza: Adamska Ala, klasa 1a. Wypożyczonych książek: 1. Po terminie: 1.");
    desk.scan("12");
    QVERIFY(desk.page->questionPanel()->isVisible());
    QCOMPARE(desk.page->questionLabel()->text(), "Adamska Ala przetrzymuje po terminie: 1 książkę. Wypożyczyć mimo to "
                                                 "książkę „Lalka” (nr inw. 12)?");
    // Alt+N answers no: the book is not lent, and the loans stay at 2.
    QTest::keyClick(desk.focused(), Qt::Key_N, Qt::AltModifier);
    QCOMPARE(desk.lines().first(), "Nie wypożyczono: „Lalka” (nr inw. 12) (Adamska Ala).");
    QCOMPARE(rows(program, loanState).size(), 2);

    // Let once, she is not asked again while at the desk.
    desk.scan("12");
    // Alt+T answers yes, giving 3 loans. The next scan is not asked about, although it makes 3
    // books against a limit of 2, and the loans reach 4.
    QTest::keyClick(desk.focused(), Qt::Key_T, Qt::AltModifier);
    QCOMPARE(rows(program, loanState).size(), 3);
    desk.scan("42");
    QVERIFY(!desk.page->questionPanel()->isVisible());
    QCOMPARE(rows(program, loanState).size(), 4);

    // Borek Bartek, nothing overdue, at the limit of two.
    desk.choosePupil("borek");
    desk.page->numberEdit()->setFocus();
    desk.scan("5");
    // "5" and "05" each lend their own book, giving 6 loans. The third book finds this pupil at
    // the limit and is asked about.
    desk.scan("05");
    QCOMPARE(rows(program, loanState).size(), 6);
    desk.scan("31");
    QCOMPARE(desk.page->questionLabel()->text(), "Borek Bartek ma już 2 wypożyczone książki (limit szkoły: 2). "
                                                 "Wypożyczyć mimo to książkę „Nowa” (nr inw. 31)?");
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestDesk::refusedWithNothingWritten_data()
{
    QTest::addColumn<QString>("pupil");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("withdrawn"); // "Lalka" withdrawn before the program starts

    QTest::newRow("unknown number") << "adamska" << "999"
                                    << "Nie ma w katalogu książki o numerze inwentarzowym „999”." << false;
    QTest::newRow("no pupil") << "" << "12"
                              << "Książka „Lalka” (nr inw. 12) jest na stanie. Aby ją wypożyczyć, wpisz najpierw "
                                 "ucznia w polu „Uczeń”." << false;
    QTest::newRow("leaver") << "zawada" << "12"
                            << "Zawada Zenon (absolwent 2024/2025) nie jest już uczniem szkoły: książki „Lalka” "
                               "(nr inw. 12) nie wypożyczono." << false;
    // "005" matches both the "5" and "05" books and is refused, with both listed.
    QTest::newRow("number of two books") << "adamska" << "005"
                                         << "Numer inwentarzowy „005” ma w katalogu kilka książek: „Wesele” (nr inw. "
                                            "5), „Ferdydurke” (nr inw. 05). Popraw ich numery w katalogu." << false;
    QTest::newRow("withdrawn book") << "adamska" << "12"
                                    << "Książka „Lalka” (nr inw. 12) jest wycofana z księgozbioru: nie wypożycza się jej."
                                    << true;
}

void TestDesk::refusedWithNothingWritten()
{
    QFETCH(QString, pupil);
    QFETCH(QString, number);
    QFETCH(QString, line);
    QFETCH(bool, withdrawn);
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    if (withdrawn)
        exec(program.db(), "update ksiazki set wycofana = current_date where nrinw = '12'");
    program.startSchool();
    const DeskAtHand desk(program);
    const QStringList books = rows(program, bookState);
    const QStringList loans = rows(program, loanState);

    if (!pupil.isEmpty())
        desk.choosePupil(pupil);
    // Without a pupil, choosePupil is skipped, so the number field needs the focus set here.
    desk.page->numberEdit()->setFocus();
    desk.scan(number);
    QCOMPARE(desk.lines().first(), line);
    // Every refusal is a refused line with undo off, and the focus is back in the number field.
    QVERIFY(desk.lastRefused());
    QVERIFY(!desk.page->undoButton()->isEnabled());
    QCOMPARE(desk.focused(), desk.page->numberEdit());
    // Both snapshots equal the ones taken before the scan: nothing was written.
    QCOMPARE(rows(program, bookState), books);
    QCOMPARE(rows(program, loanState), loans);
    QCOMPARE(program.answers.unexpected(), 0);
}

QTEST_MAIN(TestDesk)
#include "tst_desk.moc"
