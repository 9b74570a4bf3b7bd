// Windows on the usual laptop screen (1366×768): what the user works with is
// in sight without scrolling.

#include "laptopscreen.h"
#include "application.h"
#include "startedprogram.h"
#include "timetablegrid.h"
#include "timetablewindow.h"

#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using namespace Ferolin;

class TestLaptopScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theTimetableShowsTheWholeWeek();
};

// Saturday and Sunday were behind a sideways scroll bar.
void TestLaptopScreen::theTimetableShowsTheWholeWeek()
{
    StartedProgram program;
    program.startSchool();
    auto *window = static_cast<TimetableWindow *>(program.app->plan);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    TimetableView *grid = window->timetableGrid();
    QCOMPARE(grid->model()->columnCount(), 7);
    QTRY_COMPARE(grid->horizontalScrollBar()->maximum(), 0);
    const int lastDay = grid->model()->columnCount() - 1;
    QVERIFY(grid->horizontalHeader()->sectionViewportPosition(lastDay) + grid->columnWidth(lastDay)
            <= grid->viewport()->width());
    QVERIFY(window->frameGeometry().width() <= window->screen()->availableGeometry().width());
    window->close();
}

int main(int argc, char *argv[])
{
    // On the usual laptop screen, where the windows must fit.
    const auto screen = useLaptopScreen();
    if (!screen)
        return 1;
    QApplication app(argc, argv);
    TestLaptopScreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_laptopscreen.moc"
