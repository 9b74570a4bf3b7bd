#include "schoolpage.h"

#include "application.h"
#include "datamodule.h"
#include "schooldialog.h"
#include "summarypanel.h"

#include <QLabel>

namespace Ferolin {

SchoolPage::SchoolPage(Application &app, QWidget *parent)
    : ParticularsPage(QStringLiteral("AdvOfficePager12"), QStringLiteral("AdvGlowButton1"), app.ndb->tszkola,
                      app.szkola, parent)
{
    AdvSmoothLabel6 = m_summary->addWide(QStringLiteral("Nazwa"), QStringLiteral("nazwa"),
                                         QStringLiteral("AdvSmoothLabel6"));
    AdvSmoothLabel7 = m_summary->addWide(QStringLiteral("Typ szkoły"), QStringLiteral("typ"),
                                         QStringLiteral("AdvSmoothLabel7"));
    AdvSmoothLabel2 = m_summary->addWide(QStringLiteral("Adres"), QStringLiteral("adres"),
                                         QStringLiteral("AdvSmoothLabel2"));
    auto row = m_summary->addThree(
        {QStringLiteral("Liczba sal lekcyjnych"), QStringLiteral("liczbasal"), QStringLiteral("AdvSmoothLabel4")},
        {QStringLiteral("Liczba pracowni"), QStringLiteral("liczbapracowni"), QStringLiteral("AdvSmoothLabel17")},
        {QStringLiteral("Liczba uczniów"), QStringLiteral("liczbauczn"), QStringLiteral("AdvSmoothLabel18")});
    AdvSmoothLabel4 = row[0];
    AdvSmoothLabel17 = row[1];
    AdvSmoothLabel18 = row[2];
    row = m_summary->addThree(
        {QStringLiteral("Liczba pracowników"), QStringLiteral("liczbaprac"), QStringLiteral("AdvSmoothLabel19")},
        {QStringLiteral("Liczba nauczycieli"), QStringLiteral("liczbanau"), QStringLiteral("AdvSmoothLabel20")},
        {QStringLiteral("Liczba zespołów klasowych"), QStringLiteral("liczbazesp"),
         QStringLiteral("AdvSmoothLabel21")});
    AdvSmoothLabel19 = row[0];
    AdvSmoothLabel20 = row[1];
    AdvSmoothLabel21 = row[2];
    row = m_summary->addThree({QStringLiteral("Telefon"), QStringLiteral("telefon"), QStringLiteral("AdvSmoothLabel22")},
                              {QStringLiteral("Fax"), QStringLiteral("fax"), QStringLiteral("AdvSmoothLabel23")},
                              {QStringLiteral("Email"), QStringLiteral("email"), QStringLiteral("AdvSmoothLabel24")});
    AdvSmoothLabel22 = row[0];
    AdvSmoothLabel23 = row[1];
    AdvSmoothLabel24 = row[2];

    AdvGlowButton1 = m_editButton;
}

} // namespace Ferolin
