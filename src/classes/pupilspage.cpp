#include "pupilspage.h"

#include "application.h"
#include "buttonbar.h"
#include "classdialog.h"
#include "datagrid.h"
#include "dataedits.h"
#include "datamodule.h"
#include "errorbox.h"
#include "mainwindow.h"
#include "pupildialog.h"
#include "questions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QVBoxLayout>

#include <stdexcept>

namespace Ferolin {

namespace {
constexpr int classGridWidth = 240;
constexpr int notesPanelHeight = 190;
} // namespace

PupilsPage::PupilsPage(Application &app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("AdvOfficePage2"));
    DataModule &ndb = *app.ndb;

    AdvGlowButton38 = makeButton(QStringLiteral("AdvGlowButton38"), QStringLiteral("Plan zajęć"), this);

    DBAdvGrid8 = new DataGrid(this);
    DBAdvGrid8->setObjectName(QStringLiteral("DBAdvGrid8"));
    DBAdvGrid8->setDataSource(ndb.DataSource10);
    DBAdvGrid8->setFixedWidth(classGridWidth);

    DBAdvGrid2 = new DataGrid(this);
    DBAdvGrid2->setObjectName(QStringLiteral("DBAdvGrid2"));
    DBAdvGrid2->setDataSource(ndb.DataSource11);

    setColumnHeaders(QStringLiteral("Klasa"), QStringLiteral("Uczeń"));

    AdvGlowButton23 = makeButton(QStringLiteral("AdvGlowButton23"), QStringLiteral("Dodaj klasę"), this);
    AdvGlowButton24 = makeButton(QStringLiteral("AdvGlowButton24"), QStringLiteral("Edytuj klasę"), this);
    AdvGlowButton25 = makeButton(QStringLiteral("AdvGlowButton25"), QStringLiteral("Usuń klasę"), this);
    AdvGlowButton27 = makeButton(QStringLiteral("AdvGlowButton27"), QStringLiteral("Dodaj ucznia"), this);
    AdvGlowButton28 = makeButton(QStringLiteral("AdvGlowButton28"), QStringLiteral("Edytuj ucznia"), this);
    AdvGlowButton29 = makeButton(QStringLiteral("AdvGlowButton29"), QStringLiteral("Usuń ucznia"), this);

    connectGuarded(AdvGlowButton38, this, &PupilsPage::showTimetable);
    connectGuarded(AdvGlowButton23, this, &PupilsPage::addClass);
    connectGuarded(AdvGlowButton24, this, &PupilsPage::editClass);
    connectGuarded(AdvGlowButton25, this, &PupilsPage::deleteClass);
    connectGuarded(AdvGlowButton27, this, &PupilsPage::addPupil);
    connectGuarded(AdvGlowButton28, this, &PupilsPage::editPupil);
    connectGuarded(AdvGlowButton29, this, &PupilsPage::deletePupil);

    QWidget *topBar = makeButtonBar({AdvGlowButton38}, this);

    auto *pupils = new QVBoxLayout;
    pupils->setSpacing(8);
    pupils->addWidget(DBAdvGrid2, 1);
    pupils->addWidget(makeNotesPanel());

    auto *grids = new QHBoxLayout;
    grids->setContentsMargins(8, 8, 8, 8);
    grids->setSpacing(8);
    grids->addWidget(DBAdvGrid8);
    grids->addLayout(pupils, 1);

    QWidget *bottomBar = makeButtonBar(
        {AdvGlowButton23, AdvGlowButton24, AdvGlowButton25, AdvGlowButton27, AdvGlowButton28, AdvGlowButton29}, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addLayout(grids, 1);
    layout->addWidget(bottomBar);

    // Notes typed while there is no class would make a pupil of no class.
    connect(ndb.DataSource10, &DataSource::rowsReset, this, &PupilsPage::updateNotesEditable);
    connect(ndb.DataSource10, &DataSource::rowInserted, this, &PupilsPage::updateNotesEditable);
    connect(ndb.DataSource10, &DataSource::rowRemoved, this, &PupilsPage::updateNotesEditable);
    updateNotesEditable();
}

QWidget *PupilsPage::makeNotesPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("notesPanel"));
    panel->setFixedHeight(notesPanelHeight);

    notesLabel = new QLabel(QStringLiteral("Notatki dotyczące ucznia"), panel);
    notesLabel->setObjectName(QStringLiteral("notesLabel"));
    notesLabel->setProperty("role", QStringLiteral("captionStrip"));

    DBAdvMemo2 = new DataMemo(m_app.ndb->DataSource11, QStringLiteral("notatki"), panel);
    DBAdvMemo2->setObjectName(QStringLiteral("DBAdvMemo2"));
    DBAdvMemo2->setWordWrap(false);
    notesLabel->setBuddy(DBAdvMemo2);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(notesLabel);
    layout->addWidget(DBAdvMemo2, 1);
    return panel;
}

void PupilsPage::setColumnHeaders(const QString &classHeader, const QString &pupilHeader)
{
    DBAdvGrid8->clearColumns();
    DBAdvGrid8->addColumn(QStringLiteral("KLASA"), classHeader, 0, Qt::AlignHCenter);
    DBAdvGrid2->clearColumns();
    DBAdvGrid2->addColumn(QStringLiteral("nazwisko"), pupilHeader, 0, Qt::AlignHCenter);
}

void PupilsPage::updateNotesEditable()
{
    const DataSet *tklasy = m_app.ndb->tklasy;
    const bool readOnly = !tklasy->isActive() || tklasy->isEmpty();
    if (DBAdvMemo2->isReadOnly() == readOnly)
        return;
    DBAdvMemo2->setReadOnly(readOnly);
    // The style sheet shows the state; it reads the property only when
    // polishing.
    DBAdvMemo2->style()->unpolish(DBAdvMemo2);
    DBAdvMemo2->style()->polish(DBAdvMemo2);
}

bool PupilsPage::requireClass()
{
    if (!m_app.ndb->tklasy->isEmpty())
        return true;
    showMessage(addClassFirst);
    return false;
}

void PupilsPage::addClass()
{
    // "OK" writes the class and its timetable rows, "Anuluj" drops it.
    m_app.Form4->addClass();
}

void PupilsPage::editClass()
{
    if (!requireClass())
        return;
    m_app.Form4->editClass();
}

void PupilsPage::deleteClass()
{
    DataModule &ndb = *m_app.ndb;
    // Notes typed for a pupil are kept, as moving away would keep them; a
    // pupil they started is a pupil of this class like any other.
    ndb.quczniowie->checkBrowseMode();

    const QVariant id = ndb.tklasy->value(QStringLiteral("ID"));
    if (!id.isNull()) {
        // Pupils of a deleted class could never be shown again.
        if (const int pupils = pupilCount(id); pupils > 0) {
            showMessage(QStringLiteral("Klasa ma uczniów (%1). Usuń najpierw jej uczniów.").arg(pupils));
            return;
        }
    }
    // With no class the data layer refuses the delete in its own words.
    if (!m_app.Form1->ConfirmAndDelete(Questions::deleteClass, ndb.tklasy) || id.isNull())
        return;
    // Only once the class itself is gone: a class is never left without the
    // rows its timetable is built from.
    deleteClassTimetable(id);
}

int PupilsPage::pupilCount(const QVariant &classId)
{
    int count = 0;
    m_app.ndb->ZConnection1->run(QStringLiteral("select count(*) from uczniowie where idu = ?"), {classId},
                                 [&](QSqlQuery &query) {
                                     if (query.next())
                                         count = query.value(0).toInt();
                                 });
    return count;
}

void PupilsPage::deleteClassTimetable(const QVariant &classId)
{
    DataModule &ndb = *m_app.ndb;
    ndb.ZConnection1->execute(QStringLiteral("delete from planl where idp = ?"), {classId});
    ndb.ZConnection2->execute(QStringLiteral("delete from godziny where id = ?"), {classId});

    const QString file = m_app.programFolder() + QStringLiteral("plany/") + QString::number(classId.toLongLong());
    QFile timetable(file);
    if (QFileInfo::exists(file) && !timetable.remove()) {
        throw std::runtime_error(QStringLiteral("Nie można usunąć pliku planu zajęć %1: %2")
                                     .arg(QDir::toNativeSeparators(file), timetable.errorString())
                                     .toStdString());
    }
}

void PupilsPage::addPupil()
{
    // A pupil saved without a class would never be shown again.
    if (!requireClass())
        return;
    // The new pupil's idu is the current class's ID at once.
    m_app.ndb->quczniowie->insert();
    m_app.uczn->exec();
}

void PupilsPage::editPupil()
{
    // On a class without pupils the first keystroke starts a new pupil; with
    // no class at all that pupil would belong to none.
    if (!requireClass())
        return;
    m_app.uczn->exec();
}

void PupilsPage::deletePupil()
{
    m_app.Form1->ConfirmAndDelete(Questions::deletePupil, m_app.ndb->quczniowie);
}

void PupilsPage::showTimetable()
{
    if (!requireClass())
        return;
    m_app.plan->exec();
}

} // namespace Ferolin
