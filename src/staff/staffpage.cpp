#include "staffpage.h"

#include "buttonbar.h"
#include "datagrid.h"
#include "datamodule.h"
#include "emptylist.h"
#include "employeedialog.h"
#include "errorbox.h"
#include "printing.h"
#include "questions.h"
#include "windows.h"
#include "sheetexport.h"
#include "staffimportwindow.h"

#include <QDate>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

namespace Ferolin {

namespace {
constexpr int surnameColumn = DataGridModel::IndicatorColumn + 1;
constexpr int firstNameWidth = 160;
// Enough for "Nauczyciel wychowania fizycznego"; the column stretches.
constexpr int positionWidth = 260;
} // namespace

StaffPage::StaffPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("AdvOfficePage1"));

    m_staffGrid = new DataGrid(this);
    offerSaveAsSheet(m_staffGrid, QStringLiteral("pracownicy"));
    m_staffGrid->setObjectName(QStringLiteral("DBAdvGrid1"));
    m_staffGrid->setDataSource(windows.ndb->DataSource9);
    m_staffGrid->addColumn(QStringLiteral("nazwisko"), QStringLiteral("Nazwisko"), 0, Qt::AlignHCenter);
    m_staffGrid->addColumn(QStringLiteral("imie"), QStringLiteral("Imię"), firstNameWidth, Qt::AlignHCenter);
    m_staffGrid->addColumn(QStringLiteral("stanowisko"), QStringLiteral("Stanowisko"), positionWidth, Qt::AlignHCenter);
    // The grid lays its columns out afresh whenever its rows are read again
    // (after an add, a cancelled add, a delete): the surname keeps its share.
    QAbstractItemModel *rows = m_staffGrid->model();
    connect(rows, &QAbstractItemModel::modelReset, this, &StaffPage::fitSurnameColumn);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &StaffPage::fitSurnameColumn);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &StaffPage::fitSurnameColumn);

    m_addButton = makeButton(QStringLiteral("AdvGlowButton2"), QStringLiteral("Dodaj pracownika"), this);
    m_editButton = makeButton(QStringLiteral("AdvGlowButton3"), QStringLiteral("Edytuj "), this);
    m_deleteButton = makeButton(QStringLiteral("AdvGlowButton20"), QStringLiteral("Usuń pracownika"), this);
    m_printButton = makeButton(QStringLiteral("AdvGlowButton21"), QStringLiteral("Drukuj listę"), this);
    connectGuarded(m_addButton, this, &StaffPage::addEmployee, QStringLiteral("Nie udało się dodać pracownika."));
    connectGuarded(m_editButton, this, &StaffPage::editEmployee, QStringLiteral("Nie udało się edytować pracownika."));
    connectGuarded(m_deleteButton, this, &StaffPage::deleteEmployee, QStringLiteral("Nie udało się usunąć pracownika."));
    m_importButton = makeButton(QStringLiteral("importStaffButton"), QStringLiteral("Importuj pracowników"), this);
    connectGuarded(m_importButton, this, &StaffPage::importStaff, QStringLiteral("Nie udało się zaimportować pracowników."));
    connectGuarded(m_printButton, this, &StaffPage::printStaffList, QStringLiteral("Nie udało się wydrukować listy pracowników."));

    auto *grid = new QVBoxLayout;
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(m_staffGrid);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(grid, 1);
    layout->addWidget(makeButtonBar({m_addButton, m_editButton, m_deleteButton, m_printButton, m_importButton}, this));
}

void StaffPage::fitSurnameColumn()
{
    // Taken whole, the grid's width less 40 would push the first name and
    // the position out of view, to be scrolled to for every employee.
    const int least = m_staffGrid->horizontalHeader()->sectionSizeHint(surnameColumn);
    m_staffGrid->setColumnWidth(surnameColumn,
                                std::max(least, m_staffGrid->width() - 40 - firstNameWidth - positionWidth));
}

void StaffPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While the page was hidden its grid kept an old width: fit it to the
    // one it is shown with.
    fitSurnameColumn();
}

void StaffPage::addEmployee()
{
    DataSet *qpracow = m_windows.ndb->qpracow;
    qpracow->insert();
    // Both dates from one reading of the clock: two readings could fall on
    // either side of midnight.
    const QDate today = QDate::currentDate();
    qpracow->setValue(QStringLiteral("zatrudnionyod"), today);
    qpracow->setValue(QStringLiteral("zatrudnionydo"), today);
    m_windows.pracow->exec();
}

void StaffPage::editEmployee()
{
    // On the current employee as stored; the first change starts the edit.
    if (refusedOnEmptyList(m_windows.ndb->qpracow, ListAction::Edit))
        return;
    m_windows.pracow->exec();
}

void StaffPage::deleteEmployee()
{
    m_windows.confirmAndDelete(Questions::deleteEmployee, m_windows.ndb->qpracow);
}

void StaffPage::importStaff()
{
    StaffImportWindow::importFile(m_windows, window());
}

void StaffPage::printStaffList()
{
    Reports::printStaffList(*m_windows.ndb, window());
}

} // namespace Ferolin
