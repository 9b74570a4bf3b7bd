#include "subjectdialog.h"

#include "dataedits.h"
#include "datamodule.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Ferolin {

namespace {
// The length of `nazwa`.
constexpr int nameLength = 500;
} // namespace

SubjectDialog::SubjectDialog(DataModule &ndb)
    : RecordDialog(QStringLiteral("Form16"), QStringLiteral("  Zajęcia"), ndb.qslprzedm, Confirming::ApplyUpdates,
                   Cancelling::CancelUpdates)
{
    auto *label = new QLabel(QStringLiteral("Nazwa zajęć"), body());
    m_nameEdit = new DataLineEdit(ndb.DataSource17, QStringLiteral("nazwa"), body());
    m_nameEdit->setObjectName(QStringLiteral("nazwa"));
    m_nameEdit->setMaxLength(nameLength);
    label->setBuddy(m_nameEdit);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 14, 16, 8);
    layout->setSpacing(3);
    layout->addWidget(label);
    layout->addWidget(m_nameEdit);
    layout->addStretch();
    resize(364, 243);
}

} // namespace Ferolin
