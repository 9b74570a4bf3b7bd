/*
 * Builds the headmaster dialog over tdyr: a RecordForm on the dialog's body binds five captions to
 * columns of DataSource1. Confirming calls the headmaster page's refreshHeadmasterSummary through
 * the captured windows reference, which must outlive the dialog.
 */
#include "headmasterdialog.h"

#include "windows.h"
#include "datamodule.h"
#include "headmasterpage.h"
#include "recordform.h"

namespace Ferolin {

HeadmasterDialog::HeadmasterDialog(Windows &windows)
    : ParticularsDialog(QStringLiteral("dyrek"), QStringLiteral("  Dyrektor"), windows.ndb->tdyr,
                        [&windows] { windows.headmasterPage->refreshHeadmasterSummary(); })
{
    DataSource *source = windows.ndb->DataSource1;
    RecordForm form(body(), 2);
    form.add(QStringLiteral("Imię"), source, QStringLiteral("IMIE"), 0, 0);
    form.add(QStringLiteral("Nazwisko"), source, QStringLiteral("NAZWISKO"), 0, 1);
    form.add(QStringLiteral("Adres"), source, QStringLiteral("ADRES"), 1, 0, 2);
    form.add(QStringLiteral("Telefon"), source, QStringLiteral("TELEFON"), 2, 0);
    form.add(QStringLiteral("Email"), source, QStringLiteral("EMAIL"), 2, 1);
    setMinimumWidth(520);
}

} // namespace Ferolin
