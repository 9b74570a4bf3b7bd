// The grid over a real dataset: its selected row and the dataset's current
// record follow each other, and leaving a record posts it or, when the post
// fails, keeps the user on it. Saved as a spreadsheet, it gives what it
// shows.

#include "controlfixture.h"
#include "datagrid.h"
#include "dateformat.h"
#include "sheetexport.h"
#include "sheetimport.h"
#include "tabulartext.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace Ferolin;

namespace {

// qpracow's order (by name). Borowski has no first name and no date.
const QStringList names = {QStringLiteral("Adamska"), QStringLiteral("Borowski"), QStringLiteral("Cieślak"),
                           QStringLiteral("Dudek"), QStringLiteral("Ewert")};

// Inserts the five staff rows out of the grid's order, so the grid's order comes from the
// dataset's query. Missing values go in as typed nulls rather than empty strings, and the grid
// must show these as empty cells.
void seed(QSqlDatabase db)
{
    const QString insert = QStringLiteral("insert into pracownicy (nazwisko, imie, zatrudnionyod, notatki) values (?, ?, ?, ?)");
    // A null QVariant that still carries the QString type, so the bound parameter is a null of a
    // known type.
    const QVariant noText(QMetaType::fromType<QString>());
    // Not in the grid's order: the query sorts them.
    execSql(db, insert, {names.at(3), QStringLiteral("Damian"), QDate(2015, 1, 2), noText});
    // The note holds a line break. The grid shows it as "Pierwsza Druga" in one line, while the
    // saved sheet keeps the break inside a quoted field.
    execSql(db, insert, {names.at(0), QStringLiteral("Anna"), QDate(2019, 9, 1), QStringLiteral("Pierwsza\nDruga")});
    execSql(db, insert, {names.at(4), QStringLiteral("Edyta"), QDate(2020, 12, 31), noText});
    // The record with no first name and no date; its cells in columns 2 and 3 are expected to read
    // as empty strings.
    execSql(db, insert, {names.at(1), noText, QVariant(QMetaType::fromType<QDate>()), noText});
    execSql(db, insert, {names.at(2), QStringLiteral("Łucja"), QDate(2021, 2, 28), noText});
}

// A shown top-level widget that holds one DataGrid, with helpers that read the grid's model and
// selection. The grid is parented to the widget, so it is destroyed with the window.
struct GridWindow
{
    QWidget widget;
    DataGrid *grid;

    // Columns are added before the data source is bound. The model puts its indicator column at 0,
    // so the first field lands in column 1. The field names are given in mixed case, and the cells
    // still fill, so the grid matches field names whatever their case.
    explicit GridWindow(DataSource *source)
        : grid(new DataGrid(&widget))
    {
        (new QVBoxLayout(&widget))->addWidget(grid);
        grid->addColumn(QStringLiteral("NAZWISKO"), QStringLiteral("Nazwisko"));
        grid->addColumn(QStringLiteral("imie"), QStringLiteral("Imię"));
        grid->addColumn(QStringLiteral("ZatrudnionyOd"), QStringLiteral("Zatrudniony od"));
        grid->addColumn(QStringLiteral("Notatki"), QStringLiteral("Notatki"));
        grid->setDataSource(source);
        widget.resize(560, 300);
        widget.show();
        // The window is activated and the grid focused, so later key clicks go to the grid.
        QApplication::setActiveWindow(&widget);
        grid->setFocus();
    }

    // Reads the display text of a model cell. Column 0 is the indicator, and columns 1 and up
    // follow the order of the addColumn calls.
    QString cell(int row, int column) const { return grid->model()->index(row, column).data().toString(); }

    // Clicks the centre of a cell. The default column 1 is the first data column, which keeps the
    // click off the indicator. An empty rect means the cell is not on screen, and the QVERIFY then
    // ends the calling test.
    void click(int row, int column = 1)
    {
        const QRect rect = grid->visualRect(grid->model()->index(row, column));
        QVERIFY(!rect.isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The one selected row; -1 for none, -2 for more than one.
    int selectedRow() const
    {
        // Counts only fully selected rows, so a row-selecting grid should give at most one.
        const QModelIndexList rows = grid->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.size() > 1 ? -2 : rows.first().row();
    }

    // The rows that show an indicator, with its mark.
    QStringList indicators() const
    {
        QStringList marks;
        // Walks every row and collects the non-empty indicator cells as the row number followed by
        // the mark. For example, a record inserted at row 2 gives the single entry "2*".
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QString mark = cell(row, DataGridModel::IndicatorColumn);
            if (!mark.isEmpty())
                marks << QStringLiteral("%1%2").arg(row).arg(mark);
        }
        return marks;
    }
};

// The indicator marks: browsing, editing, and a record being inserted.
const QString browseMark = QStringLiteral("▶");
const QString editMark = QStringLiteral("✎");
const QString insertMark = QStringLiteral("*");

// 600 characters, longer than the surname column holds, so the database refuses the post.
QString tooLong()
{
    return QString(600, QLatin1Char('x'));
}

} // namespace

// Each slot builds its own ModuleFixture and window, so no state carries over between tests or
// data rows.
class TestDataGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choosingARowMovesTheRecord_data();
    void choosingARowMovesTheRecord();
    void movingTheRecordFromCodeSelectsItsRow();
    void cellsShowTheChosenColumns();
    void leavingAModifiedRecordPostsIt_data();
    void leavingAModifiedRecordPostsIt();
    void aFailedPostKeepsTheRecord_data();
    void aFailedPostKeepsTheRecord();
    void savedSheetIsWhatTheGridShows();
    void savedSheetFollowsAPlainView();
    void formulaTextsSavedAsText();
};

// Each row gives the record to start on, a user action and the row both the dataset and the grid
// must end on. Pressing Down on the last row (4) stays on 4.
void TestDataGrid::choosingARowMovesTheRecord_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");

    // The action strings are parsed by prefix, so "click 3" gives the row via mid(6), which is 3.
    QTest::newRow("click") << 0 << "click 3" << 3;
    QTest::newRow("click the first row") << 4 << "click 0" << 0;
    // Clicking the indicator cell selects its row like any other cell.
    QTest::newRow("click the indicator") << 0 << "indicator 2" << 2;
    QTest::newRow("down") << 1 << "Down" << 2;
    QTest::newRow("up") << 2 << "Up" << 1;
    QTest::newRow("ctrl+end") << 0 << "Ctrl+End" << 4;
    QTest::newRow("down at the last row") << 4 << "Down" << 4;
}

void TestDataGrid::choosingARowMovesTheRecord()
{
    QFETCH(int, start);
    QFETCH(QString, action);
    QFETCH(int, expected);

    ErrorRecorder errors;
    // Builds the database with seed and opens the datasets. staff is the query the grid's data
    // source reads.
    ModuleFixture fixture(seed);
    DataSet *staff = fixture.ndb.qpracow;
    GridWindow window(fixture.ndb.DataSource9);
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    // Moving the record from code must already select its row before any user action.
    staff->moveTo(start);
    QCOMPARE(window.selectedRow(), start);

    // Turns the action string into a mouse click or key press on the grid. Any unknown string does
    // nothing, so the row must stay at start.
    if (action.startsWith(QLatin1String("click ")))
        window.click(action.mid(6).toInt());
    else if (action.startsWith(QLatin1String("indicator ")))
        window.click(action.mid(10).toInt(), DataGridModel::IndicatorColumn);
    else if (action == QLatin1String("Down"))
        QTest::keyClick(window.grid, Qt::Key_Down);
    else if (action == QLatin1String("Up"))
        QTest::keyClick(window.grid, Qt::Key_Up);
    else if (action == QLatin1String("Ctrl+End"))
        QTest::keyClick(window.grid, Qt::Key_End, Qt::ControlModifier);

    // The check runs in both directions: the dataset's current record and field value, then the
    // grid's selection and indicator. Exactly one indicator must show, and the state must remain
    // Browse.
    QCOMPARE(staff->currentRow(), expected);
    QCOMPARE(staff->value(QStringLiteral("NAZWISKO")).toString(), names.at(expected));
    QCOMPARE(window.selectedRow(), expected);
    QCOMPARE(window.indicators(), QStringList{QString::number(expected) + browseMark});
    QCOMPARE(staff->state(), DataSet::State::Browse);
    QVERIFY(errors.messages.isEmpty());
}

// Each dataset move or state change must show in the grid at once, with no event loop between.
void TestDataGrid::movingTheRecordFromCodeSelectsItsRow()
{
    ModuleFixture fixture(seed);
    DataSet *staff = fixture.ndb.qpracow;
    GridWindow window(fixture.ndb.DataSource9);
    QCOMPARE(window.grid->model()->rowCount(), 5);
    QCOMPARE(window.selectedRow(), 0);

    staff->moveTo(3);
    QCOMPARE(window.selectedRow(), 3);
    staff->next();
    QCOMPARE(window.selectedRow(), 4);
    staff->first();
    QCOMPARE(window.selectedRow(), 0);
    QCOMPARE(window.indicators(), QStringList{QStringLiteral("0") + browseMark});

    // A new record is a row of its own where it was inserted.
    staff->moveTo(2);
    // insert at row 2 adds a blank row 2 and pushes the old row 2 to row 3, for six rows in all.
    // Cancel removes it again.
    staff->insert();
    QCOMPARE(window.grid->model()->rowCount(), 6);
    QCOMPARE(window.selectedRow(), 2);
    QCOMPARE(window.indicators(), QStringList{QStringLiteral("2") + insertMark});
    QCOMPARE(window.cell(2, 1), QString());
    QCOMPARE(window.cell(3, 1), names.at(2));
    staff->cancel();
    QCOMPARE(window.grid->model()->rowCount(), 5);
    QCOMPARE(window.selectedRow(), staff->currentRow());
    QCOMPARE(window.cell(2, 1), names.at(2));

    staff->last();
    // append after last adds the new row at the end, as row 5 of 6.
    staff->append();
    QCOMPARE(window.grid->model()->rowCount(), 6);
    QCOMPARE(window.selectedRow(), 5);
    staff->cancel();
    QCOMPARE(window.selectedRow(), staff->currentRow());

    staff->moveTo(1);
    staff->edit();
    QCOMPARE(window.indicators(), QStringList{QStringLiteral("1") + editMark});
    staff->setValue(QStringLiteral("NAZWISKO"), QStringLiteral("Bąk"));
    // While editing, the cell shows the unposted value, and cancel brings back the stored one.
    QCOMPARE(window.cell(1, 1), QStringLiteral("Bąk")); // the pending value
    staff->cancel();
    QCOMPARE(window.cell(1, 1), names.at(1));
    QCOMPARE(window.indicators(), QStringList{QStringLiteral("1") + browseMark});

    // Surnames after "C" are Cieślak, Dudek and Ewert, so three rows, with the first one selected.
    staff->requery({QStringLiteral("select * from pracownicy"), QStringLiteral("where nazwisko > :od order by nazwisko")},
                   {{QStringLiteral("od"), QStringLiteral("C")}});
    QCOMPARE(window.grid->model()->rowCount(), 3);
    QCOMPARE(window.cell(0, 1), names.at(2));
    QCOMPARE(window.selectedRow(), 0);
    staff->last();
    QCOMPARE(window.selectedRow(), 2);

    // A query with no matches leaves no rows and no selection (-1).
    staff->requery({QStringLiteral("select * from pracownicy where nazwisko = :n")}, {{QStringLiteral("n"), QStringLiteral("Nikt")}});
    QCOMPARE(window.grid->model()->rowCount(), 0);
    QCOMPARE(window.selectedRow(), -1);

    // Closing empties the grid, and it still has no rows after reopening.
    staff->close();
    QCOMPARE(window.grid->model()->rowCount(), 0);
    staff->open();
    QCOMPARE(window.grid->model()->rowCount(), 0);
}

// Checks headers, cell text, the indicator column's layout, and that the grid neither edits nor
// breaks without data.
void TestDataGrid::cellsShowTheChosenColumns()
{
    ModuleFixture fixture(seed);
    GridWindow window(fixture.ndb.DataSource9);
    // Added after binding, and naming no field of the dataset. The column still appears, as column
    // 5, but with empty cells.
    window.grid->addColumn(QStringLiteral("BRAK"), QStringLiteral("Brak"));
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    QAbstractItemModel *model = window.grid->model();

    // 6 = the indicator column + four fields + BRAK. The indicator's header is empty.
    QCOMPARE(model->columnCount(), 6);
    QStringList titles;
    for (int column = 0; column < model->columnCount(); ++column)
        titles << model->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{QString(), QStringLiteral("Nazwisko"), QStringLiteral("Imię"),
                                  QStringLiteral("Zatrudniony od"), QStringLiteral("Notatki"), QStringLiteral("Brak")}));

    QCOMPARE(window.cell(0, 2), QStringLiteral("Anna"));
    // Dates go through dateText, not the default QVariant conversion.
    QCOMPARE(window.cell(0, 3), dateText(QDate(2019, 9, 1))); // the program's date form, never an English one
    QCOMPARE(window.cell(0, 4), QStringLiteral("Pierwsza Druga"));
    QCOMPARE(window.cell(1, 2), QString()); // null
    QCOMPARE(window.cell(1, 3), QString());
    QCOMPARE(window.cell(0, 5), QString()); // no such column
    QCOMPARE(window.cell(2, 2), QStringLiteral("Łucja"));

    // Cells are not editable in the model, so the view cannot start an editor.
    QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
    QHeaderView *header = window.grid->horizontalHeader();
    // The indicator keeps a fixed width of DataGrid::IndicatorWidth.
    QCOMPARE(header->sectionSize(DataGridModel::IndicatorColumn), DataGrid::IndicatorWidth);
    QCOMPARE(header->sectionResizeMode(DataGridModel::IndicatorColumn), QHeaderView::Fixed);
    QVERIFY(header->stretchLastSection());
    // The last column takes what is left of the width.
    QCOMPARE(header->sectionViewportPosition(5) + header->sectionSize(5), window.grid->viewport()->width());

    // Cells cannot be edited in place: a double click and typing change nothing.
    QTest::mouseDClick(window.grid->viewport(), Qt::LeftButton, {}, window.grid->visualRect(model->index(2, 1)).center());
    // Typing must not start an edit of the dataset either: the state stays Browse and the surname
    // is unchanged.
    QTest::keyClicks(window.grid, QStringLiteral("zz"));
    QCOMPARE(fixture.ndb.qpracow->state(), DataSet::State::Browse);
    QCOMPARE(fixture.ndb.qpracow->value(QStringLiteral("nazwisko")).toString(), names.at(2));

    // Without an open dataset the grid is empty, not broken.
    GridWindow unbound(nullptr);
    // A grid given a null source shows zero rows.
    QCOMPARE(unbound.grid->model()->rowCount(), 0);
    // Closing the bound dataset empties the model and clears the selection.
    fixture.ndb.qpracow->close();
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(window.selectedRow(), -1);
}

// Each row starts editing or inserting at start, may type a surname, then clicks a row. It gives
// the surname that must be current afterwards and the full set of surnames that must be stored.
void TestDataGrid::leavingAModifiedRecordPostsIt_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QString>("arrivesAt");
    QTest::addColumn<QStringList>("stored");

    QStringList edited = names;
    edited[0] = QStringLiteral("Abacka");
    // The edited surname is posted on leaving, and the click reaches row 2.
    QTest::newRow("edited record") << 0 << false << "Abacka" << 2 << names.at(2) << edited;
    // Rows: Adamska, Borowski, Nowy, Cieślak, Dudek, Ewert.
    QTest::newRow("new record") << 2 << true << "Nowy" << 4 << names.at(3) << (QStringList(names) << QStringLiteral("Nowy"));
    // Rows: Adamska, (new), Borowski, Cieślak, ...: the new row is dropped and
    // the rows below it move up, yet the record clicked is the one reached.
    QTest::newRow("new record left empty") << 1 << true << "" << 3 << names.at(2) << names;
    // The clicked row lies above the dropped new row, so its index does not shift. Nothing new is
    // stored.
    QTest::newRow("new record left empty, row above") << 3 << true << "" << 1 << names.at(1) << names;
}

void TestDataGrid::leavingAModifiedRecordPostsIt()
{
    QFETCH(int, start);
    QFETCH(bool, insert);
    QFETCH(QString, typed);
    QFETCH(int, clicked);
    QFETCH(QString, arrivesAt);
    QFETCH(QStringList, stored);

    ErrorRecorder errors;
    ModuleFixture fixture(seed);
    DataSet *staff = fixture.ndb.qpracow;
    GridWindow window(fixture.ndb.DataSource9);
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));

    staff->moveTo(start);
    if (insert)
        staff->insert();
    else
        staff->edit();
    // An empty typed value leaves the inserted record blank, and the grid drops it instead of
    // posting.
    if (!typed.isEmpty())
        staff->setValue(QStringLiteral("NAZWISKO"), typed);

    // Clicking another row is what makes the grid post or drop the record.
    window.click(clicked);

    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join(QLatin1Char('\n'))));
    QCOMPARE(staff->state(), DataSet::State::Browse);
    QCOMPARE(staff->value(QStringLiteral("NAZWISKO")).toString(), arrivesAt);
    QCOMPARE(window.selectedRow(), staff->currentRow());
    // The current record's own row shows the expected surname after any row removal, so the model
    // and dataset indexes still agree.
    QCOMPARE(window.cell(staff->currentRow(), 1), arrivesAt);
    // Row counts match, so a dropped new record leaves no extra row in the model.
    QCOMPARE(window.grid->model()->rowCount(), staff->recordCount());

    // The query has no order by, so both lists are sorted before comparing.
    QStringList inDatabase = selectColumn(fixture.db, QStringLiteral("select nazwisko from pracownicy"));
    inDatabase.sort();
    stored.sort();
    QCOMPARE(inDatabase, stored);
}

// Three ways to leave the record: a mouse click, the Down key, or selectRow from code.
void TestDataGrid::aFailedPostKeepsTheRecord_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << "click";
    QTest::newRow("key") << "key";
    QTest::newRow("row selected from code") << "code";
}

// A post the database refuses must report one error and undo the grid's move. The dataset stays on
// the edited row in Edit with the typed value, and the selection, current index and edit mark all
// stay on row 1.
void TestDataGrid::aFailedPostKeepsTheRecord()
{
    QFETCH(QString, how);

    ErrorRecorder errors;
    ModuleFixture fixture(seed);
    DataSet *staff = fixture.ndb.qpracow;
    GridWindow window(fixture.ndb.DataSource9);
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));

    staff->moveTo(1);
    staff->edit();
    // Longer than the column holds: the database refuses the update.
    staff->setValue(QStringLiteral("NAZWISKO"), tooLong());

    // Kept as a lambda so the same move can be repeated once the value is corrected.
    const auto leave = [&] {
        if (how == QLatin1String("click"))
            window.click(3);
        else if (how == QLatin1String("key"))
            QTest::keyClick(window.grid, Qt::Key_Down);
        else
            window.grid->selectRow(3);
    };
    leave();

    // Exactly one message, with the grid's own headline, even though the move is attempted once.
    QCOMPARE(errors.messages.size(), 1);
    QCOMPARE(errors.headlines, QStringList{QStringLiteral("Nie udało się zapisać zmian w wierszu.")});
    QVERIFY(!errors.foreign);
    QCOMPARE(staff->state(), DataSet::State::Edit);
    QCOMPARE(staff->currentRow(), 1);
    QCOMPARE(staff->value(QStringLiteral("NAZWISKO")).toString(), tooLong());
    QCOMPARE(window.selectedRow(), 1);
    // The current index is reset as well as the selection, so a later Down key starts from row 1.
    QCOMPARE(window.grid->currentIndex().row(), 1);
    QCOMPARE(window.indicators(), QStringList{QStringLiteral("1") + editMark});

    // Put right, the same move goes through and posts.
    staff->setValue(QStringLiteral("NAZWISKO"), QStringLiteral("Borowska"));
    // The message count stays at 1, so the second attempt reports nothing. The record posts and
    // moves off row 1.
    leave();
    QCOMPARE(errors.messages.size(), 1);
    QCOMPARE(staff->state(), DataSet::State::Browse);
    QCOMPARE(window.selectedRow(), staff->currentRow());
    QVERIFY(staff->currentRow() != 1);
    QVERIFY(selectColumn(fixture.db, QStringLiteral("select nazwisko from pracownicy")).contains(QStringLiteral("Borowska")));
}

// The sheet holds what the grid shows, as a Polish spreadsheet reads it, and
// reading the grid leaves the dataset alone: a record being edited stays in
// edit, on its row, unposted.
void TestDataGrid::savedSheetIsWhatTheGridShows()
{
    // Seeds the data and gives one note a separator, a quote and a line break, to test quoting.
    ModuleFixture fixture([](QSqlDatabase db) {
        seed(db);
        execSql(db, QStringLiteral("update pracownicy set notatki = ? where nazwisko = ?"),
                {QStringLiteral("Sala 5; \"duża\"\nparter"), names.at(0)});
    });
    DataSet *staff = fixture.ndb.qpracow;
    GridWindow window(fixture.ndb.DataSource9);
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    // A hidden grid column is left out of the sheet.
    window.grid->setColumnHidden(2, true); // Imię

    staff->moveTo(3);
    staff->edit();
    // The unposted edit appears in the sheet, because the sheet is written from what the grid
    // shows.
    staff->setValue(QStringLiteral("NAZWISKO"), QStringLiteral("Dudkówna"));

    // Columns are separated by semicolons and rows end with CRLF. A field holding a separator,
    // quote or line break is enclosed in quotes, with each inner quote doubled. Null cells are
    // empty, dates use day.month.year, and the indicator column is not written.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "Nazwisko;Zatrudniony od;Notatki\r\n"
                                "Adamska;01.09.2019;\"Sala 5; \"\"duża\"\"\nparter\"\r\n"
                                "Borowski;;\r\n"
                                "Cieślak;28.02.2021;\r\n"
                                "Dudkówna;02.01.2015;\r\n"
                                "Ewert;31.12.2020;\r\n";
    // sheetBytes builds the content in memory. saveAsSheet must write the same bytes to a file.
    QCOMPARE(sheetBytes(*window.grid), expected);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pracownicy.csv"));
    saveAsSheet(*window.grid, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
    // A spreadsheet made from it reads back the same cells.
    const TabularText::Table table = TabularText::parse(TabularText::decode(expected));
    QCOMPARE(table.separator, QChar(u';'));
    QCOMPARE(table.rows.at(1).at(2), QStringLiteral("Sala 5; \"duża\"\nparter"));

    // Saving did not post, move or leave edit mode. The database still holds only the original
    // surname starting with "Dud".
    QCOMPARE(staff->state(), DataSet::State::Edit);
    QCOMPARE(staff->currentRow(), 3);
    QCOMPARE(window.selectedRow(), 3);
    QCOMPARE(selectColumn(fixture.db, QStringLiteral("select nazwisko from pracownicy where nazwisko starting with 'Dud'")),
             QStringList{names.at(3)});
    staff->cancel();

    // A folder that is not there: the failure is thrown, nothing is left.
    QVERIFY_THROWS_EXCEPTION(TabularText::Error, saveAsSheet(*window.grid, folder.filePath(QStringLiteral("brak/x.csv"))));
}

// Any list view: the rows as its (sorted) model gives them, hidden rows and
// columns left out, the columns in the order the user dragged them to, and
// dates held as dates written as the program writes them.
void TestDataGrid::savedSheetFollowsAPlainView()
{
    // A plain three-column model whose date cells hold QDate values, not text.
    QStandardItemModel items(0, 3);
    items.setHorizontalHeaderLabels({QStringLiteral("Tytuł"), QStringLiteral("Wypożyczona"), QStringLiteral("Uwagi")});
    const auto add = [&](const QString &title, const QDate &day, const QString &remark) {
        auto *date = new QStandardItem;
        date->setData(day, Qt::DisplayRole);
        items.appendRow({new QStandardItem(title), date, new QStandardItem(remark)});
    };
    add(QStringLiteral("Lalka"), QDate(2026, 3, 9), QStringLiteral("x"));
    add(QStringLiteral("Ćwiczenia"), QDate(2026, 12, 1), QStringLiteral("y"));
    add(QStringLiteral("Antek"), QDate(2025, 1, 15), QStringLiteral("z"));
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&items);
    // Sorted by date, newest first, the proxy rows are Ćwiczenia (2026-12-01), Lalka (2026-03-09)
    // and Antek (2025-01-15).
    sorted.sort(1, Qt::DescendingOrder);

    QTableView view;
    view.setModel(&sorted);
    // The date section is moved to the left. The sheet follows the visual order, so Wypożyczona
    // comes first.
    view.horizontalHeader()->moveSection(1, 0);
    view.setColumnHidden(2, true);
    // Proxy row 1 is Lalka after sorting, and it is left out of the sheet.
    view.setRowHidden(1, true); // Lalka, the second newest

    QCOMPARE(sheetBytes(view), QByteArray("\xEF\xBB\xBF"
                                          "Wypożyczona;Tytuł\r\n"
                                          "01.12.2026;Ćwiczenia\r\n"
                                          "15.01.2025;Antek\r\n"));

    // Called twice, it still adds only one context-menu action, so repeat calls do not stack
    // entries.
    offerSaveAsSheet(&view, QStringLiteral("wypożyczenia"));
    offerSaveAsSheet(&view, QStringLiteral("książki"));
    QCOMPARE(view.contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(view.actions().size(), 1);
    QCOMPARE(view.actions().constFirst()->text(), QStringLiteral("Zapisz jako arkusz…"));
}

// A text a spreadsheet would calculate ("=1+1" showing 2) or refuse
// ("#VALUE!") is saved so that it shows as typed, and reads back the same.
void TestDataGrid::formulaTextsSavedAsText()
{
    // The first four texts start with =, +, @ or =SUM, and each is written as a quoted ="..."
    // string. "-12,50" is written bare, and so is plain text.
    const QStringList texts{"=1+1", "=SUM(A1) Formuła", "+48 600 100 200", "@Kos", "-12,50", "Nowak"};
    QStandardItemModel items(0, 1);
    // The header goes through the same treatment as the cells.
    items.setHorizontalHeaderLabels({QStringLiteral("=Uczeń")});
    for (const QString &text : texts)
        items.appendRow(new QStandardItem(text));
    QTableView view;
    view.setModel(&items);

    const QByteArray bytes = sheetBytes(view);
    QCOMPARE(bytes, QByteArray("\xEF\xBB\xBF"
                               "\"=\"\"=Uczeń\"\"\"\r\n"
                               "\"=\"\"=1+1\"\"\"\r\n"
                               "\"=\"\"=SUM(A1) Formuła\"\"\"\r\n"
                               "\"=\"\"+48 600 100 200\"\"\"\r\n"
                               "\"=\"\"@Kos\"\"\"\r\n"
                               "-12,50\r\n"
                               "Nowak\r\n"));
    // SheetImport strips the ="..." wrapper, so the read values equal the header followed by the
    // original texts.
    const SheetImport::Sheet sheet = SheetImport::readSheet(bytes);
    QStringList read;
    for (int row = 0; row < sheet.rowCount(); ++row)
        read << sheet.row(row).value(0);
    QCOMPARE(read, QStringList{"=Uczeń"} + texts);
}

// Creates the QApplication that the widgets need and runs every slot.
QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
