// "Nowy rok szkolny" and "Absolwenci" as the head uses them: the window's
// proposal, a turn confirmed after a verified backup, the leaver gone from
// the pupils' list and found in the archive with his book; the same window
// refusing two classes with one symbol or a year closed already before
// anything is made, and doing nothing without a backup; anonymising asked for
// with the number of leavers.

#include "application.h"
#include "backup.h"
#include "datagrid.h"
#include "datamodule.h"
#include "institutiontypedialog.h"
#include "leaverspage.h"
#include "loans.h"
#include "newschoolyeardialog.h"
#include "programhelpers.h"
#include "sqlhelpers.h"
#include "startedprogram.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QInputDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace Ferolin;

namespace {

// 7a and 8a (the last year), a pupil in each, the leaver with a book out and
// a note.
void fillSchool(StartedProgram &program)
{
    // The type is set before any rows go in and before start(); namedGroupsKeptInAPreschool shows
    // that the type decides the window's headers, its add button and its remarks.
    program.setType(TypeSchool);
    QSqlDatabase db = program.db();
    // Class ids are given explicitly: 1 is 7a and 2 is 8a. Each class gets 16 planl rows keyed by
    // its id, and everyRecord counts them per class, so a turn that touched the timetables would
    // show up in that comparison.
    for (const auto &[id, symbol] : {std::pair{1, "7a"}, std::pair{2, "8a"}}) {
        exec(db, "insert into klasy (id, klasa) values (?, ?)", {id, QString::fromLatin1(symbol)});
        for (int row = 0; row < 16; ++row)
            exec(db, "insert into planl (idp) values (?)", {id});
    }
    // Advancing gen_klasy_id by 2 moves the generator past the two ids inserted by hand. That is
    // why the class added in the window gets id 3, which turnFromTheWindow expects as "3|1a".
    program.scalar("select gen_id(gen_klasy_id, 2) from rdb$database");
    // idu is the class id, so Ala is in 7a, which stays, and Bartek is in 8a, the class that
    // leaves.
    exec(db, "insert into uczniowie (rid, idu, nazwisko) values (1, 1, 'Adamska Ala')", {});
    exec(db, "insert into uczniowie (rid, idu, nazwisko, notatki) values (2, 2, 'Borek Bartek', 'Wyjeżdża do Gdańska')",
         {});
    // The book is marked lent and its loan has no return date, so it is the one unreturned book
    // the question names. questionNamesTheLeaversBooks sets a return date on it so that only its
    // own loans count.
    exec(db, "insert into ksiazki (rid, tytul, wypoz, wypozyczyl) values (1, 'Lalka', 1, 'Borek Bartek')", {});
    exec(db, "insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin) "
             "values (1, 2, 'Borek Bartek', '8a', '2026-06-01', '2026-06-15')",
         {});
}

// Gives one string per row, using an empty string where a cell has no item. The list therefore
// always has rowCount entries, so a whole column can be compared at once.
QStringList tableTexts(QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

// Reads the item of every row in the column: "x" stands for checked and "-" for anything else. It
// suits columns where every row has a checkable item, such as the leaves column.
QStringList checkedRows(QTableWidget *table, int column)
{
    QStringList marks;
    for (int row = 0; row < table->rowCount(); ++row)
        marks << (table->item(row, column)->checkState() == Qt::Checked ? QStringLiteral("x") : QStringLiteral("-"));
    return marks;
}

// Clicks the button once the answer has returned, so that the windows it
// opens are answered in their turn.
void clickLater(QPushButton *button)
{
    // Calling click() directly would run the turn, and every modal window it opens, inside the
    // handler that is still answering the dialog.
    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
}

void closeWindow(QWidget *window)
{
    // The cast assumes the window is a QDialog. Rejecting it closes the window without a turn; the
    // tests use this as the last answer after a refusal or failure, once the window has stayed
    // open.
    static_cast<QDialog *>(window)->reject();
}

QStringList everyRecord(StartedProgram &program)
{
    // Joins the classes, the pupils with their leaving year, and the count of timetable rows per
    // class into one list. Snapshots taken before and after the click prove that a refused,
    // cancelled or failed turn changed none of these records.
    return rows(program, "select id, klasa from klasy order by id")
           + rows(program, "select rid, idu, nazwisko, absolwent_rok from uczniowie order by rid")
           + rows(program, "select idp, count(*) from planl group by idp");
}

QString backupFolderOf(StartedProgram &program)
{
    // This is the backup folder used when no other is configured. Counting its items shows whether
    // a backup was made; a refusal must leave it empty.
    return program.installation.folder() + Backup::defaultFolderName;
}

} // namespace

// Each test builds its own StartedProgram, fills the database, starts the program and queues
// answers for the modal windows a click will open. It then waits until the queue is used up and
// checks that no unexpected window appeared. The asserts come only after that.
class TestSchoolYearWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void turnFromTheWindow();
    void sameSymbolRefusedBeforeTheBackup();
    void closedYearRefusedBeforeTheBackup();
    void noBackupNoTurn();
    void questionNamesTheLeaversBooks_data();
    void questionNamesTheLeaversBooks();
    void anonymiseAsksWithTheNumber_data();
    void anonymiseAsksWithTheNumber();
    void compactingAfterAnonymising();
    void namedGroupsKeptInAPreschool_data();
    void namedGroupsKeptInAPreschool();
};

void TestSchoolYearWindow::init()
{
    // With today fixed at 1 September 2026, the window proposes closing 2025/2026 (or 2026/2027
    // once 2025/2026 is closed), and the June loans are past their due date.
    Loans::setToday(QDate(2026, 9, 1));
}

void TestSchoolYearWindow::cleanup()
{
    // A null QDate clears the fixed day after each test, so it cannot leak into the next one.
    Loans::setToday({});
}

void TestSchoolYearWindow::turnFromTheWindow()
{
    StartedProgram program;
    fillSchool(program);
    program.start();
    // Opens the classes page before the turn, so that the checks below can see its grids refresh
    // without the page being reopened.
    showPage(program, {{"fdf", "AdvSmoothTabPager12"}, {"AdvOfficePager1", "AdvOfficePage2"}});

    QStringList proposed;
    QStringList leaving;
    QStringList remarks;
    QString asked;
    // The answers are used in order: first the window itself, then the confirming question (OK,
    // with its text kept in asked), then the closing summary box.
    program.answers
        .then([&](QWidget *modal) {
            auto *dialog = qobject_cast<NewSchoolYearDialog *>(modal);
            QVERIFY(dialog);
            QTableWidget *classes = dialog->classTable();
            // These are read before anything is changed, so they hold the window's own proposal:
            // 7a→8a, 8a→9a, with 8a ticked as leaving.
            proposed = tableTexts(classes, NewSchoolYearDialog::NewSymbolColumn);
            leaving = checkedRows(classes, NewSchoolYearDialog::LeavesColumn);
            remarks = tableTexts(classes, NewSchoolYearDialog::RemarkColumn);
            QCOMPARE(dialog->findChild<QLineEdit *>("schoolYearEdit")->text(), "2025/2026");
            // No last year (a preschool's groups): nobody proposed to leave.
            auto *lastYear = dialog->findChild<QSpinBox *>("lastYearBox");
            // Setting the last year to 0 unticks every row and makes 8a's new symbol editable.
            // Setting it back to 8 locks that symbol again, because a leaving class gets no new
            // one; the turn below does graduate 8a.
            lastYear->setValue(0);
            QCOMPARE(checkedRows(classes, NewSchoolYearDialog::LeavesColumn), (QStringList{"-", "-"}));
            QVERIFY(classes->item(1, NewSchoolYearDialog::NewSymbolColumn)->flags() & Qt::ItemIsEditable);
            lastYear->setValue(8);
            QVERIFY(!(classes->item(1, NewSchoolYearDialog::NewSymbolColumn)->flags() & Qt::ItemIsEditable));
            // The added row is typed as 1a. Because of the generator step in fillSchool, it
            // becomes class id 3.
            dialog->findChild<QPushButton *>("addNewClassButton")->click();
            dialog->newClassTable()->item(0, 0)->setText(QStringLiteral("1a"));
            dialog->findChild<QRadioButton *>("clearTimetablesButton")->setChecked(true);
            clickLater(dialog->findChild<QPushButton *>("turnYearButton"));
        })
        // The window is in front again while the backup is made, between
        // the question and the summary: it takes no answer then.
        .then(answerQuestion("okButton", asked))
        .then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("newSchoolYearButton")->click();
    // Waits until every queued answer has been used, then until no modal is left open, and only
    // then checks that nothing arrived that the queue did not expect.
    QTRY_COMPARE(program.answers.pending(), 0);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(program.answers.unexpected(), 0);

    QCOMPARE(proposed, (QStringList{"8a", "9a"}));
    QCOMPARE(leaving, (QStringList{"-", "x"}));
    QCOMPARE(remarks, (QStringList{"", ""}));
    // Worked from fillSchool: one leaving class (8a) with one pupil, one added class (1a), and
    // Bartek's unreturned "Lalka" as the last line of the question.
    QVERIFY2(asked.contains("Klasy kończące naukę: 1 (uczniów: 1)") && asked.contains("Nowe klasy: 1")
                 && asked.endsWith("Absolwenci mają jeszcze 1 książkę z biblioteki: Borek Bartek (8a) – „Lalka”"),
             qPrintable(asked));
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    // Only one box is expected, the summary. It names the closed year and the number of leavers,
    // and gives the backup folder in native separators, as a user would see it.
    QVERIFY2(boxes[0].text.startsWith("Rok szkolny 2025/2026 zamknięty.") && boxes[0].text.contains("Absolwenci: 1")
                 && boxes[0].text.contains(QDir::toNativeSeparators(backupFolderOf(program))),
             qPrintable(boxes[0].text));

    // The backup first, verified.
    const QList<Backup::Item> backups = Backup::itemsIn(backupFolderOf(program));
    QCOMPARE(backups.size(), 1);
    QVERIFY(backups[0].verified);

    // Class 2 (8a) is gone. Class 1 keeps its id under the new symbol 8a, and 1a is id 3. Bartek
    // loses his class (idu null) but keeps the year and class he left from, while Ala stays in
    // class 1.
    QCOMPARE(rows(program, "select id, klasa from klasy order by id"), (QStringList{"1|8a", "3|1a"}));
    QCOMPARE(rows(program, "select rid, idu, absolwent_rok, absolwent_klasa from uczniowie order by rid"),
             (QStringList{"1|1|<null>|<null>", "2|<null>|2025/2026|8a"}));

    // The pages show the new year at once.
    auto *classGrid = program.named("AdvOfficePage2")->findChild<DataGrid *>("DBAdvGrid8");
    // Row 0 is the promoted 8a, still id 1. Its pupil list holds only Ala, since the leaver no
    // longer belongs to any class.
    QCOMPARE(gridTexts(classGrid), (QStringList{"8a", "1a"}));
    clickRow(classGrid, 0);
    QCOMPARE(gridTexts(program.named("AdvOfficePage2")->findChild<DataGrid *>("DBAdvGrid2")), QStringList{"Adamska Ala"});

    showPage(program, {{"AdvOfficePager1", "leaversPage"}});
    auto *leavers = program.named<LeaversPage>("leaversPage");
    // A single leaver row shows his name, the class he left, the year, and 1 book still out.
    QCOMPARE(tableTexts(leavers->leaverTable(), LeaversPage::NameColumn), QStringList{"Borek Bartek"});
    QCOMPARE(tableTexts(leavers->leaverTable(), LeaversPage::ClassColumn), QStringList{"8a"});
    QCOMPARE(tableTexts(leavers->leaverTable(), LeaversPage::YearColumn), QStringList{"2025/2026"});
    QCOMPARE(tableTexts(leavers->leaverTable(), LeaversPage::BooksColumn), QStringList{"1"});
    // The pupil's note moves with him to the leavers page, where it can be read but not edited.
    QCOMPARE(program.named<QPlainTextEdit>("leaverNotes")->toPlainText(), "Wyjeżdża do Gdańska");
    QVERIFY(program.named<QPlainTextEdit>("leaverNotes")->isReadOnly());
    // "ala" matches no leaver, because Ala is not one. "BOREK" finds Bartek, so the search ignores
    // case.
    leavers->findChild<QLineEdit *>("leaverSearchEdit")->setText("ala");
    QCOMPARE(leavers->leaverTable()->rowCount(), 0);
    leavers->findChild<QLineEdit *>("leaverSearchEdit")->setText("BOREK");
    QCOMPARE(leavers->leaverTable()->rowCount(), 1);

    // Brought back, he is a pupil of his class again: the class he left
    // from is proposed (not the first of the list, 1a).
    QString proposedBack;
    // The next modal is the class chooser opened by bringBack. Its preset text is recorded and
    // accepted unchanged.
    program.answers.then([&](QWidget *modal) {
        auto *chooser = qobject_cast<QInputDialog *>(modal);
        QVERIFY(chooser);
        proposedBack = chooser->textValue();
        chooser->accept();
    });
    // Worked through: he left from 8a, which was id 2 and is now deleted. The class now called 8a
    // is id 1, so he returns with idu 1 and his leaving year cleared.
    leavers->bringBack();
    QCOMPARE(proposedBack, QStringLiteral("8a"));
    QCOMPARE(leavers->leaverTable()->rowCount(), 0);
    QCOMPARE(rows(program, "select idu, absolwent_rok from uczniowie where rid = 2"), QStringList{"1|<null>"});
    QCOMPARE(gridTexts(program.named("AdvOfficePage2")->findChild<DataGrid *>("DBAdvGrid2")),
             (QStringList{"Adamska Ala", "Borek Bartek"}));
}

void TestSchoolYearWindow::sameSymbolRefusedBeforeTheBackup()
{
    StartedProgram program;
    fillSchool(program);
    program.start();
    // This snapshot is taken after start(), so whatever the program does on start is already part
    // of it.
    const QStringList before = everyRecord(program);

    program.answers
        .then([&](QWidget *modal) {
            auto *dialog = qobject_cast<NewSchoolYearDialog *>(modal);
            QVERIFY(dialog);
            QTableWidget *classes = dialog->classTable();
            // 8a stays and keeps its symbol, which 7a is promoted to.
            classes->item(1, NewSchoolYearDialog::LeavesColumn)->setCheckState(Qt::Unchecked);
            classes->item(1, NewSchoolYearDialog::NewSymbolColumn)->setText(QStringLiteral("8a"));
            clickLater(dialog->findChild<QPushButton *>("turnYearButton"));
        })
        .then(ModalAnswers::pressOkInMessageBox())
        .then(closeWindow);
    program.named<QPushButton>("newSchoolYearButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);

    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    // The message names both classes and the shared symbol. With no backup and unchanged records,
    // this shows the check runs before anything is written.
    QCOMPARE(boxes[0].text, "Klasa „7a” i klasa „8a” miałyby ten sam symbol „8a”. Zmień jeden z nich.");
    QVERIFY(Backup::itemsIn(backupFolderOf(program)).isEmpty());
    QCOMPARE(everyRecord(program), before);
}

// Closed in June: in September the window proposes the next year, and the
// closed one typed over it is refused, naming when, before the backup.
void TestSchoolYearWindow::closedYearRefusedBeforeTheBackup()
{
    StartedProgram program;
    fillSchool(program);
    // Marks 2025/2026 as closed at 10:30 on 26 June 2026. The refusal must quote that moment as
    // "26.06.2026 o 10:30".
    exec(program.db(), "insert into zamkniete_lata (rok, zamknieto, zamknal) values ('2025/2026', ?, 'SYSDBA')",
         {QDateTime(QDate(2026, 6, 26), QTime(10, 30))});
    program.start();
    const QStringList before = everyRecord(program);

    QString proposedYear;
    program.answers
        .then([&](QWidget *modal) {
            auto *dialog = qobject_cast<NewSchoolYearDialog *>(modal);
            QVERIFY(dialog);
            auto *year = dialog->findChild<QLineEdit *>("schoolYearEdit");
            // The proposal is read before the closed year is typed over it, so proposedYear shows
            // the year the window chose by itself.
            proposedYear = year->text();
            year->setText(QStringLiteral("2025/2026"));
            clickLater(dialog->findChild<QPushButton *>("turnYearButton"));
        })
        .then(ModalAnswers::pressOkInMessageBox())
        .then(closeWindow);
    program.named<QPushButton>("newSchoolYearButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);

    QCOMPARE(proposedYear, QStringLiteral("2026/2027"));
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.startsWith("Rok szkolny 2025/2026 został już zamknięty 26.06.2026 o 10:30."),
             qPrintable(boxes[0].text));
    QVERIFY(Backup::itemsIn(backupFolderOf(program)).isEmpty());
    QCOMPARE(everyRecord(program), before);
}

void TestSchoolYearWindow::noBackupNoTurn()
{
    StartedProgram program;
    fillSchool(program);
    // The backup folder is a file: no backup can be made there.
    const QString blocked = program.installation.filePath("zablokowane");
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QSettings(program.installation.filePath("ustawienia-kopii.ini"), QSettings::IniFormat).setValue("folder", blocked);
    program.start();
    const QStringList before = everyRecord(program);

    QString asked;
    QString label;
    program.answers
        .then([&](QWidget *modal) {
            auto *dialog = qobject_cast<NewSchoolYearDialog *>(modal);
            QVERIFY(dialog);
            // The label is read while the window is open. The check below expects it to name the
            // blocked path in native separators.
            label = dialog->findChild<QLabel *>("backupLabel")->text();
            clickLater(dialog->findChild<QPushButton *>("turnYearButton"));
        })
        .then(answerQuestion("okButton", asked))
        .then(ModalAnswers::pressOkInMessageBox()) // the backup's failure, at once
        .then(ModalAnswers::pressOkInMessageBox()) // nothing changed
        .then(closeWindow); // the window stays for another try
    program.named<QPushButton>("newSchoolYearButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    // The window said where the backup would go.
    QVERIFY2(label.contains(QDir::toNativeSeparators(blocked)), qPrintable(label));

    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    // The first box, the backup's own failure, is only counted. The second states that the year
    // was not turned, and the records confirm it.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[1].text, "Nie utworzono kopii zapasowej, więc rok szkolny nie został zmieniony.");
    QCOMPARE(everyRecord(program), before);
}

void TestSchoolYearWindow::questionNamesTheLeaversBooks_data()
{
    // Loans as "pupil's key:title"; 1 is in 7a, which stays, 2 and 3 in 8a.
    QTest::addColumn<QStringList>("loans");
    QTest::addColumn<QString>("note");
    // Worked: only pupil 1 (7a, which stays) has a book, so the leavers have none and the question
    // must not mention the library.
    QTest::newRow("all returned") << QStringList{"1:Pan Tadeusz"} << QString();
    // Bartek's two titles are listed as Dziady before Quo vadis, not in the order they were lent,
    // so the list is sorted by title.
    QTest::newRow("two, one leaver")
        << QStringList{"2:Quo vadis", "2:Dziady", "1:Pan Tadeusz"}
        << "Absolwenci mają jeszcze 2 książki z biblioteki: Borek Bartek (8a) – „Dziady”, Borek Bartek (8a) – „Quo vadis”";
    // Seven of the eight loans belong to leavers. The list runs Borek's A to D, then Cichy's
    // Chłopi; Ferdydurke and Zemsta fall after the first five and become "…".
    QTest::newRow("seven, the first five named")
        << QStringList{"3:Zemsta", "2:A", "2:B", "3:Chłopi", "2:C", "2:D", "3:Ferdydurke", "1:Pan Tadeusz"}
        << "Absolwenci mają jeszcze 7 książek z biblioteki: Borek Bartek (8a) – „A”, Borek Bartek (8a) – „B”, "
           "Borek Bartek (8a) – „C”, Borek Bartek (8a) – „D”, Cichy Cezary (8a) – „Chłopi”, …";
}

// Asked before anything is made, the question names the books the leavers
// still have, so that the library can ask for them first.
void TestSchoolYearWindow::questionNamesTheLeaversBooks()
{
    QFETCH(QStringList, loans);
    QFETCH(QString, note);
    StartedProgram program;
    fillSchool(program);
    QSqlDatabase db = program.db();
    // A second pupil in 8a, so the leavers' books can come from two people.
    exec(db, "insert into uczniowie (rid, idu, nazwisko) values (3, 2, 'Cichy Cezary')", {});
    exec(db, "update wypozyczenia set data_zwr = '2026-06-10'", {});
    for (int i = 0; i < loans.size(); ++i) {
        const QStringList loan = loans[i].split(':');
        // Book rids start at 10 to stay clear of fillSchool's book 1. The loan rows carry 'x' as
        // the name and class, yet the note shows "Borek Bartek (8a)", so those names come from the
        // pupil found through iducz.
        exec(db, "insert into ksiazki (rid, tytul, wypoz) values (?, ?, 1)", {i + 10, loan[1]});
        exec(db, "insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin) "
                 "values (?, ?, 'x', 'x', '2026-06-01', '2026-06-15')",
             {i + 10, loan[0].toInt()});
    }
    program.start();
    const QStringList before = everyRecord(program);

    QString asked;
    program.answers
        .then([&](QWidget *modal) { clickLater(modal->findChild<QPushButton *>("turnYearButton")); })
        .then(answerQuestion("cancelButton", asked))
        .then(closeWindow);
    program.named<QPushButton>("newSchoolYearButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);

    QVERIFY2(asked.startsWith("Zmienić rok szkolny 2025/2026?"), qPrintable(asked));
    // An empty note means no library sentence at all. Otherwise the note must be the question's
    // last paragraph, after a blank line.
    if (note.isEmpty())
        QVERIFY2(!asked.contains("z biblioteki"), qPrintable(asked));
    else
        QVERIFY2(asked.endsWith("\n\n" + note), qPrintable(asked));
    QCOMPARE(everyRecord(program), before);
}

void TestSchoolYearWindow::anonymiseAsksWithTheNumber_data()
{
    QTest::addColumn<int>("years");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("unit");
    // The unit label follows Polish number agreement: 5 takes "lat" and 3 takes "lata".
    QTest::newRow("5 lat") << 5 << "5 lat" << "lat";
    QTest::newRow("3 lata") << 3 << "3 lata" << "lata";
}

void TestSchoolYearWindow::anonymiseAsksWithTheNumber()
{
    QFETCH(int, years);
    QFETCH(QString, period);
    QFETCH(QString, unit);
    StartedProgram program;
    fillSchool(program);
    // Two who left long ago, one with a book still out, and one recent.
    exec(program.db(), "insert into uczniowie (rid, nazwisko, notatki, absolwent_rok, absolwent_klasa) "
                       "values (3, 'Dawny Daniel', 'Uwagi', '2019/2020', '8b')",
         {});
    exec(program.db(), "insert into uczniowie (rid, nazwisko, absolwent_rok, absolwent_klasa) "
                       "values (4, 'Świeży Szymon', '2024/2025', '8b')",
         {});
    // Bartek becomes a 2019/2020 leaver with no class, while his "Lalka" loan from fillSchool is
    // still open.
    exec(program.db(), "update uczniowie set idu = null, absolwent_rok = '2019/2020' where rid = 2", {});
    program.start();
    showPage(program, {{"fdf", "AdvSmoothTabPager12"}, {"AdvOfficePager1", "leaversPage"}});
    auto *leavers = program.named<LeaversPage>("leaversPage");
    // Three leavers are listed: Daniel, Szymon and Bartek. Ala is still in a class and does not
    // appear.
    QCOMPARE(leavers->leaverTable()->rowCount(), 3);
    auto *keepYears = leavers->findChild<QSpinBox *>("keepYearsBox");
    keepYears->setValue(years);
    QCOMPARE(leavers->findChild<QLabel *>("keepYearsUnit")->text(), unit);

    QString asked;
    // OK confirms the anonymising. The following "notNowButton" answer declines the compacting
    // that is offered afterwards.
    program.answers.then(answerQuestion("okButton", asked)).then(ModalAnswers::clickButton("notNowButton"));
    leavers->findChild<QPushButton *>("anonymiseButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    // Worked: with 3 or 5 years kept, both 2019/2020 leavers are past the limit and Szymon
    // (2024/2025) is not. Bartek still owes a book, so the question counts him as waiting for a
    // return, and only Daniel is anonymised: ": 1.".
    QVERIFY2(asked.startsWith("Dane absolwentów przechowywane dłużej niż " + period + ": 1.")
                 && asked.contains("czekają na zwrot: 1"),
             qPrintable(asked));
    // The user is told plainly where the old names still are.
    QVERIFY2(asked.contains("dawne nazwiska i notatki pozostaną zapisane w pliku bazy danych")
                 && asked.contains("we wszystkich kopiach zapasowych sprzed anonimizacji"),
             qPrintable(asked));
    // A backup is made before the anonymising, and only one.
    QCOMPARE(Backup::itemsIn(backupFolderOf(program)).size(), 1);
    // Only the anonymised row gets an absolwent_nr. Its name becomes the year plus that number,
    // and its notes are cleared.
    QCOMPARE(rows(program, "select nazwisko, notatki from uczniowie where absolwent_nr is not null"),
             QStringList{"Absolwent 2019/2020 nr 1|<null>"});
    QCOMPARE(tableTexts(leavers->leaverTable(), LeaversPage::NameColumn),
             (QStringList{"Świeży Szymon", "Absolwent 2019/2020 nr 1", "Borek Bartek"}));
    // Compacting offered, and not wanted now.
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.startsWith("Zanonimizowano dane absolwentów: 1.")
                 && boxes[0].text.contains("Dawne nazwiska i notatki wciąż są zapisane w pliku bazy danych"),
             qPrintable(boxes[0].text));
}

// "Zagęść bazę teraz" after anonymising: the old name and notes are gone
// from the database file's bytes, every record is there, and the page shows
// the data again.
void TestSchoolYearWindow::compactingAfterAnonymising()
{
    StartedProgram program;
    fillSchool(program);
    exec(program.db(), "insert into uczniowie (rid, nazwisko, notatki, absolwent_rok, absolwent_klasa) "
                       "values (3, 'Dawny Daniel', 'Przeprowadza się do Zakopanego', '2019/2020', '8b')",
         {});
    program.start();
    showPage(program, {{"fdf", "AdvSmoothTabPager12"}, {"AdvOfficePager1", "leaversPage"}});
    const QStringList before = everyRecord(program);
    const QString file = program.installation.filePath("dyrdb.gdb");
    // The test's own attachment would keep the file it reads.
    program.closeDb();

    QString asked;
    // The queue confirms, then picks compacting now. A do-nothing answer takes the progress
    // window, which the work closes itself, and the last answer is OK on the result.
    program.answers.then(answerQuestion("okButton", asked))
        .then(ModalAnswers::clickButton("compactNowButton"))
        .then([](QWidget *) {}) // the progress, closed by the work
        .then(ModalAnswers::pressOkInMessageBox());
    program.named<LeaversPage>("leaversPage")->findChild<QPushButton *>("anonymiseButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(program.answers.unexpected(), 0);

    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 2);
    QVERIFY2(boxes[1].text.startsWith("Baza danych została zagęszczona"), qPrintable(boxes[1].text));
    QFile bytes(file);
    QVERIFY(bytes.open(QIODevice::ReadOnly));
    const QByteArray content = bytes.readAll();
    // The old name and notes are looked for in the raw bytes of the file, not through SQL.
    QVERIFY(!content.contains("Dawny Daniel"));
    QVERIFY(!content.contains("Zakopanego"));
    // Every record, the leaver under his number.
    QStringList expected = before;
    // The snapshot rows for pupils are rid|idu|nazwisko|absolwent_rok. Only Daniel's name changes,
    // so every other record must come through the compacting as it was.
    expected.replace(expected.indexOf("3|<null>|Dawny Daniel|2019/2020"), "3|<null>|Absolwent 2019/2020 nr 1|2019/2020");
    QCOMPARE(everyRecord(program), expected);
    QCOMPARE(tableTexts(program.named<LeaversPage>("leaversPage")->leaverTable(), LeaversPage::NameColumn),
             QStringList{"Absolwent 2019/2020 nr 1"});
}

void TestSchoolYearWindow::namedGroupsKeptInAPreschool_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("remarks");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QString>("addButton");

    const QString unread = QStringLiteral("symbolu nie odczytano: sprawdź nowy symbol");
    // In a school both symbols are flagged as unreadable, with a remark asking to check the new
    // symbol. In a preschool the remark is empty and the headers and button speak of groups and
    // children.
    QTest::newRow("school") << int(TypeSchool) << QStringList{unread, unread}
                            << QStringList{"Klasa", "Uczniów", "Nowy symbol", "Kończy naukę", "Uwagi"}
                            << "Dodaj nową klasę";
    QTest::newRow("preschool") << int(TypePreschool) << QStringList{"", ""}
                               << QStringList{"Grupa", "Dzieci", "Nowa nazwa", "Kończy przedszkole", "Uwagi"}
                               << "Dodaj nową grupę";
}

void TestSchoolYearWindow::namedGroupsKeptInAPreschool()
{
    QFETCH(int, type);
    QFETCH(QStringList, remarks);
    QFETCH(QStringList, headers);
    QFETCH(QString, addButton);

    StartedProgram program;
    program.setType(type);
    // Neither name contains a class number to raise. Each group gets one pupil.
    for (const auto &[id, symbol] : {std::pair{1, "Biedronki"}, std::pair{2, "Grupa 3-latków"}}) {
        exec(program.db(), "insert into klasy (id, klasa) values (?, ?)", {id, QString::fromUtf8(symbol)});
        exec(program.db(), "insert into uczniowie (idu, nazwisko) values (?, 'Kos Ala')", {id});
    }
    program.start();
    showPage(program, {{"fdf", "AdvSmoothTabPager12"}, {"AdvOfficePager1", "AdvOfficePage2"}});

    QStringList proposed;
    QStringList shownRemarks;
    QStringList shownHeaders;
    QString shownButton;
    program.answers.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<NewSchoolYearDialog *>(modal);
        QVERIFY(dialog);
        QTableWidget *classes = dialog->classTable();
        proposed = tableTexts(classes, NewSchoolYearDialog::NewSymbolColumn);
        shownRemarks = tableTexts(classes, NewSchoolYearDialog::RemarkColumn);
        for (int column = 0; column < classes->columnCount(); ++column)
            shownHeaders << classes->horizontalHeaderItem(column)->text();
        shownButton = dialog->findChild<QPushButton *>("addNewClassButton")->text();
        // The window is only read here and closed without a turn, so no backup or question
        // follows.
        closeWindow(modal);
    });
    program.named<QPushButton>("newSchoolYearButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);

    // The names go on unchanged either way.
    QCOMPARE(proposed, (QStringList{"Biedronki", "Grupa 3-latków"}));
    QCOMPARE(shownRemarks, remarks);
    QCOMPARE(shownHeaders, headers);
    QCOMPARE(shownButton, addButton);
}

QTEST_MAIN(TestSchoolYearWindow)
#include "tst_schoolyearwindow.moc"
