#include "classdialog.h"

#include "windows.h"
#include "dataedits.h"
#include "datamodule.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Ferolin {

ClassDialog::ClassDialog(Windows &windows)
    : RecordDialog(QStringLiteral("Form4"), QStringLiteral("  Klasy"), windows.ndb->tklasy, Confirming::ApplyUpdates,
                   Cancelling::CancelUpdates)
    , m_windows(windows)
{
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
    m_rowsWritten = 0;
    m_windows.ndb->tklasy->insert();
    return exec();
}

int ClassDialog::editClass()
{
    m_adding = false;
    return exec();
}

void ClassDialog::stepsAfterConfirming()
{
    // An edited class keeps the timetable rows it was given at its creation.
    if (!m_adding)
        return;

    DataModule &ndb = *m_windows.ndb;
    // The class just written is the current record, with its generated key.
    const QVariant id = ndb.tklasy->value(QStringLiteral("ID"));
    while (m_rowsWritten < timetableRows) {
        // A row whose write failed is still pending: it is written again,
        // not appended anew.
        if (!ndb.tplan->isEditing()) {
            ndb.tplan->append();
            ndb.tplan->setValue(QStringLiteral("idp"), id);
        }
        ndb.tplan->applyUpdates();
        ++m_rowsWritten;
    }
}

void ClassDialog::reject()
{
    // After a failed timetable row the class is already written; the row
    // that failed must not linger to be posted by some later move.
    if (m_adding)
        m_windows.ndb->tplan->cancel();
    RecordDialog::reject();
}

} // namespace Ferolin
