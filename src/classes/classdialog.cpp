#include "classdialog.h"

#include "windows.h"
#include "dataedits.h"
#include "datamodule.h"
#include "errorbox.h"
#include "timetables.h"
#include "transaction.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Ferolin {

ClassDialog::ClassDialog(Windows &windows)
    : RecordDialog(QStringLiteral("Form4"), QStringLiteral("  Klasy"), windows.ndb->tklasy, Confirming::ApplyUpdates,
                   Cancelling::CancelUpdates)
    , m_windows(windows)
{
    setSaveFailure(QStringLiteral("Nie udało się zapisać klasy."));
    auto *label = new QLabel(QStringLiteral("Symbol klasy"), body());
    m_classEdit = new DataLineEdit(windows.ndb->DataSource10, QStringLiteral("klasa"), body());
    m_classEdit->setObjectName(QStringLiteral("klasa"));
    label->setBuddy(m_classEdit);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 14, 16, 8);
    layout->setSpacing(3);
    layout->addWidget(label);
    layout->addWidget(m_classEdit);
    setMinimumWidth(320);
}

int ClassDialog::addClass()
{
    m_adding = true;
    m_windows.ndb->tklasy->insert();
    return exec();
}

int ClassDialog::editClass()
{
    m_adding = false;
    return exec();
}

void ClassDialog::confirm()
{
    if (!m_adding) {
        RecordDialog::confirm();
        return;
    }
    guard(QStringLiteral("Nie udało się dodać klasy."), [this] {
        // The new class and its timetable rows reach the file together or
        // not at all: a refused row, or the program ending half-way, must not
        // leave a class with only some of them. After a failure the class is
        // pending again with what was typed, and OK tries the whole anew.
        Transaction transaction(m_windows.ndb->ZConnection1);
        m_windows.ndb->tklasy->applyUpdates();
        stepsAfterConfirming();
        transaction.commit();
        done(ResultYes);
    });
}

void ClassDialog::stepsAfterConfirming()
{
    // An edited class keeps the timetable rows it was given at its creation.
    if (!m_adding)
        return;

    DataModule &ndb = *m_windows.ndb;
    // The class just written is the current record, with its generated key.
    Timetables::addClassRows(*ndb.ZConnection1, {ndb.tklasy->value(QStringLiteral("ID"))});
}

} // namespace Ferolin
