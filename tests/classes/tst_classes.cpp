// Classes and pupils: what the class dialog writes for a new class and for an
// edited one, the pupils shown for the selected class and their dialog, the
// notes kept when the pupil is left, the actions that need a class, and what
// deleting a class or a pupil removes.

#include "application.h"
#include "classdialog.h"
#include "confirmdialog.h"
#include "datagrid.h"
#include "dataedits.h"
#include "datamodule.h"
#include "institutiontypedialog.h"
#include "mainwindow.h"
#include "pupildialog.h"
#include "programhelpers.h"
#include "pupilspage.h"
#include "sqlhelpers.h"
#include "startedprogram.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

using namespace Ferolin;

namespace {

// The school wording of the refusal to delete a class that still has pupils; deleteClass_data and
// the school row of refusalWordedForTheInstitution_data both expect exactly this text, while a
// preschool expects the group and children wording instead.
const QString deleteWithPupils =
    QStringLiteral("Nie można usunąć klasy, do której należą uczniowie. Usuń najpierw jej uczniów.");

// Writes a class straight into the database, then moves gen_klasy_id up to the class's id.
// Example: with the generator at 0, addClass(program, 5, "1a") reads 0 and adds 5, so the next
// class the dialog writes draws 6, as newClass_data expects. Adding ids 1 then 2 leaves it at 2,
// which editClass checks.
void addClass(StartedProgram &program, int id, const QString &symbol)
{
    exec(program.db(), "insert into klasy (id, klasa) values (?, ?)", {id, symbol});
    // The generator goes on from the highest class, as it would have.
    const int drawn = program.scalar("select gen_id(gen_klasy_id, 0) from rdb$database").toInt();
    // The generator is only ever moved forward: an id at or below the value already drawn leaves
    // it where it is.
    if (id > drawn)
        program.scalar(QStringLiteral("select gen_id(gen_klasy_id, %1) from rdb$database").arg(id - drawn));
}

// The pupil's class goes into idu and the name into nazwisko; no notes are written, so notatki
// stays null until the page posts some.
void addPupil(StartedProgram &program, int classId, const QString &name)
{
    exec(program.db(), "insert into uczniowie (idu, nazwisko) values (?, ?)", {classId, name});
}

// A class as the program leaves it: its 16 timetable rows, its hours row and,
// if asked, its timetable file.
void addTimetable(StartedProgram &program, QSqlDatabase plan, int classId, bool withFile)
{
    // ClassDialog::timetableRows rows in planl of the main database, each holding only the class
    // id, as the class dialog would leave them.
    for (int i = 0; i < ClassDialog::timetableRows; ++i)
        exec(program.db(), "insert into planl (idp) values (?)", {classId});
    // The hours row goes to the other database file through the plan connection, not program.db();
    // deleteClass and refusedHoursDeleteKeepsTheWholeClass count it there by id.
    exec(plan, "insert into godziny (id, pon) values (?, '8:00')",
         {classId});
    // The file plany/<id> holds a single newline: the tests only check whether it exists, never
    // what it holds.
    if (withFile) {
        QFile file(program.installation.filePath(QStringLiteral("plany/%1").arg(classId)));
        // A failed QVERIFY here marks the test failed and returns from this helper only; the
        // caller goes on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\n");
    }
}

// The first column of the query's first row as an int; used for counts and also for single values
// such as the generator or a class id.
int count(StartedProgram &program, const QString &sql)
{
    return program.scalar(sql).toInt();
}

// gen_id with an increment of 0 reads the generator's current value without drawing a key.
int generatorValue(StartedProgram &program)
{
    return count(program, "select gen_id(gen_klasy_id, 0) from rdb$database");
}

// The planl rows of one class; the id is formatted into the SQL text rather than bound.
int timetableRowsOf(StartedProgram &program, int classId)
{
    return count(program, QStringLiteral("select count(*) from planl where idp = %1").arg(classId));
}

// The pupils page's widgets, found by their names as the user's view of them.
struct Pupils
{
    // Every widget is looked up once, by object name, when the page has been shown; the struct
    // holds plain pointers into the program's windows, so it is only used while that
    // StartedProgram lives.
    explicit Pupils(StartedProgram &program)
        : page(program.named("AdvOfficePage2"))
        , AdvGlowButton38(program.named<QPushButton>("AdvGlowButton38"))
        // The timetable window has a class list of the same name.
        , DBAdvGrid8(page->findChild<DataGrid *>("DBAdvGrid8"))
        , DBAdvGrid2(page->findChild<DataGrid *>("DBAdvGrid2"))
        , notesLabel(program.named<QLabel>("notesLabel"))
        , DBAdvMemo2(program.named<DataMemo>("DBAdvMemo2"))
        , AdvGlowButton23(program.named<QPushButton>("AdvGlowButton23"))
        , AdvGlowButton24(program.named<QPushButton>("AdvGlowButton24"))
        , AdvGlowButton25(program.named<QPushButton>("AdvGlowButton25"))
        , AdvGlowButton27(program.named<QPushButton>("AdvGlowButton27"))
        , AdvGlowButton28(program.named<QPushButton>("AdvGlowButton28"))
        , AdvGlowButton29(program.named<QPushButton>("AdvGlowButton29"))
    {}

    // Searches only under the pupils page; the tests use it for buttons whose names come from test
    // data.
    template<typename Widget>
    Widget findChild(const QString &name) const
    {
        return page->findChild<Widget>(name);
    }

    // The pupils page, AdvOfficePage2; the root for findChild and for the tab text checked in
    // preschoolWording.
    QWidget *page;
    QPushButton *AdvGlowButton38; // "Plan zajęć"
    DataGrid *DBAdvGrid8; // classes
    DataGrid *DBAdvGrid2; // pupils
    // Its text is checked in preschoolWording, where it keeps the school wording.
    QLabel *notesLabel;
    // The current pupil's notes: read-only while the current class has no pupil, and posted when
    // another pupil or class is chosen.
    DataMemo *DBAdvMemo2;
    QPushButton *AdvGlowButton23; // "Dodaj klasę"
    QPushButton *AdvGlowButton24; // "Edytuj klasę"
    QPushButton *AdvGlowButton25; // "Usuń klasę"
    QPushButton *AdvGlowButton27; // "Dodaj ucznia"
    QPushButton *AdvGlowButton28; // "Edytuj ucznia"
    QPushButton *AdvGlowButton29; // "Usuń ucznia"
};

// Each pair names a pager and the page to make current in it: first the outer tab, then the pupils
// page inside it; a fresh Pupils is built afterwards.
Pupils showPupilsPage(StartedProgram &program)
{
    showPage(program, {{"fdf", "AdvSmoothTabPager12"}, {"AdvOfficePager1", "AdvOfficePage2"}});
    return Pupils(program);
}

// Header of the first data column, one past the row indicator column.
QString headerOf(DataGrid *grid)
{
    return grid->model()->headerData(DataGridModel::IndicatorColumn + 1, Qt::Horizontal).toString();
}

} // namespace

// Each test builds its own StartedProgram and writes its data before startSchool or start, so the
// program reads it when it starts. Answers for modal windows are queued on program.answers before
// the click that opens them; once the click returns, pending() must be 0.
class TestClasses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newClass_data();
    void newClass();
    void refusedTimetableRowWritesNothing();
    void editClass_data();
    void editClass();

    void pupilsFollowTheClassInNameOrder();
    void pupilDialog_data();
    void pupilDialog();
    void editOnAClassWithoutPupilsSaysSo();
    void notesStoredWhenThePupilIsLeft_data();
    void notesStoredWhenThePupilIsLeft();

    void needsAClass_data();
    void needsAClass();
    void timetableOfTheCurrentClass();

    void deleteClass_data();
    void deleteClass();
    void refusedHoursDeleteKeepsTheWholeClass();
    void deletePupil_data();
    void deletePupil();
    void deleteOnEmptyList_data();
    void deleteOnEmptyList();

    void preschoolWording();
    void refusalWordedForTheInstitution_data();
    void refusalWordedForTheInstitution();
    void notesNeedAPupil();
};

// typed "-" leaves the symbol field untouched; how names the dialog button passed to inDialog;
// classes is the expected klasy list in id order; generator is gen_klasy_id afterwards.
void TestClasses::newClass_data()
{
    QTest::addColumn<QString>("typed"); // "-": nothing typed
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<int>("generator");

    // addClass(5) left the generator at 5: OK draws 6, while Anuluj draws nothing and leaves 5.
    QTest::newRow("OK") << "3c" << "ok" << QStringList{"1a", "3c"} << 6;
    // The dialog checks nothing: the class is written without a symbol.
    QTest::newRow("OK without a symbol") << "-" << "ok" << QStringList{"1a", "<null>"} << 6;
    QTest::newRow("Anuluj") << "3c" << "anuluj" << QStringList{"1a"} << 5;
}

// One class, 5, with one pupil, then a new class through "Dodaj klasę". Afterwards only the new
// class, 6, has timetable rows, every dataset is back in Browse, and the grids show either the new
// empty class as current or class 5's pupil again.
void TestClasses::newClass()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QStringList, classes);
    QFETCH(int, generator);

    StartedProgram program;
    addClass(program, 5, "1a");
    addPupil(program, 5, "Nowak Anna");
    program.startSchool();
    const Pupils page = showPupilsPage(program);
    DataModule &ndb = *program.app->ndb;

    // Runs while the class dialog is modal; the dataset is already in Insert, but no key has been
    // drawn yet.
    program.answers.then([&](QWidget *modal) {
        QCOMPARE(modal, program.app->Form4);
        QCOMPARE(ndb.tklasy->state(), DataSet::State::Insert);
        // The key is drawn when the class is written, not before.
        QCOMPARE(generatorValue(program), 5);
        if (typed != "-")
            typeText(program.app->Form4->findChild<DataLineEdit *>("klasa"), typed);
        inDialog(how)(modal);
    });
    page.AdvGlowButton23->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.seen().size(), 1);
    QCOMPARE(rows(program, "select klasa from klasy order by id"), classes);
    QCOMPARE(generatorValue(program), generator);
    // The new class alone has its timetable rows, exactly 16 of them.
    QCOMPARE(count(program, "select count(*) from planl"), how == "ok" ? 16 : 0);
    QCOMPARE(timetableRowsOf(program, 6), how == "ok" ? 16 : 0);
    for (DataSet *dataSet : {ndb.tklasy, ndb.tplan, ndb.quczniowie})
        QCOMPARE(dataSet->state(), DataSet::State::Browse);

    QCOMPARE(gridTexts(page.DBAdvGrid8).size(), classes.size());
    if (how == "ok") {
        // The new class is the current one, without pupils yet.
        QCOMPARE(ndb.tklasy->value("ID").toInt(), 6);
        QCOMPARE(gridTexts(page.DBAdvGrid2), QStringList());
    } else {
        QCOMPARE(gridTexts(page.DBAdvGrid2), QStringList{"Nowak Anna"});
    }
}

// A trigger refuses a planl insert while gen_planl_block is above 0 and planl already holds 5
// rows, so the sixth of the new class's 16 rows fails. The expected order is the dialog, the error
// box, then the same dialog again; the second OK succeeds.
void TestClasses::refusedTimetableRowWritesNothing()
{
    StartedProgram program;
    // The database refuses timetable rows beyond the fifth while blocked.
    exec(program.db(), "create exception e_planl_blocked 'Plan zablokowany'");
    exec(program.db(), "create sequence gen_planl_block");
    exec(program.db(), "create trigger t_planl_block for planl before insert as begin "
                       "if (gen_id(gen_planl_block, 0) > 0 and (select count(*) from planl) >= 5) "
                       "then exception e_planl_blocked; end");
    // Turns the block on before the program starts.
    program.scalar("select gen_id(gen_planl_block, 1) from rdb$database");
    program.startSchool();
    const Pupils page = showPupilsPage(program);
    ClassDialog *dialog = program.app->Form4;

    bool stillOpen = false;
    program.answers
        .then([&](QWidget *) {
            typeText(dialog->findChild<DataLineEdit *>("klasa"), "1a");
            dialog->confirmButton()->click();
        })
        .then([&](QWidget *box) {
            // Turns the block off before the box is closed, so the second OK in the next answer
            // can write all 16 rows.
            program.scalar("select gen_id(gen_planl_block, -1) from rdb$database");
            ModalAnswers::pressOkInMessageBox()(box);
        })
        .then([&](QWidget *modal) {
            // Neither the class nor the rows before the refused one are
            // written; the class is still pending with what was typed.
            stillOpen = modal == dialog;
            QCOMPARE(count(program, "select count(*) from klasy"), 0);
            QCOMPARE(count(program, "select count(*) from planl"), 0);
            QCOMPARE(program.app->ndb->tklasy->state(), DataSet::State::Insert);
            QCOMPARE(dialog->findChild<DataLineEdit *>("klasa")->text(), QStringLiteral("1a"));
            dialog->confirmButton()->click();
        });
    page.AdvGlowButton23->click();

    QVERIFY(stillOpen);
    QCOMPARE(program.answers.pending(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.contains("Plan zablokowany"), qPrintable(boxes[0].text));
    QVERIFY(!dialog->isVisible());
    // The second OK wrote the whole, under the key it drew (the engine never
    // gives back the first one).
    QCOMPARE(rows(program, "select klasa from klasy"), QStringList{"1a"});
    const int id = program.app->ndb->tklasy->value("ID").toInt();
    // count reads the only class's id here; comparing it with the dataset's current ID shows that
    // the written class is the current one.
    QCOMPARE(count(program, "select id from klasy"), id);
    QCOMPARE(timetableRowsOf(program, id), ClassDialog::timetableRows);
    QCOMPARE(count(program, "select count(*) from planl"), ClassDialog::timetableRows);
    QCOMPARE(program.app->ndb->tplan->state(), DataSet::State::Browse);
}

// The class dialog's button, and the symbol stored for class 1 afterwards.
void TestClasses::editClass_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("stored");

    QTest::newRow("OK") << "ok" << "1b";
    QTest::newRow("Anuluj") << "anuluj" << "1a";
}

// Two classes, each with its timetable rows and hours row but no file. Editing class 1 must change
// only its symbol: the generator stays at 2 and planl keeps 2 × 16 rows.
void TestClasses::editClass()
{
    QFETCH(QString, how);
    QFETCH(QString, stored);

    StartedProgram program;
    QSqlDatabase plan = program.installation.connect("bazadyrplan.fdb");
    addClass(program, 1, "1a");
    addTimetable(program, plan, 1, false);
    addClass(program, 2, "2b");
    addTimetable(program, plan, 2, false);
    program.startSchool();
    const Pupils page = showPupilsPage(program);
    DataModule &ndb = *program.app->ndb;
    // Moves through the grid so that the first class ends up current, selected by clicks.
    clickRow(page.DBAdvGrid8, 1);
    clickRow(page.DBAdvGrid8, 0);

    program.answers.then([&](QWidget *modal) {
        QCOMPARE(modal, program.app->Form4);
        // Opened on the current class as it is; typing starts the edit.
        QCOMPARE(program.app->Form4->findChild<DataLineEdit *>("klasa")->text(), QStringLiteral("1a"));
        QCOMPARE(ndb.tklasy->state(), DataSet::State::Browse);
        // The dataset stays in Browse until the text changes, and the change itself puts it in
        // Edit.
        replaceText(program.app->Form4->findChild<DataLineEdit *>("klasa"), "1b");
        QCOMPARE(ndb.tklasy->state(), DataSet::State::Edit);
        inDialog(how)(modal);
    });
    page.AdvGlowButton24->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.seen().size(), 1);
    QCOMPARE(rows(program, "select klasa from klasy order by id"), (QStringList{stored, "2b"}));
    QCOMPARE(gridTexts(page.DBAdvGrid8), (QStringList{stored, "2b"}));
    // No new class, no key drawn, no timetable rows added.
    QCOMPARE(generatorValue(program), 2);
    QCOMPARE(timetableRowsOf(program, 1), ClassDialog::timetableRows);
    QCOMPARE(count(program, "select count(*) from planl"), 2 * ClassDialog::timetableRows);
    QCOMPARE(ndb.tklasy->state(), DataSet::State::Browse);
    QCOMPARE(ndb.tplan->state(), DataSet::State::Browse);
}

// Pupils are inserted out of order; the expected list puts Łukasik after Lis and Żak last. The
// third class has no pupils, so its list is empty, and two Up keys from row 2 return to the first
// class.
void TestClasses::pupilsFollowTheClassInNameOrder()
{
    StartedProgram program;
    addClass(program, 1, "1a");
    addClass(program, 2, "2b");
    addClass(program, 3, "3c");
    for (const char *name : {"Żak Ola", "Nowak Anna", "Łukasik Piotr", "Adamski Jan", "Lis Ewa"})
        addPupil(program, 1, name);
    for (const char *name : {"Wróbel Marek", "Cichy Adam"})
        addPupil(program, 2, name);
    program.startSchool();
    const Pupils page = showPupilsPage(program);

    QCOMPARE(gridTexts(page.DBAdvGrid8), (QStringList{"1a", "2b", "3c"}));
    const QStringList firstClass = {"Adamski Jan", "Lis Ewa", "Łukasik Piotr", "Nowak Anna", "Żak Ola"};
    QCOMPARE(gridTexts(page.DBAdvGrid2), firstClass);
    clickRow(page.DBAdvGrid8, 1);
    QCOMPARE(gridTexts(page.DBAdvGrid2), (QStringList{"Cichy Adam", "Wróbel Marek"}));
    clickRow(page.DBAdvGrid8, 2);
    QCOMPARE(gridTexts(page.DBAdvGrid2), QStringList());
    // The keyboard moves the class as a click does.
    QTest::keyClick(page.DBAdvGrid8, Qt::Key_Up);
    QTest::keyClick(page.DBAdvGrid8, Qt::Key_Up);
    QCOMPARE(gridTexts(page.DBAdvGrid2), firstClass);
}

// button is the page button clicked; before are the second class's pupils; after is its expected
// list, sorted by name.
void TestClasses::pupilDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("after");

    const QStringList one = {"Nowak Anna"};
    // Adding inserts a second pupil; editing renames the only one.
    QTest::newRow("add, OK") << "AdvGlowButton27" << one << "Kowalski Jan" << "ok"
                             << QStringList{"Kowalski Jan", "Nowak Anna"};
    QTest::newRow("add, Anuluj") << "AdvGlowButton27" << one << "Kowalski Jan" << "anuluj" << one;
    QTest::newRow("edit, OK") << "AdvGlowButton28" << one << "Nowak Anna Maria" << "ok"
                              << QStringList{"Nowak Anna Maria"};
    QTest::newRow("edit, Anuluj") << "AdvGlowButton28" << one << "Nowak Anna Maria" << "anuluj" << one;
}

// Class 2 is made current and has no pupils, so "Edytuj ucznia" shows only the message box: the
// pupils dataset never leaves Browse and class 1's pupil is untouched.
void TestClasses::editOnAClassWithoutPupilsSaysSo()
{
    // Nothing to edit: said before the dialog opens; a new pupil is added by
    // "Dodaj ucznia".
    StartedProgram program;
    addClass(program, 1, "1a");
    addPupil(program, 1, "Zieliński Tomasz");
    addClass(program, 2, "2b");
    program.startSchool();
    const Pupils page = showPupilsPage(program);
    clickRow(page.DBAdvGrid8, 1);
    QCOMPARE(program.app->ndb->tklasy->value("ID").toInt(), 2);

    program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.findChild<QPushButton *>("AdvGlowButton28")->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.seen().size(), 1);
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    QCOMPARE(program.answers.messageBoxes()[0].text, QStringLiteral("Lista jest pusta: nie ma czego edytować."));
    QCOMPARE(program.app->ndb->quczniowie->state(), DataSet::State::Browse);
    QCOMPARE(rows(program, "select nazwisko from uczniowie"), QStringList{"Zieliński Tomasz"});
}

// Class 1's pupil must survive every row; the dialog works on class 2, chosen by clicking it.
void TestClasses::pupilDialog()
{
    QFETCH(QString, button);
    QFETCH(QStringList, before);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QStringList, after);

    // The pupils belong to the second class, chosen on the page.
    StartedProgram program;
    addClass(program, 1, "1a");
    addPupil(program, 1, "Zieliński Tomasz");
    addClass(program, 2, "2b");
    for (const QString &name : before)
        addPupil(program, 2, name);
    program.startSchool();
    const Pupils page = showPupilsPage(program);
    DataModule &ndb = *program.app->ndb;
    clickRow(page.DBAdvGrid8, 1);

    program.answers.then([&](QWidget *modal) {
        QCOMPARE(modal, program.app->uczn);
        PupilDialog *dialog = program.app->uczn;
        // The edit dialog opens on the only pupil's name (before.value(0)); the add dialog opens
        // empty.
        QCOMPARE(dialog->findChild<DataLineEdit *>("nazwisko")->text(), button == "AdvGlowButton28" ? before.value(0) : QString());
        replaceText(dialog->findChild<DataLineEdit *>("nazwisko"), typed);
        inDialog(how)(modal);
    });
    page.findChild<QPushButton *>(button)->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.seen().size(), 1);
    QCOMPARE(rows(program, "select nazwisko from uczniowie where idu = 2 order by nazwisko"), after);
    // "is distinct from 2" also counts pupils whose idu is null, so a pupil written without a
    // class would show up here.
    QCOMPARE(rows(program, "select nazwisko from uczniowie where idu is distinct from 2"),
             QStringList{"Zieliński Tomasz"});
    QStringList shown = gridTexts(page.DBAdvGrid2);
    // Sorted before comparing, so only the names shown matter here, not their order in the grid.
    shown.sort();
    QCOMPARE(shown, after);
    QCOMPARE(ndb.quczniowie->state(), DataSet::State::Browse);
    // The current class is still class 2 after the dialog closes.
    QCOMPARE(ndb.tklasy->value("ID").toInt(), 2);
}

void TestClasses::notesStoredWhenThePupilIsLeft_data()
{
    QTest::addColumn<QString>("leaveBy");
    QTest::newRow("another pupil") << "pupil";
    QTest::newRow("another class") << "class";
}

// Notes typed for the first pupil are posted when the user leaves that pupil, either by clicking
// another pupil or another class.
void TestClasses::notesStoredWhenThePupilIsLeft()
{
    QFETCH(QString, leaveBy);

    StartedProgram program;
    addClass(program, 1, "1a");
    addPupil(program, 1, "Adamski Jan");
    addPupil(program, 1, "Bąk Ewa");
    addClass(program, 2, "2b");
    addPupil(program, 2, "Cichy Piotr");
    program.startSchool();
    const Pupils page = showPupilsPage(program);
    DataModule &ndb = *program.app->ndb;
    // Class 1 has pupils, so the memo takes typing; it does not wrap lines.
    QVERIFY(!page.DBAdvMemo2->wordWrap());
    QVERIFY(!page.DBAdvMemo2->isReadOnly());

    typeText(page.DBAdvMemo2, "Alergia");
    // Return adds a line break to the notes rather than posting them: the stored text is
    // "Alergia\nna orzechy".
    QTest::keyClick(page.DBAdvMemo2, Qt::Key_Return);
    typeText(page.DBAdvMemo2, "na orzechy");
    QCOMPARE(ndb.quczniowie->state(), DataSet::State::Edit);
    const QString notesOf = "select notatki from uczniowie where nazwisko = 'Adamski Jan'";
    // Still only in the edit buffer: nothing has been written yet.
    QVERIFY(program.scalar(notesOf).isNull());

    if (leaveBy == "pupil") {
        clickRow(page.DBAdvGrid2, 1);
        // The second pupil, Bąk Ewa, has no notes, so the memo is empty.
        QCOMPARE(page.DBAdvMemo2->toPlainText(), QString());
    } else {
        clickRow(page.DBAdvGrid8, 1);
        QCOMPARE(gridTexts(page.DBAdvGrid2), QStringList{"Cichy Piotr"});
    }
    QCOMPARE(program.scalar(notesOf).toString(), QStringLiteral("Alergia\nna orzechy"));
    // Only the pupil who was left got notes; the next pupil's row was not written.
    QCOMPARE(count(program, "select count(*) from uczniowie where notatki is not null"), 1);
    QCOMPARE(ndb.quczniowie->state(), DataSet::State::Browse);

    // Shown again when the pupil is chosen later.
    clickRow(page.DBAdvGrid8, 0);
    clickRow(page.DBAdvGrid2, 0);
    QCOMPARE(page.DBAdvMemo2->toPlainText(), QStringLiteral("Alergia\nna orzechy"));
}

// Buttons that need a current class; the preschool row checks that its refusal keeps the school
// wording.
void TestClasses::needsAClass_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("preschool");

    QTest::newRow("Edytuj klasę") << "AdvGlowButton24" << false;
    QTest::newRow("Dodaj ucznia") << "AdvGlowButton27" << false;
    QTest::newRow("Edytuj ucznia") << "AdvGlowButton28" << false;
    QTest::newRow("Plan zajęć") << "AdvGlowButton38" << false;
    // The message keeps its wording for a preschool.
    QTest::newRow("Dodaj dziecko") << "AdvGlowButton27" << true;
}

// With no class at all, each button shows a plain box: "Dodaj najpierw klasę", titled Ferolin,
// with no icon and only OK. Nothing is written and no dataset leaves Browse.
void TestClasses::needsAClass()
{
    QFETCH(QString, button);
    QFETCH(bool, preschool);

    StartedProgram program;
    // The institution type has to be set before start.
    program.setType(preschool ? TypePreschool : TypeSchool);
    program.start();
    const Pupils page = showPupilsPage(program);
    DataModule &ndb = *program.app->ndb;
    // Notes could not be typed either: they would start a pupil of no class.
    QVERIFY(page.DBAdvMemo2->isReadOnly());

    program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.findChild<QPushButton *>(button)->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.seen().size(), 1);
    const ModalAnswers::Seen box = program.answers.seen().first();
    QCOMPARE(box.className, QStringLiteral("QMessageBox"));
    QCOMPARE(box.text, QStringLiteral("Dodaj najpierw klasę"));
    QCOMPARE(box.title, QStringLiteral("Ferolin"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(count(program, "select count(*) from uczniowie"), 0);
    QCOMPARE(count(program, "select count(*) from klasy"), 0);
    for (DataSet *dataSet : {ndb.tklasy, ndb.quczniowie})
        QCOMPARE(dataSet->state(), DataSet::State::Browse);

    // A class alone is not enough: notes wait for a pupil (notesNeedAPupil).
    program.answers.then(inDialog("ok"));
    page.AdvGlowButton23->click();
    QCOMPARE(count(program, "select count(*) from klasy"), 1);
    QVERIFY(page.DBAdvMemo2->isReadOnly());
}

// "Plan zajęć" opens the timetable window while the class chosen on the page, class 2, is current.
void TestClasses::timetableOfTheCurrentClass()
{
    StartedProgram program;
    addClass(program, 1, "1a");
    addClass(program, 2, "2b");
    program.startSchool();
    const Pupils page = showPupilsPage(program);
    clickRow(page.DBAdvGrid8, 1);

    int currentClass = 0;
    program.answers.then([&](QWidget *modal) {
        QCOMPARE(modal, program.app->plan);
        currentClass = program.app->ndb->tklasy->value("ID").toInt();
        // Rejecting closes the window so that the click returns.
        static_cast<QDialog *>(modal)->reject();
    });
    page.AdvGlowButton38->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.seen().size(), 1);
    QCOMPARE(currentClass, 2);
}

// One class, 1, is deleted or kept, while class 2 beside it must stay whole.
void TestClasses::deleteClass_data()
{
    QTest::addColumn<int>("pupils");
    QTest::addColumn<bool>("notesTyped");   // into the memo of the class without pupils
    QTest::addColumn<QString>("file");      // the class's timetable file: "none", "file", a "folder" in its place
    QTest::addColumn<QString>("answer");    // "" when no question may come
    QTest::addColumn<QString>("message");   // the plain message instead of the question
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("errorShown");

    // With answer "" no question may come; the message row expects its box instead.
    QTest::newRow("Ok") << 0 << false << "file" << "okButton" << "" << true << false;
    QTest::newRow("Ok, no timetable file") << 0 << false << "none" << "okButton" << "" << true << false;
    QTest::newRow("Anuluj") << 0 << false << "file" << "cancelButton" << "" << false << false;
    QTest::newRow("class with pupils") << 3 << false << "file" << "" << deleteWithPupils << false << false;
    // Without a pupil the notes take no typing, and start no pupil.
    QTest::newRow("notes typed without a pupil") << 0 << true << "file" << "okButton" << "" << true << false;
    // The class and its rows are gone; the file that stays is reported.
    QTest::newRow("timetable file cannot be removed") << 0 << false << "folder" << "okButton" << "" << true << true;
}

// Class 1 gets its rows, its hours and, depending on file, a file, a folder in the file's place,
// or nothing, plus the given number of pupils; class 2 gets all of these and must keep them.
void TestClasses::deleteClass()
{
    QFETCH(int, pupils);
    QFETCH(bool, notesTyped);
    QFETCH(QString, file);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(bool, deleted);
    QFETCH(bool, errorShown);

    StartedProgram program;
    QSqlDatabase plan = program.installation.connect("bazadyrplan.fdb");
    addClass(program, 1, "1a");
    addTimetable(program, plan, 1, file == "file");
    const QString timetableFile = program.installation.filePath("plany/1");
    if (file == "folder") {
        // A folder with something inside at the file's path, so it cannot be removed either as a
        // file or as an empty folder.
        QVERIFY(QDir().mkpath(timetableFile + "/inside"));
    }
    for (int i = 0; i < pupils; ++i)
        addPupil(program, 1, QStringLiteral("Uczeń %1").arg(i + 1));
    // Another class, which nothing may touch.
    addClass(program, 2, "2b");
    addTimetable(program, plan, 2, true);
    addPupil(program, 2, "Cichy Piotr");
    program.startSchool();
    const Pupils page = showPupilsPage(program);
    DataModule &ndb = *program.app->ndb;
    // Typed while class 1 is current; with no pupil, the memo is read-only and takes nothing.
    if (notesTyped)
        typeText(page.DBAdvMemo2, "Nowe dziecko");

    if (!message.isEmpty()) {
        program.answers.then([](QWidget *modal) {
            // A question where the message belongs is turned down, not left open.
            if (!qobject_cast<QMessageBox *>(modal))
                static_cast<QDialog *>(modal)->reject();
            ModalAnswers::pressOkInMessageBox()(modal);
        });
    } else {
        program.answers.then([&](QWidget *modal) {
            auto *question = qobject_cast<ConfirmDialog *>(modal);
            QVERIFY(question);
            QCOMPARE(question->caption(), QStringLiteral("Chcesz usunąć klasę ?"));
            ModalAnswers::clickButton(answer)(modal);
        });
        // The error about the remaining file comes after the question is answered.
        if (errorShown)
            program.answers.then(ModalAnswers::pressOkInMessageBox());
    }
    page.AdvGlowButton25->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    // One box when the class has pupils or its file cannot be removed; otherwise none.
    QCOMPARE(boxes.size(), !message.isEmpty() || errorShown ? 1 : 0);
    if (!message.isEmpty()) {
        QCOMPARE(program.answers.seen().size(), 1); // no question asked
        QCOMPARE(boxes[0].text, message);
        QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
    }
    if (errorShown) {
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        // The error names the file's path, written with the platform's separators.
        QVERIFY2(boxes[0].text.contains(QDir::toNativeSeparators(timetableFile)), qPrintable(boxes[0].text));
    }

    // Counts the hours rows in the plan file; -1 means the query gave no row.
    const auto hoursOf = [&](int id) {
        QSqlQuery query(plan);
        query.exec(QStringLiteral("select count(*) from godziny where id = %1").arg(id));
        return query.next() ? query.value(0).toInt() : -1;
    };
    const QStringList classesLeft = deleted ? QStringList{"2b"} : QStringList{"1a", "2b"};
    QCOMPARE(rows(program, "select klasa from klasy order by id"), classesLeft);
    QCOMPARE(timetableRowsOf(program, 1), deleted ? 0 : ClassDialog::timetableRows);
    QCOMPARE(hoursOf(1), deleted ? 0 : 1);
    // The path exists afterwards when a folder stood there, which stays even after the delete, or
    // when a file stood there and the class was kept.
    QCOMPARE(QFileInfo::exists(timetableFile), file == "folder" || (file == "file" && !deleted));
    QCOMPARE(count(program, "select count(*) from uczniowie where idu = 1"), deleted ? 0 : pupils);

    QCOMPARE(timetableRowsOf(program, 2), ClassDialog::timetableRows);
    QCOMPARE(hoursOf(2), 1);
    QVERIFY(QFileInfo::exists(program.installation.filePath("plany/2")));
    QCOMPARE(count(program, "select count(*) from uczniowie where idu = 2"), 1);

    QCOMPARE(gridTexts(page.DBAdvGrid8), classesLeft);
    if (deleted)
        QCOMPARE(gridTexts(page.DBAdvGrid2), QStringList{"Cichy Piotr"});
    for (DataSet *dataSet : {ndb.tklasy, ndb.quczniowie})
        QCOMPARE(dataSet->state(), DataSet::State::Browse);
}

// The hours row is deleted last, in the other file, and a trigger refuses it. The class, its 16
// rows, its hours and its file must all remain, and the page still shows the class as current.
void TestClasses::refusedHoursDeleteKeepsTheWholeClass()
{
    StartedProgram program;
    QSqlDatabase plan = program.installation.connect("bazadyrplan.fdb");
    addClass(program, 1, "1a");
    addTimetable(program, plan, 1, true);
    // The last step, in the other file, fails.
    exec(plan, "create exception e_godziny 'Godziny zablokowane'");
    exec(plan, "create trigger t_godziny for godziny before delete as begin exception e_godziny; end");
    program.startSchool();
    const Pupils page = showPupilsPage(program);
    DataModule &ndb = *program.app->ndb;

    // OK on the question, then OK on the box with the refusal.
    program.answers.then(ModalAnswers::clickButton("okButton")).then(ModalAnswers::pressOkInMessageBox());
    page.AdvGlowButton25->click();

    QCOMPARE(program.answers.pending(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.contains("Godziny zablokowane"), qPrintable(boxes[0].text));
    // Nothing of the earlier steps remains: the class, its rows, its hours
    // and its file are all there, and the page shows the class.
    QCOMPARE(rows(program, "select klasa from klasy"), QStringList{"1a"});
    QCOMPARE(timetableRowsOf(program, 1), ClassDialog::timetableRows);
    QSqlQuery hours(plan);
    QVERIFY(hours.exec("select count(*) from godziny where id = 1") && hours.next());
    QCOMPARE(hours.value(0).toInt(), 1);
    QVERIFY(QFileInfo::exists(program.installation.filePath("plany/1")));
    QCOMPARE(gridTexts(page.DBAdvGrid8), QStringList{"1a"});
    QCOMPARE(ndb.tklasy->state(), DataSet::State::Browse);
    QCOMPARE(ndb.tklasy->value("KLASA").toString(), QStringLiteral("1a"));
}

// answer is the question's button; after is every pupil left, in name order.
void TestClasses::deletePupil_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("Ok") << "okButton" << QStringList{"Adamski Jan", "Cichy Piotr"};
    QTest::newRow("Anuluj") << "cancelButton" << QStringList{"Adamski Jan", "Bąk Ewa", "Cichy Piotr"};
}

// Bąk Ewa, the second row, is selected; OK removes only her, and the class itself stays.
void TestClasses::deletePupil()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, after);

    StartedProgram program;
    addClass(program, 1, "1a");
    for (const char *name : {"Adamski Jan", "Bąk Ewa", "Cichy Piotr"})
        addPupil(program, 1, name);
    program.startSchool();
    const Pupils page = showPupilsPage(program);
    clickRow(page.DBAdvGrid2, 1);

    program.answers.then([&](QWidget *modal) {
        QCOMPARE(qobject_cast<ConfirmDialog *>(modal)->caption(), QStringLiteral("Chcesz usunąć ucznia ?"));
        ModalAnswers::clickButton(answer)(modal);
    });
    page.AdvGlowButton29->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.seen().size(), 1);
    QCOMPARE(rows(program, "select nazwisko from uczniowie order by nazwisko"), after);
    QCOMPARE(gridTexts(page.DBAdvGrid2), after);
    QCOMPARE(rows(program, "select klasa from klasy"), QStringList{"1a"});
}

void TestClasses::deleteOnEmptyList_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Usuń klasę") << "AdvGlowButton25";
    QTest::newRow("Usuń ucznia") << "AdvGlowButton29";
}

// With no classes, both delete buttons say that the list is empty; seen() holding a single window
// shows that no question came first.
void TestClasses::deleteOnEmptyList()
{
    QFETCH(QString, button);

    StartedProgram program;
    program.startSchool();
    const Pupils page = showPupilsPage(program);

    // Said before any question.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.findChild<QPushButton *>(button)->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.seen().size(), 1);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("Lista jest pusta: nie ma czego usunąć."));
}

// A preschool renames the tab, the buttons and the grid headers, but not the data, the notes label
// or the two dialogs' titles.
void TestClasses::preschoolWording()
{
    StartedProgram program;
    addClass(program, 1, "Motylki");
    addPupil(program, 1, "Nowak Anna");
    program.setType(TypePreschool);
    program.start();
    const Pupils page = showPupilsPage(program);

    auto *schoolPager = program.named<QTabWidget>("AdvOfficePager1");
    QCOMPARE(schoolPager->tabText(schoolPager->indexOf(page.page)), QStringLiteral("Dzieci"));
    QStringList captions;
    for (QPushButton *button : {page.AdvGlowButton23, page.AdvGlowButton24, page.AdvGlowButton25,
                                page.AdvGlowButton27, page.AdvGlowButton28, page.AdvGlowButton29,
                                page.AdvGlowButton38})
        captions << button->text();
    QCOMPARE(captions, (QStringList{"Dodaj grupę", "Edytuj grupę", "Usuń grupę", "Dodaj dziecko", "Edytuj dziecko",
                                    "Usuń dziecko", "Plan zajęć"}));
    // New headers over the same data.
    QCOMPARE(headerOf(page.DBAdvGrid8), QStringLiteral("Grupa"));
    QCOMPARE(headerOf(page.DBAdvGrid2), QStringLiteral("Dziecko"));
    QCOMPARE(gridTexts(page.DBAdvGrid8), QStringList{"Motylki"});
    QCOMPARE(gridTexts(page.DBAdvGrid2), QStringList{"Nowak Anna"});
    // The rest keeps its wording.
    QCOMPARE(page.notesLabel->text(), QStringLiteral("Notatki dotyczące ucznia"));
    QCOMPARE(program.app->Form4->title(), QStringLiteral("  Klasy"));
    QCOMPARE(program.app->uczn->title(), QStringLiteral("  Uczeń"));
}

void TestClasses::refusalWordedForTheInstitution_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::newRow("school") << int(TypeSchool) << deleteWithPupils;
    QTest::newRow("preschool") << int(TypePreschool)
                               << "Nie można usunąć grupy, do której należą dzieci. Usuń najpierw jej dzieci.";
}

// Each type gets its own wording for the refusal, and the class with a pupil is not deleted.
void TestClasses::refusalWordedForTheInstitution()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    StartedProgram program;
    addClass(program, 1, "Motylki");
    addPupil(program, 1, "Nowak Anna");
    program.setType(type);
    program.start();
    const Pupils page = showPupilsPage(program);

    program.answers.then(ModalAnswers::pressOkInMessageBox());
    page.AdvGlowButton25->click();
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.seen().size(), 1);
    QCOMPARE(program.answers.seen().first().text, message);
    QCOMPARE(count(program, "select count(*) from klasy"), 1);
}

// The memo follows the current class: read-only for class 1, which has no pupil, and writable for
// class 2. Typing into the read-only memo starts no pupil, and class 1's first pupil makes it
// writable.
void TestClasses::notesNeedAPupil()
{
    StartedProgram program;
    addClass(program, 1, "1a");
    addClass(program, 2, "2b");
    addPupil(program, 2, "Cichy Piotr");
    program.startSchool();
    const Pupils page = showPupilsPage(program);
    DataModule &ndb = *program.app->ndb;

    // A class without pupils: typing would start a nameless pupil.
    QVERIFY(page.DBAdvMemo2->isReadOnly());
    typeText(page.DBAdvMemo2, "Bez ucznia");
    QCOMPARE(ndb.quczniowie->state(), DataSet::State::Browse);
    clickRow(page.DBAdvGrid8, 1);
    QVERIFY(!page.DBAdvMemo2->isReadOnly());
    clickRow(page.DBAdvGrid8, 0);
    QVERIFY(page.DBAdvMemo2->isReadOnly());
    QCOMPARE(rows(program, "select nazwisko from uczniowie"), QStringList{"Cichy Piotr"});

    // The first pupil of the class takes notes.
    program.answers.then([](QWidget *modal) {
        // The first line edit in the pupil dialog, found without a name, takes the new pupil's
        // name.
        typeText(modal->findChild<QLineEdit *>(), "Adamski Jan");
        ModalAnswers::clickButton("confirmButton")(modal);
    });
    page.AdvGlowButton27->click();
    QCOMPARE(program.answers.pending(), 0);
    QVERIFY(!page.DBAdvMemo2->isReadOnly());
}

// QTEST_MAIN runs every private slot in turn; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TestClasses)
#include "tst_classes.moc"
