// The staff register: an employee added with every field and all six pages
// of notes and read back after a restart, the dates preset to one day and
// cleared back to none, an edit cancelled on every page at once, an edit of
// an empty register, the grid's columns and its surname column following the
// window's width, and the deletion question. The staff and pupils lists
// saved as spreadsheets from their context menus.

#include "laptopscreen.h"
#include "application.h"
#include "datagrid.h"
#include "dataedits.h"
#include "datamodule.h"
#include "employeedialog.h"
#include "mainwindow.h"
#include "programhelpers.h"
#include "recorddialog.h"
#include "reportpreview.h"
#include "sqlhelpers.h"
#include "startedprogram.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Ferolin;

namespace {

// The particulars in the dialog's order, and the six notes in its pages'.
const QStringList fields = {"nazwisko", "imie", "adres", "telefon", "email", "typ", "wychowawca", "stanowisko"};
// Each name is both a table column and the object name of one memo page in the employee dialog, so
// loops over this list reach every notes page through memo().
const QStringList notes = {"zakres", "zadania", "urlopy", "nagrody", "wnioski", "notatki"};

// Gathers the staff page's grid, its four buttons and the application's employee dialog, so that a
// test reaches them with one lookup after showStaffPage; all are taken from the running
// application, which is why the restart test builds a new Staff once the program has started
// again.
struct Staff
{
    explicit Staff(StartedProgram &program)
        // The lending window has a grid of that name too.
        : DBAdvGrid1(program.named("AdvOfficePage1")->findChild<DataGrid *>("DBAdvGrid1"))
        , AdvGlowButton2(program.named<QPushButton>("AdvGlowButton2"))
        , AdvGlowButton3(program.named<QPushButton>("AdvGlowButton3"))
        , AdvGlowButton20(program.named<QPushButton>("AdvGlowButton20"))
        , AdvGlowButton21(program.named<QPushButton>("AdvGlowButton21"))
        , pracow(program.app->pracow)
    {}

    // Each lookup uses the column name as the child's object name inside the dialog; findChild
    // gives null when no child of that type has the name.
    DataLineEdit *edit(const QString &column) const { return pracow->findChild<DataLineEdit *>(column); }
    DataDateEdit *picker(const QString &column) const { return pracow->findChild<DataDateEdit *>(column); }
    DataMemo *memo(const QString &column) const { return pracow->findChild<DataMemo *>(column); }

    // Types into a page of notes as the user would: the page chosen first.
    void typeNotes(const QString &column, const QString &text) const
    {
        DataMemo *page = memo(column);
        // The page is brought to the front before it takes focus and keys, as it would be for a
        // user who first clicks its tab.
        pracow->notesPager()->setCurrentWidget(page);
        page->setFocus();
        // Moves the cursor to the end so that typed text is added after what the record already
        // holds; editCancelledOnEveryPage relies on this when it types " dopisek" after "Stare".
        page->moveCursor(QTextCursor::End);
        // Line breaks become Return presses: "a\nb" is typed as "a", Return, "b", with no Return
        // after the last line, so no trailing newline is added.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(page, Qt::Key_Return);
            typeText(page, lines[i]);
        }
    }

    DataGrid *DBAdvGrid1;
    QPushButton *AdvGlowButton2; // "Dodaj pracownika"
    QPushButton *AdvGlowButton3; // "Edytuj "
    QPushButton *AdvGlowButton20; // "Usuń pracownika"
    QPushButton *AdvGlowButton21; // "Drukuj listę"
    // The dialog that both the add and edit buttons open; its edits and memos are still read after
    // it closes, as editCancelledOnEveryPage does.
    EmployeeDialog *pracow;
};

// Switches the outer pager first and then the inner one, so Staff is built over a page that is
// already shown.
Staff showStaffPage(StartedProgram &program)
{
    showPage(program, {{"fdf", "AdvSmoothTabPager12"}, {"AdvOfficePager1", "AdvOfficePage1"}});
    return Staff(program);
}

// Skips the indicator column and reads the display text of each later column; a null value reads
// as "", as in {"Adamska", "Anna", ""}.
QStringList gridRow(DataGrid *grid, int row)
{
    QStringList texts;
    for (int column = DataGridModel::IndicatorColumn + 1; column < grid->model()->columnCount(); ++column)
        texts << grid->model()->index(row, column).data().toString();
    return texts;
}

// Writes directly to the database, so it must run before startSchool if the grid's first load is
// to see the row; an empty notesText stores NULL, not "", in both zakres and notatki, and the
// start date is always 2020-09-01.
void addEmployee(StartedProgram &program, const QString &surname, const QString &notesText = {})
{
    exec(program.db(), "insert into pracownicy (nazwisko, imie, zatrudnionyod, zakres, notatki) values (?, ?, ?, ?, ?)",
         {surname, "Anna", QDate(2020, 9, 1), notesText.isEmpty() ? QVariant() : notesText,
          notesText.isEmpty() ? QVariant() : notesText});
}

// Clears a date picker as the user does: the whole date selected, deleted.
void clearDate(DataDateEdit *picker)
{
    picker->setFocus();
    // Ctrl+A selects every section of the date, so Delete clears the whole value and not just one
    // section; the callers then check isNull().
    QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(picker, Qt::Key_Delete);
}

} // namespace

// Each slot creates its own StartedProgram, so no rows or window state carry over from one slot to
// the next.
class TestStaff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageAndDialog();
    void notesShowWholeOnALaptopScreen();
    void employeeWithEverythingSurvivesARestart();
    void employmentDates_data();
    void employmentDates();
    void editCancelledOnEveryPage();
    void editOnAnEmptyRegister();
    void surnameColumnFollowsTheWidth();
    void surnameColumnKeepsItsShare_data();
    void surnameColumnKeepsItsShare();
    void deleteEmployee_data();
    void deleteEmployee();
    void printedListFollowsTheGrid();
    void listSavedAsSpreadsheet_data();
    void listSavedAsSpreadsheet();
};

void TestStaff::pageAndDialog()
{
    StartedProgram program;
    addEmployee(program, "Zając");
    addEmployee(program, "Adamska");
    // The position is set through SQL, so the grid's third column has one filled and one empty
    // value to compare.
    exec(program.db(), "update pracownicy set stanowisko = 'Nauczyciel' where nazwisko = 'Zając'");
    program.startSchool();
    const Staff page = showStaffPage(program);

    QStringList headers;
    for (int column = DataGridModel::IndicatorColumn + 1; column < page.DBAdvGrid1->model()->columnCount(); ++column)
        headers << page.DBAdvGrid1->model()->headerData(column, Qt::Horizontal).toString();
    // Only surname, first name and position are shown, although the rows also hold dates and
    // notes.
    QCOMPARE(headers, (QStringList{"Nazwisko", "Imię", "Stanowisko"}));
    // In surname order.
    QCOMPARE(gridRow(page.DBAdvGrid1, 0), (QStringList{"Adamska", "Anna", ""}));
    QCOMPARE(gridRow(page.DBAdvGrid1, 1), (QStringList{"Zając", "Anna", "Nauczyciel"}));

    // The title's leading space is part of the expected text.
    QCOMPARE(page.pracow->title(), QStringLiteral(" Pracownicy"));
    QStringList captions;
    for (int i = 0; i < page.pracow->notesPager()->count(); ++i)
        captions << page.pracow->notesPager()->tabText(i);
    QCOMPARE(captions, (QStringList{"Zakres zadań", "Zadania zlecone", "Urlopy", "Nagrody", "Wnioski z obserwacji",
                                    "Notatki"}));
    // The dialog opens on its first notes page.
    QCOMPARE(page.pracow->notesPager()->currentIndex(), 0);
    for (const QString &column : notes)
        QVERIFY(!page.memo(column)->wordWrap());
    for (const QString &column : fields)
        QCOMPARE(page.edit(column)->maxLength(), 500);
    QStringList dateCaptions;
    // Each caption is found through the label whose buddy is that picker, so the list runs in the
    // order start, end; the double spaces are expected.
    for (const char *column : {"zatrudnionyod", "zatrudnionydo"}) {
        for (QLabel *label : page.pracow->findChildren<QLabel *>())
            if (label->buddy() == page.picker(column))
                dateCaptions << label->text();
    }
    QCOMPARE(dateCaptions, (QStringList{"Zatrudniony  od", "Zatrudniony  do"}));
}

void TestStaff::notesShowWholeOnALaptopScreen()
{
    StartedProgram program;
    program.startSchool();
    const Staff page = showStaffPage(program);
    // Confirms the screen that main set up, since the height checks below depend on 768.
    QCOMPARE(page.pracow->screen()->availableGeometry().size(), QSize(1366, 768));

    int checked = 0;
    // The checks run inside the answer queued for the dialog the add button opens, while that
    // dialog is up, and the dialog is then left with cancel.
    program.answers.then(inDialog("cancel", [&] {
        QTabWidget *pager = page.pracow->notesPager();
        // frameGeometry includes the window frame, so this checks the whole window and not just
        // its contents.
        QVERIFY(page.pracow->frameGeometry().height() <= 768);
        // The top edge of the confirm button in dialog coordinates, the line that no memo may
        // cross.
        const int buttonsTop = page.pracow->confirmButton()->mapTo(page.pracow, QPoint(0, 0)).y();
        for (const QString &column : notes) {
            DataMemo *memo = page.memo(column);
            pager->setCurrentWidget(memo);
            // Lets the newly shown page lay out before its geometry is read.
            QCoreApplication::processEvents();
            // The whole memo, its frame and the ends of its scroll bar above
            // the buttons, and room for a dozen lines.
            const QRect shown(memo->mapTo(page.pracow, QPoint(0, 0)), memo->size());
            // QRect::bottom() is top + height - 1, so a strict comparison means the memo's last
            // pixel row sits above the buttons.
            QVERIFY2(shown.bottom() < buttonsTop, qPrintable(QStringLiteral("%1: %2 >= %3").arg(column).arg(shown.bottom()).arg(buttonsTop)));
            QVERIFY(page.pracow->rect().contains(shown));
            // For example, with a line spacing of 17 px the viewport must be at least 204 px high.
            QVERIFY2(memo->viewport()->height() >= 12 * memo->fontMetrics().lineSpacing(),
                     qPrintable(QString::number(memo->viewport()->height())));
            ++checked;
        }
    }));
    page.AdvGlowButton2->click();
    QCOMPARE(program.answers.pending(), 0);
    // Six checks show that the loop reached every page; pending() at zero shows that the dialog
    // opened and used its answer.
    QCOMPARE(checked, notes.size());
}

void TestStaff::employeeWithEverythingSurvivesARestart()
{
    StartedProgram program;
    addEmployee(program, "Nowak");
    program.startSchool();
    Staff page = showStaffPage(program);

    // Each value holds the column name and non-ASCII letters, so the restart also checks that text
    // keeps its encoding.
    const auto typed = [](const QString &column) { return QStringLiteral("%1 — żółć").arg(column); };
    const auto notesOf = [](const QString &column) {
        // Two lines, the second with leading spaces and no wrapping, so both the line break and
        // the spaces must come back unchanged.
        return QStringLiteral("%1: pierwszy wiersz\n  drugi wiersz, bardzo długi i bez zawijania").arg(column);
    };
    program.answers.then(inDialog("ok", [&] {
        // The add button leaves the data set in Insert while the dialog is open.
        QCOMPARE(program.app->ndb->qpracow->state(), DataSet::State::Insert);
        for (const QString &column : fields)
            typeText(page.edit(column), typed(column));
        page.picker("zatrudnionyod")->setDate(QDate(2019, 9, 1));
        page.picker("zatrudnionydo")->setDate(QDate(2027, 8, 31));
        for (const QString &column : notes)
            page.typeNotes(column, notesOf(column));
    }));
    page.AdvGlowButton2->click();
    QCOMPARE(program.answers.pending(), 0);
    // No message box means the save raised no error.
    QCOMPARE(program.answers.messageBoxes().size(), 0);
    QCOMPARE(program.app->ndb->qpracow->state(), DataSet::State::Browse);

    // Dropping the application and starting again makes every value below come from the database,
    // not from widgets still in memory.
    program.app.reset();
    program.start();
    page = showStaffPage(program);
    // "n…" sorts before "Nowak" only by its first letter: look it up.
    const QString surname = typed("nazwisko");
    clickRow(page.DBAdvGrid1, gridRow(page.DBAdvGrid1, 0).first() == surname ? 0 : 1);
    // The clicked row becomes the data set's current row, and its visible columns are the typed
    // ones.
    QCOMPARE(gridRow(page.DBAdvGrid1, program.app->ndb->qpracow->currentRow()),
             (QStringList{surname, typed("imie"), typed("stanowisko")}));
    program.answers.then(inDialog("ok", [&] {
        for (const QString &column : fields)
            QCOMPARE(page.edit(column)->text(), typed(column));
        QCOMPARE(page.picker("zatrudnionyod")->date(), QDate(2019, 9, 1));
        QCOMPARE(page.picker("zatrudnionydo")->date(), QDate(2027, 8, 31));
        for (const QString &column : notes)
            QCOMPARE(page.memo(column)->toPlainText(), notesOf(column));
    }));
    page.AdvGlowButton3->click();
    QCOMPARE(program.answers.pending(), 0);
    // OK with nothing changed writes nothing and leaves the list as it was.
    QCOMPARE(program.app->ndb->qpracow->state(), DataSet::State::Browse);
    // Nowak and the added employee; OK after the edit inserted no third row.
    QCOMPARE(program.scalar("select count(*) from pracownicy").toInt(), 2);
}

void TestStaff::employmentDates_data()
{
    QTest::addColumn<QString>("button");
    // expected holds one row as rows() returns it: the start date, then "|", then the end date,
    // with "<null>" for a null value.
    QTest::addColumn<QString>("cleared"); // the picker cleared, or "-"
    QTest::addColumn<QString>("expected"); // "today" for the day of the test

    QTest::newRow("add, both preset") << "AdvGlowButton2" << "-" << "today|today";
    // An open-ended contract: no end date at all.
    QTest::newRow("add, end cleared") << "AdvGlowButton2" << "zatrudnionydo" << "today|<null>";
    // Adamska's stored start date is cleared; her end date was never set, so both end up null.
    QTest::newRow("edit, start cleared") << "AdvGlowButton3" << "zatrudnionyod" << "<null>|<null>";
}

void TestStaff::employmentDates()
{
    QFETCH(QString, button);
    QFETCH(QString, cleared);
    QFETCH(QString, expected);

    StartedProgram program;
    addEmployee(program, "Adamska");
    program.startSchool();
    const Staff page = showStaffPage(program);
    const QDate today = QDate::currentDate();

    program.answers.then(inDialog("ok", [&] {
        // Only the add path presets the pickers; a surname is typed so that the new row can be
        // found afterwards.
        if (button == "AdvGlowButton2") {
            // Both pickers show the day of the add, from one reading.
            QCOMPARE(page.picker("zatrudnionyod")->date(), today);
            QCOMPARE(page.picker("zatrudnionydo")->date(), today);
            typeText(page.edit("nazwisko"), "Bielska");
        }
        if (cleared != "-") {
            clearDate(page.picker(cleared));
            QVERIFY(page.picker(cleared)->isNull());
        }
    }));
    program.named<QPushButton>(button)->click();
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.messageBoxes().size(), 0);

    // Picks the row to read back: the added one, or the one that was edited.
    const QString name = button == "AdvGlowButton2" ? "Bielska" : "Adamska";
    QCOMPARE(rows(program, QStringLiteral("select zatrudnionyod, zatrudnionydo from pracownicy where nazwisko = '%1'")
                               .arg(name)),
             QStringList{QString(expected).replace("today", today.toString(Qt::ISODate))});
}

void TestStaff::editCancelledOnEveryPage()
{
    StartedProgram program;
    // "Stare" goes into zakres and notatki only, so the pages differ in what they must show again.
    addEmployee(program, "Adamska", "Stare");
    program.startSchool();
    const Staff page = showStaffPage(program);
    // A snapshot of every column of every row, compared in full after the cancel.
    const QStringList before = rows(program, "select * from pracownicy");

    program.answers.then(inDialog("anuluj", [&] {
        // Opening the edit does not by itself leave Browse; only the typing below puts the data
        // set into Edit.
        QCOMPARE(program.app->ndb->qpracow->state(), DataSet::State::Browse);
        replaceText(page.edit("telefon"), "600 100 200");
        for (const QString &column : notes)
            page.typeNotes(column, " dopisek");
        QCOMPARE(program.app->ndb->qpracow->state(), DataSet::State::Edit);
    }));
    page.AdvGlowButton3->click();
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(rows(program, "select * from pracownicy"), before);
    QCOMPARE(program.app->ndb->qpracow->state(), DataSet::State::Browse);
    // Opened again, every page shows what is stored.
    for (const QString &column : notes)
        QCOMPARE(page.memo(column)->toPlainText(), (column == "zakres" || column == "notatki") ? "Stare" : "");
    QCOMPARE(page.edit("telefon")->text(), QString());
}

void TestStaff::editOnAnEmptyRegister()
{
    StartedProgram program;
    program.startSchool();
    const Staff page = showStaffPage(program);

    // Nothing to edit: said before the dialog opens, and nothing is stored.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.AdvGlowButton3->click();
    QCOMPARE(program.answers.pending(), 0);
    // One modal in all, the message box, which shows that the edit dialog itself never opened.
    QCOMPARE(program.answers.seen().size(), 1);
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    QCOMPARE(program.answers.messageBoxes()[0].text, QStringLiteral("Lista jest pusta: nie ma czego edytować."));
    QCOMPARE(program.app->ndb->qpracow->state(), DataSet::State::Browse);
    QCOMPARE(rows(program, "select nazwisko from pracownicy"), QStringList());
}

void TestStaff::surnameColumnFollowsTheWidth()
{
    StartedProgram program;
    addEmployee(program, "Adamska");
    program.startSchool();
    // Shown after the window took its size: fitted to the width it shows.
    const Staff page = showStaffPage(program);
    QCOMPARE(page.DBAdvGrid1->columnWidth(DataGridModel::IndicatorColumn + 1),
             page.DBAdvGrid1->width() - 40 - page.DBAdvGrid1->columnWidth(DataGridModel::IndicatorColumn + 2) - 260);
    MainWindow &form = *program.app->Form1;
    // Leaves any maximised state, so that resize() really changes the window's width.
    form.showNormal();
    for (const QSize size : {QSize(1000, 700), QSize(1300, 740)}) {
        form.resize(size);
        // Lets the resize reach the grid before its widths are read.
        QCoreApplication::processEvents();
        // The surname takes what the first name and the position leave;
        // all three stay in view.
        const int surname = page.DBAdvGrid1->columnWidth(DataGridModel::IndicatorColumn + 1);
        const int others = page.DBAdvGrid1->columnWidth(DataGridModel::IndicatorColumn + 2) + 260;
        QCOMPARE(surname, page.DBAdvGrid1->width() - 40 - others);
        // The header fits in the viewport, so no horizontal scrolling is needed.
        QVERIFY(page.DBAdvGrid1->horizontalHeader()->length() <= page.DBAdvGrid1->viewport()->width());
    }
}

void TestStaff::surnameColumnKeepsItsShare_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("added") << "add";
    QTest::newRow("add cancelled") << "cancel";
    QTest::newRow("deleted") << "delete";
}

void TestStaff::surnameColumnKeepsItsShare()
{
    QFETCH(QString, change);
    StartedProgram program;
    addEmployee(program, "Adamska");
    addEmployee(program, "Bielska");
    program.startSchool();
    const Staff page = showStaffPage(program);
    const auto surnameWidth = [&] { return page.DBAdvGrid1->columnWidth(DataGridModel::IndicatorColumn + 1); };
    const int fitted = surnameWidth();
    // A surname column wider than 300 px shows that the rule was already applied before the
    // change.
    QVERIFY(fitted > 300);

    if (change == "delete") {
        QString asked;
        // Confirms the deletion question; the question's text is not checked here.
        program.answers.then(answerQuestion("okButton", asked));
        page.AdvGlowButton20->click();
    } else {
        program.answers.then(inDialog(change == "add" ? "ok" : "cancel",
                                      [&] { typeText(page.edit("nazwisko"), "Cichy"); }));
        page.AdvGlowButton2->click();
    }
    QCOMPARE(program.answers.pending(), 0);
    // Three rows after the add, two after the cancelled add, one after the delete.
    QCOMPARE(page.DBAdvGrid1->model()->rowCount(), change == "add" ? 3 : change == "cancel" ? 2 : 1);
    // The page was never hidden: the grid itself keeps the rule.
    QCOMPARE(surnameWidth(), fitted);
}

void TestStaff::deleteEmployee_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("employees");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("error");

    // Sorted, the names are Adamska, Bielska, Cichy, so row 1 is Bielska, the one that OK removes.
    QTest::newRow("Ok") << "okButton" << 3 << QStringList{"Adamska", "Cichy"} << QString();
    QTest::newRow("Anuluj") << "cancelButton" << 3 << QStringList{"Adamska", "Bielska", "Cichy"} << QString();
    // No button name is needed, because no question is shown when there are no rows.
    QTest::newRow("empty register")
        << "" << 0 << QStringList() << "Lista jest pusta: nie ma czego usunąć.";
}

void TestStaff::deleteEmployee()
{
    QFETCH(QString, answer);
    QFETCH(int, employees);
    QFETCH(QStringList, left);
    QFETCH(QString, error);

    StartedProgram program;
    const QStringList names = {"Cichy", "Adamska", "Bielska"};
    // Inserted out of alphabetical order, so the grid's own sorting decides which row is row 1.
    for (int i = 0; i < employees; ++i)
        addEmployee(program, names[i]);
    program.startSchool();
    const Staff page = showStaffPage(program);
    // Row 1 is clicked only when the register has rows.
    if (employees > 0)
        clickRow(page.DBAdvGrid1, 1);

    // On an empty register there is nothing to ask about.
    QString asked;
    if (error.isEmpty())
        program.answers.then(answerQuestion(answer, asked));
    else
        program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.AdvGlowButton20->click();

    QCOMPARE(program.answers.pending(), 0);
    // asked is set only when the question appears, so it stays empty on the empty register.
    QCOMPARE(asked, error.isEmpty() ? QStringLiteral("Chcesz usunąć pracownika ?") : QString());
    QCOMPARE(rows(program, "select nazwisko from pracownicy order by nazwisko"), left);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty())
        QVERIFY2(boxes[0].text.contains(error), qPrintable(boxes[0].text));
    // The grid shows the same rows as the table after the deletion.
    QCOMPARE(page.DBAdvGrid1->model()->rowCount(), left.size());
}

void TestStaff::printedListFollowsTheGrid()
{
    StartedProgram program;
    addEmployee(program, "Zając");
    addEmployee(program, "Adamska");
    exec(program.db(), "update pracownicy set adres = 'Długa 5, Łódź', telefon = '42 111 22 33' where nazwisko = 'Zając'");
    program.startSchool();
    const Staff page = showStaffPage(program);
    // Row 1 is Zając once the grid has sorted, as the next check confirms.
    clickRow(page.DBAdvGrid1, 1);
    DataSet *qpracow = program.app->ndb->qpracow;
    QCOMPARE(qpracow->value("nazwisko").toString(), QStringLiteral("Zając"));

    QList<QStringList> printed;
    QString title;
    // The modal must be the report preview; its rows and title are captured and then it is closed
    // without printing.
    program.answers.then([&](QWidget *modal) {
        auto *preview = qobject_cast<Reports::ReportPreview *>(modal);
        QVERIFY(preview);
        printed = preview->report().data().rows;
        title = preview->windowTitle();
        preview->reject();
    });
    page.AdvGlowButton21->click();
    // No modal showed up that the queued answers did not expect.
    QCOMPARE(program.answers.unexpected(), 0);
    // Name and surname in one column, in the grid's order; the row the user
    // stands on stays where it was.
    QCOMPARE(printed, (QList<QStringList>{{"Adamska Anna", "", ""}, {"Zając Anna", "Długa 5, Łódź", "42 111 22 33"}}));
    // Printing does not move the data set off the row the user chose.
    QCOMPARE(qpracow->value("nazwisko").toString(), QStringLiteral("Zając"));
    QVERIFY(!title.isEmpty());
}

void TestStaff::listSavedAsSpreadsheet_data()
{
    QTest::addColumn<bool>("pupils");
    QTest::newRow("staff") << false;
    QTest::newRow("pupils") << true;
}

// From the list's context menu: the file dialog proposes the list's name and
// today's date, the file holds the list as shown, the row the user stands on
// stays; a file that cannot be written is reported under its headline.
void TestStaff::listSavedAsSpreadsheet()
{
    QFETCH(bool, pupils);
    StartedProgram program;
    addEmployee(program, "Zając");
    addEmployee(program, "Adamska");
    exec(program.db(), "insert into klasy (id, klasa) values (1, '1a')");
    exec(program.db(), "insert into uczniowie (idu, nazwisko) values (1, 'Żak Łucja')");
    exec(program.db(), "insert into uczniowie (idu, nazwisko) values (1, 'Bąk Ola')");
    program.startSchool();

    DataGrid *grid = nullptr;
    QString listName;
    QByteArray rows;
    if (pupils) {
        showPage(program, {{"fdf", "AdvSmoothTabPager12"}, {"AdvOfficePager1", "AdvOfficePage2"}});
        grid = program.named("AdvOfficePage2")->findChild<DataGrid *>("DBAdvGrid2");
        listName = "uczniowie";
        // Pupils are written one column per line, Bąk before Żak; each line ends in CRLF.
        rows = "Bąk Ola\r\nŻak Łucja\r\n";
    } else {
        grid = showStaffPage(program).DBAdvGrid1;
        listName = "pracownicy";
        // Staff rows have three fields separated by ";", and the empty position leaves a trailing
        // ";".
        rows = "Adamska;Anna;\r\nZając;Anna;\r\n";
    }
    QVERIFY(grid);
    QCOMPARE(grid->model()->rowCount(), 2);
    // Row 1 is chosen so that the check after saving shows the current row did not move.
    clickRow(grid, 1);

    QCOMPARE(grid->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction *> menu = grid->actions();
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu.constFirst()->text(), QStringLiteral("Zapisz jako arkusz…"));

    QTemporaryDir folder;
    QString proposed;
    // Builds an answer that records the proposed file name, types the given path into the name
    // field and accepts.
    const auto fileDialog = [&proposed](const QString &path) -> ModalAnswers::Answer {
        return [path, &proposed](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            // Read before the path is typed, so it is the name the program proposed.
            proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            // Typed, as the user would: the name field has the focus.
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(name);
            name->setText(path);
            // QFileDialog's accept is not public; called through QDialog, the virtual call still
            // runs the file dialog's own accept.
            static_cast<QDialog *>(dialog)->accept(); // as its Save button does
        };
    };
    // The path has no suffix, and the file is then read back as lista.csv.
    program.answers.then(fileDialog(folder.filePath("lista")));
    menu.constFirst()->trigger();
    QCOMPARE(program.answers.unexpected(), 0);
    // The list's name, a space, today's ISO date and ".csv".
    QCOMPARE(proposed, listName + ' ' + QDate::currentDate().toString(Qt::ISODate) + ".csv");

    QFile file(folder.filePath("lista.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray header = grid->model()->headerData(1, Qt::Horizontal).toString().toUtf8();
    // The file starts with the UTF-8 byte order mark and then the first shown column's header.
    QVERIFY(file.readAll().startsWith("\xEF\xBB\xBF" + header));
    // readAll left the file at its end, so reading it again starts from the beginning.
    file.seek(0);
    // The header line ends in CRLF, followed by the data rows exactly as the grid shows them.
    QVERIFY(file.readAll().endsWith("\r\n" + rows));
    QCOMPARE(grid->dataSet()->currentRow(), 1);
    QCOMPARE(grid->dataSet()->state(), DataSet::State::Browse);

    // The second save aims into a folder that does not exist: the file dialog answers first, then
    // OK is pressed on the error box.
    program.answers.then(fileDialog(folder.filePath("brak/lista.csv"))).then(ModalAnswers::pressOkInMessageBox());
    menu.constFirst()->trigger();
    QCOMPARE(program.answers.unexpected(), 0);
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    QCOMPARE(program.answers.messageBoxes().constFirst().headline, QStringLiteral("Nie udało się zapisać arkusza."));
    QVERIFY(program.answers.messageBoxes().constFirst().details.contains(folder.filePath("brak/lista.csv")));
    // A failed save does not create the missing folder.
    QVERIFY(!QFileInfo::exists(folder.filePath("brak")));
}

int main(int argc, char *argv[])
{
    // On the usual laptop screen, where the windows must fit.
    const auto screen = useLaptopScreen();
    // Ends with a failing exit code when the laptop screen could not be set up, before any
    // application exists.
    if (!screen)
        return 1;
    QApplication app(argc, argv);
    TestStaff test;
    // Records the source folder of this file for QTest's lookups of test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_staff.moc"
