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
    auto *label = new QLabel(QStringLiteral("Nazwisko i imię"), body());
    nazwisko = new DataLineEdit(ndb.DataSource11, QStringLiteral("nazwisko"), body());
    nazwisko->setObjectName(QStringLiteral("nazwisko"));
    label->setBuddy(nazwisko);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 14, 16, 8);
    layout->setSpacing(3);
    layout->addWidget(label);
    layout->addWidget(nazwisko);
    setMinimumWidth(380);
}

} // namespace Ferolin
