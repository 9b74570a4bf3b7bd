/*
 * Shows one school year's library figures: loans by month, and loans and readers by class, as bar
 * charts, plus the most borrowed books in a table, with a year chooser and a button that prints
 * the year's report. Each showing of the page calls refresh. Without a database connection refresh
 * does nothing; otherwise it refills the year list, keeping the chosen year, and reads the figures
 * again. Choosing a year reads only the figures. showFigures keeps what it reads in m_figures,
 * which print passes on after its own refresh. Reads on show and on a year choice run inside guard
 * with the headline text; printing runs through connectGuarded with its own text.
 */
#include "statisticspage.h"

#include "buttonbar.h"
#include "connection.h"
#include "datamodule.h"
#include "errorbox.h"
#include "libraryyearreport.h"
#include "loans.h"
#include "reminderletters.h"
#include "windows.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

namespace Ferolin {

namespace {

// The heading passed to guard for a failed read, both when the page is shown and when a year is
// chosen.
const QString headline = QStringLiteral("Nie udało się odczytać statystyki biblioteki.");

// Builds a bar chart around the series, with a category axis below and a value axis on the left;
// setAxes fills both axes after each read. The chart owns the series and the view owns the chart.
QChartView *makeChart(const QString &name, const QString &title, QBarSeries *series, QWidget *parent)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->addSeries(series);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *categories = new QBarCategoryAxis(chart);
    auto *values = new QValueAxis(chart);
    // %d labels, since every value shown is a count.
    values->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(categories, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(categories);
    series->attachAxis(values);
    auto *view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(220);
    return view;
}

// The chart's axes for its new bars: the categories, and whole numbers up to
// the highest bar (at least 1, so that a year without loans has a scale).
void setAxes(QChartView *view, const QStringList &categories, int highest)
{
    for (QAbstractAxis *axis : view->chart()->axes()) {
        if (auto *names = qobject_cast<QBarCategoryAxis *>(axis)) {
            names->clear();
            names->append(categories);
        } else if (auto *values = qobject_cast<QValueAxis *>(axis)) {
            // Ticks at whole numbers only, at most about five of them.
            const int step = std::max(1, (highest + 4) / 5);
            values->setTickType(QValueAxis::TicksDynamic);
            // Anchored at 0, the ticks fall on multiples of step.
            values->setTickAnchor(0);
            values->setTickInterval(step);
            // The top of the axis rounds highest up to a multiple of step. Highest 23 gives step
            // (23+4)/5 = 5 and top 25; highest 12 gives step 3 and top 12; highest 0 gives step 1
            // and top 1.
            values->setRange(0, std::max(1, (highest + step - 1) / step) * step);
        }
    }
}

} // namespace

StatisticsPage::StatisticsPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("libraryStatisticsPage"));

    m_yearList = new QComboBox(this);
    m_yearList->setObjectName(QStringLiteral("statsYearList"));
    m_yearList->setMinimumContentsLength(10);
    auto *yearLabel = new QLabel(QStringLiteral("Rok szkolny"), this);
    yearLabel->setBuddy(m_yearList);
    m_printButton = makeButton(QStringLiteral("printStatsButton"), QStringLiteral("Drukuj sprawozdanie"), this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("statsSummary"));

    m_monthSeries = new QBarSeries;
    m_monthChart = makeChart(QStringLiteral("statsMonthChart"), QStringLiteral("Wypożyczenia w miesiącach"),
                             m_monthSeries, this);
    m_classSeries = new QBarSeries;
    m_classChart = makeChart(QStringLiteral("statsClassChart"), QStringLiteral("Wypożyczenia i czytelnicy według klas"),
                             m_classSeries, this);

    m_bookTable = new QTableWidget(0, 4, this);
    m_bookTable->setObjectName(QStringLiteral("statsBookTable"));
    m_bookTable->setHorizontalHeaderLabels(
        {QStringLiteral("Tytuł"), QStringLiteral("Autor"), QStringLiteral("Egzemplarzy"), QStringLiteral("Wypożyczeń")});
    m_bookTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_bookTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_bookTable->verticalHeader()->hide();
    m_bookTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_bookTable->setColumnWidth(1, 240);
    // The number columns as wide as their headings.
    m_bookTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_bookTable->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    m_bookTable->setWordWrap(false);
    auto *bookCaption = new QLabel(QStringLiteral("Najczęściej wypożyczane książki"), this);

    auto *bar = new QWidget(this);
    bar->setProperty("role", QStringLiteral("buttonBar"));
    auto *top = new QHBoxLayout(bar);
    top->setContentsMargins(10, 8, 10, 8);
    top->setSpacing(12);
    top->addWidget(yearLabel);
    top->addWidget(m_yearList);
    top->addSpacing(24);
    top->addWidget(m_printButton);
    top->addStretch();
    top->addWidget(m_summary);

    auto *books = new QVBoxLayout;
    books->addWidget(bookCaption);
    books->addWidget(m_bookTable);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(m_monthChart, 0, 0);
    grid->addWidget(m_classChart, 0, 1);
    grid->addLayout(books, 1, 0, 1, 2);
    grid->setRowStretch(0, 3);
    grid->setRowStretch(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addLayout(grid, 1);

    // activated fires only when the user picks a year, not on the changes fillYears makes, so a
    // year choice reads just that year's figures.
    connect(m_yearList, &QComboBox::activated, this, [this] { guard(headline, [this] { showFigures(); }); });
    connectGuarded(m_printButton, this, &StatisticsPage::print,
                   QStringLiteral("Nie udało się wydrukować sprawozdania biblioteki."));
}

void StatisticsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    guard(headline, [this] { refresh(); });
}

void StatisticsPage::refresh()
{
    // Without a connection the page keeps what it last showed.
    if (!m_windows.ndb->ZConnection1->isConnected())
        return;
    fillYears();
    showFigures();
}

void StatisticsPage::fillYears()
{
    // -1 before any year was chosen; it matches no item, so the first year is picked.
    const int chosen = m_yearList->currentData().isValid() ? m_yearList->currentData().toInt() : -1;
    // Blocked so that clearing and refilling the list emits no signals while it is rebuilt.
    const QSignalBlocker blocker(m_yearList);
    m_yearList->clear();
    for (const LibraryStats::Year &year : LibraryStats::years(*m_windows.ndb->ZConnection1, Loans::today()))
        m_yearList->addItem(year.name(), year.startYear);
    const int index = m_yearList->findData(chosen);
    // The year chosen before stays chosen if it is still listed; otherwise the first year is
    // chosen.
    m_yearList->setCurrentIndex(index < 0 ? 0 : index);
}

void StatisticsPage::showFigures()
{
    // With an empty year list currentData is an invalid QVariant, which toInt reads as 0.
    const LibraryStats::Year year{m_yearList->currentData().toInt()};
    m_figures = LibraryStats::read(*m_windows.ndb->ZConnection1, year);
    m_summary->setText(QStringLiteral("Rok szkolny %1: wypożyczeń %2, czytelników %3")
                           .arg(year.name())
                           .arg(m_figures.loans)
                           .arg(m_figures.readers));

    const QLocale polish(QLocale::Polish, QLocale::Poland);
    QStringList months;
    auto *monthLoans = new QBarSet(QStringLiteral("Wypożyczenia"));
    int highest = 0;
    for (const LibraryStats::Month &month : std::as_const(m_figures.months)) {
        // Short standalone Polish month names label the bars, in the order the figures list the
        // months.
        months << polish.standaloneMonthName(month.first.month(), QLocale::ShortFormat);
        *monthLoans << month.loans;
        highest = std::max(highest, month.loans);
    }
    // clear deletes the bar sets added before, so each read puts in new sets.
    m_monthSeries->clear();
    m_monthSeries->append(monthLoans);
    setAxes(m_monthChart, months, highest);

    QStringList classes;
    auto *classLoans = new QBarSet(QStringLiteral("Wypożyczenia"));
    auto *classReaders = new QBarSet(QStringLiteral("Czytelnicy"));
    highest = 0;
    for (const LibraryStats::ClassFigures &figures : std::as_const(m_figures.classes)) {
        classes << figures.classSymbol;
        *classLoans << figures.loans;
        *classReaders << figures.readers;
        // Both sets share one scale, so highest is the larger of loans and readers over all
        // classes.
        highest = std::max({highest, figures.loans, figures.readers});
    }
    m_classSeries->clear();
    m_classSeries->append({classLoans, classReaders});
    setAxes(m_classChart, classes, highest);

    // setRowCount drops the rows left over from the year shown before; setItem replaces the items
    // in the rows kept.
    m_bookTable->setRowCount(int(m_figures.books.size()));
    for (int row = 0; row < m_figures.books.size(); ++row) {
        const LibraryStats::BookFigures &book = m_figures.books.at(row);
        const QStringList texts{book.title, book.author, QString::number(book.copies), QString::number(book.loans)};
        for (int column = 0; column < texts.size(); ++column) {
            auto *item = new QTableWidgetItem(texts.at(column));
            // The two number columns, copies and loans, are centred.
            if (column >= 2)
                item->setTextAlignment(Qt::AlignCenter);
            m_bookTable->setItem(row, column, item);
        }
    }
}

void StatisticsPage::print()
{
    // Reads the figures again first, so the report shows what the register holds now for the
    // chosen year, and the page shows the same figures. Without a connection the figures last read
    // are printed.
    refresh();
    const Reports::SchoolParticulars school = Reports::schoolParticulars(*m_windows.ndb->ZConnection1);
    Reports::printLibraryYear(m_figures, school.name, window());
}

} // namespace Ferolin
