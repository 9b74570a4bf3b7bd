/*
 * Builds the school dialog over tszkola: a RecordForm of three columns on the body binds twelve
 * captions to columns of DataSource2. Confirming calls the school page's refreshSchoolSummary
 * through the captured windows reference, which must outlive the dialog.
 */
#include "schooldialog.h"

#include "windows.h"
#include "datamodule.h"
#include "recordform.h"
#include "schoolpage.h"

namespace Ferolin {

SchoolDialog::SchoolDialog(Windows &windows)
    : ParticularsDialog(QStringLiteral("szkola"), QStringLiteral("  Dane szkoły"), windows.ndb->tszkola,
                        [&windows] { windows.schoolPage->refreshSchoolSummary(); })
{
    DataSource *source = windows.ndb->DataSource2;
    RecordForm form(body(), 3);
    // Name, type and address each pass the extra 3, the form's full width, so each takes a row of
    // its own.
    form.add(QStringLiteral("Nazwa"), source, QStringLiteral("NAZWA"), 0, 0, 3);
    form.add(QStringLiteral("Typ szkoły"), source, QStringLiteral("TYP"), 1, 0, 3);
    form.add(QStringLiteral("Adres"), source, QStringLiteral("ADRES"), 2, 0, 3);
    // The six counts fill rows 3 and 4, three to a row; the contacts follow in row 5.
    form.add(QStringLiteral("Liczba sal lekcyjnych"), source, QStringLiteral("LICZBASAL"), 3, 0);
    form.add(QStringLiteral("Liczba pracowni"), source, QStringLiteral("LICZBAPRACOWNI"), 3, 1);
    form.add(QStringLiteral("Liczba uczniów"), source, QStringLiteral("LICZBAUCZN"), 3, 2);
    form.add(QStringLiteral("Liczba pracowników"), source, QStringLiteral("LICZBAPRAC"), 4, 0);
    form.add(QStringLiteral("Liczba nauczycieli"), source, QStringLiteral("LICZBANAU"), 4, 1);
    form.add(QStringLiteral("Liczba zespołów klasowych"), source, QStringLiteral("LICZBAZESP"), 4, 2);
    form.add(QStringLiteral("Telefon"), source, QStringLiteral("TELEFON"), 5, 0);
    form.add(QStringLiteral("Fax"), source, QStringLiteral("FAX"), 5, 1);
    form.add(QStringLiteral("Email"), source, QStringLiteral("EMAIL"), 5, 2);
    setMinimumWidth(640);
}

} // namespace Ferolin
