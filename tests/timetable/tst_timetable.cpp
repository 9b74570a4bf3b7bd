// The subjects page with its dialog, and the class timetable window: a new
// class's grid and file, subjects chosen or typed surviving closing, class
// switches and restarts, the hours row, and every failure keeping what the
// user typed.

#include "classtimetable.h"
#include "confirmdialog.h"
#include "datagrid.h"
#include "dataedits.h"
#include "gridfile.h"
#include "recorddialog.h"
#include "reportpreview.h"
#include "sqlhelpers.h"
#include "startedprogram.h"
#include "subjectdialog.h"
#include "subjectspage.h"
#include "timetablegrid.h"
#include "timetablewindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

#include <sys/stat.h>

using namespace Ferolin;

namespace {

// A class as "Dodaj klasę" leaves it: its 16 placeholder rows.
void addClass(StartedProgram &program, int id, const QString &symbol)
{
    // The 16 planl rows are tied to the class only through idp;
    // newClassHasNoFileUntilACellIsEdited expects them to appear as 16 lesson rows before any file
    // for the class exists.
    exec(program.db(), "insert into klasy (id, klasa) values (?, ?)", {id, symbol});
    for (int row = 0; row < 16; ++row)
        exec(program.db(), "insert into planl (idp) values (?)", {id});
}

void addSubjects(StartedProgram &program, const QStringList &names)
{
    for (const QString &name : names)
        exec(program.db(), "insert into slprzedmioty (nazwa) values (?)", {name});
}

QString fileOf(StartedProgram &program, int classId)
{
    // Each class's timetable file is named by the bare class id inside the installation's plany
    // folder, so class 2 maps to plany/2. Tests that write such files make the folder themselves
    // first.
    return program.installation.filePath(QStringLiteral("plany/%1").arg(classId));
}

// The file's lines as the reader gives them.
QList<QStringList> fileRows(StartedProgram &program, int classId)
{
    TextGrid grid;
    readGridFile(fileOf(program, classId), grid);
    // Row 0 of the result is the heading and column 0 of each later row is the lesson, so lesson L
    // on day D sits at rows.at(L).at(D). For example, lesson 3 on day 2 is rows.at(3).at(2).
    return grid.rows();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes are written raw, so tests can lay down files the grid writer would never produce.
    file.write(bytes);
}

struct Plan
{
    // The window, view and model are fetched once from program.app. After the app is reset, a new
    // Plan must be built, as chosenSubjectSurvivesClosingSwitchingAndRestart does.
    explicit Plan(StartedProgram &program)
        : window(static_cast<TimetableWindow *>(program.app->plan))
        , grid(window->timetableGrid())
        , model(grid->model())
    {}

    // Opens the window beside the test instead of modally.
    void open()
    {
        window->show();
        QCoreApplication::processEvents();
    }

    // Lessons and days count from 1, as the user sees them. For example, cell(3, 2) reads model
    // index (2, 1).
    QString cell(int lesson, int day) const { return model->index(lesson - 1, day - 1).data().toString(); }

    // Opens the cell's drop-down editor, as a click into the cell would.
    QComboBox *editCell(int lesson, int day) const
    {
        const QModelIndex index = model->index(lesson - 1, day - 1);
        // Making the index current first mirrors a click. edit() then has the delegate open its
        // editor, and openEditor() hands it back; callers guard the result with QVERIFY.
        grid->setCurrentIndex(index);
        grid->edit(index);
        return static_cast<SubjectDelegate *>(grid->itemDelegate())->openEditor();
    }

    void chooseClass(int row) const
    {
        // Rows are 0-based positions in the class grid, so row 1 is the second class added.
        window->classGrid()->moveToRow(row);
        // The window loads the class once the move is over.
        QCoreApplication::processEvents();
    }

    TimetableWindow *window;
    TimetableView *grid;
    QAbstractItemModel *model;
};

QStringList comboItems(QComboBox *combo)
{
    // The texts are collected in index order, so comparisons see the drop-down's own ordering.
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// Every slot starts its own StartedProgram and adds its own classes and subjects before
// startSchool or start.
class TestTimetable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newClassHasNoFileUntilACellIsEdited();
    void chosenSubjectSurvivesClosingSwitchingAndRestart();
    void typedTextIsCommittedOnEveryWayOut_data();
    void typedTextIsCommittedOnEveryWayOut();
    void lineBreaksBecomeBlanks();
    void hoursSurviveClosing();
    void dropDownListsSubjectsSortedWithDuplicates();
    void classesNeverShareCells();
    void failedSaveKeepsTheGridAndShowsOneError();
    void unreadableFileIsNeverReplaced_data();
    void unreadableFileIsNeverReplaced();
    void emptyFileIsReportedAndReplaced();
    void enterEditsAndCommitsWithoutPrinting();
    void longClassListKeepsTheRowMarker();

    void subjectDialog_data();
    void subjectDialog();
    void deleteSubjectAsksFirst_data();
    void deleteSubjectAsksFirst();
};

void TestTimetable::newClassHasNoFileUntilACellIsEdited()
{
    StartedProgram program;
    addClass(program, 1, "1a");
    program.startSchool();
    Plan plan(program);
    plan.open();

    QCOMPARE(plan.window->windowTitle(), QStringLiteral("plan"));
    QCOMPARE(plan.model->rowCount(), 16);
    QCOMPARE(plan.model->columnCount(), 7);
    QStringList heading;
    for (int day = 0; day < 7; ++day)
        heading << plan.model->headerData(day, Qt::Horizontal).toString();
    // There are seven day columns. The heading's first entry labels the file's lesson column,
    // which has no model column, hence mid(1).
    QCOMPARE(heading, ClassTimetable::heading.mid(1));
    // Merely showing a new class must not write plany/1.
    QVERIFY(!QFile::exists(fileOf(program, 1)));
    // The hours row is made once, when the class is first prepared.
    QSqlDatabase hours = program.installation.connect("bazadyrplan.fdb");
    QSqlQuery count(hours);
    QVERIFY(count.exec("select count(*) from godziny where id = 1") && count.next());
    // godziny is expected to hold exactly one row for class id 1 after the first opening.
    QCOMPARE(count.value(0).toInt(), 1);

    // A cell typed into: a key opens the editor with it, Enter commits.
    plan.grid->setFocus();
    plan.grid->setCurrentIndex(plan.model->index(2, 1));
    // The first key both opens the editor and lands in it, so the rest of the word is typed into
    // the editor's line edit.
    typeText(plan.grid, QStringLiteral("W"));
    QComboBox *editor = static_cast<SubjectDelegate *>(plan.grid->itemDelegate())->openEditor();
    QVERIFY(editor);
    typeText(editor->lineEdit(), QStringLiteral("ychowanie fizyczne"));
    QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();

    // Lesson 3, day 2 is model index (2, 1), set above. In the file it is rows.at(3).at(2), which
    // is checked next.
    QCOMPARE(plan.cell(3, 2), QStringLiteral("Wychowanie fizyczne"));
    const QList<QStringList> rows = fileRows(program, 1);
    // The file holds 17 lines: the heading plus the 16 lessons.
    QCOMPARE(rows.size(), 17);
    QCOMPARE(rows.first(), ClassTimetable::heading);
    QCOMPARE(rows.at(3).at(2), QStringLiteral("Wychowanie fizyczne"));
    plan.window->close();
    QCOMPARE(program.answers.unexpected(), 0);

    // The hours row is not made twice.
    plan.open();
    // Opening again must not add a second godziny row for the same class.
    QVERIFY(count.exec("select count(*) from godziny where id = 1") && count.next());
    QCOMPARE(count.value(0).toInt(), 1);
    plan.window->close();
}

void TestTimetable::chosenSubjectSurvivesClosingSwitchingAndRestart()
{
    StartedProgram program;
    addClass(program, 1, "1a");
    addClass(program, 2, "2b");
    addSubjects(program, {"Religia", "Matematyka"});
    program.startSchool();
    {
        Plan plan(program);
        plan.open();
        QComboBox *editor = plan.editCell(1, 1);
        QVERIFY(editor);
        const int matematyka = editor->findText("Matematyka");
        QVERIFY(matematyka >= 0);
        editor->setCurrentIndex(matematyka);
        // Emitting activated alongside setCurrentIndex reproduces a pick from the list. Nothing
        // else commits the edit before the close below.
        Q_EMIT editor->activated(matematyka);
        QCoreApplication::processEvents();
        // Chosen, and then the window closed: no other click or key.
        plan.window->close();
        // Closing alone must have written the choice to lesson 1, day 1, which is
        // rows.at(1).at(1).
        QCOMPARE(fileRows(program, 1).at(1).at(1), QStringLiteral("Matematyka"));

        plan.open();
        QCOMPARE(plan.cell(1, 1), QStringLiteral("Matematyka"));
        plan.chooseClass(1);
        // Row 1 of the class grid is class id 2, so the shared class data set must have moved to
        // it.
        QCOMPARE(program.app->ndb->tklasy->value("ID").toInt(), 2);
        // Class 2 has no file, so its lesson 1 is empty. Matematyka here would mean cells carried
        // over from class 1.
        QCOMPARE(plan.cell(1, 1), QString());
        plan.chooseClass(0);
        QCOMPARE(plan.cell(1, 1), QStringLiteral("Matematyka"));
        plan.window->close();
    }

    // The inner block ended before the reset, so the old Plan's pointers are never used again. The
    // new Plan must find the choice after start(), so it had to reach disk.
    program.app.reset();
    program.start();
    Plan plan(program);
    plan.open();
    QCOMPARE(plan.cell(1, 1), QStringLiteral("Matematyka"));
    plan.window->close();
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestTimetable::typedTextIsCommittedOnEveryWayOut_data()
{
    QTest::addColumn<QString>("wayOut");
    // Each row names one way of leaving a cell editor that still holds uncommitted text.
    QTest::newRow("closing the window") << "close";
    QTest::newRow("another class") << "class";
    QTest::newRow("Drukuj listę") << "print";
}

void TestTimetable::typedTextIsCommittedOnEveryWayOut()
{
    QFETCH(QString, wayOut);
    StartedProgram program;
    addClass(program, 1, "1a");
    addClass(program, 2, "2b");
    program.startSchool();
    Plan plan(program);
    plan.open();

    // Typed, and the editor still open.
    QComboBox *editor = plan.editCell(4, 7);
    QVERIFY(editor);
    // selectAll makes the typed text replace whatever the editor starts with.
    editor->lineEdit()->selectAll();
    typeText(editor->lineEdit(), QStringLiteral("Koło szachowe, sala 3"));

    if (wayOut == "close") {
        plan.window->close();
    } else if (wayOut == "class") {
        plan.chooseClass(1);
        // Class 2 has no file, so lesson 4, day 7 is empty there.
        QCOMPARE(plan.cell(4, 7), QString());
    } else {
        // The printout shows the text typed, in its row and day.
        QStringList printed;
        // This answer runs when the preview opens modally. Rejecting it lets click() return.
        program.answers.then([&](QWidget *modal) {
            auto *preview = qobject_cast<Reports::ReportPreview *>(modal);
            QVERIFY(preview);
            // Report rows start with lesson 1 and day 1 at index 0, so lesson 4, day 7 is
            // rows[3][6]. In the file the same cell is rows.at(4).at(7).
            printed = preview->report().data().rows.value(3);
            preview->reject();
        });
        plan.window->printButton()->click();
        QCOMPARE(printed.value(6), QStringLiteral("Koło szachowe, sala 3"));
    }
    // Whichever way out was taken, the file holds the typed text.
    QCOMPARE(fileRows(program, 1).at(4).at(7), QStringLiteral("Koło szachowe, sala 3"));
    QCOMPARE(program.answers.unexpected(), 0);
    plan.window->close();
}

void TestTimetable::lineBreaksBecomeBlanks()
{
    StartedProgram program;
    addClass(program, 1, "1a");
    program.startSchool();
    Plan plan(program);
    plan.open();

    plan.grid->setFocus();
    plan.grid->setCurrentIndex(plan.model->index(0, 0));
    // The clipboard text carries \r\n, a \x0B and a trailing \n, all inside one cell's paste.
    QGuiApplication::clipboard()->setText(QStringLiteral("Język\r\npolski,\x0B" "grupa 1\n"));
    QTest::keyClick(plan.grid, Qt::Key_V, Qt::ControlModifier);
    // The second route puts a \n straight into the editor's text, and finishEditing commits it.
    QComboBox *editor = plan.editCell(2, 1);
    editor->setEditText(QStringLiteral("Fizyka\nChemia"));
    plan.grid->finishEditing();

    // Each of \r, \n and \x0B becomes one blank, and nothing is trimmed. The result is "Język",
    // two blanks for \r\n, "polski,", one blank for \x0B, "grupa 1", and one blank for the
    // trailing \n.
    const QString pasted = QStringLiteral("Język  polski, grupa 1 ");
    QCOMPARE(plan.cell(1, 1), pasted);
    QCOMPARE(plan.cell(2, 1), QStringLiteral("Fizyka Chemia"));
    const QList<QStringList> rows = fileRows(program, 1);
    QCOMPARE(rows.size(), 17);
    QCOMPARE(rows.at(1).at(1), pasted);

    // Delete empties the cell.
    plan.grid->setCurrentIndex(plan.model->index(0, 0));
    // Delete commits an empty cell at once. The file is read back with no finishEditing in
    // between.
    QTest::keyClick(plan.grid, Qt::Key_Delete);
    QCOMPARE(fileRows(program, 1).at(1).at(1), QString());
    plan.window->close();
}

void TestTimetable::hoursSurviveClosing()
{
    StartedProgram program;
    addClass(program, 1, "1a");
    program.startSchool();
    Plan plan(program);
    plan.open();

    // hourEdits runs from Monday to Sunday and is bound to the columns PON through NDZ.
    DataLineEdit *monday = plan.window->hourEdits().first();
    DataLineEdit *sunday = plan.window->hourEdits().last();
    QCOMPARE(monday->column(), QStringLiteral("PON"));
    QCOMPARE(sunday->column(), QStringLiteral("NDZ"));
    // The hours are typed but never confirmed, so closing the window must post both.
    typeText(monday, QStringLiteral("7:45"));
    typeText(sunday, QStringLiteral("10:00"));
    plan.window->close();
    // Browse means no edit of the hours data set is left pending after the close.
    QCOMPARE(program.app->ndb->tgodz->state(), DataSet::State::Browse);

    QSqlDatabase hours = program.installation.connect("bazadyrplan.fdb");
    QSqlQuery query(hours);
    // Class 1's godziny row must carry exactly what was typed.
    QVERIFY(query.exec("select pon, ndz from godziny where id = 1") && query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("7:45"));
    QCOMPARE(query.value(1).toString(), QStringLiteral("10:00"));
}

void TestTimetable::dropDownListsSubjectsSortedWithDuplicates()
{
    StartedProgram program;
    addClass(program, 1, "1a");
    // The names include a lower-case duplicate and a name starting with Ł.
    addSubjects(program, {"Religia", "matematyka", "Łacina", "Matematyka", "Biologia", "Lekcja wychowawcza"});
    program.startSchool();
    DataSet &subjects = *program.app->ndb->qslprzedm;
    // The subjects data set is moved off its first row, to see whether building the drop-down
    // moves it.
    subjects.moveTo(1);
    Plan plan(program);
    plan.open();

    QComboBox *editor = plan.editCell(1, 3);
    QVERIFY(editor);
    const QStringList items = comboItems(editor);
    // There are six items: duplicates are listed, not merged.
    QCOMPARE(items.size(), 6);
    // Ł sorts between L and M. In plain code-point order it would follow Religia.
    QCOMPARE(items.mid(0, 3), QStringList({"Biologia", "Lekcja wychowawcza", "Łacina"}));
    // The two spellings of matematyka differ only in case, and the test leaves their relative
    // order free, hence the lower-cased join.
    QCOMPARE(items.mid(3, 2).join(',').toLower(), QStringLiteral("matematyka,matematyka"));
    QCOMPARE(items.last(), QStringLiteral("Religia"));
    // The subjects page's current row stays where the user left it.
    QCOMPARE(subjects.currentRow(), 1);
    QCOMPARE(subjects.state(), DataSet::State::Browse);
    plan.window->close();

    // On a cell that holds a subject, opening the list keeps the editor open
    // (the combo box would report the text as chosen and end the edit).
    plan.open();
    plan.window->activateWindow();
    editor = plan.editCell(1, 3);
    // The cell first receives Religia, so the reopened editor starts on an existing subject.
    editor->setEditText(QStringLiteral("Religia"));
    plan.grid->finishEditing();
    editor = plan.editCell(1, 3);
    editor->lineEdit()->setFocus();
    QCoreApplication::processEvents();
    editor->showPopup();
    QCoreApplication::processEvents();
    // The delegate still reports the same open editor, so showing the list did not end the edit.
    QCOMPARE(static_cast<SubjectDelegate *>(plan.grid->itemDelegate())->openEditor(), editor);
    QVERIFY(editor->view()->isVisible());
    editor->hidePopup();
    plan.window->close();
}

void TestTimetable::classesNeverShareCells()
{
    StartedProgram program;
    addClass(program, 1, "1a");
    addClass(program, 2, "2b");
    // Class 1: a wide, long file; class 2: a short one.
    TextGrid wide = TextGrid::fromRows({ClassTimetable::heading});
    // There are 21 grid rows: the heading plus 20 lessons. The cell in column 8 lies one beyond
    // the heading's last column.
    wide.setRowCount(21);
    wide.setCell(20, 8, QStringLiteral("poza planem"));
    wide.setCell(20, 7, QStringLiteral("Niedziela 20"));
    wide.setCell(1, 1, QStringLiteral("Matematyka"));
    QDir(program.installation.folder()).mkpath("plany");
    writeGridFile(wide, fileOf(program, 1));
    // Class 2's file holds only the heading and a single lesson row.
    writeGridFile(TextGrid::fromRows({ClassTimetable::heading, {"", "", "Plastyka"}}), fileOf(program, 2));
    program.startSchool();
    Plan plan(program);
    plan.open();
    // The row count follows the file: 20 lessons, not 16.
    QCOMPARE(plan.model->rowCount(), 20);

    plan.chooseClass(1);
    // Switching must drop class 1's 20 rows and its extra column, leaving one row and seven
    // columns.
    QCOMPARE(plan.model->rowCount(), 1);
    QCOMPARE(plan.model->columnCount(), 7);
    QCOMPARE(plan.cell(1, 1), QString());
    QCOMPARE(plan.cell(1, 2), QStringLiteral("Plastyka"));
    // Class 2's file is not touched by merely showing it.
    QCOMPARE(fileRows(program, 2), TextGrid::fromRows({ClassTimetable::heading, {"", "", "Plastyka"}}).rows());

    plan.chooseClass(0);
    QCOMPARE(plan.model->rowCount(), 20);
    // cell(20, 7) is file row 20, column 7, still there after switching back.
    QCOMPARE(plan.cell(20, 7), QStringLiteral("Niedziela 20"));
    plan.window->close();
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestTimetable::failedSaveKeepsTheGridAndShowsOneError()
{
    StartedProgram program;
    addClass(program, 1, "1a");
    addClass(program, 2, "2b");
    // A file where the folder should be: it can be neither made nor used.
    QDir(program.installation.folder()).rmdir("plany");
    writeFile(program.installation.filePath("plany"), "nie folder");
    program.startSchool();
    Plan plan(program);
    plan.open();

    // One OK answer is queued for two failing saves.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    plan.editCell(1, 1)->setEditText(QStringLiteral("Fizyka"));
    plan.grid->finishEditing();
    plan.editCell(2, 1)->setEditText(QStringLiteral("Chemia"));
    plan.grid->finishEditing();
    // Both edits fail to save, yet exactly one message box is expected.
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    QCOMPARE(program.answers.messageBoxes().first().headline, QStringLiteral("Nie udało się zapisać planu zajęć."));
    QCOMPARE(program.answers.messageBoxes().first().details,
             QStringLiteral("Nie można utworzyć pliku „%1”. Część ścieżki nie jest folderem.").arg(fileOf(program, 1)));
    auto *status = plan.window->findChild<QLabel *>("saveStatus");
    // The saveStatus label stays shown while saving fails.
    QVERIFY(status->isVisibleTo(plan.window));

    // Another class and back: what was typed is still there.
    plan.chooseClass(1);
    QCOMPARE(plan.cell(1, 1), QString());
    plan.chooseClass(0);
    // What was typed is kept in the window across class switches, although no file could be
    // written.
    QCOMPARE(plan.cell(1, 1), QStringLiteral("Fizyka"));
    QCOMPARE(plan.cell(2, 1), QStringLiteral("Chemia"));
    plan.window->close();
    QCOMPARE(program.answers.unexpected(), 0);

    // Once the folder can be made, the next opening writes it all.
    QFile::remove(program.installation.filePath("plany"));
    // With the plain file gone, plany can now be made as a folder.
    plan.open();
    plan.chooseClass(1);
    // Chemia at lesson 2, day 1 (rows.at(2).at(1)) shows the kept grid reached the file. The
    // status label must then be hidden.
    QCOMPARE(fileRows(program, 1).at(2).at(1), QStringLiteral("Chemia"));
    QVERIFY(!status->isVisibleTo(plan.window));
    plan.window->close();
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestTimetable::unreadableFileIsNeverReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // how the error box's text begins, %1 the file
    const QString refused = QStringLiteral("Nie można odczytać planu zajęć z pliku „%1”. ");
    const QString notAFile = QStringLiteral("Nie można otworzyć pliku „%1”. To nie jest zwykły plik");
    // The file is 255 MB, against the 1 MB limit the message names.
    QTest::newRow("255 MB") << "huge" << refused + "Plik jest większy niż 1 MB.";
    QTest::newRow("named pipe") << "fifo" << notAFile;
    QTest::newRow("link to /dev/zero") << "zero" << notAFile;
    QTest::newRow("fields that cannot be told apart") << "ambiguous" << refused + "Nie wiadomo";
    // The file holds 1001 newline characters, one more than the 1000-row limit.
    QTest::newRow("1001 rows") << "rows" << refused + "Plik ma więcej niż 1000 wierszy.";
}

void TestTimetable::unreadableFileIsNeverReplaced()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);

    StartedProgram program;
    addClass(program, 1, "1a");
    addClass(program, 2, "2b");
    QDir(program.installation.folder()).mkpath("plany");
    // Class 2 has a readable file, so the test can check that the window recovers after a switch.
    writeGridFile(TextGrid::fromRows({ClassTimetable::heading, {"", "Matematyka"}}), fileOf(program, 2));
    const QString path = fileOf(program, 1);
    if (kind == "huge") {
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // resize gives the file its size without writing any content.
        QVERIFY(huge.resize(255LL * 1024 * 1024));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == "ambiguous") {
        writeFile(path, "Lekcja;Poniedziałek-Wtorek\r\n1;Matematyka;Fizyka\r\n");
    } else {
        writeFile(path, QByteArray(1001, '\n'));
    }
    // Captured before startup, so any write during the run shows up as a change of size, time or
    // link status.
    const QFileInfo before(path);
    program.startSchool();
    Plan plan(program);

    // Shown at once, without waiting on the file and without filling memory.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    plan.open();
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    QCOMPARE(program.answers.messageBoxes().first().headline, QStringLiteral("Nie udało się wczytać planu zajęć."));
    const QString shown = program.answers.messageBoxes().first().details;
    // Only the beginning of the text is compared, with the path filled into %1. The rest of the
    // text is left free.
    QVERIFY2(shown.startsWith(message.arg(path)), qPrintable(shown));
    // A failed load leaves an empty, disabled grid that holds no class.
    QCOMPARE(plan.model->rowCount(), 0);
    QVERIFY(!plan.grid->isEnabled());
    QVERIFY(!plan.window->timetable().holdsClass());

    plan.chooseClass(1);
    QCOMPARE(plan.cell(1, 1), QStringLiteral("Matematyka"));
    QVERIFY(plan.grid->isEnabled());
    plan.window->close();
    // Never written over.
    const QFileInfo after(path);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.lastModified(), before.lastModified());
    // For the /dev/zero case, the path must still be a link afterwards.
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestTimetable::emptyFileIsReportedAndReplaced()
{
    StartedProgram program;
    addClass(program, 1, "1a");
    QDir(program.installation.folder()).mkpath("plany");
    writeFile(fileOf(program, 1), QByteArray("\xFF\xFE"));
    program.startSchool();
    Plan plan(program);

    program.answers.then(ModalAnswers::pressOkInMessageBox());
    plan.open();
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    QCOMPARE(program.answers.messageBoxes().first().details,
             QStringLiteral("Plik „%1” jest pusty.").arg(fileOf(program, 1)));
    // After the report, the class still gets its 16 placeholder lessons.
    QCOMPARE(plan.model->rowCount(), 16);

    plan.editCell(1, 1)->setEditText(QStringLiteral("Geografia"));
    plan.grid->finishEditing();
    // The first edit replaces the file with a full grid of 17 lines.
    QCOMPARE(fileRows(program, 1).size(), 17);
    plan.window->close();
}

void TestTimetable::enterEditsAndCommitsWithoutPrinting()
{
    StartedProgram program;
    addClass(program, 1, "1a");
    program.startSchool();
    Plan plan(program);
    plan.open();
    plan.window->activateWindow();

    // Enter opens the cell's editor; typed text and Enter again commit it.
    plan.grid->setFocus();
    plan.grid->setCurrentIndex(plan.model->index(1, 2));
    // Return on the grid opens the cell editor rather than pressing any window button.
    QTest::keyClick(plan.grid, Qt::Key_Return);
    QComboBox *editor = static_cast<SubjectDelegate *>(plan.grid->itemDelegate())->openEditor();
    QVERIFY(editor);
    typeText(editor->lineEdit(), QStringLiteral("Fizyka"));
    QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(plan.cell(2, 3), QStringLiteral("Fizyka"));
    QCOMPARE(fileRows(program, 1).at(2).at(3), QStringLiteral("Fizyka"));
    // Enter on a cell again, and in an hours edit: still no printout.
    QTest::keyClick(plan.grid, Qt::Key_Return);
    plan.grid->finishEditing();
    QTest::keyClick(plan.window->hourEdits().first(), Qt::Key_Return);

    QCOMPARE(program.answers.unexpected(), 0);
    QSqlDatabase staging = program.installation.connect("bazadyrplan.fdb");
    QSqlQuery count(staging);
    // This test takes an empty plang table and a non-default print button as the sign that no
    // printout was started.
    QVERIFY(count.exec("select count(*) from plang") && count.next());
    QCOMPARE(count.value(0).toInt(), 0);
    QVERIFY(!plan.window->printButton()->isDefault());
    plan.window->close();
}

void TestTimetable::longClassListKeepsTheRowMarker()
{
    StartedProgram program;
    // Three hundred classes are more than the class grid can show, which forces a vertical scroll
    // bar.
    for (int id = 1; id <= 300; ++id)
        exec(program.db(), "insert into klasy (id, klasa) values (?, ?)", {id, QStringLiteral("%1a").arg(id)});
    program.startSchool();
    Plan plan(program);
    plan.open();

    DataGrid *classes = plan.window->classGrid();
    // Row 299 is the last row, counting from 0.
    classes->moveToRow(299);
    QCoreApplication::processEvents();
    QVERIFY(classes->verticalScrollBar()->isVisible());
    QVERIFY(!classes->horizontalScrollBar()->isVisible());
    // The marker column stands at the left edge, the class column fits.
    QCOMPARE(classes->columnViewportPosition(0), 0);
    // The class column's right edge must stay inside the viewport, matching the absence of a
    // horizontal scroll bar.
    QVERIFY(classes->columnViewportPosition(1) + classes->columnWidth(1) <= classes->viewport()->width());
    plan.window->close();
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestTimetable::subjectDialog_data()
{
    QTest::addColumn<QString>("action"); // "add" or "edit"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("subjects");

    QTest::newRow("add, OK") << "add" << "Plastyka" << "ok" << QStringList{"Plastyka", "Religia"};
    // With nothing typed, replaceText is skipped, and the new row keeps an empty name. Sorted by
    // nazwa, that empty name comes before Religia.
    QTest::newRow("add, OK without typing") << "add" << "" << "ok" << QStringList{"", "Religia"};
    QTest::newRow("add, Anuluj") << "add" << "Plastyka" << "anuluj" << QStringList{"Religia"};
    // Editing replaces Religia, so only one subject is left.
    QTest::newRow("edit, OK") << "edit" << "Etyka" << "ok" << QStringList{"Etyka"};
    QTest::newRow("edit, Anuluj") << "edit" << "Etyka" << "anuluj" << QStringList{"Religia"};
    // Esc must act like Anuluj: nothing is stored.
    QTest::newRow("edit, Esc") << "edit" << "Etyka" << "esc" << QStringList{"Religia"};
}

void TestTimetable::subjectDialog()
{
    QFETCH(QString, action);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QStringList, subjects);

    StartedProgram program;
    addSubjects(program, {"Religia"});
    program.startSchool();
    auto *page = program.named<SubjectsPage>("AdvOfficePage5");
    QVERIFY(page);
    // The page, grid and dialog are found by object name, and these checks keep those names fixed.
    QCOMPARE(page->subjectGrid()->objectName(), QStringLiteral("DBAdvGrid12"));
    QCOMPARE(page->subjectGrid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nazwa zajęć"));

    int rowsWhileOpen = 0;
    program.answers.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<SubjectDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("Form16"));
        QCOMPARE(dialog->title(), QStringLiteral("  Zajęcia"));
        // Counted while the dialog is open. Adding has already put a second row in the grid, and
        // editing has not, as checked after the click.
        rowsWhileOpen = page->subjectGrid()->model()->rowCount();
        if (!typed.isEmpty())
            replaceText(dialog->nameEdit(), typed);
        if (button == "ok")
            dialog->confirmButton()->click();
        else if (button == "anuluj")
            dialog->cancelButton()->click();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    const QString buttonName = action == "add" ? "addSubjectButton" : "editSubjectButton";
    // The click runs the dialog modally. The queued answer fills it in and closes it before
    // click() returns.
    page->findChild<QPushButton *>(buttonName)->click();

    // pending() being 0 confirms the queued answer was used.
    QCOMPARE(program.answers.pending(), 0);
    QVERIFY(!program.app->Form16->isVisible());
    QCOMPARE(rowsWhileOpen, action == "add" ? 2 : 1);
    DataSet &qslprzedm = *program.app->ndb->qslprzedm;
    // Whatever button closed the dialog, the data set must not be left in the middle of an edit.
    QCOMPARE(qslprzedm.state(), DataSet::State::Browse);
    QSqlQuery query(program.db());
    QVERIFY(query.exec("select nazwa from slprzedmioty order by nazwa"));
    QStringList stored;
    while (query.next())
        stored << query.value(0).toString();
    QCOMPARE(stored, subjects);
    // The data set's record count must match the table, so it has picked up the insert or edit.
    QCOMPARE(qslprzedm.recordCount(), subjects.size());
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestTimetable::deleteSubjectAsksFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("Ok") << "okButton" << QStringList{"Biologia", "Religia"};
    // Ok removes Matematyka. Anuluj keeps all three subjects.
    QTest::newRow("Anuluj") << "cancelButton" << QStringList{"Biologia", "Matematyka", "Religia"};
}

void TestTimetable::deleteSubjectAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, left);

    StartedProgram program;
    addClass(program, 1, "1a");
    addSubjects(program, {"Religia", "Matematyka", "Biologia"});
    program.startSchool();
    auto *page = program.named<SubjectsPage>("AdvOfficePage5");
    // Row 1 is Matematyka whether the grid keeps insertion order or sorts by name. That is the
    // subject the Ok row expects to be gone.
    page->subjectGrid()->moveToRow(1);

    // The timetable's drop-down reads every subject in between.
    Plan plan(program);
    plan.open();
    // The drop-down reads every subject while the page sits on row 1. The deletion must still hit
    // Matematyka.
    QVERIFY(plan.editCell(1, 1));
    plan.window->close();

    QString question;
    program.answers.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<ConfirmDialog *>(modal);
        QVERIFY(dialog);
        // The caption is saved before the answer is given, so the question can be checked after
        // click() returns.
        question = dialog->caption();
        dialog->findChild<QPushButton *>(answer)->click();
    });
    page->findChild<QPushButton *>("deleteSubjectButton")->click();
    QCOMPARE(question, QStringLiteral("Chcesz usunąć zajęcia?"));

    QSqlQuery query(program.db());
    QVERIFY(query.exec("select nazwa from slprzedmioty order by nazwa"));
    QStringList stored;
    while (query.next())
        stored << query.value(0).toString();
    // The names are read back sorted, so the comparison does not depend on the grid's order.
    QCOMPARE(stored, left);
    QCOMPARE(program.answers.unexpected(), 0);
}

// QTEST_MAIN creates the application object the widgets need and runs each private slot in turn.
QTEST_MAIN(TestTimetable)
#include "tst_timetable.moc"
