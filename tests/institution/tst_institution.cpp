// The school's and the headmaster's particulars: the summary pages filled at
// start-up and by the dialogs' OK, and what "Anuluj" and a refused post leave.

#include "application.h"
#include "dataedits.h"
#include "datamodule.h"
#include "headmasterpage.h"
#include "mainwindow.h"
#include "recorddialog.h"
#include "schoolpage.h"
#include "startedprogram.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

using namespace Ferolin;

namespace {

// Each summary: its value labels, in order, with the column each shows.
const QList<std::pair<const char *, const char *>> schoolLabels = {
    {"AdvSmoothLabel6", "NAZWA"},      {"AdvSmoothLabel7", "TYP"},         {"AdvSmoothLabel2", "ADRES"},
    {"AdvSmoothLabel4", "LICZBASAL"},  {"AdvSmoothLabel17", "LICZBAPRACOWNI"}, {"AdvSmoothLabel18", "LICZBAUCZN"},
    {"AdvSmoothLabel19", "LICZBAPRAC"}, {"AdvSmoothLabel20", "LICZBANAU"},   {"AdvSmoothLabel21", "LICZBAZESP"},
    {"AdvSmoothLabel22", "TELEFON"},   {"AdvSmoothLabel23", "FAX"},        {"AdvSmoothLabel24", "EMAIL"},
};
// The order of these pairs is the order labelTexts returns. The first pair and the last pair are
// the fields that dialogOnEmptyTable types into.
const QList<std::pair<const char *, const char *>> headmasterLabels = {
    {"AdvSmoothLabel30", "IMIE"}, {"AdvSmoothLabel31", "NAZWISKO"}, {"AdvSmoothLabel33", "ADRES"},
    {"AdvSmoothLabel32", "TELEFON"}, {"AdvSmoothLabel34", "EMAIL"},
};

// Bundles what a test needs to drive one summary: the table whose rows are counted, the page, the
// button that opens its dialog, and its label list.
struct Side
{
    // Formatted with %1 straight into the SQL text of rows() and of the select in
    // dialogOnEmptyTable, so it must be a bare table name.
    const char *table;
    const char *page;
    // Object name of the push button that is found with findChild and clicked to open the
    // summary's dialog.
    const char *editButton;
    // Points at one of the namespace-level lists above, so every copy of a Side made by the data
    // table shares the same list.
    const QList<std::pair<const char *, const char *>> *labels;
};
// The same object names appear literally in the tests that do not go through Side: AdvGlowButton1
// for szkola and AdvGlowButton4 for new_table.
const Side school{"szkola", "AdvOfficePager12", "AdvGlowButton1", &schoolLabels};
const Side headmaster{"new_table", "AdvOfficePager13", "AdvGlowButton4", &headmasterLabels};

// Reads each label's current text in the order of side.labels. Comparing the result with a
// QStringList checks each value and its position at once.
QStringList labelTexts(MainWindow &form, const Side &side)
{
    QStringList texts;
    // Only the label name is used here. The column half of each pair is read by
    // dialogOnEmptyTable.
    for (const auto &[label, column] : *side.labels)
        texts << form.findChild<QLabel *>(label)->text();
    return texts;
}

// The dialog's line edits are found by their upper-case column name. The SQL in these tests uses
// the lower-case form of the same name.
DataLineEdit *edit(QWidget *dialog, const char *column)
{
    return dialog->findChild<DataLineEdit *>(column);
}

// Counts the table's rows through program.scalar, so a test can tell an insert that reached the
// database from one that was dropped.
int rows(StartedProgram &program, const char *table)
{
    return program.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
}

} // namespace

// Lets Side serve as a column type in QTest data tables, through addColumn<Side> and QFETCH.
Q_DECLARE_METATYPE(Side)

class TestInstitution : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void summariesAtStart();
    void dialogOnEmptyTable_data();
    void dialogOnEmptyTable();
    void secondEditChangesTheSameRow();
    void refusedPostKeepsTheDialogOpen();
    void nullColumnShowsEmpty();
    void longValuesNeverWidenTheWindow();
};

// The rows are inserted before startSchool, so these summaries show only what start-up reads from
// the tables. Columns left out of the insert show as empty strings, and so does the email stored
// as ''.
void TestInstitution::summariesAtStart()
{
    StartedProgram program;
    {
        // The block ends the query object's lifetime before the program is started.
        QSqlQuery query(program.db());
        QVERIFY(query.exec("insert into szkola (nazwa, typ, liczbasal, email) "
                           "values ('Szkoła Podstawowa nr 3', 'publiczna', '24', '')"));
        QVERIFY(query.exec("insert into new_table (imie, nazwisko) values ('Anna', 'Żółkiewska')"));
    }
    program.startSchool();
    MainWindow &form = *program.app->Form1;
    // The expected list follows schoolLabels position by position: NAZWA and TYP are filled, ADRES
    // is empty, LICZBASAL shows "24", and the other eight are empty.
    QCOMPARE(labelTexts(form, school),
             QStringList({"Szkoła Podstawowa nr 3", "publiczna", "", "24", "", "", "", "", "", "", "", ""}));
    QCOMPARE(labelTexts(form, headmaster), QStringList({"Anna", "Żółkiewska", "", "", ""}));
}

// Each row names the summary to edit and the other summary, which must stay untouched. It also
// gives how the dialog is ended and whether that end should store the row. Each side gets one
// ending that saves and one that discards.
void TestInstitution::dialogOnEmptyTable_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<Side>("other");
    QTest::addColumn<QString>("how"); // "ok", "enter", "anuluj", "escape"
    QTest::addColumn<bool>("saved");

    QTest::newRow("school, OK") << school << headmaster << "ok" << true;
    QTest::newRow("school, Anuluj") << school << headmaster << "anuluj" << false;
    QTest::newRow("headmaster, Enter") << headmaster << school << "enter" << true;
    QTest::newRow("headmaster, Esc") << headmaster << school << "escape" << false;
}

// Starts on empty tables and ends the dialog in the way the row chooses. It then checks the stored
// row, both summaries and both datasets.
void TestInstitution::dialogOnEmptyTable()
{
    QFETCH(Side, side);
    QFETCH(Side, other);
    QFETCH(QString, how);
    QFETCH(bool, saved);

    StartedProgram program;
    program.startSchool();
    MainWindow &form = *program.app->Form1;
    // One empty string per label: twelve for the school and five for the headmaster.
    const QStringList empty(side.labels->size(), QString());
    QCOMPARE(labelTexts(form, side), empty);
    QCOMPARE(rows(program, side.table), 0);

    // Typed into the first and the last field.
    const char *firstColumn = side.labels->first().second;
    // For both sides the last column is EMAIL, and the first is NAZWA or IMIE. The same two texts
    // are typed whichever side is tested.
    const char *lastColumn = side.labels->last().second;
    // The handler is queued before the click that opens the dialog. The pending() check below
    // confirms the handler was used.
    program.answers.then([&](QWidget *modal) {
        auto *dialog = static_cast<RecordDialog *>(modal);
        // The first field starts empty because the table has no row to load.
        QVERIFY(edit(dialog, firstColumn)->text().isEmpty());
        typeText(edit(dialog, firstColumn), "Zespół Szkół");
        typeText(edit(dialog, lastColumn), "sekretariat@szkola.pl");
        // "ok" and "anuluj" press the dialog's buttons. "enter" and "escape" send the key to the
        // last edit instead.
        if (how == "ok")
            dialog->confirmButton()->click();
        else if (how == "anuluj")
            dialog->cancelButton()->click();
        else
            QTest::keyClick(edit(dialog, lastColumn), how == "enter" ? Qt::Key_Return : Qt::Key_Escape);
    });
    form.findChild<QPushButton *>(side.editButton)->click();

    // No handler is left unused, no other modal window appeared, and no message box was raised.
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    QCOMPARE(program.answers.messageBoxes().size(), 0);
    QCOMPARE(rows(program, side.table), saved ? 1 : 0);
    QStringList expected = empty;
    if (saved) {
        expected.first() = "Zespół Szkół";
        expected.last() = "sekretariat@szkola.pl";
        // Reads the stored value back from the database, not just from the label.
        QCOMPARE(program.scalar(QStringLiteral("select %1 from %2").arg(firstColumn, side.table)).toString(),
                 QStringLiteral("Zespół Szkół"));
    }
    QCOMPARE(labelTexts(form, side), expected);
    // Saving or dropping one summary's record leaves the other summary empty.
    QCOMPARE(labelTexts(form, other), QStringList(other.labels->size(), QString()));
    // After either ending, neither dataset is left in an insert or edit state.
    for (DataSet *dataSet : {program.app->ndb->tszkola, program.app->ndb->tdyr})
        QCOMPARE(dataSet->state(), DataSet::State::Browse);
}

// Edits twice on an empty table. The second OK must change the row the first one made, not insert
// a second row.
void TestInstitution::secondEditChangesTheSameRow()
{
    StartedProgram program;
    program.startSchool();
    for (const char *name : {"Jan", "Janina"}) {
        // The name is captured by value. selectAll makes the typed name replace what the first
        // round stored.
        program.answers.then([name](QWidget *dialog) {
            DataLineEdit *first = edit(dialog, "IMIE");
            first->selectAll();
            typeText(first, name);
            static_cast<RecordDialog *>(dialog)->confirmButton()->click();
        });
        program.named<QPushButton>("AdvGlowButton4")->click();
    }
    // One row holding the second name: "Janina", not "Jan" and not two rows.
    QCOMPARE(rows(program, "new_table"), 1);
    QCOMPARE(program.scalar("select imie from new_table").toString(), QStringLiteral("Janina"));
    QCOMPARE(program.named<QLabel>("AdvSmoothLabel30")->text(), QStringLiteral("Janina"));
}

// A post the database refuses shows a box once. After OK on that box the dialog is still open with
// its values, and Anuluj then discards them.
void TestInstitution::refusedPostKeepsTheDialogOpen()
{
    StartedProgram program;
    program.startSchool();
    DataSet *tszkola = program.app->ndb->tszkola;
    // One character past the 500 the column holds.
    const QString tooLong(501, QLatin1Char('x')); // the column holds 500 characters

    // Set inside the third handler and checked afterwards. A failed QCOMPARE in a handler only
    // returns from the lambda, so the test function needs its own check.
    bool openAfterRefusal = false;
    // Three handlers in order: the dialog, then the error box, then the same dialog a second time
    // once the box is closed.
    program.answers
        .then([&](QWidget *dialog) {
            typeText(edit(dialog, "NAZWA"), "Szkoła");
            // The edit takes no more than its column holds...
            typeText(edit(dialog, "ADRES"), tooLong);
            // The edit cuts the 501 characters down to 500.
            QCOMPARE(edit(dialog, "ADRES")->text(), tooLong.left(500));
            // ...so only a value set otherwise meets the database's refusal.
            tszkola->setValue("adres", tooLong);
            static_cast<RecordDialog *>(dialog)->confirmButton()->click();
        })
        .then(ModalAnswers::pressOkInMessageBox())
        .then([&](QWidget *dialog) {
            // Back in the dialog, with everything as typed.
            openAfterRefusal = dialog->objectName() == "szkola" && dialog->isVisible();
            // The refused post leaves the dataset in Insert, which is why the typed values are
            // still there.
            QCOMPARE(tszkola->state(), DataSet::State::Insert);
            QCOMPARE(edit(dialog, "NAZWA")->text(), QStringLiteral("Szkoła"));
            QCOMPARE(tszkola->value("adres").toString(), tooLong);
            // The summary is not filled from the refused record.
            QCOMPARE(program.named<QLabel>("AdvSmoothLabel6")->text(), QString());
            static_cast<RecordDialog *>(dialog)->cancelButton()->click();
        });
    program.named<QPushButton>("AdvGlowButton1")->click();

    // The flag is false both when the third handler never ran and when the dialog it saw was not
    // the visible szkola dialog.
    QVERIFY(openAfterRefusal);
    QCOMPARE(program.answers.pending(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("Ferolin"));
    // The text is printed when the check fails, so the actual refusal shows in the test output.
    QVERIFY2(boxes[0].text.contains("za długi"), qPrintable(boxes[0].text));
    // After Anuluj nothing is stored, and the dataset is back in Browse.
    QCOMPARE(rows(program, "szkola"), 0);
    QCOMPARE(tszkola->state(), DataSet::State::Browse);
    QCOMPARE(program.named<QLabel>("AdvSmoothLabel6")->text(), QString());
}

// Clearing a column to null must empty its label, not leave the old "12" on screen.
void TestInstitution::nullColumnShowsEmpty()
{
    StartedProgram program;
    QSqlQuery(program.db()).exec("insert into szkola (nazwa, fax) values ('Szkoła', '12')");
    program.startSchool();
    QCOMPARE(program.named<QLabel>("AdvSmoothLabel23")->text(), QStringLiteral("12"));

    // A column that became null shows empty, not what was there before.
    program.answers.then([&](QWidget *dialog) {
        // A null QVariant is set on the dataset directly, since the dialog is not typed into.
        program.app->ndb->tszkola->setValue("fax", QVariant());
        static_cast<RecordDialog *>(dialog)->confirmButton()->click();
    });
    program.named<QPushButton>("AdvGlowButton1")->click();

    // The stored fax is null, not an empty string, and NAZWA keeps its "Szkoła".
    QVERIFY(program.scalar("select fax from szkola").isNull());
    QCOMPARE(program.named<QLabel>("AdvSmoothLabel23")->text(), QString());
    QCOMPARE(program.named<QLabel>("AdvSmoothLabel6")->text(), QStringLiteral("Szkoła"));
}

// Four 500-letter values must leave the window at 1366 by 768. Each label keeps the whole text and
// puts it in the tooltip, while the short phone number gets no tooltip.
void TestInstitution::longValuesNeverWidenTheWindow()
{
    // One word of 500 letters in a wide cell, in the middle cell and in a
    // cell of fixed width; a short value beside them.
    const QString word(500, QLatin1Char('W'));
    StartedProgram program;
    {
        QSqlQuery query(program.db());
        // The four placeholders are bound in order to nazwa, adres, liczbapracowni and email.
        // telefon is a short literal.
        query.prepare("insert into szkola (nazwa, adres, liczbapracowni, email, telefon) values (?, ?, ?, ?, '12 345')");
        for (int i = 0; i < 4; ++i)
            query.addBindValue(word);
        QVERIFY(query.exec());
    }
    program.startSchool();
    MainWindow &form = *program.app->Form1;
    // Switches the tab widget to the page holding the summary, so its labels are laid out while
    // being measured.
    auto *pager = program.named<QTabWidget>("fdf");
    pager->setCurrentWidget(program.named("AdvSmoothTabPager12"));

    // QTRY_COMPARE keeps polling until the window system has applied the new width.
    form.showNormal();
    form.resize(1366, 768);
    QTRY_COMPARE(form.width(), 1366);
    // The long labels must not raise the window's minimum size above 1366 by 768.
    QVERIFY(form.minimumSizeHint().width() <= 1366);
    QVERIFY(form.minimumSizeHint().height() <= 768);
    auto *editButton = program.named<QWidget>("AdvGlowButton1");
    // Maps the edit button's bottom-right corner into window coordinates and checks that it falls
    // inside the window's width.
    QVERIFY(editButton->mapTo(&form, QPoint(editButton->width(), editButton->height())).x() <= form.width());

    // Each label keeps the whole value; what it cannot show is in its tooltip.
    for (const char *name : {"AdvSmoothLabel6", "AdvSmoothLabel2", "AdvSmoothLabel17", "AdvSmoothLabel24"}) {
        auto *label = program.named<QLabel>(name);
        QCOMPARE(label->text(), word);
        QCOMPARE(label->toolTip(), word);
        // The name is given as the failure message, so a failing label is identified.
        QVERIFY2(label->width() < form.width(), name);
    }
    // The short phone value shows in full with an empty tooltip.
    QCOMPARE(program.named<QLabel>("AdvSmoothLabel22")->text(), QStringLiteral("12 345"));
    QCOMPARE(program.named<QLabel>("AdvSmoothLabel22")->toolTip(), QString());
}

QTEST_MAIN(TestInstitution)
#include "tst_institution.moc"
