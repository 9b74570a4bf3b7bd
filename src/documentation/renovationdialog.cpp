#include "renovationdialog.h"

#include "dataedits.h"
#include "datamodule.h"
#include "recordform.h"

namespace Ferolin {

RenovationDialog::RenovationDialog(DataModule &ndb)
    : RecordDialog(QStringLiteral("remont"), QStringLiteral(" Remont"), ndb.tremont, Confirming::ApplyUpdates,
                   Cancelling::CancelUpdates)
{
    DataSource *source = ndb.DataSource14;
    RecordForm form(body(), 2);
    const auto date = [&](const QString &caption, const QString &column, int row, int cell) {
        auto *picker = new DataDateEdit(source, column, body());
        picker->setObjectName(column);
        picker->setToolTip(QStringLiteral("Aby usunąć datę, zaznacz ją całą (Ctrl+A) i naciśnij Delete."));
        form.addControl(caption, picker, row, cell);
    };
    form.add(QStringLiteral("Obiekt"), source, QStringLiteral("OBIEKT"), 0, 0, 2);
    date(QStringLiteral("Planowany termin"), QStringLiteral("PLANOWANYTERMIN"), 1, 0);
    form.add(QStringLiteral("Planowany koszt"), source, QStringLiteral("PLANOWANYKOSZT"), 1, 1);
    date(QStringLiteral("Ostateczny termin"), QStringLiteral("TERMINUKONCZENIA"), 2, 0);
    form.add(QStringLiteral("Ostateczny koszt"), source, QStringLiteral("KOSZTOOSTATECZNY"), 2, 1);
    setMinimumWidth(520);
}

} // namespace Ferolin
