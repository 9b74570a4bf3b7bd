#pragma once

#include "librarystats.h"

#include <QWidget>

class QBarSeries;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace Ferolin {

class Windows;

// The page "Statystyka": the figures of a school year from the loan
// register: loans a month and loans and readers a class as bar charts, the
// books lent most as a table, and the whole as the library's yearly report
// to print. Read each time the page is shown or another year is chosen;
// nothing here writes, nor moves any list's current row.
class StatisticsPage : public QWidget
{
    Q_OBJECT

public:
    explicit StatisticsPage(Windows &windows, QWidget *parent = nullptr);

    // Reads the figures of the year chosen (the list of years too).
    void refresh();

    const LibraryStats::Figures &figures() const { return m_figures; }
    QComboBox *yearList() const { return m_yearList; }
    QBarSeries *monthSeries() const { return m_monthSeries; }
    QBarSeries *classSeries() const { return m_classSeries; }
    QTableWidget *bookTable() const { return m_bookTable; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillYears();
    void showFigures();
    void print();

    Windows &m_windows;
    QComboBox *m_yearList; // "Rok szkolny"
    QPushButton *m_printButton; // "Drukuj sprawozdanie"
    QLabel *m_summary;
    QChartView *m_monthChart;
    QBarSeries *m_monthSeries;
    QChartView *m_classChart;
    QBarSeries *m_classSeries;
    QTableWidget *m_bookTable;
    LibraryStats::Figures m_figures;
};

} // namespace Ferolin
