// School documentation: the organisational texts typed in place and stored
// whenever they are left (another control, page or tab, the main window
// closed, before a page's button acts), kept in the memo when the database
// refuses them; the council's meetings with their motions and resolutions;
// the renovations; and the deletion questions of both lists.

#include "application.h"
#include "datagrid.h"
#include "dataedits.h"
#include "datamodule.h"
#include "mainwindow.h"
#include "meetingdialog.h"
#include "programhelpers.h"
#include "recorddialog.h"
#include "renovationdialog.h"
#include "sqlhelpers.h"
#include "startedprogram.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QFile>
#include <QTest>

#include <functional>

using namespace Ferolin;

namespace {

// Each pair names a pager and the page to show in it, from the main form inward. Statute and
// safety differ only in the last page. Council rules and meetings share AdvOfficePager43 and
// differ on AdvOfficePager5.
const PagePath statutePath = {{"fdf", "AdvSmoothTabPager13"}, {"AdvOfficePager4", "AdvOfficePager41"}};
const PagePath safetyPath = {{"fdf", "AdvSmoothTabPager13"}, {"AdvOfficePager4", "AdvOfficePager42"}};
const PagePath councilRulesPath = {
    {"fdf", "AdvSmoothTabPager13"}, {"AdvOfficePager4", "AdvOfficePager43"}, {"AdvOfficePager5", "AdvOfficePager51"}};
const PagePath meetingsPath = {
    {"fdf", "AdvSmoothTabPager13"}, {"AdvOfficePager4", "AdvOfficePager43"}, {"AdvOfficePager5", "AdvOfficePager52"}};
const PagePath renovationsPath = {{"fdf", "AdvSmoothTabPager13"}, {"AdvOfficePager4", "AdvOfficePage4"}};

// The main window shown and active, so that the keyboard focus moves as
// the user moves it.
MainWindow &activeMainWindow(StartedProgram &program)
{
    MainWindow &form = *program.app->Form1;
    QApplication::setActiveWindow(&form);
    form.activateWindow();
    // An inactive window only logs a warning. The focus-dependent checks that follow then fail on
    // their own.
    if (!QTest::qWaitForWindowActive(&form))
        qWarning("main window not active");
    return form;
}

// Puts the focus into a memo as a click would, at the end of its text.
void clickInto(QWidget *widget)
{
    // The click is followed by an explicit focus and an event pass, so the focus-change handlers
    // run before typing starts. Moving the cursor to the end makes typed text append: " Jana Pawła
    // II." lands after the preset "§ 1. Szkoła nosi imię".
    QTest::mouseClick(widget, Qt::LeftButton);
    widget->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    if (auto *memo = qobject_cast<DataMemo *>(widget))
        memo->moveCursor(QTextCursor::End);
}

// Closes a dialog with the given button without doing anything in it first.
ModalAnswers::Answer finish(const QString &how)
{
    return inDialog(how);
}

// The five text columns of the bhp row, in a fixed order. The rows helper renders a null column as
// "<null>" and joins the columns with '|', which is the form the expected strings use.
const QString textsRow = "select statut, sugestie, notatki, bhp, regrady from bhp";

} // namespace

class TestDocumentation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textsPages();
    void textStoredWhenLeft_data();
    void textStoredWhenLeft();
    void leavingWithoutAChangeWritesNothing();
    void textsWithoutTheirRow();
    void refusedTextStaysInTheMemo_data();
    void refusedTextStaysInTheMemo();
    void textChangedMeanwhileByAnother_data();
    void textChangedMeanwhileByAnother();

    void newMeetingAtTheMomentOfAdding_data();
    void newMeetingAtTheMomentOfAdding();
    void editMeetingCancelled();
    void motionsAndResolutionsKept_data();
    void motionsAndResolutionsKept();
    void meetingMemosNeedAMeeting();

    void renovations_data();
    void renovations();
    void deleteQuestions_data();
    void deleteQuestions();
};

void TestDocumentation::textsPages()
{
    StartedProgram program;
    program.startSchool();
    const QList<std::tuple<QString, QString, QString>> memos = {
        {"DBAdvMemo5", "AdvOfficePager41", "  Statut szkoły"}, {"DBAdvMemo4", "AdvOfficePager41", "  Sugestie zmian"},
        {"DBAdvMemo3", "AdvOfficePager41", "  Notatki"},       {"DBAdvMemo6", "AdvOfficePager42", "  Regulamin BHP"},
        {"DBAdvMemo7", "AdvOfficePager51", "  Regulamin Rady"},
    };
    // Each tuple holds a memo, the page expected to be its parent, and the caption above it, with
    // the caption's two leading blanks included.
    for (const auto &[memoName, pageName, caption] : memos) {
        auto *memo = program.named<DataMemo>(memoName);
        QVERIFY2(memo, qPrintable(memoName));
        QCOMPARE(memo->parentWidget()->objectName(), pageName);
        QVERIFY(!memo->wordWrap());
        QVERIFY(!memo->isReadOnly());
        // The caption names the memo it stands above.
        bool captioned = false;
        for (QLabel *label : memo->parentWidget()->findChildren<QLabel *>())
            captioned |= label->buddy() == memo && label->text() == caption;
        QVERIFY2(captioned, qPrintable(caption));
    }
}

void TestDocumentation::textStoredWhenLeft_data()
{
    // The ways of leaving the notes memo that must each store what is pending without showing any
    // message.
    QTest::addColumn<QString>("leaveBy");
    QTest::newRow("another memo of the page") << "memo";
    QTest::newRow("another page of the tab") << "page";
    QTest::newRow("another tab") << "tab";
    QTest::newRow("main window closed") << "close";
}

void TestDocumentation::textStoredWhenLeft()
{
    QFETCH(QString, leaveBy);

    StartedProgram program;
    // The statute is preset before start so that it loads into the memo. Typing then appends to
    // it.
    exec(program.db(), "update bhp set statut = ?", {"§ 1. Szkoła nosi imię"});
    program.startSchool();
    MainWindow &form = activeMainWindow(program);
    showPage(program, statutePath);
    auto *statute = program.named<DataMemo>("DBAdvMemo5");
    auto *notes = program.named<DataMemo>("DBAdvMemo3");
    DataSet *tbhp = program.app->ndb->tbhp;

    clickInto(statute);
    typeText(statute, " Jana Pawła II.");
    // Return inserts a line break, so the stored statute holds "\n" between its two paragraphs.
    QTest::keyClick(statute, Qt::Key_Return);
    typeText(statute, "§ 2. Siedziba: Kraków.");
    clickInto(notes);
    typeText(notes, "Do rady w maju");
    // The dataset stays in Edit while the notes memo still has focus.
    QCOMPARE(tbhp->state(), DataSet::State::Edit);
    // The statute was left for the notes: both are pending until the notes
    // are left too.
    const QString statuteText = "§ 1. Szkoła nosi imię Jana Pawła II.\n§ 2. Siedziba: Kraków.";
    // At this point the row already holds the statute, and the notes column is still null.
    QCOMPARE(rows(program, textsRow), QStringList{statuteText + "|<null>|<null>|<null>|<null>"});

    if (leaveBy == "memo") {
        clickInto(program.named<DataMemo>("DBAdvMemo4"));
    } else if (leaveBy == "page") {
        showPage(program, safetyPath);
    } else if (leaveBy == "tab") {
        showPage(program, {{"fdf", "AdvSmoothTabPager12"}});
    } else {
        // Closing must not be refused, and the window ends up hidden.
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
    }
    // Whichever way the memo was left, no message box appears, the dataset returns to Browse and
    // the notes are written.
    QCOMPARE(program.answers.messageBoxes().size(), 0);
    QCOMPARE(tbhp->state(), DataSet::State::Browse);
    QCOMPARE(rows(program, textsRow), QStringList{statuteText + "|<null>|Do rady w maju|<null>|<null>"});

    // Started again, the program shows both.
    program.app.reset();
    program.start();
    QCOMPARE(program.named<DataMemo>("DBAdvMemo5")->toPlainText(), statuteText);
    QCOMPARE(program.named<DataMemo>("DBAdvMemo3")->toPlainText(), QStringLiteral("Do rady w maju"));
}

void TestDocumentation::leavingWithoutAChangeWritesNothing()
{
    StartedProgram program;
    // The trigger advances the sequence on every update of bhp. gen_id with step 0 reads the
    // counter without changing it.
    exec(program.db(), "create sequence gen_bhp_writes");
    exec(program.db(), "create trigger t_bhp_writes for bhp after update as "
                       "declare n bigint; begin n = gen_id(gen_bhp_writes, 1); end");
    // The preset update moves the counter to 1, which is the baseline for the check at the end.
    exec(program.db(), "update bhp set bhp = 'Regulamin'");
    const QString writes = "select gen_id(gen_bhp_writes, 0) from rdb$database";
    QCOMPARE(program.scalar(writes).toInt(), 1);
    program.startSchool();
    MainWindow &form = activeMainWindow(program);
    showPage(program, safetyPath);
    auto *safety = program.named<DataMemo>("DBAdvMemo6");

    clickInto(safety);
    // Up only moves the cursor. The memo is left and the window closed with no change typed, and
    // the counter must stay at 1.
    QTest::keyClick(safety, Qt::Key_Up);
    showPage(program, councilRulesPath);
    clickInto(program.named<DataMemo>("DBAdvMemo7"));
    QVERIFY(form.close());
    QCOMPARE(program.scalar(writes).toInt(), 1);
}

void TestDocumentation::textsWithoutTheirRow()
{
    // A database whose texts row is gone: the first text typed makes it.
    StartedProgram program;
    // With the bhp row deleted, the first typing puts the dataset in Insert instead of Edit.
    exec(program.db(), "delete from bhp");
    program.startSchool();
    activeMainWindow(program);
    showPage(program, councilRulesPath);
    auto *rules = program.named<DataMemo>("DBAdvMemo7");

    clickInto(rules);
    typeText(rules, "Rada zbiera się raz w miesiącu.");
    // Leaving the page after this posts the insert, creating the only bhp row.
    QCOMPARE(program.app->ndb->tbhp->state(), DataSet::State::Insert);
    showPage(program, statutePath);
    QCOMPARE(program.app->ndb->tbhp->state(), DataSet::State::Browse);
    QCOMPARE(rows(program, textsRow), QStringList{"<null>|<null>|<null>|<null>|Rada zbiera się raz w miesiącu."});

    // Further typing edits that row.
    auto *statute = program.named<DataMemo>("DBAdvMemo5");
    clickInto(statute);
    // Typing after that edits the same row. The rows check finds one row holding both texts.
    typeText(statute, "Statut");
    clickInto(program.named<DataMemo>("DBAdvMemo4"));
    QCOMPARE(rows(program, textsRow), QStringList{"Statut|<null>|<null>|<null>|Rada zbiera się raz w miesiącu."});
}

void TestDocumentation::refusedTextStaysInTheMemo_data()
{
    QTest::addColumn<QString>("leaveBy");
    QTest::newRow("another tab") << "tab";
    QTest::newRow("main window closed") << "close";
}

void TestDocumentation::refusedTextStaysInTheMemo()
{
    QFETCH(QString, leaveBy);

    StartedProgram program;
    // The before-update trigger raises this exception while the lock sequence is above zero.
    exec(program.db(), "create exception e_bhp_locked 'Teksty zablokowane'");
    exec(program.db(), "create sequence gen_bhp_lock");
    exec(program.db(), "create trigger t_bhp_lock for bhp before update as begin "
                       "if (gen_id(gen_bhp_lock, 0) > 0) then exception e_bhp_locked; end");
    program.startSchool();
    MainWindow &form = activeMainWindow(program);
    showPage(program, safetyPath);
    auto *safety = program.named<DataMemo>("DBAdvMemo6");
    DataSet *tbhp = program.app->ndb->tbhp;
    // The lock is raised only after the program has started, so loading works and only the later
    // update fails.
    program.scalar("select gen_id(gen_bhp_lock, 1) from rdb$database");

    clickInto(safety);
    typeText(safety, "Gaśnice co rok");
    // Queues the OK press for the one message box the failed write is expected to show.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    if (leaveBy != "tab") {
        // Closing ends whatever the database says: the text is kept in the
        // file the message names, for the next start to show.
        QVERIFY(form.close());
        QCOMPARE(program.answers.pending(), 0);
        QCOMPARE(program.answers.messageBoxes().size(), 1);
        const ModalAnswers::Seen box = program.answers.messageBoxes()[0];
        QVERIFY2((box.text + box.details).contains("Teksty zablokowane"), qPrintable(box.text + box.details));
        // The kept text is looked up in the installation's folder under this name.
        QFile kept(program.installation.filePath(QStringLiteral("odzyskane-teksty.txt")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(kept.readAll()).contains(QStringLiteral("Gaśnice co rok")));
        // The closing case ends here. The tab case continues below.
        return;
    }
    // Changing the tab does not go through: the window stays, the dataset stays in Edit, and the
    // memo keeps its text.
    showPage(program, {{"fdf", "AdvSmoothTabPager12"}});
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    QVERIFY2(program.answers.messageBoxes()[0].text.contains("Teksty zablokowane"),
             qPrintable(program.answers.messageBoxes()[0].text));
    QVERIFY(form.isVisible());
    QCOMPARE(tbhp->state(), DataSet::State::Edit);
    QCOMPARE(safety->toPlainText(), QStringLiteral("Gaśnice co rok"));

    // Once the database takes it again, closing stores it.
    program.scalar("select gen_id(gen_bhp_lock, -1) from rdb$database");
    QVERIFY(form.close());
    QCOMPARE(rows(program, "select bhp from bhp"), QStringList{"Gaśnice co rok"});
}

void TestDocumentation::textChangedMeanwhileByAnother_data()
{
    QTest::addColumn<QString>("choice"); // the button pressed in the question
    QTest::addColumn<QString>("stored"); // statute|safety afterwards
    QTest::addColumn<QString>("shown");  // the safety memo afterwards
    QTest::addColumn<bool>("editing");

    // Both columns as the other computer wrote them.
    const QString theirs = "Statut z 2024|Gaśnice co pół roku";
    // Theirs in the column the user did not touch stays.
    QTest::newRow("write mine over") << "writeMineButton" << "Statut z 2024|Gaśnice co rok"
                                     << "Gaśnice co rok" << false;
    QTest::newRow("drop mine") << "dropMineButton" << theirs << "Gaśnice co pół roku" << false;
    QTest::newRow("back to editing") << "keepEditingButton" << theirs << "Gaśnice co rok" << true;
}

void TestDocumentation::textChangedMeanwhileByAnother()
{
    QFETCH(QString, choice);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(bool, editing);

    StartedProgram program;
    program.startSchool();
    activeMainWindow(program);
    showPage(program, safetyPath);
    auto *safety = program.named<DataMemo>("DBAdvMemo6");
    DataSet *tbhp = program.app->ndb->tbhp;

    clickInto(safety);
    typeText(safety, "Gaśnice co rok");
    // Another computer writes the same row while the text is being typed.
    exec(program.db(), "update bhp set statut = ?, bhp = ?", {"Statut z 2024", "Gaśnice co pół roku"});
    // Queues a click on the chosen button of the conflict question that the tab change is expected
    // to raise.
    program.answers.then(ModalAnswers::clickButton(choice));
    showPage(program, {{"fdf", "AdvSmoothTabPager12"}});

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    // The conflict question is the last modal the answers saw.
    const ModalAnswers::Seen question = program.answers.seen().constLast();
    QCOMPARE(question.objectName, "conflictBox");
    QCOMPARE(question.headline, "Ktoś inny zmienił ten zapis w międzyczasie.");
    // The details list each changed column. The touched column shows the stored value and the
    // user's value. The untouched one shows the stored value and what it was before, with a former
    // null written as "(puste)".
    QVERIFY2(question.details.contains("bhp: teraz „Gaśnice co pół roku”, u Ciebie „Gaśnice co rok”"),
             qPrintable(question.details));
    QVERIFY2(question.details.contains("statut: teraz „Statut z 2024” (było (puste))"), qPrintable(question.details));
    QCOMPARE(rows(program, "select statut, bhp from bhp"), QStringList{stored});
    QCOMPARE(safety->toPlainText(), shown);
    QCOMPARE(tbhp->isEditing(), editing);
}

void TestDocumentation::newMeetingAtTheMomentOfAdding_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Anuluj") << "anuluj";
}

void TestDocumentation::newMeetingAtTheMomentOfAdding()
{
    QFETCH(QString, how);

    StartedProgram program;
    program.startSchool();
    showPage(program, meetingsPath);
    MeetingDialog *dialog = program.app->posiedz;
    // Filled inside the dialog callback from the date-time picker, while the insert is open.
    QDateTime shown;
    const QDateTime before = QDateTime::currentDateTime();
    program.answers.then(inDialog(how, [&] {
        QCOMPARE(program.app->ndb->tposiedz->state(), DataSet::State::Insert);
        shown = dialog->findChild<DataDateTimeEdit *>("DATA")->dateTime();
        typeText(dialog->findChild<DataLineEdit *>("ZAGADNIENIA"), "Klasyfikacja śródroczna");
    }));
    program.named<QPushButton>("AdvGlowButton34")->click();
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(program.answers.pending(), 0);
    // The moment of adding, to the minute the picker shows.
    const QDateTime wallClock(shown.date(), shown.time());
    QVERIFY2(wallClock >= before.addSecs(-60) && wallClock <= after, qPrintable(shown.toString()));
    const QStringList stored = rows(program, "select data, zagadnienia from posiedzenia");
    if (how == "ok") {
        QCOMPARE(stored.size(), 1);
        QCOMPARE(program.scalar("select data from posiedzenia").toDateTime(), wallClock);
        // The topics are two columns past the indicator column. The grid shows the row that OK
        // inserted.
        QCOMPARE(gridTexts(program.named<DataGrid>("DBAdvGrid11"), DataGridModel::IndicatorColumn + 2),
                 QStringList{"Klasyfikacja śródroczna"});
    } else {
        // Anuluj leaves neither a table row nor a grid row.
        QCOMPARE(stored, QStringList());
        QCOMPARE(program.named<DataGrid>("DBAdvGrid11")->model()->rowCount(), 0);
    }
    QCOMPARE(program.app->ndb->tposiedz->state(), DataSet::State::Browse);
}

void TestDocumentation::editMeetingCancelled()
{
    StartedProgram program;
    exec(program.db(), "insert into posiedzenia (data, zagadnienia) values ('2026-09-01 10:00', 'Plan pracy')");
    program.startSchool();
    showPage(program, meetingsPath);
    MeetingDialog *dialog = program.app->posiedz;
    program.answers.then(inDialog("anuluj", [&] {
        // The edit dialog opens in Browse. Only the typing switches the dataset to Edit.
        QCOMPARE(program.app->ndb->tposiedz->state(), DataSet::State::Browse);
        replaceText(dialog->findChild<DataLineEdit *>("ZAGADNIENIA"), "Inny plan");
        QCOMPARE(program.app->ndb->tposiedz->state(), DataSet::State::Edit);
    }));
    program.named<QPushButton>("AdvGlowButton35")->click();
    QCOMPARE(program.answers.pending(), 0);
    // After Anuluj, the stored row, the grid and the dialog's own field all show the old topics
    // again.
    QCOMPARE(rows(program, "select zagadnienia from posiedzenia"), QStringList{"Plan pracy"});
    QCOMPARE(gridTexts(program.named<DataGrid>("DBAdvGrid11"), DataGridModel::IndicatorColumn + 2),
             QStringList{"Plan pracy"});
    QCOMPARE(dialog->findChild<DataLineEdit *>("ZAGADNIENIA")->text(), QStringLiteral("Plan pracy"));
}

void TestDocumentation::motionsAndResolutionsKept_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("another meeting chosen") << "grid";
    // The dialog's "Anuluj" drops what is pending: what was typed on the
    // page is stored before the dialog opens.
    QTest::newRow("Edytuj, Anuluj") << "edit";
    QTest::newRow("Dodaj posiedzenie, Anuluj") << "add";
    QTest::newRow("Usuń posiedzenie, Anuluj") << "delete";
    QTest::newRow("another page") << "page";
    QTest::newRow("main window closed") << "close";
}

void TestDocumentation::motionsAndResolutionsKept()
{
    QFETCH(QString, then);

    StartedProgram program;
    // Ordered by date, the September meeting is row 0 and the November one, with motions "Stare",
    // is row 1.
    exec(program.db(), "insert into posiedzenia (data, zagadnienia) values ('2026-09-01 10:00', 'Plan pracy')");
    exec(program.db(), "insert into posiedzenia (data, zagadnienia, wnioski) values ('2026-11-15 14:30', "
                       "'Klasyfikacja', 'Stare')");
    program.startSchool();
    MainWindow &form = activeMainWindow(program);
    showPage(program, meetingsPath);
    auto *grid = program.named<DataGrid>("DBAdvGrid11");
    auto *motions = program.named<DataMemo>("DBAdvMemo9");
    auto *resolutions = program.named<DataMemo>("DBAdvMemo8");

    // The text goes into the memos of the meeting current after start, the one whose row is later
    // checked as first.
    clickInto(motions);
    typeText(motions, "Więcej wycieczek");
    clickInto(resolutions);
    typeText(resolutions, "Uchwała 1/2026");

    if (then == "grid") {
        // Choosing the other meeting shows its motions "Stare" and its null resolutions. That can
        // only happen once the pending texts have been stored.
        clickRow(grid, 1);
        QCOMPARE(motions->toPlainText(), QStringLiteral("Stare"));
        QCOMPARE(resolutions->toPlainText(), QString());
    } else if (then == "edit" || then == "add") {
        program.answers.then(finish("anuluj"));
        program.named<QPushButton>(then == "edit" ? "AdvGlowButton35" : "AdvGlowButton34")->click();
    } else if (then == "delete") {
        // The deletion question is cancelled, so both meetings remain for the checks below.
        program.answers.then(ModalAnswers::clickButton("cancelButton"));
        program.named<QPushButton>("AdvGlowButton36")->click();
    } else if (then == "page") {
        showPage(program, councilRulesPath);
    } else {
        QVERIFY(form.close());
    }
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.messageBoxes().size(), 0);
    // Whichever way the memos were left, the texts are stored in the first meeting and the second
    // one is untouched.
    QCOMPARE(rows(program, "select zagadnienia, wnioski, uchwaly from posiedzenia order by data"),
             (QStringList{"Plan pracy|Więcej wycieczek|Uchwała 1/2026", "Klasyfikacja|Stare|<null>"}));
    QCOMPARE(program.app->ndb->tposiedz->state(), DataSet::State::Browse);

    // Chosen again, the meeting shows both.
    if (then != "close") {
        // Moving to the other meeting and back reloads both memos from the stored row.
        clickRow(grid, 1);
        clickRow(grid, 0);
        QCOMPARE(motions->toPlainText(), QStringLiteral("Więcej wycieczek"));
        QCOMPARE(resolutions->toPlainText(), QStringLiteral("Uchwała 1/2026"));
    }
}

void TestDocumentation::meetingMemosNeedAMeeting()
{
    StartedProgram program;
    program.startSchool();
    showPage(program, meetingsPath);
    auto *motions = program.named<DataMemo>("DBAdvMemo9");
    auto *resolutions = program.named<DataMemo>("DBAdvMemo8");
    // With no meeting listed, both memos are read-only, and typing into one does not start an
    // edit.
    QVERIFY(motions->isReadOnly());
    QVERIFY(resolutions->isReadOnly());
    typeText(motions, "Nic");
    QCOMPARE(program.app->ndb->tposiedz->state(), DataSet::State::Browse);

    program.answers.then(finish("ok"));
    // Adding a meeting with OK makes the memos editable.
    program.named<QPushButton>("AdvGlowButton34")->click();
    QVERIFY(!motions->isReadOnly());
    QVERIFY(!resolutions->isReadOnly());

    program.answers.then(ModalAnswers::clickButton("okButton"));
    // Confirming the deletion of the only meeting makes them read-only again.
    program.named<QPushButton>("AdvGlowButton36")->click();
    QCOMPARE(program.scalar("select count(*) from posiedzenia").toInt(), 0);
    QVERIFY(motions->isReadOnly());
}

void TestDocumentation::renovations_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("stored");

    // The one preset row. The two cost columns it leaves empty stay null.
    const QStringList one = {"Sala gimnastyczna|2026-07-01|120000|<null>|<null>"};
    // Only some columns filled: the rest stays null.
    QTest::newRow("add, OK") << "AdvGlowButton30" << "ok"
                             << QStringList{one[0], "Dach|<null>|<null>|<null>|98 500 zł"};
    QTest::newRow("add, Anuluj") << "AdvGlowButton30" << "anuluj" << one;
    QTest::newRow("edit, OK") << "AdvGlowButton31" << "ok"
                              << QStringList{"Sala gimnastyczna|2026-07-01|120000|<null>|98 500 zł"};
    QTest::newRow("edit, Anuluj") << "AdvGlowButton31" << "anuluj" << one;
}

void TestDocumentation::renovations()
{
    QFETCH(QString, button);
    QFETCH(QString, how);
    QFETCH(QStringList, stored);

    StartedProgram program;
    exec(program.db(), "insert into remonty (obiekt, planowanytermin, planowanykoszt) values "
                       "('Sala gimnastyczna', '2026-07-01', '120000')");
    program.startSchool();
    showPage(program, renovationsPath);
    RenovationDialog *dialog = program.app->remont;
    program.answers.then(inDialog(how, [&] {
        // The add button opens the dialog with the object and planned date empty. The edit button
        // opens it on the existing row.
        if (button == "AdvGlowButton30") {
            // Nothing preset.
            QCOMPARE(dialog->findChild<DataLineEdit *>("OBIEKT")->text(), QString());
            QVERIFY(dialog->findChild<DataDateEdit *>("PLANOWANYTERMIN")->isNull());
            typeText(dialog->findChild<DataLineEdit *>("OBIEKT"), "Dach");
        }
        typeText(dialog->findChild<DataLineEdit *>("KOSZTOOSTATECZNY"), "98 500 zł");
    }));
    program.named<QPushButton>(button)->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.messageBoxes().size(), 0);
    QCOMPARE(rows(program, "select obiekt, planowanytermin, planowanykoszt, terminukonczenia, kosztoostateczny "
                           "from remonty order by rid"),
             stored);
    auto *grid = program.named<DataGrid>("DBAdvGrid10");
    QCOMPARE(grid->model()->rowCount(), stored.size());
    // The grid shows what is stored (a new row where it was inserted).
    QStringList shownCosts = gridTexts(grid, DataGridModel::IndicatorColumn + 5);
    QStringList storedCosts;
    for (const QString &row : stored)
        storedCosts << row.section('|', 4).replace("<null>", "");
    shownCosts.sort();
    storedCosts.sort();
    QCOMPARE(shownCosts, storedCosts);
    QCOMPARE(program.app->ndb->tremont->state(), DataSet::State::Browse);
    if (how == "anuluj")
        QCOMPARE(dialog->findChild<DataLineEdit *>("KOSZTOOSTATECZNY")->text(), QString());
}

void TestDocumentation::deleteQuestions_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("rowsBefore");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("error");

    const QString empty = "Lista jest pusta: nie ma czego usunąć.";
    for (const char *list : {"meetings", "renovations"}) {
        const QString name = list;
        // The OK answer removes the selected middle row "B". Cancel keeps all three. An empty list
        // gets a message instead of a question.
        QTest::addRow("%s, Ok", list) << name << "okButton" << 3 << QStringList{"A", "C"} << QString();
        QTest::addRow("%s, Anuluj", list) << name << "cancelButton" << 3 << QStringList{"A", "B", "C"} << QString();
        QTest::addRow("%s, empty list", list) << name << "" << 0 << QStringList() << empty;
    }
}

void TestDocumentation::deleteQuestions()
{
    QFETCH(QString, list);
    QFETCH(QString, answer);
    QFETCH(int, rowsBefore);
    QFETCH(QStringList, left);
    QFETCH(QString, error);

    const bool meetings = list == "meetings";
    const QString table = meetings ? "posiedzenia" : "remonty";
    const QString column = meetings ? "zagadnienia" : "obiekt";
    StartedProgram program;
    // The rows are named "A", "B", "C" from 'A' + i.
    for (int i = 0; i < rowsBefore; ++i)
        exec(program.db(), QStringLiteral("insert into %1 (%2) values (?)").arg(table, column),
             {QString(QChar('A' + i))});
    program.startSchool();
    showPage(program, meetings ? meetingsPath : renovationsPath);
    auto *grid = program.named<DataGrid>(meetings ? "DBAdvGrid11" : "DBAdvGrid10");
    // Selects the middle row, "B", as the one to delete.
    if (rowsBefore > 0)
        clickRow(grid, 1);

    // On an empty list there is nothing to ask about.
    QString asked;
    // answerQuestion presses the given button and records the question text into asked. On an
    // empty list only a message box is expected.
    if (error.isEmpty())
        program.answers.then(answerQuestion(answer, asked));
    else
        program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>(meetings ? "AdvGlowButton36" : "AdvGlowButton32")->click();

    QCOMPARE(program.answers.pending(), 0);
    if (error.isEmpty())
        QCOMPARE(asked, meetings ? QStringLiteral("Chcesz usunąć posiedzenie ?") : QStringLiteral("Chcesz usunąć remont?"));
    else
        QCOMPARE(asked, QString());
    QCOMPARE(rows(program, QStringLiteral("select %1 from %2 order by rid").arg(column, table)), left);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty())
        QVERIFY2(boxes[0].text.contains(error), qPrintable(boxes[0].text));
}

QTEST_MAIN(TestDocumentation)
#include "tst_documentation.moc"
