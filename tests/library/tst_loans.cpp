// The register of loans as lending and returning keep it: the day lent and
// the due date chosen in the lending window, a book lent on from one pupil to
// another, the return, and the book's own columns and its loan written
// together or not at all.

#include "fixedtoday.h"
#include "lending.h"
#include "libraryfixture.h"
#include "loans.h"
#include "loansettings.h"

#include <QDateEdit>
#include <QPushButton>

using namespace Ferolin;
using namespace LibraryFixture;

namespace {

// With the default 14-day period, lending on this day offers a due date of 2026-03-16. A week on
// is 2026-03-09, and thirty days on is 2026-04-01.
const QDate today(2026, 3, 2);
const QString bookColumns = QStringLiteral("select tytul, wypoz, wypozyczyl from ksiazki order by tytul");
// The left join on the pupil keeps a loan listed even if its pupil row is missing. Ordering by id
// gives the same row order on every read.
const QString loanColumns = QStringLiteral(
    "select k.tytul, u.nazwisko, w.uczen, w.klasa, w.data_wyp, w.termin, w.data_zwr from wypozyczenia w "
    "join ksiazki k on k.rid = w.idk left join uczniowie u on u.rid = w.iducz order by w.id");

// Collects the text of every message box answered so far, in the order shown, so a test can check
// exactly which boxes appeared.
QStringList messages(const StartedProgram &program)
{
    QStringList texts;
    for (const ModalAnswers::Seen &box : program.answers.messageBoxes())
        texts << box.text;
    return texts;
}

} // namespace

class TestLoans : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lendLendOnAndReturn();
    void dueDateStartsFromTheLoanPeriod_data();
    void dueDateStartsFromTheLoanPeriod();
    void failedStepWritesNothing_data();
    void failedStepWritesNothing();
};

void TestLoans::lendLendOnAndReturn()
{
    const FixedToday fixed(today);
    StartedProgram program;
    addClass(program, 1, "1a", {"Adamska Ala", "Borek Bartek"});
    addBooks(program, {{"Lalka"}});
    program.startSchool();
    showPage(program, libraryPage);
    LendDialog *form = program.app->Form18;

    // Lent with a due date other than the one offered.
    program.named<QPushButton>("AdvGlowButton6")->click();
    // No period is stored, so the offered due date is today plus 14 days.
    QCOMPARE(form->dueDateEdit()->date(), today.addDays(14));
    // A date different from the one offered proves that the loan stores the edited date.
    form->dueDateEdit()->setDate(QDate(2026, 3, 20));
    form->confirmButton()->click();
    QCOMPARE(rows(program, bookColumns), QStringList{"Lalka|1|Adamska Ala"});
    QCOMPARE(rows(program, loanColumns),
             QStringList{"Lalka|Adamska Ala|Adamska Ala|1a|2026-03-02|2026-03-20|<null>"});

    // Lent on to the other pupil a week later: the first loan ends that day.
    Loans::setToday(today.addDays(7));
    program.named<QPushButton>("AdvGlowButton6")->click();
    // Row 1 is Borek Bartek, the second pupil added to the class.
    clickRow(form->pupilGrid(), 1);
    // Queued before the click, so the question raised by the confirm is answered yes. An
    // unanswered modal would show up in unexpected().
    program.answers.then(answerQuestion(true));
    form->confirmButton()->click();
    QCOMPARE(rows(program, bookColumns), QStringList{"Lalka|1|Borek Bartek"});
    // The first loan closes on 2026-03-09 even though it was due 2026-03-20.
    QCOMPARE(rows(program, loanColumns),
             (QStringList{"Lalka|Adamska Ala|Adamska Ala|1a|2026-03-02|2026-03-20|2026-03-09",
                          "Lalka|Borek Bartek|Borek Bartek|1a|2026-03-09|2026-03-23|<null>"}));

    // Returned: the book on the shelf, no loan open.
    Loans::setToday(today.addDays(30));
    // Thirty days on, the return is recorded on 2026-04-01, past the due date of 2026-03-23.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("AdvGlowButton12")->click();
    QCOMPARE(messages(program), QStringList{LendingMessages::returned});
    QCOMPARE(rows(program, bookColumns), QStringList{"Lalka|0|"});
    QCOMPARE(rows(program, loanColumns).last(), "Lalka|Borek Bartek|Borek Bartek|1a|2026-03-09|2026-03-23|2026-04-01");
    // Zero means every modal that appeared matched an answer queued by the test.
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestLoans::dueDateStartsFromTheLoanPeriod_data()
{
    QTest::addColumn<QString>("stored"); // the period as the school's settings hold it; empty: none
    QTest::addColumn<int>("days");

    // An empty value skips the insert, so this row runs with no settings row at all.
    QTest::newRow("never set") << "" << 14;
    QTest::newRow("set to 21") << "21" << 21;
    // A negative period and a value that is not a number both give the same 14 days as no setting.
    QTest::newRow("nonsense stored") << "-3" << 14;
    QTest::newRow("not a number") << "dwa tygodnie" << 14;
}

void TestLoans::dueDateStartsFromTheLoanPeriod()
{
    QFETCH(QString, stored);
    QFETCH(int, days);
    const FixedToday fixed(today);
    StartedProgram program;
    if (!stored.isEmpty())
        exec(program.db(), "insert into ustawienia (klucz, wartosc) values ('biblioteka/okres_wypozyczenia_dni', ?)",
             {stored});
    addClass(program, 1, "1a", {"Adamska Ala"});
    addBooks(program, {{"Lalka"}});
    program.startSchool();
    showPage(program, libraryPage);

    program.named<QPushButton>("AdvGlowButton6")->click();
    QCOMPARE(program.app->Form18->dueDateEdit()->date(), today.addDays(days));
    // No day before today can be chosen.
    QCOMPARE(program.app->Form18->dueDateEdit()->minimumDate(), today);
}

void TestLoans::failedStepWritesNothing_data()
{
    QTest::addColumn<QString>("trigger"); // what the database refuses
    QTest::addColumn<bool>("returning");
    QTest::addColumn<QStringList>("books");
    QTest::addColumn<QStringList>("loans");

    // The book keeps the <null> columns of a freshly added book and no loan row exists, so the
    // refused step left nothing behind.
    QTest::newRow("opening the loan") << "wypozyczenia before insert" << false << QStringList{"Lalka|<null>|<null>"}
                                      << QStringList{};
    QTest::newRow("the book's columns when lending")
        << "ksiazki before update" << false << QStringList{"Lalka|<null>|<null>"} << QStringList{};
    // The lend before the trigger uses the default period, which gives the due date 2026-03-16.
    // The refused return leaves this loan open.
    QTest::newRow("closing the loan") << "wypozyczenia before update" << true << QStringList{"Lalka|1|Adamska Ala"}
                                      << QStringList{"Lalka|Adamska Ala|Adamska Ala|1a|2026-03-02|2026-03-16|<null>"};
}

void TestLoans::failedStepWritesNothing()
{
    QFETCH(QString, trigger);
    QFETCH(bool, returning);
    QFETCH(QStringList, books);
    QFETCH(QStringList, loans);
    const FixedToday fixed(today);
    StartedProgram program;
    addClass(program, 1, "1a", {"Adamska Ala"});
    addBooks(program, {{"Lalka"}});
    // The exception is created before the program starts. The trigger comes only after the
    // optional lend, so that lend still succeeds.
    exec(program.db(), "create exception e_stop 'Rejestr wstrzymany'");
    program.startSchool();
    showPage(program, libraryPage);
    LendDialog *form = program.app->Form18;
    if (returning) {
        program.named<QPushButton>("AdvGlowButton6")->click();
        form->confirmButton()->click();
    }
    // The trigger column names the table, timing and event, for example "wypozyczenia before
    // insert".
    exec(program.db(), QStringLiteral("create trigger t_stop for %1 as begin exception e_stop; end").arg(trigger));
    program.closeDb(); // the trigger in force for the program's next statements

    // Only one OK answer is queued, because the failure must produce exactly one box.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    if (returning) {
        program.named<QPushButton>("AdvGlowButton12")->click();
    } else {
        program.named<QPushButton>("AdvGlowButton6")->click();
        form->confirmButton()->click();
        // The lending window stays open after a refused lend.
        QVERIFY(form->isVisible());
    }

    const QStringList boxes = messages(program);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains("Rejestr wstrzymany"), qPrintable(boxes.first()));
    QCOMPARE(rows(program, bookColumns), books);
    QCOMPARE(rows(program, loanColumns), loans);
    // Nothing pending that a later post would write.
    QCOMPARE(program.app->ndb->qksiazki->state(), DataSet::State::Browse);
    // Grid column 5 must agree with the database: empty after a refused lend, and still Adamska
    // Ala after a refused return.
    QCOMPARE(gridColumn(program.named<DataGrid>("DBAdvGrid6"), 5), QStringList{returning ? "Adamska Ala" : ""});
}

QTEST_MAIN(TestLoans)
#include "tst_loans.moc"
