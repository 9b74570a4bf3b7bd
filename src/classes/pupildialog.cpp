/*
 * Builds the pupil dialog on RecordDialog: a caption and one line edit bound to the nazwisko
 * column of DataSource11, stacked in the dialog's body, while saving and cancelling follow the
 * modes passed to the base class.
 */
#include "pupildialog.h"

#include "dataedits.h"
#include "datamodule.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Ferolin {

PupilDialog::PupilDialog(DataModule &ndb)
    : RecordDialog(QStringLiteral("uczn"), QStringLiteral("  Uczeń"), ndb.quczniowie, Confirming::ApplyUpdates,
                   Cancelling::CancelUpdates)
{
    setSaveFailure(QStringLiteral("Nie udało się zapisać ucznia."));
    auto *label = new QLabel(QStringLiteral("Nazwisko i imię"), body());
    auto *nameEdit = new DataLineEdit(ndb.DataSource11, QStringLiteral("nazwisko"), body());
    nameEdit->setObjectName(QStringLiteral("nazwisko"));
    label->setBuddy(nameEdit);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 14, 16, 8);
    layout->setSpacing(3);
    layout->addWidget(label);
    layout->addWidget(nameEdit);
    setMinimumWidth(380);
}

} // namespace Ferolin
