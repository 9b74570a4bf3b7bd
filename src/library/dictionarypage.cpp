/*
 * Builds one options page for either the publishers or the authors dictionary. The Kind given
 * picks the object names, the grid's data source and column, and the button captions. Each button
 * runs its action through connectGuarded with its own failure headline. Add and edit hand the
 * matching Dictionary to the shared Dial dialog. Edit and delete act on the current row of qwyd or
 * qaut: edit is refused first on an empty list, and delete goes through Windows::confirmAndDelete
 * with the question for that dictionary.
 */
#include "dictionarypage.h"

#include "buttonbar.h"
#include "datagrid.h"
#include "datamodule.h"
#include "emptylist.h"
#include "dictionarydialog.h"
#include "questions.h"
#include "windows.h"
#include "sheetexport.h"

#include <QVBoxLayout>

namespace Ferolin {

DictionaryPage::DictionaryPage(Windows &windows, Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
    , m_kind(kind)
{
    const DataModule &ndb = *windows.ndb;
    const bool publishers = kind == Kind::Publishers;
    setObjectName(publishers ? QStringLiteral("AdvOfficePager32") : QStringLiteral("AdvOfficePager31"));

    m_grid = new DataGrid(this);
    offerSaveAsSheet(m_grid, publishers ? QStringLiteral("wydawnictwa") : QStringLiteral("autorzy"));
    if (publishers) {
        m_grid->setObjectName(QStringLiteral("DBAdvGrid7"));
        m_grid->setDataSource(ndb.DataSource6);
        m_grid->addColumn(QStringLiteral("wydawnictwo"), QStringLiteral("Nazwa wydawnictwa"));
    } else {
        // The author column has no heading of its own: it shows the
        // column's name.
        m_grid->setObjectName(QStringLiteral("DBAdvGrid9"));
        m_grid->setDataSource(ndb.DataSource7);
        m_grid->addColumn(QStringLiteral("autor"), QStringLiteral("AUTOR"));
    }

    if (publishers) {
        m_addButton = makeButton(QStringLiteral("AdvGlowButton13"), QStringLiteral("Dodaj wydawnictwo"), this);
        m_editButton = makeButton(QStringLiteral("AdvGlowButton14"), QStringLiteral("Edytuj wydawnictwo"), this);
        m_deleteButton = makeButton(QStringLiteral("AdvGlowButton18"), QStringLiteral("Usuń wydawnictwo"), this);
    } else {
        m_addButton = makeButton(QStringLiteral("AdvGlowButton15"), QStringLiteral("Dodaj autora"), this);
        m_editButton = makeButton(QStringLiteral("AdvGlowButton16"), QStringLiteral("Edytuj autora"), this);
        m_deleteButton = makeButton(QStringLiteral("AdvGlowButton19"), QStringLiteral("Usuń autora"), this);
    }
    // The text is the headline shown should the action fail.
    connectGuarded(m_addButton, this, &DictionaryPage::addEntry, QStringLiteral("Nie udało się dodać pozycji słownika."));
    connectGuarded(m_editButton, this, &DictionaryPage::editEntry, QStringLiteral("Nie udało się edytować pozycji słownika."));
    connectGuarded(m_deleteButton, this, &DictionaryPage::deleteEntry, QStringLiteral("Nie udało się usunąć pozycji słownika."));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the grid gets a margin and the stretch factor 1, so it takes the height left above the
    // button bar, which sits flush with the page's edges.
    auto *grid = new QVBoxLayout;
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(m_grid);
    layout->addLayout(grid, 1);
    layout->addWidget(makeButtonBar({m_addButton, m_editButton, m_deleteButton}, this));
}

void DictionaryPage::addEntry()
{
    const DataModule &ndb = *m_windows.ndb;
    // Adding needs no current row, so unlike editing it is not checked against an empty list.
    m_windows.Dial->addEntry(m_kind == Kind::Publishers ? publishers(ndb) : authors(ndb));
}

void DictionaryPage::editEntry()
{
    const DataModule &ndb = *m_windows.ndb;
    // Editing an empty dictionary would open a new row instead, so it is refused here first.
    if (refusedOnEmptyList(m_kind == Kind::Publishers ? ndb.qwyd : ndb.qaut, ListAction::Edit))
        return;
    m_windows.Dial->editEntry(m_kind == Kind::Publishers ? publishers(ndb) : authors(ndb));
}

void DictionaryPage::deleteEntry()
{
    const DataModule &ndb = *m_windows.ndb;
    if (m_kind == Kind::Publishers) {
        // The only question that names its record.
        const QString name = ndb.qwyd->value(QStringLiteral("wydawnictwo")).toString();
        m_windows.confirmAndDelete(Questions::deletePublisher(name), ndb.qwyd);
    } else {
        m_windows.confirmAndDelete(Questions::deleteAuthor, ndb.qaut);
    }
}

} // namespace Ferolin
