/*
 * Builds the renovation dialog as a RecordDialog over `tremont`. Its fields are bound through a
 * RecordForm to columns of DataSource14, the same source the renovations grid of RenovationsPage
 * reads.
 */
#include "renovationdialog.h"

#include "datamodule.h"
#include "recordform.h"

namespace Ferolin {

RenovationDialog::RenovationDialog(DataModule &ndb)
    : RecordDialog(QStringLiteral("remont"), QStringLiteral(" Remont"), ndb.tremont, Confirming::ApplyUpdates,
                   Cancelling::CancelUpdates)
{
    // The message used when saving the renovation fails.
    setSaveFailure(QStringLiteral("Nie udało się zapisać remontu."));
    DataSource *source = ndb.DataSource14;
    RecordForm form(body(), 2);
    // The two date columns get date fields through addDate; the object and both costs get plain
    // fields.
    form.add(QStringLiteral("Obiekt"), source, QStringLiteral("OBIEKT"), 0, 0, 2);
    form.addDate(QStringLiteral("Planowany termin"), source, QStringLiteral("PLANOWANYTERMIN"), 1, 0);
    form.add(QStringLiteral("Planowany koszt"), source, QStringLiteral("PLANOWANYKOSZT"), 1, 1);
    form.addDate(QStringLiteral("Ostateczny termin"), source, QStringLiteral("TERMINUKONCZENIA"), 2, 0);
    form.add(QStringLiteral("Ostateczny koszt"), source, QStringLiteral("KOSZTOOSTATECZNY"), 2, 1);
    setMinimumWidth(520);
}

} // namespace Ferolin
