// Windows on the usual laptop screen (1366×768): what the user works with is
// in sight without scrolling.

#include "laptopscreen.h"
#include "application.h"
#include "institutiontypedialog.h"
#include "newschoolyeardialog.h"
#include "programhelpers.h"
#include "pupilimportwindow.h"
#include "sqlhelpers.h"
#include "startedprogram.h"
#include "timetablegrid.h"
#include "timetablewindow.h"

#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using namespace Ferolin;

// Each test starts the program in a window sized for a laptop screen, which main sets up before
// the application exists, and measures the window against that screen.
class TestLaptopScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theTimetableShowsTheWholeWeek();
    void theYearWindowShowsEveryClass();
    void theImportPreviewShowsWholeNames();
};

namespace {

// The path of pager and page object names that showPage opens before the tests press the
// new-school-year and import buttons.
const PagePath pupilsPage = {{"fdf", "AdvSmoothTabPager12"}, {"AdvOfficePager1", "AdvOfficePage2"}};

// Where a window stands on the screen, and whether all of it is there.
bool onScreen(const QWidget *window)
{
    // True only when the whole frame, title bar included, lies inside the screen's available area,
    // so a window hanging even one pixel past an edge counts as not all there.
    return window->screen()->availableGeometry().contains(window->frameGeometry());
}

} // namespace

// Saturday and Sunday were behind a sideways scroll bar.
void TestLaptopScreen::theTimetableShowsTheWholeWeek()
{
    StartedProgram program;
    program.startSchool();
    auto *window = static_cast<TimetableWindow *>(program.app->plan);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    TimetableView *grid = window->timetableGrid();
    // Seven columns, one per day, so Saturday and Sunday are columns 5 and 6.
    QCOMPARE(grid->model()->columnCount(), 7);
    // QTRY because the layout can settle after the window is exposed; a maximum of 0 means there
    // is nothing to scroll sideways.
    QTRY_COMPARE(grid->horizontalScrollBar()->maximum(), 0);
    const int lastDay = grid->model()->columnCount() - 1;
    // Besides having no scroll range, the right edge of the last day's column must lie inside the
    // viewport, so Sunday is shown whole.
    QVERIFY(grid->horizontalHeader()->sectionViewportPosition(lastDay) + grid->columnWidth(lastDay)
            <= grid->viewport()->width());
    QVERIFY(window->frameGeometry().width() <= window->screen()->availableGeometry().width());
    window->close();
}

// A school of 24 classes showed 6 of them, the leaving ones below the fold.
void TestLaptopScreen::theYearWindowShowsEveryClass()
{
    StartedProgram program;
    program.setType(TypeSchool);
    int id = 0;
    // 8 years × 3 letters gives 24 classes, 1a to 8c with ids 1 to 24, each with one pupil so that
    // the class counts in the dialog.
    for (int year = 1; year <= 8; ++year)
        for (const char letter : {'a', 'b', 'c'}) {
            ++id;
            exec(program.db(), "insert into klasy (id, klasa) values (?, ?)", {id, QString::number(year) + letter});
            exec(program.db(), "insert into uczniowie (idu, nazwisko) values (?, 'Kos Ala')", {id});
        }
    // Moves the class id generator on by 24, past the ids inserted by hand, so ids the program
    // makes later do not clash with them.
    program.scalar("select gen_id(gen_klasy_id, 24) from rdb$database");
    program.start();
    showPage(program, pupilsPage);

    int classes = 0;
    int listHeight = 0;
    int shownHeight = 0;
    bool whole = false;
    QStringList leaving;
    // The answer is queued before the click because the dialog is modal; it copies what it
    // measures into the locals and rejects the dialog, and the checks run after it closes.
    program.answers.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<NewSchoolYearDialog *>(modal);
        QVERIFY(dialog);
        QTableWidget *table = dialog->classTable();
        classes = table->rowCount();
        // The header's length is the height of all rows together; the list fits when this is no
        // more than the viewport's height.
        listHeight = table->verticalHeader()->length();
        shownHeight = table->viewport()->height();
        whole = onScreen(dialog);
        for (int row = 0; row < classes; ++row)
            if (table->item(row, NewSchoolYearDialog::LeavesColumn)->checkState() == Qt::Checked)
                leaving << table->item(row, NewSchoolYearDialog::SymbolColumn)->text();
        dialog->reject();
    });
    program.named<QPushButton>("newSchoolYearButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);

    QCOMPARE(classes, 24);
    // Only the top year's three classes are marked as leaving.
    QCOMPARE(leaving, (QStringList{"8a", "8b", "8c"}));
    QVERIFY2(listHeight <= shownHeight, qPrintable(QStringLiteral("%1 > %2").arg(listHeight).arg(shownHeight)));
    QVERIFY(whole);
}

// The preview's columns were 100 pixels each: a long name showed cut.
void TestLaptopScreen::theImportPreviewShowsWholeNames()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("lista.csv");
    const QString longName = QStringLiteral("Konstantynopolitańczykowska-Wielopolska Maria Magdalena");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A header line, then two pupils, ';' between fields and CRLF line ends; the long name
        // comes first.
        file.write(("Uczeń;Klasa\r\n" + longName + ";1a\r\nKos Ala;1a\r\n").toUtf8());
    }
    StartedProgram program;
    program.startSchool();
    showPage(program, pupilsPage);

    int nameWidth = 0;
    int nameNeeds = 0;
    int rowNumberWidth = 0;
    int sideways = -1;
    // The first answer picks the file in the file dialog, the second measures the import window
    // and closes it.
    program.answers.then(chooseFile(path)).then([&](QWidget *modal) {
        auto *window = qobject_cast<PupilImportWindow *>(modal);
        QVERIFY(window);
        QTableView *preview = window->previewTable();
        nameWidth = preview->columnWidth(1);
        // The width the table's font needs for the long name; the name column must be strictly
        // wider.
        nameNeeds = preview->fontMetrics().horizontalAdvance(longName);
        rowNumberWidth = preview->columnWidth(0);
        sideways = preview->horizontalScrollBar()->maximum();
        window->reject();
    });
    program.named<QPushButton>("importPupilsButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);

    QVERIFY2(nameWidth > nameNeeds, qPrintable(QStringLiteral("%1 <= %2").arg(nameWidth).arg(nameNeeds)));
    // The row numbers need less than the old width, and nothing is off to the side.
    QVERIFY2(rowNumberWidth < 100, qPrintable(QString::number(rowNumberWidth)));
    QCOMPARE(sideways, 0);
}

// An own main rather than QTEST_MAIN: the screen must be chosen before the QApplication is built.
int main(int argc, char *argv[])
{
    // On the usual laptop screen, where the windows must fit.
    const auto screen = useLaptopScreen();
    // Without the laptop screen the run ends with 1 and no test runs.
    if (!screen)
        return 1;
    QApplication app(argc, argv);
    TestLaptopScreen test;
    // Gives QTest the source path, as QTEST_MAIN would.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_laptopscreen.moc"
