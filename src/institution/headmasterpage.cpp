#include "headmasterpage.h"

#include "application.h"
#include "datamodule.h"
#include "headmasterdialog.h"
#include "summarypanel.h"

#include <QLabel>

namespace Ferolin {

HeadmasterPage::HeadmasterPage(Application &app, QWidget *parent)
    : ParticularsPage(QStringLiteral("AdvOfficePager13"), QStringLiteral("AdvGlowButton4"), app.ndb->tdyr, app.dyrek,
                      parent)
{
    AdvSmoothLabel30 = m_summary->addWide(QStringLiteral("Imię"), QStringLiteral("imie"),
                                          QStringLiteral("AdvSmoothLabel30"));
    AdvSmoothLabel31 = m_summary->addWide(QStringLiteral("Nazwisko"), QStringLiteral("nazwisko"),
                                          QStringLiteral("AdvSmoothLabel31"));
    AdvSmoothLabel33 = m_summary->addWide(QStringLiteral("Adres zamieszkania"), QStringLiteral("adres"),
                                          QStringLiteral("AdvSmoothLabel33"));
    AdvSmoothLabel32 = m_summary->addWide(QStringLiteral("Telefon"), QStringLiteral("telefon"),
                                          QStringLiteral("AdvSmoothLabel32"));
    AdvSmoothLabel34 = m_summary->addWide(QStringLiteral("Email"), QStringLiteral("email"),
                                          QStringLiteral("AdvSmoothLabel34"));

    AdvGlowButton4 = m_editButton;
}

} // namespace Ferolin
