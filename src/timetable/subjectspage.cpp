/*
 * Builds the subjects page: a grid over DataSource17 that shows the `nazwa` column, above a bar of
 * add, edit and delete buttons. Each button runs its handler through connectGuarded, with its own
 * failure message. The handlers work on the `qslprzedm` dataset of the shared Windows object.
 * Adding and editing open its Form16 dialog.
 */
#include "subjectspage.h"

#include "buttonbar.h"
#include "datagrid.h"
#include "datamodule.h"
#include "emptylist.h"
#include "questions.h"
#include "recorddialog.h"
#include "windows.h"
#include "sheetexport.h"

#include <QVBoxLayout>

namespace Ferolin {

SubjectsPage::SubjectsPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("AdvOfficePage5"));

    m_subjectGrid = new DataGrid(this);
    offerSaveAsSheet(m_subjectGrid, QStringLiteral("zajęcia"));
    m_subjectGrid->setObjectName(QStringLiteral("DBAdvGrid12"));
    m_subjectGrid->setDataSource(windows.ndb->DataSource17);
    m_subjectGrid->addColumn(QStringLiteral("nazwa"), QStringLiteral("Nazwa zajęć"), 0, Qt::AlignHCenter);

    m_addButton = makeButton(QStringLiteral("addSubjectButton"), QStringLiteral("Dodaj zajęcia"), this);
    m_editButton = makeButton(QStringLiteral("editSubjectButton"), QStringLiteral("Edytuj zajęcia"), this);
    m_deleteButton = makeButton(QStringLiteral("deleteSubjectButton"), QStringLiteral("Usuń zajęcia"), this);
    connectGuarded(m_addButton, this, &SubjectsPage::addSubject, QStringLiteral("Nie udało się dodać zajęć."));
    connectGuarded(m_editButton, this, &SubjectsPage::editSubject, QStringLiteral("Nie udało się edytować zajęć."));
    connectGuarded(m_deleteButton, this, &SubjectsPage::deleteSubject, QStringLiteral("Nie udało się usunąć zajęć."));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_subjectGrid, 1);
    layout->addWidget(makeButtonBar({m_addButton, m_editButton, m_deleteButton}, this));
}

void SubjectsPage::addSubject()
{
    // The new subject goes before the current one, shown in the grid while
    // the dialog is open.
    m_windows.ndb->qslprzedm->insert();
    // exec blocks until the dialog closes, and the dialog itself applies or cancels the inserted
    // record, so nothing follows here.
    m_windows.Form16->exec();
}

void SubjectsPage::editSubject()
{
    // The first keystroke starts the edit.
    if (refusedOnEmptyList(m_windows.ndb->qslprzedm, ListAction::Edit))
        return;
    m_windows.Form16->exec();
}

void SubjectsPage::deleteSubject()
{
    // Windows does the asking and deleting, given the subject question and the subjects dataset.
    m_windows.confirmAndDelete(Questions::deleteSubject, m_windows.ndb->qslprzedm);
}

} // namespace Ferolin
