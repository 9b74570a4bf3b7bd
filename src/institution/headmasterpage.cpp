/*
 * Builds the page "Dyrektor" on ParticularsPage over tdyr. The edit button reaches windows.dyrek
 * only when pressed, since the lambda reads that member at each call, not at construction. The
 * summary gets five wide rows, one per particular in the dialog.
 */
#include "headmasterpage.h"

#include "windows.h"
#include "datamodule.h"
#include "headmasterdialog.h"
#include "summarypanel.h"

#include <QLabel>

namespace Ferolin {

HeadmasterPage::HeadmasterPage(Windows &windows, QWidget *parent)
    : ParticularsPage(QStringLiteral("AdvOfficePager13"), QStringLiteral("AdvGlowButton4"), windows.ndb->tdyr,
                      [&windows]() -> QDialog * { return windows.dyrek; }, parent)
{
    m_summary->addWide(QStringLiteral("Imię"), QStringLiteral("imie"), QStringLiteral("AdvSmoothLabel30"));
    m_summary->addWide(QStringLiteral("Nazwisko"), QStringLiteral("nazwisko"), QStringLiteral("AdvSmoothLabel31"));
    m_summary->addWide(QStringLiteral("Adres zamieszkania"), QStringLiteral("adres"), QStringLiteral("AdvSmoothLabel33"));
    m_summary->addWide(QStringLiteral("Telefon"), QStringLiteral("telefon"), QStringLiteral("AdvSmoothLabel32"));
    m_summary->addWide(QStringLiteral("Email"), QStringLiteral("email"), QStringLiteral("AdvSmoothLabel34"));

}

} // namespace Ferolin
