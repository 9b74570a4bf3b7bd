// The diary: notes of a calendar day added, edited and deleted through the
// page and the note dialog, the list read again by the calendar and "Pokaż
// wszystkie", and text typed into the details memo, which is never dropped.

#include "application.h"
#include "confirmdialog.h"
#include "dataedits.h"
#include "datagrid.h"
#include "dateformat.h"
#include "datamodule.h"
#include "diarypage.h"
#include "mainwindow.h"
#include "notedialog.h"
#include "diary.h"
#include "programhelpers.h"
#include "startedprogram.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <QWindow>

// Qt Test class whose private slots are the tests; a slot ending in _data fills rows for the slot
// of the same name, which QTest then runs once per row. Each test builds its own StartedProgram,
// stores its notes, calls startSchool and opens a Diary page, so no state carries from one test to
// the next.
class TestOrganizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageAtStart();
    void calendarShowsTheNotesOfItsDay();
    void addNote_data();
    void addNote();
    void editKeepsTheDay();
    void editShowsTheNotesOwnDay_data();
    void editShowsTheNotesOwnDay();
    void editOnAnEmptyListSaysSo();
    void failingOkKeepsTheDialogOpen_data();
    void failingOkKeepsTheDialogOpen();
    void deleteNote_data();
    void deleteNote();
    void deleteOnAnEmptyListIsRefused();
    void textTypedInPlaceIsStored_data();
    void textTypedInPlaceIsStored();
    void textTypedInPlaceStaysWhenItCannotBeStored_data();
    void textTypedInPlaceStaysWhenItCannotBeStored();
    void editDialogStaysOnItsNote();
    void editDialogOnANoteDeletedMeanwhile();
    void addOrEditWhileEditing_data();
    void addOrEditWhileEditing();
    void detailsOfTheNoteInTheDialogCannotBeTyped();
    void editDialogStaysAboveTheMainWindow();
    void datesInPolishForm();
    void monthArrowsMoveTheDay_data();
    void monthArrowsMoveTheDay();
    void enterPressesAFocusedButton_data();
    void enterPressesAFocusedButton();
    void daysWithNotesMarked();
    void searchFindsNotes_data();
    void searchFindsNotes();
};

// Checks the page as it first opens: calendar on today, an undated heading, every stored note
// listed, memo and grid columns wired, and the note dialog's fixed caption, size and data sources.
void TestOrganizer::pageAtStart()
{
    StartedProgram program;
    const QDate today = QDate::currentDate();
    // Notes are stored before startSchool, as in every test here, so they are already in the table
    // when the page first reads its list.
    storeNote(program, today.addDays(-3), "Rada pedagogiczna");
    storeNote(program, today, "Wywiadówka");
    program.startSchool();
    Diary page(program);

    QCOMPARE(page.MonthCalendar1->selectedDate(), today);
    QCOMPARE(page.AdvSmoothLabel36->text(), QStringLiteral("Notatki"));
    // Both days are listed, the note three days back included: at start the list is not limited to
    // the calendar's day, which is why the heading at 82 carries no date.
    QCOMPARE(listed(page), QStringList({"Rada pedagogiczna", "Wywiadówka"}));
    QCOMPARE(page.DBAdvGrid3->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Notatki"));
    // The details memo reads the list's data source, column OPIS, while the dialog's title and
    // text edits checked at 99-100 read DataSource4, a separate source.
    QCOMPARE(page.DBAdvMemo1->dataSource(), program.app->ndb->DataSource3);
    QCOMPARE(page.DBAdvMemo1->column(), QStringLiteral("OPIS"));
    // The buttons in their order, the help button at the bar's right end.
    QList<QPushButton *> buttons = page.notesBar->findChildren<QPushButton *>();
    // findChildren returns children in object order, not screen order; sorting by x gives the
    // captions left to right, so the help button must come last.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    QStringList captions;
    for (QPushButton *button : buttons)
        captions << button->text();
    QCOMPARE(captions, QStringList({"Dodaj notatkę", "Edytuj notatkę", "Usuń notatkę", "Pokaż wszystkie",
                                    "Najbliższe terminy", "Pomoc do programu"}));

    NoteDialog *dialog = program.app->Tnotatka;
    QCOMPARE(dialog->title(), QStringLiteral("  Notatka"));
    // The dialog's size is pinned to exact pixels; a layout change that resizes it fails here.
    QCOMPARE(dialog->size(), QSize(643, 473));
    QCOMPARE(titleEdit(dialog)->dataSource(), program.app->ndb->DataSource4);
    QCOMPARE(textMemo(dialog)->dataSource(), program.app->ndb->DataSource4);
}

// A calendar click limits the list to that day and dates the heading; "Pokaż wszystkie"
// (AdvGlowButton22) lists every day again.
void TestOrganizer::calendarShowsTheNotesOfItsDay()
{
    StartedProgram program;
    const QDate today = QDate::currentDate();
    storeNote(program, today.addDays(-1), "Wczoraj");
    storeNote(program, today, "Dzisiaj 1");
    storeNote(program, today, "Dzisiaj 2");
    storeNote(program, today, "Dzisiaj 2"); // the same title twice is two notes
    program.startSchool();
    Diary page(program);

    // Start-up set the calendar at the present moment; the day alone counts.
    clickDay(page, today);
    // Three notes, the repeated title kept twice; yesterday's note is left out.
    QCOMPARE(listed(page), QStringList({"Dzisiaj 1", "Dzisiaj 2", "Dzisiaj 2"}));
    QCOMPARE(page.AdvSmoothLabel36->text(), "Notatki z dnia " + shortDate(today));
    // The query's "nazwa" parameter must hold a QDate, not a date-time, matching the rule that
    // only the day counts.
    QCOMPARE(program.app->ndb->qorg->parameter("nazwa").typeId(), QMetaType::QDate);

    clickDay(page, today.addDays(-1));
    QCOMPARE(listed(page), QStringList({"Wczoraj"}));
    clickDay(page, today.addDays(1));
    // Tomorrow has no note, so the list is empty.
    QCOMPARE(listed(page), QStringList());
    QVERIFY(page.DBAdvMemo1->isReadOnly()); // no note to describe

    page.AdvGlowButton22->click();
    // Four rows: yesterday's note and the three of today, duplicate included.
    QCOMPARE(listed(page).size(), 4);
    QCOMPARE(page.AdvSmoothLabel36->text(), QStringLiteral("Notatki z wszystkich dni"));
    QCOMPARE(program.app->ndb->qorg->sql(), QStringList{allNotesSql});
    // With rows listed again there is a current note, so the memo is writable again.
    QVERIFY(!page.DBAdvMemo1->isReadOnly());
}

// Row "on another day" moves the picker five days on, so the new note lands outside the listed
// day; row "Anuluj" cancels and checks nothing is written.
void TestOrganizer::addNote_data()
{
    QTest::addColumn<int>("pickerShift"); // days from the calendar's day
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("on the calendar's day") << 0 << true;
    QTest::newRow("on another day") << 5 << true;
    QTest::newRow("Anuluj") << 0 << false;
}

void TestOrganizer::addNote()
{
    QFETCH(int, pickerShift);
    QFETCH(bool, confirmed);

    StartedProgram program;
    // A fixed day keeps the caption and dates exact: with pickerShift 5 the note is stored on
    // 2026-09-19, while the list stays on 2026-09-14.
    const QDate day(2026, 9, 14);
    // A note on the day before gives the day filter something to leave out at 201.
    storeNote(program, day.addDays(-1), "Inny dzień");
    program.startSchool();
    Diary page(program);
    page.MonthCalendar1->setSelectedDate(day); // chosen, not yet clicked: the list shows all days
    // If the generator reads n here, a confirmed add must leave it at n+1 and give the new row id
    // n+1; a cancelled add must leave it at n.
    const int generatorBefore = generatorValue(program);

    const QDate noteDay = day.addDays(pickerShift);
    // What the dialog showed, compared once it is closed, so that a failed
    // comparison cannot leave it open.
    QString title;
    QDate pickerAtStart;
    QString titleAtStart;
    QWidget *focusAtStart = nullptr;
    QWidget *focusAfterTab = nullptr;
    // The add dialog is modal, so its click at 177 blocks; the queued handler drives the dialog
    // from inside it and copies what it sees into the locals above.
    program.answers.then([&](QWidget *modal) {
        auto *dialog = static_cast<NoteDialog *>(modal);
        // The caption is read before the picker moves, so 180 checks that it names the calendar's
        // day.
        title = dialog->title();
        pickerAtStart = dayPicker(dialog)->date();
        titleAtStart = titleEdit(dialog)->text();
        focusAtStart = QApplication::focusWidget();
        dayPicker(dialog)->setDate(noteDay);
        // Tab from the picker must move focus to the title edit; the focus is read right after.
        QTest::keyClick(dayPicker(dialog), Qt::Key_Tab);
        focusAfterTab = QApplication::focusWidget();
        typeText(titleEdit(dialog), "Apel");
        typeText(textMemo(dialog), "Sala gimnastyczna, godz. 8:00");
        (confirmed ? dialog->confirmButton() : dialog->cancelButton())->click();
    });
    // AdvGlowButton7 is "Dodaj notatkę", as the rows of addOrEditWhileEditing_data pair the name
    // with the caption.
    page.AdvGlowButton7->click();
    // No queued answer left means the modal dialog did open and its handler ran.
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.seen().first().objectName, QStringLiteral("Tnotatka"));
    QCOMPARE(title, "Notatka na dzień " + shortDate(day));
    QCOMPARE(pickerAtStart, day);
    QCOMPARE(titleAtStart, QString());
    // The keyboard starts on the picker; Tab goes on to the title.
    QCOMPARE(focusAtStart, dayPicker(program.app->Tnotatka));
    QCOMPARE(focusAfterTab, titleEdit(program.app->Tnotatka));
    QCOMPARE(program.answers.messageBoxes().size(), 0);
    // Confirmed or cancelled, the dialog is hidden and torg is back in Browse with nothing
    // pending.
    QVERIFY(!program.app->Tnotatka->isVisible());
    QCOMPARE(program.app->ndb->torg->state(), DataSet::State::Browse);

    // Cancelled: the one stored note only, the generator not advanced, and the heading still
    // undated, so the list was not read again.
    if (!confirmed) {
        QCOMPARE(storedNotes(program).size(), 1);
        QCOMPARE(generatorValue(program), generatorBefore);
        QCOMPARE(page.AdvSmoothLabel36->text(), QStringLiteral("Notatki"));
        return;
    }
    // storedNotes gives one string per row in note()'s form; the new row comes last and keeps the
    // picker's day, not the calendar's.
    QCOMPARE(storedNotes(program).last(), note(noteDay, "Apel", "Sala gimnastyczna, godz. 8:00"));
    QCOMPARE(program.scalar("select max(id) from org").toInt(), generatorBefore + 1);
    QCOMPARE(generatorValue(program), generatorBefore + 1);
    // The list shows the calendar's day now, with or without the new note.
    QCOMPARE(page.AdvSmoothLabel36->text(), "Notatki z dnia " + shortDate(day));
    // Shift 0 lists "Apel" alone, the note of the day before filtered out; shift 5 lists nothing.
    QCOMPARE(listed(page), pickerShift == 0 ? QStringList{"Apel"} : QStringList());
}

// Editing opens the note in a dialog that does not block, shows the note's day whatever the picker
// held before, and keeps day and description when only the title changes.
void TestOrganizer::editKeepsTheDay()
{
    StartedProgram program;
    const QDate today = QDate::currentDate();
    storeNote(program, today, "Wywiadówka", "Klasy 1-3");
    program.startSchool();
    Diary page(program);
    NoteDialog *dialog = program.app->Tnotatka;
    // Ten days ahead, so a picker not reset by Edit would fail the check at 222.
    dayPicker(dialog)->setDate(today.addDays(10)); // left from an earlier use

    // AdvGlowButton9 is "Edytuj notatkę"; the edit dialog is not modal, so click returns with the
    // dialog open and no queued answer is needed.
    page.AdvGlowButton9->click();
    // Beside the main window, not modal; the picker shows the note's day.
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(dialog->title(), "Edycja notatki na dzień " + shortDate(today));
    QCOMPARE(titleEdit(dialog)->text(), QStringLiteral("Wywiadówka"));
    QCOMPARE(textMemo(dialog)->toPlainText(), QStringLiteral("Klasy 1-3"));
    QCOMPARE(dayPicker(dialog)->date(), today);

    replaceText(titleEdit(dialog), "Wywiadówka przełożona");
    dialog->confirmButton()->click();
    QVERIFY(!dialog->isVisible());
    // One row still: same day, new title, description "Klasy 1-3" kept.
    QCOMPARE(storedNotes(program), QStringList{note(today, "Wywiadówka przełożona", "Klasy 1-3")});
    // After Ok the list is read again for today, with a dated heading.
    QCOMPARE(listed(page), QStringList{"Wywiadówka przełożona"});
    QCOMPARE(page.AdvSmoothLabel36->text(), "Notatki z dnia " + shortDate(today));
}

// The note is reached either through the all-days list or through a search, never by clicking its
// day; one row also moves the picker three days.
void TestOrganizer::editShowsTheNotesOwnDay_data()
{
    QTest::addColumn<QString>("chosenBy");
    QTest::addColumn<int>("moved"); // days the user moves the picker by
    QTest::newRow("among all days") << "all" << 0;
    QTest::newRow("found by a search") << "search" << 0;
    QTest::newRow("among all days, moved by the picker") << "all" << 3;
}

void TestOrganizer::editShowsTheNotesOwnDay()
{
    QFETCH(QString, chosenBy);
    QFETCH(int, moved);
    StartedProgram program;
    const QDate today = QDate::currentDate();
    // Forty days back always falls in an earlier month, since no month has forty days, so the note
    // is not on the calendar's page when the calendar shows today.
    const QDate day = today.addDays(-40);
    storeNote(program, day, "Rada pedagogiczna", "Plan pracy");
    program.startSchool();
    Diary page(program);
    NoteDialog *dialog = program.app->Tnotatka;
    clickDay(page, today);
    if (chosenBy == "all") {
        page.AdvGlowButton22->click();
        // The only note is row 0 of the all-days list.
        clickRow(page.DBAdvGrid3, 0);
    } else {
        typeText(program.named<QLineEdit>("searchEdit"), "rada");
        // QTRY_VERIFY polls, so the search may complete after typeText returns.
        QTRY_VERIFY(program.app->diaryPage->isSearching());
    }
    // Whichever way it was chosen, the note is the current row of qorg before Edit is pressed.
    QCOMPARE(program.app->ndb->qorg->value("tytul").toString(), QStringLiteral("Rada pedagogiczna"));

    page.AdvGlowButton9->click();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->title(), "Edycja notatki na dzień " + shortDate(day));
    // The picker shows the note's own day, not the calendar's today.
    QCOMPARE(dayPicker(dialog)->date(), day);

    // The note keeps its day unless the user picks another; the caption
    // names the day picked.
    const QDate stored = day.addDays(moved);
    dayPicker(dialog)->setDate(stored);
    // The caption follows the picker: with moved 0 it keeps the note's day, with moved 3 it names
    // the day three later.
    QCOMPARE(dialog->title(), "Edycja notatki na dzień " + shortDate(stored));
    replaceText(titleEdit(dialog), "Rada klasyfikacyjna");
    dialog->confirmButton()->click();
    QVERIFY(!dialog->isVisible());
    // The row is stored under the picked day with its description kept.
    QCOMPARE(storedNotes(program), QStringList{note(stored, "Rada klasyfikacyjna", "Plan pracy")});
}

// Edit pressed on an empty list answers with a message box and never shows the dialog.
void TestOrganizer::editOnAnEmptyListSaysSo()
{
    StartedProgram program;
    const QDate today = QDate::currentDate();
    storeNote(program, today.addDays(-2), "Inna notatka");
    program.startSchool();
    Diary page(program);
    NoteDialog *dialog = program.app->Tnotatka;

    clickDay(page, today);
    // Today is empty: the only note lies two days back.
    QCOMPARE(listed(page), QStringList());
    // Nothing to edit: said before the dialog opens; a new note is added by
    // "Dodaj notatkę".
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.AdvGlowButton9->click();
    QCOMPARE(program.answers.pending(), 0);
    // Exactly one modal window came up, and it was the message box.
    QCOMPARE(program.answers.seen().size(), 1);
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    QCOMPARE(program.answers.messageBoxes()[0].text, QStringLiteral("Lista jest pusta: nie ma czego edytować."));
    QVERIFY(!dialog->isVisible());
    // The note of another day is left as it was.
    QCOMPARE(storedNotes(program), QStringList{note(today.addDays(-2), "Inna notatka")});
}

// The same refused Ok is tried on a new note and on an edited one.
void TestOrganizer::failingOkKeepsTheDialogOpen_data()
{
    QTest::addColumn<bool>("adding");
    QTest::newRow("adding") << true;
    QTest::newRow("editing") << false;
}

// Ok refused by the database leaves the dialog open with the typed value pending; Anuluj then
// drops it with nothing stored.
void TestOrganizer::failingOkKeepsTheDialogOpen()
{
    QFETCH(bool, adding);

    StartedProgram program;
    const QDate today = QDate::currentDate();
    storeNote(program, today, "Stary tytuł");
    program.startSchool();
    Diary page(program);
    NoteDialog *dialog = program.app->Tnotatka;
    DataSet *torg = program.app->ndb->torg;
    const QString tooLong(600, QLatin1Char('x')); // the column holds 500

    // What the refusal left, compared after "Anuluj" has closed the dialog.
    bool stillOpen = false;
    DataSet::State pending = DataSet::State::Inactive;
    QString typed;
    QString heading;
    // Pushes an over-long title past the edit, presses Ok, records what the refusal left, then
    // presses Anuluj.
    const auto failOnce = [&] {
        // The title takes no more than its column holds...
        titleEdit(dialog)->setText(tooLong);
        // Truncated to 500 characters, so the edit alone can never send the too-long value.
        QCOMPARE(titleEdit(dialog)->text(), tooLong.left(500));
        // ...so only a value set otherwise is refused.
        torg->setValue("tytul", tooLong);
        dialog->confirmButton()->click();
        stillOpen = dialog->isVisible();
        pending = torg->state();
        typed = torg->value("tytul").toString();
        heading = page.AdvSmoothLabel36->text();
        dialog->cancelButton()->click();
    };
    // The add dialog is modal, so failOnce runs in its answer and the error box is the next modal,
    // met by the second queued answer; the edit dialog is not modal, so only the box is queued and
    // failOnce runs after the click.
    if (adding) {
        // The error box comes up over the add dialog.
        program.answers.then([&](QWidget *) { failOnce(); }).then(ModalAnswers::pressOkInMessageBox());
        page.AdvGlowButton7->click();
    } else {
        program.answers.then(ModalAnswers::pressOkInMessageBox());
        page.AdvGlowButton9->click();
        failOnce();
    }
    // Refused: still open, the note still pending with what was typed, the
    // list not read again.
    QVERIFY(stillOpen);
    // The pending state matches the mode: Insert while adding, Edit while editing.
    QCOMPARE(pending, adding ? DataSet::State::Insert : DataSet::State::Edit);
    QCOMPARE(typed, tooLong);
    // The heading is still undated, so a refused Ok did not read the list again.
    QCOMPARE(heading, QStringLiteral("Notatki"));
    QCOMPARE(program.answers.pending(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    // QVERIFY2 prints the box's actual text if it lacks the expected words.
    QVERIFY2(boxes[0].text.contains("za długi"), qPrintable(boxes[0].text));
    QVERIFY(!dialog->isVisible());
    // Anuluj leaves torg in Browse and the stored note with its old title.
    QCOMPARE(torg->state(), DataSet::State::Browse);
    QCOMPARE(storedNotes(program), QStringList{note(today, "Stary tytuł")});
}

// "answer" is the objectName of the ConfirmDialog button to click; "left" is the titles stored
// afterwards.
void TestOrganizer::deleteNote_data()
{
    QTest::addColumn<QString>("answer"); // the button of the question
    QTest::addColumn<QStringList>("left");

    QTest::newRow("Ok") << "okButton" << QStringList{"Druga"};
    QTest::newRow("Anuluj") << "cancelButton" << QStringList({"Pierwsza", "Druga"});
}

// Delete asks first; whatever the answer, the list is then read for the calendar's day.
void TestOrganizer::deleteNote()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, left);

    StartedProgram program;
    const QDate today = QDate::currentDate();
    storeNote(program, today, "Pierwsza");
    storeNote(program, today.addDays(-7), "Druga");
    program.startSchool();
    Diary page(program);
    // At start both days are listed and "Pierwsza" is the current row, so it is the note Delete
    // acts on.
    QCOMPARE(listed(page), QStringList({"Pierwsza", "Druga"}));

    QString question;
    // qobject_cast leaves the question empty if the modal is not a ConfirmDialog, which fails the
    // check at 393.
    program.answers.then([&](QWidget *modal) {
        if (auto *confirm = qobject_cast<ConfirmDialog *>(modal))
            question = confirm->caption();
        ModalAnswers::clickButton(answer)(modal);
    });
    // AdvGlowButton8 is the delete button, as the "delete answered Anuluj" case of
    // textTypedInPlaceIsStored presses it.
    page.AdvGlowButton8->click();
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(question, QStringLiteral("Chcesz usunąć notatkę?"));

    QStringList titles;
    // Field 1 of each "|"-separated stored row is the title.
    for (const QString &stored : storedNotes(program))
        titles << stored.section('|', 1, 1);
    QCOMPARE(titles, left);
    // Whatever the answer, the list shows the calendar's day.
    QCOMPARE(program.app->ndb->qorg->sql(), QStringList{dayNotesSql});
    QCOMPARE(page.AdvSmoothLabel36->text(), "Notatki z dnia " + shortDate(today));
    // After Ok today's list is empty; after Anuluj it holds "Pierwsza" alone, "Druga" being a week
    // back.
    QCOMPARE(listed(page), left.contains("Pierwsza") ? QStringList{"Pierwsza"} : QStringList());
}

// With no notes at all, Delete answers with a message box and does nothing else.
void TestOrganizer::deleteOnAnEmptyListIsRefused()
{
    StartedProgram program;
    program.startSchool();
    Diary page(program);
    QVERIFY(page.DBAdvMemo1->isReadOnly());

    // Said before any question.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.AdvGlowButton8->click();
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.seen().size(), 1);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("Lista jest pusta: nie ma czego usunąć."));
    // The handler stopped there: the list was not read again.
    QCOMPARE(page.AdvSmoothLabel36->text(), QStringLiteral("Notatki"));
    // The query is still the one the page opened with, never switched to the day's query.
    QCOMPARE(program.app->ndb->qorg->sql(), QStringList{"select * from org"});
}

// Six ways of leaving the memo after typing into it; each must store the text.
void TestOrganizer::textTypedInPlaceIsStored_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("another note chosen in the grid") << "grid";
    QTest::newRow("calendar click") << "calendar";
    QTest::newRow("Pokaż wszystkie") << "all";
    QTest::newRow("delete answered Anuluj") << "deleteAnuluj";
    QTest::newRow("Edytuj notatkę") << "edit";
    QTest::newRow("main window closed") << "close";
}

// Text typed into the details memo is stored by whatever moves on from the note, with no message
// box.
void TestOrganizer::textTypedInPlaceIsStored()
{
    QFETCH(QString, then);

    StartedProgram program;
    const QDate today = QDate::currentDate();
    storeNote(program, today, "Pierwsza", "Stary opis");
    storeNote(program, today, "Druga");
    program.startSchool();
    MainWindow &form = *program.app->Form1;
    Diary page(program);

    // Typed at the end, the text becomes "Stary opis, nowy dopisek".
    page.DBAdvMemo1->moveCursor(QTextCursor::End);
    typeText(page.DBAdvMemo1, ", nowy dopisek");
    // Typing alone puts qorg into Edit; nothing is stored yet.
    QCOMPARE(program.app->ndb->qorg->state(), DataSet::State::Edit);

    if (then == "grid") {
        clickRow(page.DBAdvGrid3, 1);
    } else if (then == "calendar") {
        clickDay(page, today);
    } else if (then == "all") {
        page.AdvGlowButton22->click();
    } else if (then == "deleteAnuluj") {
        program.answers.then(ModalAnswers::clickButton("cancelButton"));
        page.AdvGlowButton8->click();
    } else if (then == "edit") {
        page.AdvGlowButton9->click();
        // The dialog shows the note as typed in place.
        QCOMPARE(textMemo(program.app->Tnotatka)->toPlainText(), QStringLiteral("Stary opis, nowy dopisek"));
        program.app->Tnotatka->cancelButton()->click();
    } else {
        // close() returning true means the window accepted the close.
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
    }
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.messageBoxes().size(), 0);
    // Only the first note changes; "Druga" is stored as before.
    QCOMPARE(storedNotes(program), QStringList({note(today, "Pierwsza", "Stary opis, nowy dopisek"),
                                                note(today, "Druga")}));
}

// The ways of leaving that are tried when the typed text cannot be stored.
void TestOrganizer::textTypedInPlaceStaysWhenItCannotBeStored_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("calendar click") << "calendar";
    QTest::newRow("Pokaż wszystkie") << "all";
    QTest::newRow("main window closed") << "close";
}

// When the row behind the memo is gone, the text is not lost: leaving by the calendar or "Pokaż
// wszystkie" is undone, and closing the window writes it to a file.
void TestOrganizer::textTypedInPlaceStaysWhenItCannotBeStored()
{
    QFETCH(QString, then);

    StartedProgram program;
    const QDate today = QDate::currentDate();
    // storeNote returns the new row's id, used to delete that row behind the page's back.
    const int id = storeNote(program, today, "Pierwsza");
    program.startSchool();
    MainWindow &form = *program.app->Form1;
    Diary page(program);
    DataSet *qorg = program.app->ndb->qorg;

    typeText(page.DBAdvMemo1, "Ważne");
    // Gone from the database meanwhile: the post finds no row.
    QSqlQuery(program.db()).exec(QStringLiteral("delete from org where id = %1").arg(id));

    // Asked what to do, the user goes back to the text; closing the window
    // ends it all the same, the text kept in the file the message names.
    program.answers.then(then == "close" ? ModalAnswers::pressOkInMessageBox()
                                         : ModalAnswers::clickButton("keepEditingButton"));
    if (then == "close") {
        // The window still closes, after the one message box.
        QVERIFY(form.close());
        QCOMPARE(program.answers.pending(), 0);
        QCOMPARE(program.answers.messageBoxes().size(), 1);
        // The file lies in the program's installation folder and must hold the typed text.
        QFile kept(program.installation.filePath(QStringLiteral("odzyskane-teksty.txt")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(kept.readAll()).contains(QStringLiteral("Ważne")));
        return;
    }
    if (then == "calendar")
        clickDay(page, today.addDays(1));
    else
        page.AdvGlowButton22->click();
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    // Going back to the text leaves the window open, qorg in Edit and the query not switched.
    QVERIFY(form.isVisible());
    QCOMPARE(qorg->state(), DataSet::State::Edit);
    QCOMPARE(qorg->sql(), QStringList{"select * from org"});
    // The heading and memo are as before the click: undated list, "Ważne" still there.
    QCOMPARE(page.AdvSmoothLabel36->text(), QStringLiteral("Notatki"));
    QCOMPARE(page.DBAdvMemo1->toPlainText(), QStringLiteral("Ważne"));
}

// The open edit dialog keeps its own note while the list moves to other days and rows, and Ok
// writes that note only.
void TestOrganizer::editDialogStaysOnItsNote()
{
    StartedProgram program;
    const QDate today = QDate::currentDate();
    storeNote(program, today, "Dzisiejsza", "Opis dzisiejszej");
    storeNote(program, today.addDays(-1), "Wczorajsza", "Opis wczorajszej");
    program.startSchool();
    Diary page(program);
    NoteDialog *dialog = program.app->Tnotatka;
    DataSet *qorg = program.app->ndb->qorg;

    // The all-days list starts on "Dzisiejsza", so that is the note the dialog opens.
    page.AdvGlowButton9->click();
    replaceText(titleEdit(dialog), "Dzisiejsza, poprawiona");

    // The list changes under the open dialog: another day, another note
    // chosen, all days again.
    clickDay(page, today.addDays(-1));
    QCOMPARE(qorg->value("tytul").toString(), QStringLiteral("Wczorajsza"));
    page.AdvGlowButton22->click();
    clickRow(page.DBAdvGrid3, 1);
    // The list's current row is now the other note, yet the dialog fields below are unchanged.
    QCOMPARE(qorg->value("tytul").toString(), QStringLiteral("Wczorajsza"));
    QCOMPARE(titleEdit(dialog)->text(), QStringLiteral("Dzisiejsza, poprawiona"));
    QCOMPARE(textMemo(dialog)->toPlainText(), QStringLiteral("Opis dzisiejszej"));

    dialog->confirmButton()->click();
    QCOMPARE(program.answers.messageBoxes().size(), 0);
    // "Wczorajsza" is stored untouched, though it was current when Ok was pressed.
    QCOMPARE(storedNotes(program), QStringList({note(today, "Dzisiejsza, poprawiona", "Opis dzisiejszej"),
                                                note(today.addDays(-1), "Wczorajsza", "Opis wczorajszej")}));
}

// Deleting the very note open in the dialog makes a later Ok fail with a message, writing nothing
// to any row.
void TestOrganizer::editDialogOnANoteDeletedMeanwhile()
{
    StartedProgram program;
    const QDate today = QDate::currentDate();
    storeNote(program, today, "Pierwsza");
    storeNote(program, today, "Druga");
    program.startSchool();
    Diary page(program);
    NoteDialog *dialog = program.app->Tnotatka;

    page.AdvGlowButton9->click();
    typeText(textMemo(dialog), "Do usuniętej");
    program.answers.then(ModalAnswers::clickButton("okButton"));
    // Delete acts on the current row, "Pierwsza", the note open in the dialog.
    page.AdvGlowButton8->click(); // the same note, deleted from the list
    QCOMPARE(listed(page), QStringList{"Druga"});

    // Ok cannot write it, and writes nothing to the note now current; the
    // user goes back to the dialog.
    program.answers.then(ModalAnswers::clickButton("keepEditingButton"));
    // Ok now finds the row gone; "keepEditingButton" keeps the dialog open.
    dialog->confirmButton()->click();
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    QVERIFY2(program.answers.messageBoxes()[0].text.contains("Ktoś inny usunął ten zapis w międzyczasie."),
             qPrintable(program.answers.messageBoxes()[0].text));
    QVERIFY(dialog->isVisible());
    dialog->cancelButton()->click();
    QVERIFY(!dialog->isVisible());
    // Only "Druga" remains, untouched though it is now current.
    QCOMPARE(storedNotes(program), QStringList{note(today, "Druga")});
}

void TestOrganizer::addOrEditWhileEditing_data()
{
    QTest::addColumn<QString>("button");
    // Object names found by program.named, one per button that would start a dialog.
    QTest::newRow("Dodaj notatkę") << "AdvGlowButton7";
    QTest::newRow("Edytuj notatkę") << "AdvGlowButton9";
}

// While a note is being edited, pressing add or edit again opens nothing new and brings the open
// dialog forward.
void TestOrganizer::addOrEditWhileEditing()
{
    QFETCH(QString, button);

    StartedProgram program;
    const QDate today = QDate::currentDate();
    storeNote(program, today, "Pierwsza");
    storeNote(program, today, "Druga");
    program.startSchool();
    MainWindow &form = *program.app->Form1;
    Diary page(program);
    NoteDialog *dialog = program.app->Tnotatka;
    DataSet *torg = program.app->ndb->torg;

    page.AdvGlowButton9->click();
    replaceText(titleEdit(dialog), "Pierwsza, w trakcie");
    // The grid moves to "Druga" and the main window takes focus, so the press below comes from the
    // main window.
    clickRow(page.DBAdvGrid3, 1);
    form.activateWindow();

    // Nothing new is started and the note being edited is kept as typed:
    // the open dialog comes to the front instead.
    program.named<QPushButton>(button)->click();
    // No modal window came up.
    QCOMPARE(program.answers.seen().size(), 0);
    QVERIFY(dialog->isVisible());
    // Activation goes through the window system, so QTRY_COMPARE polls for it.
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    QCOMPARE(torg->state(), DataSet::State::Edit);
    QCOMPARE(torg->value("tytul").toString(), QStringLiteral("Pierwsza, w trakcie"));
    // The pending title is kept and nothing is stored until Ok.
    QCOMPARE(storedNotes(program), QStringList({note(today, "Pierwsza"), note(today, "Druga")}));

    dialog->confirmButton()->click();
    QCOMPARE(storedNotes(program), QStringList({note(today, "Pierwsza, w trakcie"), note(today, "Druga")}));
}

// While the dialog holds a note, that note's memo on the page is read-only; other notes stay
// writable.
void TestOrganizer::detailsOfTheNoteInTheDialogCannotBeTyped()
{
    StartedProgram program;
    const QDate today = QDate::currentDate();
    storeNote(program, today, "Pierwsza", "Opis pierwszej");
    storeNote(program, today, "Druga", "Opis drugiej");
    program.startSchool();
    Diary page(program);
    NoteDialog *dialog = program.app->Tnotatka;
    clickDay(page, today);

    // The note open in the dialog: its details are not typed into behind it.
    page.AdvGlowButton9->click();
    QVERIFY(page.DBAdvMemo1->isReadOnly());
    typeText(page.DBAdvMemo1, "z tyłu");
    // Typing into the read-only memo changed nothing.
    QCOMPARE(page.DBAdvMemo1->toPlainText(), QStringLiteral("Opis pierwszej"));
    textMemo(dialog)->selectAll();
    // selectAll first, so the typed text replaces the old description.
    typeText(textMemo(dialog), "Treść z okna");

    // Another note in the list is typed into as ever.
    clickRow(page.DBAdvGrid3, 1);
    QVERIFY(!page.DBAdvMemo1->isReadOnly());
    page.DBAdvMemo1->moveCursor(QTextCursor::End);
    typeText(page.DBAdvMemo1, ", dopisany");
    // Back on the note in the dialog, the memo is read-only again.
    clickRow(page.DBAdvGrid3, 0);
    QVERIFY(page.DBAdvMemo1->isReadOnly());

    dialog->confirmButton()->click();
    QVERIFY(!dialog->isVisible());
    // Each note gets its own text: the dialog's for "Pierwsza", the appended memo text for
    // "Druga".
    QCOMPARE(storedNotes(program), QStringList({note(today, "Pierwsza", "Treść z okna"),
                                                note(today, "Druga", "Opis drugiej, dopisany")}));
    // With the dialog closed, the memo on its note is writable again.
    QVERIFY(!page.DBAdvMemo1->isReadOnly());
}

// The edit dialog is not modal and stays above the main window.
void TestOrganizer::editDialogStaysAboveTheMainWindow()
{
    StartedProgram program;
    storeNote(program, QDate::currentDate(), "Pierwsza");
    program.startSchool();
    Diary page(program);
    NoteDialog *dialog = program.app->Tnotatka;

    page.AdvGlowButton9->click();
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    // Kept above the main window by the window system, which still lets
    // the main window take clicks.
    QCOMPARE(dialog->windowHandle()->transientParent(), program.app->Form1->windowHandle());
    // A click on the main window's calendar leaves the dialog open.
    clickDay(page, QDate::currentDate().addDays(-1));
    QVERIFY(dialog->isVisible());
    dialog->cancelButton()->click();
}

// Dates appear as dd.MM.yyyy in the heading, the dialog caption and the picker's text.
void TestOrganizer::datesInPolishForm()
{
    StartedProgram program;
    program.startSchool();
    Diary page(program);
    NoteDialog *dialog = program.app->Tnotatka;
    // Day and month are both 12, so this pins the dots and four-digit year, not the order of day
    // and month.
    const QDate day(2026, 12, 12);

    clickDay(page, day);
    QCOMPARE(page.AdvSmoothLabel36->text(), QStringLiteral("Notatki z dnia 12.12.2026"));
    program.answers.then([&](QWidget *) {
        QCOMPARE(dialog->title(), QStringLiteral("Notatka na dzień 12.12.2026"));
        // The QLineEdit inside the QDateEdit holds the picker's displayed text.
        QCOMPARE(dayPicker(dialog)->findChild<QLineEdit *>()->text(), QStringLiteral("12.12.2026"));
        dialog->cancelButton()->click();
    });
    page.AdvGlowButton7->click();
    QCOMPARE(program.answers.pending(), 0);
}

// "arrow" is the objectName of the QCalendarWidget navigation button; where the target month is
// shorter, the day falls to its last day: 31 January 2026 to 28 February, 31 March 2024 to 29
// February.
void TestOrganizer::monthArrowsMoveTheDay_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<QDate>("to");
    QTest::newRow("next month, same day") << QDate(2026, 3, 15) << "qt_calendar_nextmonth" << QDate(2026, 4, 15);
    QTest::newRow("previous month, same day") << QDate(2026, 3, 15) << "qt_calendar_prevmonth" << QDate(2026, 2, 15);
    QTest::newRow("into a shorter month") << QDate(2026, 1, 31) << "qt_calendar_nextmonth" << QDate(2026, 2, 28);
    QTest::newRow("into a leap February") << QDate(2024, 3, 31) << "qt_calendar_prevmonth" << QDate(2024, 2, 29);
    QTest::newRow("over the year's end") << QDate(2026, 12, 31) << "qt_calendar_nextmonth" << QDate(2027, 1, 31);
}

void TestOrganizer::monthArrowsMoveTheDay()
{
    QFETCH(QDate, from);
    QFETCH(QString, arrow);
    QFETCH(QDate, to);

    StartedProgram program;
    // Notes on both days make the list's change visible at 722 and 729.
    storeNote(program, from, "Przed");
    storeNote(program, to, "Po");
    program.startSchool();
    Diary page(program);
    clickDay(page, from);
    QCOMPARE(listed(page), QStringList{"Przed"});

    // What the calendar shows and the day of the list stay one.
    page.MonthCalendar1->findChild<QToolButton *>(arrow)->click();
    // The selected day, the month shown and the list's day all move together.
    QCOMPARE(page.MonthCalendar1->selectedDate(), to);
    QCOMPARE(page.MonthCalendar1->yearShown(), to.year());
    QCOMPARE(page.MonthCalendar1->monthShown(), to.month());
    QCOMPARE(listed(page), QStringList{"Po"});
    QCOMPARE(page.AdvSmoothLabel36->text(), "Notatki z dnia " + shortDate(to));
}

void TestOrganizer::enterPressesAFocusedButton_data()
{
    // Stored as int for the data table and cast back at 749.
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestOrganizer::enterPressesAFocusedButton()
{
    QFETCH(int, key);
    StartedProgram program;
    program.startSchool();
    Diary page(program);

    page.AdvGlowButton22->setFocus();
    QTest::keyClick(page.AdvGlowButton22, Qt::Key(key));
    // QTRY_COMPARE polls, so the press may take effect after keyClick returns.
    QTRY_COMPARE(page.AdvSmoothLabel36->text(), QStringLiteral("Notatki z wszystkich dni"));
}

namespace {

// A day counts as marked when the calendar's text format for it is bold.
bool marked(const Diary &page, const QDate &day)
{
    return page.MonthCalendar1->dateTextFormat(day).fontWeight() == QFont::Bold;
}

} // namespace

// Days with notes are bold in the month shown, and the marks follow adding, deleting and changing
// month.
void TestOrganizer::daysWithNotesMarked()
{
    StartedProgram program;
    const QDate first(2026, 5, 10);
    const QDate second(2026, 5, 20);
    const QDate empty(2026, 5, 15);
    const QDate june(2026, 6, 3);
    storeNote(program, first, "Pierwsza");
    storeNote(program, second, "Druga");
    storeNote(program, june, "Czerwcowa");
    program.startSchool();
    Diary page(program);
    NoteDialog *dialog = program.app->Tnotatka;

    // An empty day in May brings May into view.
    clickDay(page, empty);
    QVERIFY(marked(page, first));
    QVERIFY(marked(page, second));
    QVERIFY(!marked(page, empty));

    // Added from the calendar's day to another: the other day is marked.
    program.answers.then([&](QWidget *) {
        // From 15 May the note goes to the 16th, which is then marked while the 15th is not.
        dayPicker(dialog)->setDate(QDate(2026, 5, 16));
        typeText(titleEdit(dialog), "Nowa");
        dialog->confirmButton()->click();
    });
    page.AdvGlowButton7->click();
    QVERIFY(marked(page, QDate(2026, 5, 16)));
    QVERIFY(!marked(page, empty));

    // The day's only note deleted: no longer marked.
    clickDay(page, first);
    program.answers.then(ModalAnswers::clickButton("okButton"));
    page.AdvGlowButton8->click();
    QVERIFY(!marked(page, first));
    QVERIFY(marked(page, second));

    // Another month shows its own marks.
    page.MonthCalendar1->findChild<QToolButton *>("qt_calendar_nextmonth")->click();
    QVERIFY(marked(page, june));
    QVERIFY(!marked(page, second));
}

// Matching ignores case and Polish letters, looks in title and text, and needs every word, in any
// order.
void TestOrganizer::searchFindsNotes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found"); // newest first
    QTest::newRow("Polish capitals") << "ŻÓŁW" << QStringList{"Żółw w łazience"};
    QTest::newRow("without Polish letters") << "zolw" << QStringList{"Żółw w łazience"};
    QTest::newRow("in the text") << "GĘŚLĄ" << QStringList{"Żółw w łazience"};
    // "Rada pedagogiczna" has "Rada" in its title and "Plan" in its text; "Wycieczka" has both
    // words in its text.
    QTest::newRow("two words, anywhere") << "plan rada" << QStringList{"Wycieczka", "Rada pedagogiczna"};
    QTest::newRow("two words, one note") << "rada wyjazdu" << QStringList{"Wycieczka"};
    QTest::newRow("nothing") << "sprawozdanie" << QStringList{};
}

void TestOrganizer::searchFindsNotes()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    StartedProgram program;
    storeNote(program, QDate(2026, 3, 1), "Żółw w łazience", "Zażółć gęślą jaźń");
    storeNote(program, QDate(2026, 4, 2), "Rada pedagogiczna", "Plan pracy na semestr");
    storeNote(program, QDate(2026, 5, 3), "Wycieczka", "Rada rodziców i plan wyjazdu");
    program.startSchool();
    Diary page(program);
    // No note is on 20 April; the search lists notes of any day.
    const QDate day(2026, 4, 20);
    clickDay(page, day);
    auto *search = program.named<QLineEdit>("searchEdit");
    QCOMPARE(search->placeholderText(), QStringLiteral("Szukaj w notatkach"));

    typeText(search, typed);
    QTRY_VERIFY(program.app->diaryPage->isSearching());
    QCOMPARE(listedTitles(program), found);
    // While searching, the grid's second column is headed "Dzień" instead of "Notatki".
    QCOMPARE(page.DBAdvGrid3->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Dzień"));
    if (!found.isEmpty()) {
        // The found note's day is the calendar's.
        QCOMPARE(page.MonthCalendar1->selectedDate(), program.app->ndb->qorg->value("data").toDate());
    }

    // Esc returns to the notes of the calendar's day.
    QTest::keyClick(search, Qt::Key_Escape);
    QCOMPARE(search->text(), QString());
    // Escape clears the search; the heading names the calendar's day, which a found note may have
    // moved.
    QCOMPARE(page.AdvSmoothLabel36->text(), "Notatki z dnia " + shortDate(page.MonthCalendar1->selectedDate()));
    QCOMPARE(page.DBAdvGrid3->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Notatki"));
}

// QTEST_MAIN supplies main() with a QApplication; the .moc include builds the Q_OBJECT class
// declared in this file.
QTEST_MAIN(TestOrganizer)
#include "tst_organizer.moc"
