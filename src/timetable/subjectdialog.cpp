/*
 * Builds the subject dialog as a one-field record form: a line edit for `nazwa`, bound through
 * DataSource17 and limited to nameLength characters.
 */
#include "subjectdialog.h"

#include "dataedits.h"
#include "datamodule.h"
#include "recordform.h"

namespace Ferolin {

namespace {
// The length of `nazwa`.
constexpr int nameLength = 500;
} // namespace

SubjectDialog::SubjectDialog(DataModule &ndb)
    : RecordDialog(QStringLiteral("Form16"), QStringLiteral("  Zajęcia"), ndb.qslprzedm, Confirming::ApplyUpdates,
                   Cancelling::CancelUpdates)
{
    setSaveFailure(QStringLiteral("Nie udało się zapisać zajęć."));
    RecordForm form(body(), 1);
    m_nameEdit = form.add(QStringLiteral("Nazwa zajęć"), ndb.DataSource17, QStringLiteral("nazwa"), 0, 0);
    m_nameEdit->setMaxLength(nameLength);
    // Row 1 of the form's layout takes all extra height when the dialog is resized.
    form.layout()->setRowStretch(1, 1);
    resize(364, 243);
}

} // namespace Ferolin
