/*
 * Builds the "Remonty" page: a grid of five columns over DataSource14, above a bar of three
 * buttons. The buttons add, edit and delete renovations through `tremont` and the `remont` dialog
 * kept by Windows. Each button is wired through connectGuarded, together with its own failure
 * message, so a handler needs no message of its own. The grid can also be saved as a sheet.
 */
#include "renovationspage.h"

#include "buttonbar.h"
#include "datagrid.h"
#include "datamodule.h"
#include "emptylist.h"
#include "questions.h"
#include "renovationdialog.h"
#include "windows.h"
#include "sheetexport.h"

#include <QVBoxLayout>

namespace Ferolin {

namespace {
// Wide enough for the bold headers of the dates and costs.
constexpr int dateAndCostWidth = 170;
} // namespace

RenovationsPage::RenovationsPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("AdvOfficePage4"));

    m_renovationGrid = new DataGrid(this);
    // Offered under the name `remonty`.
    offerSaveAsSheet(m_renovationGrid, QStringLiteral("remonty"));
    m_renovationGrid->setObjectName(QStringLiteral("DBAdvGrid10"));
    m_renovationGrid->setDataSource(windows.ndb->DataSource14);
    m_renovationGrid->addColumn(QStringLiteral("OBIEKT"), QStringLiteral("Obiekt"), 320, Qt::AlignHCenter);
    m_renovationGrid->addColumn(QStringLiteral("PLANOWANYTERMIN"), QStringLiteral("Planowany termin"), dateAndCostWidth,
                                Qt::AlignHCenter);
    m_renovationGrid->addColumn(QStringLiteral("PLANOWANYKOSZT"), QStringLiteral("Planowany koszt"), dateAndCostWidth,
                                Qt::AlignHCenter);
    m_renovationGrid->addColumn(QStringLiteral("TERMINUKONCZENIA"), QStringLiteral("Termin ukończenia"), dateAndCostWidth,
                                Qt::AlignHCenter);
    m_renovationGrid->addColumn(QStringLiteral("KOSZTOOSTATECZNY"), QStringLiteral("Koszt ostateczny"), 0,
                                Qt::AlignHCenter);

    m_addButton = makeButton(QStringLiteral("AdvGlowButton30"), QStringLiteral("Dodaj remont"), this);
    m_editButton = makeButton(QStringLiteral("AdvGlowButton31"), QStringLiteral("Edytuj "), this);
    m_deleteButton = makeButton(QStringLiteral("AdvGlowButton32"), QStringLiteral("Usuń remont"), this);
    connectGuarded(m_addButton, this, &RenovationsPage::addRenovation, QStringLiteral("Nie udało się dodać remontu."));
    connectGuarded(m_editButton, this, &RenovationsPage::editRenovation, QStringLiteral("Nie udało się edytować remontu."));
    connectGuarded(m_deleteButton, this, &RenovationsPage::deleteRenovation, QStringLiteral("Nie udało się usunąć remontu."));

    // The margin of 8 surrounds the grid only. The outer layout below has no margins or spacing,
    // so the button bar reaches the page's edges.
    auto *grid = new QVBoxLayout;
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(m_renovationGrid);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 gives the grid all the height the button bar does not take.
    layout->addLayout(grid, 1);
    layout->addWidget(makeButtonBar({m_addButton, m_editButton, m_deleteButton}, this));
}

// Inserts a new row into `tremont`, then opens `remont` on it. The insert must come first, or the
// dialog would show the row that was current before.
void RenovationsPage::addRenovation()
{
    // Nothing is preset: the dialog starts empty.
    m_windows.ndb->tremont->insert();
    m_windows.remont->exec();
}

void RenovationsPage::editRenovation()
{
    // On the current renovation as stored; the first change starts the edit.
    if (refusedOnEmptyList(m_windows.ndb->tremont, ListAction::Edit))
        return;
    m_windows.remont->exec();
}

void RenovationsPage::deleteRenovation()
{
    // Windows asks the deleteRenovation question and deletes the current row of `tremont` only if
    // the user confirms.
    m_windows.confirmAndDelete(Questions::deleteRenovation, m_windows.ndb->tremont);
}

} // namespace Ferolin
