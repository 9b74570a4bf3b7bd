#include "pupilspage.h"

#include "windows.h"
#include "buttonbar.h"
#include "classdialog.h"
#include "datagrid.h"
#include "dataedits.h"
#include "datamodule.h"
#include "emptylist.h"
#include "errorbox.h"
#include "loadbar.h"
#include "loans.h"
#include "newschoolyeardialog.h"
#include "pupildialog.h"
#include "pupilimportwindow.h"
#include "questions.h"
#include "schoolpupils.h"
#include "timetables.h"
#include "transaction.h"
#include "sheetexport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

namespace Ferolin {

namespace {
constexpr int classGridWidth = 240;
constexpr int notesPanelHeight = 190;
} // namespace

PupilsPage::PupilsPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("AdvOfficePage2"));
    DataModule &ndb = *windows.ndb;

    m_timetableButton = makeButton(QStringLiteral("AdvGlowButton38"), QStringLiteral("Plan zajęć"), this);
    m_loansButton = makeButton(QStringLiteral("pupilLoansButton"), QStringLiteral("Wypożyczenia ucznia"), this);
    m_newYearButton = makeButton(QStringLiteral("newSchoolYearButton"), QStringLiteral("Nowy rok szkolny"), this);
    m_importButton = makeButton(QStringLiteral("importPupilsButton"), QStringLiteral("Importuj uczniów"), this);
    m_exportAllButton =
        makeButton(QStringLiteral("exportAllPupilsButton"), QStringLiteral("Eksportuj wszystkich uczniów"), this);

    m_classGrid = new DataGrid(this);
    offerSaveAsSheet(m_classGrid, QStringLiteral("klasy"));
    m_classGrid->setObjectName(QStringLiteral("DBAdvGrid8"));
    m_classGrid->setDataSource(ndb.DataSource10);
    m_classGrid->setFixedWidth(classGridWidth);

    m_pupilGrid = new DataGrid(this);
    offerSaveAsSheet(m_pupilGrid, QStringLiteral("uczniowie"));
    m_pupilGrid->setObjectName(QStringLiteral("DBAdvGrid2"));
    m_pupilGrid->setDataSource(ndb.DataSource11);

    setColumnHeaders(QStringLiteral("Klasa"), QStringLiteral("Uczeń"));

    m_addClassButton = makeButton(QStringLiteral("AdvGlowButton23"), QStringLiteral("Dodaj klasę"), this);
    m_editClassButton = makeButton(QStringLiteral("AdvGlowButton24"), QStringLiteral("Edytuj klasę"), this);
    m_deleteClassButton = makeButton(QStringLiteral("AdvGlowButton25"), QStringLiteral("Usuń klasę"), this);
    m_addPupilButton = makeButton(QStringLiteral("AdvGlowButton27"), QStringLiteral("Dodaj ucznia"), this);
    m_editPupilButton = makeButton(QStringLiteral("AdvGlowButton28"), QStringLiteral("Edytuj ucznia"), this);
    m_deletePupilButton = makeButton(QStringLiteral("AdvGlowButton29"), QStringLiteral("Usuń ucznia"), this);

    connectGuarded(m_timetableButton, this, &PupilsPage::showTimetable, QStringLiteral("Nie udało się pokazać planu zajęć klasy."));
    connectNeedingPupils(m_loansButton, &PupilsPage::showPupilLoans, QStringLiteral("Nie udało się pokazać wypożyczeń ucznia."));
    connectNeedingPupils(m_newYearButton, &PupilsPage::showNewSchoolYear, QStringLiteral("Nie udało się otworzyć okna nowego roku szkolnego."));
    connectNeedingPupils(m_importButton, &PupilsPage::importPupils, QStringLiteral("Nie udało się zaimportować uczniów."));
    connectGuarded(m_exportAllButton, this, &PupilsPage::exportAllPupils,
                   QStringLiteral("Nie udało się wyeksportować listy uczniów."));
    connectGuarded(m_addClassButton, this, &PupilsPage::addClass, QStringLiteral("Nie udało się dodać klasy."));
    connectGuarded(m_editClassButton, this, &PupilsPage::editClass, QStringLiteral("Nie udało się edytować klasy."));
    connectGuarded(m_deleteClassButton, this, &PupilsPage::deleteClass, QStringLiteral("Nie udało się usunąć klasy."));
    connectNeedingPupils(m_addPupilButton, &PupilsPage::addPupil, QStringLiteral("Nie udało się dodać ucznia."));
    connectNeedingPupils(m_editPupilButton, &PupilsPage::editPupil, QStringLiteral("Nie udało się edytować ucznia."));
    connectNeedingPupils(m_deletePupilButton, &PupilsPage::deletePupil, QStringLiteral("Nie udało się usunąć ucznia."));

    QWidget *topBar = makeButtonBar({m_timetableButton, m_loansButton, m_newYearButton, m_importButton, m_exportAllButton}, this);

    auto *pupils = new QVBoxLayout;
    pupils->setSpacing(8);
    pupils->addWidget(m_pupilGrid, 1);
    pupils->addWidget(makeNotesPanel());

    auto *grids = new QHBoxLayout;
    grids->setContentsMargins(8, 8, 8, 8);
    grids->setSpacing(8);
    grids->addWidget(m_classGrid);
    grids->addLayout(pupils, 1);

    QWidget *bottomBar = makeButtonBar(
        {m_addClassButton, m_editClassButton, m_deleteClassButton, m_addPupilButton, m_editPupilButton, m_deletePupilButton}, this);

    // How far the pupils' read has got, while it runs.
    m_loadBar = new LoadBar(ndb.pupilsRead(), QStringLiteral("pupils"), LoadBar::Failures::Reported, this);
    setLoadTexts();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(m_loadBar);
    layout->addLayout(grids, 1);
    layout->addWidget(bottomBar);

    // Notes belong to a pupil: typed while there is none, they would start a
    // nameless one.
    for (DataSource *source : {ndb.DataSource10, ndb.DataSource11}) {
        connect(source, &DataSource::rowsReset, this, &PupilsPage::updateNotesEditable);
        connect(source, &DataSource::rowInserted, this, &PupilsPage::updateNotesEditable);
        connect(source, &DataSource::rowRemoved, this, &PupilsPage::updateNotesEditable);
        connect(source, &DataSource::currentChanged, this, &PupilsPage::updateNotesEditable);
    }
    updateNotesEditable();
}

QWidget *PupilsPage::makeNotesPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("notesPanel"));
    panel->setFixedHeight(notesPanelHeight);

    m_notesLabel = new QLabel(QStringLiteral("Notatki dotyczące ucznia"), panel);
    m_notesLabel->setObjectName(QStringLiteral("notesLabel"));
    m_notesLabel->setProperty("role", QStringLiteral("captionStrip"));

    m_notesMemo = new DataMemo(m_windows.ndb->DataSource11, QStringLiteral("notatki"), panel);
    m_notesMemo->setObjectName(QStringLiteral("DBAdvMemo2"));
    m_notesMemo->setWordWrap(false);
    m_notesMemo->setEscapeDropsChanges(true);
    m_notesLabel->setBuddy(m_notesMemo);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_notesLabel);
    layout->addWidget(m_notesMemo, 1);
    return panel;
}

void PupilsPage::setColumnHeaders(const QString &classHeader, const QString &pupilHeader)
{
    m_classHeader = classHeader;
    m_pupilHeader = pupilHeader;
    m_classGrid->clearColumns();
    m_classGrid->addColumn(QStringLiteral("KLASA"), classHeader, 0, Qt::AlignHCenter);
    m_pupilGrid->clearColumns();
    m_pupilGrid->addColumn(QStringLiteral("nazwisko"), pupilHeader, 0, Qt::AlignHCenter);
}

void PupilsPage::connectNeedingPupils(QPushButton *button, void (PupilsPage::*handler)(), const QString &headline)
{
    // Clicked while the pupils are read: done once they are in (a second
    // click still does it once).
    connect(button, &QPushButton::clicked, this, [this, button, handler, headline] {
        whenRead(m_windows.ndb->pupilsRead(), this, button->objectName(), headline, [this, handler] { (this->*handler)(); });
    });
}

void PupilsPage::setLoadTexts()
{
    m_loadBar->setTexts(m_preschool ? QStringLiteral("Wczytywanie listy dzieci… %1%")
                                    : QStringLiteral("Wczytywanie listy uczniów… %1%"),
                        m_preschool ? QStringLiteral("Nie udało się wczytać listy dzieci.")
                                    : QStringLiteral("Nie udało się wczytać listy uczniów."));
}

void PupilsPage::applyPreschoolWording()
{
    m_preschool = true;
    setLoadTexts();
    m_addClassButton->setText(QStringLiteral("Dodaj grupę"));
    m_editClassButton->setText(QStringLiteral("Edytuj grupę"));
    m_deleteClassButton->setText(QStringLiteral("Usuń grupę"));
    m_addPupilButton->setText(QStringLiteral("Dodaj dziecko"));
    m_editPupilButton->setText(QStringLiteral("Edytuj dziecko"));
    m_deletePupilButton->setText(QStringLiteral("Usuń dziecko"));
    m_loansButton->setText(QStringLiteral("Wypożyczenia dziecka"));
    m_importButton->setText(QStringLiteral("Importuj dzieci"));
    m_exportAllButton->setText(QStringLiteral("Eksportuj wszystkie dzieci"));
    setColumnHeaders(QStringLiteral("Grupa"), QStringLiteral("Dziecko"));
}

void PupilsPage::updateNotesEditable()
{
    const DataSet *tklasy = m_windows.ndb->tklasy;
    const DataSet *quczniowie = m_windows.ndb->quczniowie;
    m_notesMemo->setReadOnlyShown(!tklasy->isActive() || tklasy->isEmpty() || quczniowie->currentRow() < 0);
}

bool PupilsPage::requireClass()
{
    if (!m_windows.ndb->tklasy->isEmpty())
        return true;
    showMessage(addClassFirst);
    return false;
}

void PupilsPage::addClass()
{
    // "OK" writes the class and its timetable rows, "Anuluj" drops it.
    m_windows.Form4->addClass();
}

void PupilsPage::editClass()
{
    if (!requireClass())
        return;
    m_windows.Form4->editClass();
}

void PupilsPage::deleteClass()
{
    DataModule &ndb = *m_windows.ndb;
    if (refusedOnEmptyList(ndb.tklasy, ListAction::Delete))
        return;
    // Notes typed for a pupil are kept, as moving away would keep them; a
    // pupil they started is a pupil of this class like any other.
    ndb.quczniowie->checkBrowseMode();

    const QVariant id = ndb.tklasy->value(QStringLiteral("ID"));
    if (!id.isNull()) {
        // Books lent to its pupils would be lent to nobody.
        if (const int books = Loans::booksOutForClass(*ndb.ZConnection1, id); books > 0) {
            showMessage((m_preschool ? QStringLiteral("Dzieci z tej grupy mają jeszcze wypożyczone książki: %1. "
                                                      "Grupę można usunąć po zwrocie wszystkich książek.")
                                     : QStringLiteral("Uczniowie tej klasy mają jeszcze wypożyczone książki: %1. "
                                                      "Klasę można usunąć po zwrocie wszystkich książek."))
                            .arg(books));
            return;
        }
        // Pupils of a deleted class could never be shown again.
        if (const int pupils = pupilCount(id); pupils > 0) {
            showMessage(m_preschool ? QStringLiteral("Nie można usunąć grupy, do której należą dzieci. "
                                                     "Usuń najpierw jej dzieci.")
                                    : QStringLiteral("Nie można usunąć klasy, do której należą uczniowie. "
                                                     "Usuń najpierw jej uczniów."));
            return;
        }
    }
    if (!m_windows.confirm(Questions::deleteClass))
        return;
    // With no class the data layer refuses the delete in its own words.
    if (id.isNull()) {
        ndb.tklasy->remove();
        return;
    }
    {
        // The class with its timetable rows (dyrdb.gdb) and its lesson hours
        // (bazadyrplan.fdb) go together or not at all: a class is never left
        // without the rows its timetable is built from.
        Transaction classes(ndb.ZConnection1);
        Transaction hours(ndb.ZConnection2);
        ndb.tklasy->remove();
        Timetables::removeClass(*ndb.ZConnection1, *ndb.ZConnection2, id);
        classes.commit();
        // Should this second commit fail, the class is gone and only its
        // hours row stays behind in bazadyrplan.fdb, where nothing shows it:
        // a class key is never given again. Committed the other way round, a
        // failure would lose the hours of a class that stays.
        hours.commit();
    }

    // A file cannot be rolled back: it goes once the records are gone (or
    // at the next start, should it not go now).
    const Timetables::Finished finished =
        Timetables::finishRemovals(*ndb.ZConnection1, *ndb.ZConnection2, m_windows.programFolder());
    if (!finished.left.isEmpty())
        throw std::runtime_error(QStringLiteral("Nie można usunąć pliku planu zajęć %1")
                                     .arg(finished.left.join(QStringLiteral(", ")))
                                     .toStdString());
}

int PupilsPage::pupilCount(const QVariant &classId)
{
    int count = 0;
    m_windows.ndb->ZConnection1->run(QStringLiteral("select count(*) from uczniowie where idu = ?"), {classId},
                                 [&](QSqlQuery &query) {
                                     if (query.next())
                                         count = query.value(0).toInt();
                                 });
    return count;
}

void PupilsPage::addPupil()
{
    // A pupil saved without a class would never be shown again.
    if (!requireClass())
        return;
    // The new pupil's idu is the current class's ID at once.
    m_windows.ndb->quczniowie->insert();
    m_windows.uczn->exec();
}

void PupilsPage::editPupil()
{
    // A new pupil is added by "Dodaj ucznia", in the current class.
    if (!requireClass() || refusedOnEmptyList(m_windows.ndb->quczniowie, ListAction::Edit))
        return;
    m_windows.uczn->exec();
}

void PupilsPage::deletePupil()
{
    DataSet *pupils = m_windows.ndb->quczniowie;
    if (pupils->isActive() && pupils->currentRow() >= 0 && pupils->state() != DataSet::State::Insert) {
        // A pupil with books out would leave them lent to nobody.
        const int books = Loans::booksOutForPupil(*m_windows.ndb->ZConnection1, pupils->value(QStringLiteral("rid")));
        if (books > 0) {
            showMessage((m_preschool ? QStringLiteral("To dziecko ma jeszcze wypożyczone książki: %1. "
                                                      "Można je usunąć po zwrocie wszystkich książek.")
                                     : QStringLiteral("Ten uczeń ma jeszcze wypożyczone książki: %1. "
                                                      "Można go usunąć po zwrocie wszystkich książek."))
                            .arg(books));
            return;
        }
    }
    m_windows.confirmAndDelete(Questions::deletePupil, m_windows.ndb->quczniowie);
}

void PupilsPage::showPupilLoans()
{
    const DataSet *pupils = m_windows.ndb->quczniowie;
    if (!pupils->isActive() || pupils->currentRow() < 0 || pupils->state() == DataSet::State::Insert) {
        showMessage(m_preschool ? QStringLiteral("Wybierz dziecko, którego wypożyczenia chcesz zobaczyć.")
                                : QStringLiteral("Wybierz ucznia, którego wypożyczenia chcesz zobaczyć."));
        return;
    }
    emit pupilLoansRequested(pupils->value(QStringLiteral("rid")),
                             pupils->value(QStringLiteral("nazwisko")).toString());
}

void PupilsPage::showNewSchoolYear()
{
    NewSchoolYearDialog dialog(m_windows, window(), m_preschool);
    dialog.exec();
}

void PupilsPage::importPupils()
{
    PupilImportWindow::importFile(m_windows, window());
}

void PupilsPage::exportAllPupils()
{
    // What is being typed on the page goes into the list too.
    m_windows.ndb->quczniowie->checkBrowseMode();
    const QList<SchoolPupils::Pupil> pupils = SchoolPupils::everyPupil(*m_windows.ndb->ZConnection1);
    // The class list's file with the class beside each name: the import
    // reads both columns back.
    QStandardItemModel model(int(pupils.size()), 2);
    model.setHorizontalHeaderLabels({m_pupilHeader, m_classHeader});
    for (int row = 0; row < pupils.size(); ++row) {
        model.setItem(row, 0, new QStandardItem(pupils[row].name));
        model.setItem(row, 1, new QStandardItem(pupils[row].classSymbol));
    }
    QTableView list;
    list.setModel(&model);
    askAndSaveAsSheet(window(), list,
                      m_preschool ? QStringLiteral("dzieci całego przedszkola") : QStringLiteral("uczniowie całej szkoły"));
}

void PupilsPage::showTimetable()
{
    if (!requireClass())
        return;
    m_windows.plan->exec();
}

} // namespace Ferolin
