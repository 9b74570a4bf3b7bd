// The page "Wypożyczenia": the open loans by due date with the overdue ones
// marked, its two filters, the return and the extension of the selected loan,
// the histories, the pupil's class of today beside the class of the day of
// lending, a failed return told once, and a pupil, class or book with books
// out kept from deletion.

#include "fixedtoday.h"
#include "lending.h"
#include "libraryfixture.h"
#include "loanhistory.h"
#include "loans.h"
#include "loanspage.h"
#include "backgroundwork.h"
#include "reminderdialog.h"
#include "reportpreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QListWidget>
#include <QTableView>

using namespace Ferolin;
using namespace LibraryFixture;

namespace {

const QDate today(2026, 3, 10);

QStringList messages(const StartedProgram &program)
{
    QStringList texts;
    for (const ModalAnswers::Seen &box : program.answers.messageBoxes())
        texts << box.text;
    return texts;
}

// A book lent the way the program lends it: its columns and its open loan.
void lend(StartedProgram &program, const QString &title, const QString &pupil, const QDate &lent, const QDate &due)
{
    exec(program.db(), "update ksiazki set wypoz = 1, wypozyczyl = ? where tytul = ?", {pupil, title});
    exec(program.db(),
         "insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin) "
         "select k.rid, u.rid, u.nazwisko, kl.klasa, ?, ? from ksiazki k, uczniowie u join klasy kl on kl.id = u.idu "
         "where k.tytul = ? and u.nazwisko = ?",
         {lent, due, title, pupil});
}

// Two classes, five books, four of them out: two overdue.
void fillLibrary(StartedProgram &program)
{
    addClass(program, 1, "1a", {"Adamska Ala", "Borek Bartek"});
    addClass(program, 2, "2b", {"Cichy Czesław"});
    addBooks(program, {{"Chłopi"}, {"Dziady"}, {"Lalka"}, {"Potop"}, {"Quo vadis"}});
    lend(program, "Lalka", "Adamska Ala", today.addDays(-20), today.addDays(-6));
    lend(program, "Potop", "Cichy Czesław", today.addDays(-10), today.addDays(4));
    lend(program, "Quo vadis", "Adamska Ala", today.addDays(-15), today.addDays(-1));
    lend(program, "Dziady", "Borek Bartek", today.addDays(-14), today); // due today: not late
}

struct Page
{
    explicit Page(StartedProgram &program)
        : page(program.named<LoansPage>("loansPage"))
        , overdueOnly(program.named<QCheckBox>("overdueOnlyBox"))
        , classes(program.named<QComboBox>("loanClassList"))
    {
        showPage(program, libraryPage);
        program.named<QTabWidget>("libraryPager")->setCurrentWidget(page);
        QCoreApplication::processEvents();
        settle();
    }

    // The rows are read on a worker: what is looked at waits for them.
    void settle() const { QVERIFY(QTest::qWaitFor([this] { return !page->isReading(); })); }

    QStringList column(int column) const
    {
        settle();
        QStringList texts;
        const QAbstractItemModel *model = page->loanView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, column).data().toString();
        return texts;
    }

    QList<bool> marked() const
    {
        settle();
        QList<bool> overdue;
        const QAbstractItemModel *model = page->loanView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            overdue << model->index(row, 0).data(Qt::UserRole).toBool();
        return overdue;
    }

    void select(int row) const
    {
        settle();
        page->loanView()->selectRow(row);
    }

    void chooseClass(const QString &symbol) const
    {
        settle();
        const int index = classes->findText(symbol);
        QVERIFY(index >= 0);
        classes->setCurrentIndex(index);
        emit classes->activated(index);
    }

    LoansPage *page;
    QCheckBox *overdueOnly;
    QComboBox *classes;
};

// Reads the history window's rows, and if asked the text colour of each row
// and the tooltip of the "Klasa wtedy" header (the second column of a
// book's history), then closes it.
ModalAnswers::Answer readHistory(QStringList *rows, QList<QColor> *colours = nullptr, QString *classTip = nullptr)
{
    return [=](QWidget *modal) {
        auto *dialog = qobject_cast<LoanHistoryDialog *>(modal);
        QVERIFY(dialog);
        const QAbstractItemModel *table = dialog->table()->model();
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList texts;
            for (int column = 0; column < table->columnCount(); ++column)
                texts << table->index(row, column).data().toString();
            *rows << texts.join('|');
            if (colours)
                *colours << table->index(row, 0).data(Qt::ForegroundRole).value<QColor>();
        }
        if (classTip)
            *classTip = table->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString();
        dialog->reject();
    };
}

// The rows of the history window that the button opens.
QStringList historyRows(StartedProgram &program, const QString &button)
{
    QStringList rows;
    program.answers.then(readHistory(&rows));
    program.named<QPushButton>(button)->click();
    return rows;
}

void showPupilsPage(StartedProgram &program)
{
    program.named<QTabWidget>("fdf")->setCurrentWidget(program.named("AdvSmoothTabPager12"));
    program.named<QTabWidget>("AdvOfficePager1")->setCurrentWidget(program.named("AdvOfficePage2"));
    QCoreApplication::processEvents();
}

} // namespace

class TestLoansPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listedByDueDateWithOverdueMarked();
    void returnTheSelectedLoan();
    void extendTheSelectedLoan();
    void histories();
    void overdueShadedAndSelectionKept();
    void dueSoonShadedApart();
    void remindersForThePupilsChosen();
    void deletionRefusedWithBooksOut_data();
    void deletionRefusedWithBooksOut();
    void classOfTodayThroughThePupil();
    void failedReturnToldOnce_data();
    void failedReturnToldOnce();
    void deletingABookKeepsItsLoans();
    void refusedBookDeletionChangesNothing();
    void returnOfABookNoLongerInTheCatalogue();
    void sortedByEachColumn_data();
    void sortedByEachColumn();
    void readWhileTheWindowAnswers();
    void closedOrStoppedDuringTheRead();
    void headerSortKeptAcrossARead();
};

void TestLoansPage::listedByDueDateWithOverdueMarked()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    program.startSchool();
    const Page page(program);

    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Lalka", "Quo vadis", "Dziady", "Potop"}));
    QCOMPARE(page.column(LoansPage::PupilColumn),
             (QStringList{"Adamska Ala", "Adamska Ala", "Borek Bartek", "Cichy Czesław"}));
    QCOMPARE(page.column(LoansPage::OverdueColumn), (QStringList{"6", "1", "", ""}));
    QCOMPARE(page.marked(), (QList<bool>{true, true, false, false}));

    // Who has overdue books, by class: two clicks.
    page.overdueOnly->click();
    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Lalka", "Quo vadis"}));
    page.chooseClass("2b");
    QCOMPARE(page.column(LoansPage::TitleColumn), QStringList{});
    page.overdueOnly->click();
    QCOMPARE(page.column(LoansPage::TitleColumn), QStringList{"Potop"});
    QCOMPARE(page.classes->count(), 3); // "wszystkie", 1a, 2b

    // A day later the book due today is late too.
    Loans::setToday(today.addDays(1));
    page.chooseClass("wszystkie");
    QCOMPARE(page.column(LoansPage::OverdueColumn), (QStringList{"7", "2", "1", ""}));
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestLoansPage::returnTheSelectedLoan()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    program.startSchool();
    // The catalogue stands on "Chłopi", which is not lent.
    showPage(program, libraryPage);
    QCOMPARE(program.app->ndb->qksiazki->value("tytul").toString(), "Chłopi");
    const Page page(program);

    page.select(1); // "Quo vadis"
    QString question;
    program.answers.then(answerQuestion(true, &question));
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("loanReturnButton")->click();

    QVERIFY2(question.contains("Quo vadis") && question.contains("Adamska Ala"), qPrintable(question));
    QCOMPARE(messages(program), QStringList{LendingMessages::returned});
    QCOMPARE(rows(program, "select wypoz, wypozyczyl from ksiazki where tytul = 'Quo vadis'"), QStringList{"0|"});
    QCOMPARE(rows(program, "select w.data_zwr from wypozyczenia w join ksiazki k on k.rid = w.idk "
                           "where k.tytul = 'Quo vadis'"),
             QStringList{"2026-03-10"});
    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Lalka", "Dziady", "Potop"}));
    // The catalogue shows the book returned, and stays where it was.
    QCOMPARE(program.app->ndb->qksiazki->value("tytul").toString(), "Chłopi");
    QCOMPARE(gridColumn(program.named<DataGrid>("DBAdvGrid6"), 5),
             (QStringList{"", "Borek Bartek", "Adamska Ala", "Cichy Czesław", ""}));

    // Answered "Anuluj", nothing changes.
    page.select(0);
    program.answers.then(answerQuestion(false));
    program.named<QPushButton>("loanReturnButton")->click();
    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Lalka", "Dziady", "Potop"}));
    QCOMPARE(program.answers.unexpected(), 0);

    // A book lent from the lending window, open beside the page, shows at once.
    program.app->Form18->showOrRaise();
    program.app->Form18->confirmButton()->click();
    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Lalka", "Dziady", "Potop", "Chłopi"}));
}

void TestLoansPage::extendTheSelectedLoan()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    program.startSchool();
    const Page page(program);

    page.select(0); // "Lalka", six days late
    QDate offered;
    program.answers.then([&](QWidget *modal) {
        auto *date = modal->findChild<QDateEdit *>("newDueDateEdit");
        QVERIFY(date);
        offered = date->date();
        date->setDate(QDate(2026, 3, 31));
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    program.named<QPushButton>("loanExtendButton")->click();

    // From today, not from the date already past.
    QCOMPARE(offered, today.addDays(14));
    QCOMPARE(rows(program, "select w.termin from wypozyczenia w join ksiazki k on k.rid = w.idk "
                           "where k.tytul = 'Lalka'"),
             QStringList{"2026-03-31"});
    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Quo vadis", "Dziady", "Potop", "Lalka"}));
    QCOMPARE(page.marked(), (QList<bool>{true, false, false, false}));
    // The extended loan stays selected.
    QCOMPARE(page.page->loanView()->selectionModel()->selectedRows().first().row(), 3);
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestLoansPage::histories()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    // "Lalka" had been with Borek Bartek before.
    exec(program.db(),
         "insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin, data_zwr) "
         "select k.rid, u.rid, u.nazwisko, '1a', '2026-01-05', '2026-01-19', '2026-01-15' from ksiazki k, uczniowie u "
         "where k.tytul = 'Lalka' and u.nazwisko = 'Borek Bartek'");
    program.startSchool();
    showPage(program, libraryPage);
    clickRow(program.named<DataGrid>("DBAdvGrid6"), 2); // "Lalka"

    QCOMPARE(historyRows(program, "bookHistoryButton"),
             (QStringList{"Adamska Ala|1a|18.02.2026|04.03.2026|jeszcze nie",
                          "Borek Bartek|1a|05.01.2026|19.01.2026|15.01.2026"}));

    // The pupils page's history of its current pupil, newest first.
    showPupilsPage(program);
    QCOMPARE(historyRows(program, "pupilLoansButton"),
             (QStringList{"Quo vadis||1a|23.02.2026|09.03.2026|jeszcze nie",
                          "Lalka||1a|18.02.2026|04.03.2026|jeszcze nie"}));
    QCOMPARE(program.answers.unexpected(), 0);
}

// The overdue rows shaded red in every cell, the days right-aligned, the
// headers; the selected loan followed through a re-read that moves it; the
// book history opened from the selected loan with its open overdue loan in
// red.
void TestLoansPage::overdueShadedAndSelectionKept()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    // Returned after its due date, so it is not late any more.
    exec(program.db(),
         "insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin, data_zwr) "
         "select k.rid, u.rid, u.nazwisko, '1a', '2026-01-05', '2026-01-19', '2026-01-25' from ksiazki k, uczniowie u "
         "where k.tytul = 'Lalka' and u.nazwisko = 'Borek Bartek'");
    program.startSchool();
    const Page page(program);
    const QAbstractItemModel *model = page.page->loanView()->model();

    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column)
        headers << model->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Nr inw.", "Tytuł", "Uczeń", "Klasa", "Wypożyczona", "Termin zwrotu",
                                   "Dni po terminie"}));
    QCOMPARE(model->rowCount(), 4);
    for (int row = 0; row < model->rowCount(); ++row) {
        const bool overdue = row < 2; // "Lalka", "Quo vadis"
        // "Dziady", due today, is due soon; "Potop" in four days is not yet.
        const QColor shade = overdue ? QColor(250, 218, 218) : row == 2 ? QColor(255, 238, 186) : QColor();
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            QCOMPARE(index.data(Qt::BackgroundRole).value<QColor>(), shade);
            QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), overdue ? QColor(150, 0, 0) : QColor());
        }
        QCOMPARE(model->index(row, LoansPage::OverdueColumn).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
    }
    QCOMPARE(page.column(LoansPage::LentColumn), (QStringList{"18.02.2026", "23.02.2026", "24.02.2026", "28.02.2026"}));
    QCOMPARE(page.column(LoansPage::DueColumn), (QStringList{"04.03.2026", "09.03.2026", "10.03.2026", "14.03.2026"}));

    // A loan due earlier comes in above the selected one: the selection
    // follows the loan, not the row.
    page.select(2); // "Dziady"
    lend(program, "Chłopi", "Cichy Czesław", today.addDays(-30), today.addDays(-16));
    page.page->refresh();
    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Chłopi", "Lalka", "Quo vadis", "Dziady", "Potop"}));
    QCOMPARE(page.page->loanView()->selectionModel()->selectedRows().first().row(), 3);
    QCOMPARE(page.marked(), (QList<bool>{true, true, true, false, false}));

    // The history of the selected loan's book: the loan that is out and late
    // in red, like on the page.
    page.select(1); // "Lalka"
    QStringList rows;
    QList<QColor> colours;
    QString classTip;
    program.answers.then(readHistory(&rows, &colours, &classTip));
    program.named<QPushButton>("loanBookHistoryButton")->click();
    QCOMPARE(rows, (QStringList{"Adamska Ala|1a|18.02.2026|04.03.2026|jeszcze nie",
                                "Borek Bartek|1a|05.01.2026|19.01.2026|25.01.2026"}));
    QCOMPARE(colours, (QList<QColor>{QColor(150, 0, 0), QColor()}));
    QCOMPARE(classTip, "Klasa ucznia w dniu wypożyczenia");
    QCOMPARE(program.answers.unexpected(), 0);
}

// Due from today to three days on: a shade of its own, apart from the
// overdue ones and from those due later.
void TestLoansPage::dueSoonShadedApart()
{
    const FixedToday fixed(today);
    StartedProgram program;
    addClass(program, 1, "1a", {"Adamska Ala"});
    addBooks(program, {{"Chłopi"}, {"Dziady"}, {"Lalka"}, {"Potop"}});
    lend(program, "Chłopi", "Adamska Ala", today.addDays(-15), today.addDays(-1));
    lend(program, "Dziady", "Adamska Ala", today.addDays(-14), today);
    lend(program, "Lalka", "Adamska Ala", today.addDays(-11), today.addDays(3));
    lend(program, "Potop", "Adamska Ala", today.addDays(-10), today.addDays(4));
    program.startSchool();
    const Page page(program);

    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Chłopi", "Dziady", "Lalka", "Potop"}));
    QList<QColor> shades;
    for (int row = 0; row < 4; ++row)
        shades << page.page->loanView()->model()->index(row, LoansPage::PupilColumn).data(Qt::BackgroundRole).value<QColor>();
    QCOMPARE(shades, (QList<QColor>{QColor(250, 218, 218), QColor(255, 238, 186), QColor(255, 238, 186), QColor()}));
}

// "Upomnienia": every pupil with books overdue offered, ticked; the letters
// for those left ticked, one a pupil, with his overdue books alone.
void TestLoansPage::remindersForThePupilsChosen()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    lend(program, "Chłopi", "Cichy Czesław", today.addDays(-30), today.addDays(-16));
    exec(program.db(), "insert into szkola (nazwa, adres) values ('Szkoła Podstawowa nr 3', 'ul. Polna 1, Łódź')");
    program.startSchool();
    const Page page(program);
    // The list narrowed to one class does not narrow the letters.
    page.chooseClass("2b");

    QStringList offered;
    QList<QStringList> printed;
    int pages = 0;
    program.answers.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<ReminderDialog *>(modal);
        QVERIFY(dialog);
        for (int row = 0; row < dialog->pupilList()->count(); ++row) {
            const QListWidgetItem *item = dialog->pupilList()->item(row);
            offered << item->text() + (item->checkState() == Qt::Checked ? " [x]" : " [ ]");
        }
        program.named<QPushButton>("reminderNoneButton")->click();
        QVERIFY(!dialog->printButton()->isEnabled());
        dialog->pupilList()->item(0)->setCheckState(Qt::Checked);
        dialog->printButton()->click();
    });
    program.answers.then([&](QWidget *modal) {
        auto *preview = qobject_cast<Reports::ReportPreview *>(modal);
        QVERIFY(preview);
        printed = preview->report().data().rows;
        pages = preview->report().pageCount();
        preview->reject();
    });
    program.named<QPushButton>("remindersButton")->click();

    QCOMPARE(offered, (QStringList{"Adamska Ala, klasa 1a — po terminie: 2 książki [x]",
                                   "Cichy Czesław, klasa 2b — po terminie: 1 książka [x]"}));
    QCOMPARE(pages, 1);
    QStringList letter;
    for (const QStringList &row : std::as_const(printed))
        letter << (row.mid(1, 5) + row.mid(7)).join('|');
    QCOMPARE(letter,
             (QStringList{"Szkoła Podstawowa nr 3|ul. Polna 1, Łódź|Adamska Ala|1a|10.03.2026|Lalka|||04.03.2026|6",
                          "Szkoła Podstawowa nr 3|ul. Polna 1, Łódź|Adamska Ala|1a|10.03.2026|Quo vadis|||09.03.2026|1"}));
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestLoansPage::deletionRefusedWithBooksOut_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");

    QTest::newRow("a pupil") << "AdvGlowButton29" << "Ten uczeń ma jeszcze wypożyczone książki: 2.";
    QTest::newRow("a class") << "AdvGlowButton25" << "Uczniowie tej klasy mają jeszcze wypożyczone książki: 3.";
}

void TestLoansPage::deletionRefusedWithBooksOut()
{
    QFETCH(QString, button);
    QFETCH(QString, message);
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    program.startSchool();
    showPupilsPage(program);

    // Class 1a and its first pupil, Adamska Ala, are current.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>(button)->click();

    const QStringList boxes = messages(program);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(message), qPrintable(boxes.first()));
    QCOMPARE(program.answers.unexpected(), 0); // no deletion question
    QCOMPARE(program.scalar("select count(*) from uczniowie").toInt(), 3);
    QCOMPARE(program.scalar("select count(*) from klasy").toInt(), 2);

    // Once the books are back, the pupil can go.
    if (button == "AdvGlowButton29") {
        exec(program.db(), "update wypozyczenia set data_zwr = current_date");
        program.answers.then(answerQuestion(true));
        program.named<QPushButton>(button)->click();
        QCOMPARE(program.scalar("select count(*) from uczniowie").toInt(), 2);
    }
}

void TestLoansPage::classOfTodayThroughThePupil()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    addClass(program, 3, "10a", {"Ekiert Ewa"});
    addBooks(program, {{"Faraon"}});
    lend(program, "Faraon", "Ekiert Ewa", today.addDays(-12), today.addDays(-2));
    program.startSchool();
    // "Edytuj klasę" after the books were lent: 1a is now 3a.
    exec(program.db(), "update klasy set klasa = '3a' where klasa = '1a'");
    const Page page(program);

    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Lalka", "Faraon", "Quo vadis", "Dziady", "Potop"}));
    QCOMPARE(page.column(LoansPage::ClassColumn), (QStringList{"3a", "10a", "3a", "3a", "2b"}));
    QStringList classes;
    for (int index = 0; index < page.classes->count(); ++index)
        classes << page.classes->itemText(index);
    QCOMPARE(classes, (QStringList{"wszystkie", "2b", "3a", "10a"}));
    page.chooseClass("3a");
    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Lalka", "Quo vadis", "Dziady"}));

    // The overdue list for the tutors, by the classes of today.
    page.chooseClass("wszystkie");
    QList<QStringList> printed;
    program.answers.then([&](QWidget *modal) {
        auto *preview = qobject_cast<Reports::ReportPreview *>(modal);
        QVERIFY(preview);
        printed = preview->report().data().rows;
        preview->reject();
    });
    program.named<QPushButton>("printOverdueButton")->click();
    QStringList printedClasses;
    for (const QStringList &row : std::as_const(printed))
        printedClasses << row.first();
    QCOMPARE(printedClasses, (QStringList{"3a", "3a", "10a"}));

    // The histories keep the class of the day of lending.
    page.select(0); // "Lalka"
    QCOMPARE(historyRows(program, "loanBookHistoryButton"),
             QStringList{"Adamska Ala|1a|18.02.2026|04.03.2026|jeszcze nie"});
    showPupilsPage(program);
    QCOMPARE(historyRows(program, "pupilLoansButton"),
             (QStringList{"Quo vadis||1a|23.02.2026|09.03.2026|jeszcze nie",
                          "Lalka||1a|18.02.2026|04.03.2026|jeszcze nie"}));
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestLoansPage::failedReturnToldOnce_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("told"); // a part of the one box's text

    // The register refuses the return; the database goes away before it.
    QTest::newRow("refused") << "create trigger t_stop for wypozyczenia before update as begin "
                                "exception e_stop; end"
                             << "Zwroty wstrzymane";
    QTest::newRow("connection lost") << "delete from mon$attachments where mon$attachment_id <> current_connection"
                                     << "";
}

void TestLoansPage::failedReturnToldOnce()
{
    QFETCH(QString, failure);
    QFETCH(QString, told);
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    exec(program.db(), "create exception e_stop 'Zwroty wstrzymane'");
    program.startSchool();
    showPage(program, libraryPage); // the catalogue on "Chłopi"
    const Page page(program);
    const QStringList books = rows(program, "select tytul, wypoz, wypozyczyl from ksiazki order by tytul");
    const QStringList loans = rows(program, "select idk, data_zwr from wypozyczenia order by id");
    exec(program.db(), failure);
    program.closeDb(); // the trigger in force for the program's next statements

    page.select(1); // "Quo vadis"
    program.answers.then(answerQuestion(true));
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("loanReturnButton")->click();

    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().icon, QMessageBox::Critical);
    QVERIFY2(boxes.first().text.contains(told), qPrintable(boxes.first().text));
    QCOMPARE(program.answers.unexpected(), 0);
    // Nothing written, nothing pending, the catalogue where it stood and the
    // loan still listed.
    QCOMPARE(rows(program, "select tytul, wypoz, wypozyczyl from ksiazki order by tytul"), books);
    QCOMPARE(rows(program, "select idk, data_zwr from wypozyczenia order by id"), loans);
    QCOMPARE(program.app->ndb->qksiazki->state(), DataSet::State::Browse);
    QCOMPARE(program.app->ndb->qksiazki->value("tytul").toString(), "Chłopi");
    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Lalka", "Quo vadis", "Dziady", "Potop"}));
}

void TestLoansPage::deletingABookKeepsItsLoans()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    exec(program.db(), "update ksiazki set nrinw = 'I-7', autor = 'Prus Bolesław' where tytul = 'Lalka'");
    program.startSchool();
    showPage(program, libraryPage);
    const auto bookCount = [&] { return program.scalar("select count(*) from ksiazki").toInt(); };
    clickRow(program.named<DataGrid>("DBAdvGrid6"), 2); // "Lalka", with Adamska Ala
    QPushButton *deleteButton = program.named<QPushButton>("AdvGlowButton45");

    // Out: refused before any question, naming who has it.
    program.answers.then([](QWidget *modal) {
        if (auto *question = qobject_cast<ConfirmDialog *>(modal))
            question->cancelButton()->click(); // not to be asked
        else
            ModalAnswers::pressOkInMessageBox()(modal);
    });
    deleteButton->click();
    // It promises no deletion after the return, which is refused too (below).
    QCOMPARE(messages(program),
             QStringList{"Ta książka jest wypożyczona: Adamska Ala, klasa 1a. Książki, którą wypożyczano, nie usuwa "
                         "się, także po zwrocie: gdy ubędzie z księgozbioru, wycofaj ją przyciskiem „Wycofaj książkę”."});
    QCOMPARE(program.answers.unexpected(), 0);
    QCOMPARE(bookCount(), 5);

    // Back on the shelf it still cannot go: a book once lent leaves the
    // stock by a withdrawal, and its loans keep naming it.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("AdvGlowButton12")->click();
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    deleteButton->click();
    QCOMPARE(messages(program).last(), LendingMessages::deleteRefusedNotAMistake);
    QCOMPARE(bookCount(), 5);
    QStringList history;
    for (const Loans::Loan &loan : Loans::pupilHistory(*program.app->ndb->ZConnection1,
                                                       program.scalar("select rid from uczniowie where nazwisko = "
                                                                      "'Adamska Ala'")))
        history << loan.title + QLatin1Char('|') + loan.inventoryNumber;
    QCOMPARE(history, (QStringList{"Quo vadis|", "Lalka|I-7"}));
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestLoansPage::refusedBookDeletionChangesNothing()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    // Every book back, with its loans closed.
    exec(program.db(), "update wypozyczenia set data_zwr = current_date");
    exec(program.db(), "update ksiazki set wypoz = 0, wypozyczyl = ''");
    // A book entered today by mistake, never lent: the one kind still deleted.
    exec(program.db(), "update ksiazki set data_wpisu = ? where tytul = 'Chłopi'", {today});
    exec(program.db(), "create exception e_stop 'Usuwanie wstrzymane'");
    exec(program.db(), "create trigger t_stop for ksiazki before delete as begin exception e_stop; end");
    program.closeDb();
    program.startSchool();
    showPage(program, libraryPage);
    clickRow(program.named<DataGrid>("DBAdvGrid6"), 0); // "Chłopi"

    program.answers.then(answerQuestion(true));
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("AdvGlowButton45")->click();

    // One box; the book, its grid row and its loans as they were.
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    QVERIFY(program.answers.messageBoxes().first().text.contains("Usuwanie wstrzymane"));
    QCOMPARE(program.scalar("select count(*) from ksiazki").toInt(), 5);
    QCOMPARE(program.scalar("select count(*) from wypozyczenia where tytul is not null").toInt(), 0);
    QCOMPARE(gridColumn(program.named<DataGrid>("DBAdvGrid6"), 4).size(), 5);
    QCOMPARE(program.app->ndb->qksiazki->value("tytul").toString(), "Chłopi");
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestLoansPage::returnOfABookNoLongerInTheCatalogue()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    // Deleted while out, as the program once allowed.
    exec(program.db(), "delete from ksiazki where tytul = 'Lalka'");
    program.startSchool();
    const Page page(program);
    QCOMPARE(page.column(LoansPage::TitleColumn).first(), "(książka usunięta z katalogu)");

    page.select(0);
    program.answers.then(answerQuestion(true));
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("loanReturnButton")->click();

    // The loan ends; nothing claims the book is back.
    QCOMPARE(messages(program), QStringList{LendingMessages::returnedBookGone});
    QCOMPARE(program.scalar("select count(*) from wypozyczenia where data_zwr is null").toInt(), 3);
    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Quo vadis", "Dziady", "Potop"}));
    QCOMPARE(program.answers.unexpected(), 0);
}

namespace {

// Loans to sort: classes written with trailing blanks, by number, leavers
// and none; Polish names; days unknown.
QList<Loans::Loan> loansToSort()
{
    const auto loan = [](qint64 id, const QString &classSymbol, const QString &pupil, const QString &title,
                         const QDate &lent, const QDate &due) {
        Loans::Loan made;
        made.id = id;
        made.classSymbol = classSymbol;
        made.pupil = pupil;
        made.title = title;
        made.inventoryNumber = QString::number(100 - id);
        made.lent = lent;
        made.due = due;
        return made;
    };
    const QDate day(2026, 3, 1);
    return {loan(1, "10a", "Żak Zofia", "Ósemka", day, day.addDays(14)),
            loan(2, "2a ", "Łuczak Łucja", "Lalka", day.addDays(2), day.addDays(14)),
            loan(3, "absolwent 2024/2025", "Cichy Czesław", "Zemsta", QDate(), day.addDays(3)),
            loan(4, "2a", "Lis Lucyna", "Chłopi", day.addDays(1), QDate()),
            loan(5, "", "Ćwik Adam", "Ćma", day.addDays(5), day.addDays(20)),
            loan(6, "1b", "Zawada Zenon", "Dziady", day.addDays(4), day.addDays(3))};
}

QList<qint64> ids(const QList<Loans::Loan> &loans)
{
    QList<qint64> result;
    for (const Loans::Loan &loan : loans)
        result << loan.id;
    return result;
}

} // namespace

// Each column as the user reads it: Polish letters in their places, numbers
// in class symbols by value, blanks at the end of a symbol counting for
// nothing, leavers after every class and an unknown class last, days as days
// with an unknown day last either way; ties in the list's usual order.
void TestLoansPage::sortedByEachColumn_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<qint64>>("expected");
    using Loans::LoanOrder;
    // Due 04.03 (3, 6: by class 1b before the leaver), 15.03 (1, 2: "2a " before 10a), 21.03, unknown.
    QTest::newRow("due") << int(LoanOrder::Due) << false << QList<qint64>{6, 3, 2, 1, 5, 4};
    QTest::newRow("due, latest first") << int(LoanOrder::Due) << true << QList<qint64>{5, 2, 1, 6, 3, 4};
    QTest::newRow("lent") << int(LoanOrder::Lent) << false << QList<qint64>{1, 4, 2, 6, 5, 3};
    QTest::newRow("lent, latest first") << int(LoanOrder::Lent) << true << QList<qint64>{5, 6, 2, 4, 1, 3};
    // "2a " and "2a" are one class: the due date decides between them.
    QTest::newRow("class") << int(LoanOrder::ClassSymbol) << false << QList<qint64>{6, 2, 4, 1, 3, 5};
    QTest::newRow("class, backwards") << int(LoanOrder::ClassSymbol) << true << QList<qint64>{5, 3, 1, 2, 4, 6};
    QTest::newRow("pupil") << int(LoanOrder::Pupil) << false << QList<qint64>{3, 5, 4, 2, 6, 1};
    QTest::newRow("title") << int(LoanOrder::Title) << false << QList<qint64>{4, 5, 6, 2, 1, 3};
    QTest::newRow("title, backwards") << int(LoanOrder::Title) << true << QList<qint64>{3, 1, 2, 6, 5, 4};
}

void TestLoansPage::sortedByEachColumn()
{
    QFETCH(int, order);
    QFETCH(bool, descending);
    QFETCH(QList<qint64>, expected);
    Loans::SortableLoans loans(loansToSort());
    loans.sort(Loans::LoanOrder(order), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QCOMPARE(ids(loans.loans()), expected);
    // Sorted again from another order: the same.
    loans.sort(Loans::LoanOrder::InventoryNumber);
    loans.sort(Loans::LoanOrder(order), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QCOMPARE(ids(loans.loans()), expected);
}

// The rows come from a worker: the window answers while they are read,
// says "Wczytuję…" when the read takes a while, and fills when they are in.
void TestLoansPage::readWhileTheWindowAnswers()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    program.startSchool();
    const auto gate = std::make_shared<BackgroundWork::Gate>();
    BackgroundWork::setGate(gate);
    const auto ungate = qScopeGuard([] { BackgroundWork::setGate({}); });
    auto *page = program.named<LoansPage>("loansPage");
    auto *reading = program.named<QLabel>("loansReadingText");
    showPage(program, libraryPage);
    program.named<QTabWidget>("libraryPager")->setCurrentWidget(page);
    QVERIFY(page->isReading());
    QCOMPARE(page->loanView()->model()->rowCount(), 0);

    bool ticked = false;
    QTimer::singleShot(0, page, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    QTRY_VERIFY(reading->isVisible());
    QVERIFY(page->isReading());

    gate->open();
    QTRY_VERIFY(!page->isReading());
    QCOMPARE(page->loanView()->model()->rowCount(), 4);
    QVERIFY(!reading->isVisible());
    QCOMPARE(program.named<QLabel>("loansSummary")->text(), "Na liście: 4, po terminie: 2");
    QCOMPARE(program.answers.unexpected(), 0);
}

// A read stopped by the next one hands nothing over; a page closed during a
// read ends it and keeps nothing.
void TestLoansPage::closedOrStoppedDuringTheRead()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    program.startSchool();
    const Page page(program);
    const auto gate = std::make_shared<BackgroundWork::Gate>();
    BackgroundWork::setGate(gate);
    const auto ungate = qScopeGuard([] { BackgroundWork::setGate({}); });

    page.page->refresh(); // every class: stopped by the next
    page.overdueOnly->click();
    QTRY_COMPARE(gate->waiting(), 1);
    gate->open();
    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Lalka", "Quo vadis"}));

    // Another page of the same program, closed while its read waits.
    auto *other = new LoansPage(*program.app);
    auto closeGate = std::make_shared<BackgroundWork::Gate>();
    BackgroundWork::setGate(closeGate);
    other->show();
    QVERIFY(other->isReading());
    QTRY_COMPARE(closeGate->waiting(), 1);
    delete other;
    QCOMPARE(closeGate->waiting(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(page.column(LoansPage::TitleColumn), (QStringList{"Lalka", "Quo vadis"}));
    QCOMPARE(program.answers.unexpected(), 0);
}

// A click on a header sorts the rows held, the selected loan followed; the
// sort stays for the next read. The class column shows a leaver's class whole.
void TestLoansPage::headerSortKeptAcrossARead()
{
    const FixedToday fixed(today);
    StartedProgram program;
    fillLibrary(program);
    exec(program.db(), "update uczniowie set absolwent_rok = '2025/2026' where nazwisko = 'Cichy Czesław'");
    program.startSchool();
    const Page page(program);
    QHeaderView *header = page.page->loanView()->horizontalHeader();

    page.select(3); // "Potop", Cichy Czesław
    header->setSortIndicator(LoansPage::PupilColumn, Qt::DescendingOrder);
    QCOMPARE(page.column(LoansPage::PupilColumn),
             (QStringList{"Cichy Czesław", "Borek Bartek", "Adamska Ala", "Adamska Ala"}));
    QCOMPARE(page.page->loanView()->selectionModel()->selectedRows().first().row(), 0);
    // Ala's two books by the due date.
    QCOMPARE(page.column(LoansPage::TitleColumn).mid(2), (QStringList{"Lalka", "Quo vadis"}));

    lend(program, "Chłopi", "Borek Bartek", today.addDays(-3), today.addDays(11));
    page.page->refresh();
    QCOMPARE(page.column(LoansPage::PupilColumn),
             (QStringList{"Cichy Czesław", "Borek Bartek", "Borek Bartek", "Adamska Ala", "Adamska Ala"}));
    QCOMPARE(header->sortIndicatorSection(), int(LoansPage::PupilColumn));

    header->setSortIndicator(LoansPage::ClassColumn, Qt::AscendingOrder);
    QCOMPARE(page.column(LoansPage::ClassColumn), (QStringList{"1a", "1a", "1a", "1a", "absolwent 2025/2026"}));
    const int classWidth = page.page->loanView()->columnWidth(LoansPage::ClassColumn);
    QVERIFY2(classWidth > page.page->loanView()->fontMetrics().horizontalAdvance("absolwent 2025/2026"),
             qPrintable(QString::number(classWidth)));
    QCOMPARE(program.answers.unexpected(), 0);
}

QTEST_MAIN(TestLoansPage)
#include "tst_loanspage.moc"
