#include "headmasterdialog.h"

#include "application.h"
#include "datamodule.h"
#include "headmasterpage.h"
#include "mainwindow.h"
#include "recordform.h"

namespace Ferolin {

HeadmasterDialog::HeadmasterDialog(Application &app)
    : ParticularsDialog(QStringLiteral("dyrek"), QStringLiteral("  Dyrektor"), app.ndb->tdyr,
                        [&app] { app.Form1->AdvOfficePager13->RefreshHeadmasterSummary(); })
{
    DataSource *source = app.ndb->DataSource1;
    RecordForm form(body(), 2);
    form.add(QStringLiteral("Imię"), source, QStringLiteral("IMIE"), 0, 0);
    form.add(QStringLiteral("Nazwisko"), source, QStringLiteral("NAZWISKO"), 0, 1);
    form.add(QStringLiteral("Adres"), source, QStringLiteral("ADRES"), 1, 0, 2);
    form.add(QStringLiteral("Telefon"), source, QStringLiteral("TELEFON"), 2, 0);
    form.add(QStringLiteral("Email"), source, QStringLiteral("EMAIL"), 2, 1);
    setMinimumWidth(520);
}

} // namespace Ferolin
