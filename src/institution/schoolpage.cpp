/*
 * Builds the page "Dane szkoły" on ParticularsPage over tszkola. The edit button reaches
 * windows.szkola only when pressed, since the lambda reads that member at each call. The summary
 * gets name, type and address as wide rows, then the six counts and the three contacts in rows of
 * three, the same grouping as the school dialog's form.
 */
#include "schoolpage.h"

#include "windows.h"
#include "datamodule.h"
#include "schooldialog.h"
#include "summarypanel.h"

#include <QLabel>

namespace Ferolin {

SchoolPage::SchoolPage(Windows &windows, QWidget *parent)
    : ParticularsPage(QStringLiteral("AdvOfficePager12"), QStringLiteral("AdvGlowButton1"), windows.ndb->tszkola,
                      [&windows]() -> QDialog * { return windows.szkola; }, parent)
{
    m_summary->addWide(QStringLiteral("Nazwa"), QStringLiteral("nazwa"), QStringLiteral("AdvSmoothLabel6"));
    m_summary->addWide(QStringLiteral("Typ szkoły"), QStringLiteral("typ"), QStringLiteral("AdvSmoothLabel7"));
    m_summary->addWide(QStringLiteral("Adres"), QStringLiteral("adres"), QStringLiteral("AdvSmoothLabel2"));
    // Each braced group holds the same three strings addWide takes, so one addThree puts three
    // particulars in a single row.
    m_summary->addThree(
        {QStringLiteral("Liczba sal lekcyjnych"), QStringLiteral("liczbasal"), QStringLiteral("AdvSmoothLabel4")},
        {QStringLiteral("Liczba pracowni"), QStringLiteral("liczbapracowni"), QStringLiteral("AdvSmoothLabel17")},
        {QStringLiteral("Liczba uczniów"), QStringLiteral("liczbauczn"), QStringLiteral("AdvSmoothLabel18")});
    m_summary->addThree(
        {QStringLiteral("Liczba pracowników"), QStringLiteral("liczbaprac"), QStringLiteral("AdvSmoothLabel19")},
        {QStringLiteral("Liczba nauczycieli"), QStringLiteral("liczbanau"), QStringLiteral("AdvSmoothLabel20")},
        {QStringLiteral("Liczba zespołów klasowych"), QStringLiteral("liczbazesp"),
         QStringLiteral("AdvSmoothLabel21")});
    // The contacts row; like the rest, it is filled from the current record of tszkola by
    // refreshSchoolSummary.
    m_summary->addThree({QStringLiteral("Telefon"), QStringLiteral("telefon"), QStringLiteral("AdvSmoothLabel22")},
                        {QStringLiteral("Fax"), QStringLiteral("fax"), QStringLiteral("AdvSmoothLabel23")},
                        {QStringLiteral("Email"), QStringLiteral("email"), QStringLiteral("AdvSmoothLabel24")});

}

} // namespace Ferolin
