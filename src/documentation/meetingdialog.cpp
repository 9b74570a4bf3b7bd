/*
 * Builds the record dialog for tposiedz over DataSource13. It shows a date-time editor for DATA on
 * the first row and the ZAGADNIENIA field spanning two columns on the second, with its own message
 * for a failed save.
 */
#include "meetingdialog.h"

#include "dataedits.h"
#include "datamodule.h"
#include "recordform.h"

namespace Ferolin {

MeetingDialog::MeetingDialog(DataModule &ndb)
    : RecordDialog(QStringLiteral("posiedz"), QStringLiteral("  Posiedzenia"), ndb.tposiedz, Confirming::ApplyUpdates,
                   Cancelling::CancelUpdates)
{
    setSaveFailure(QStringLiteral("Nie udało się zapisać posiedzenia."));
    DataSource *source = ndb.DataSource13;
    RecordForm form(body(), 2);
    // Made by hand rather than through form.add, so that the column gets a date-time editor.
    auto *moment = new DataDateTimeEdit(source, QStringLiteral("DATA"), body());
    moment->setObjectName(QStringLiteral("DATA"));
    form.addControl(QStringLiteral("Data i czas  posiedzenia"), moment, 0, 0);
    form.add(QStringLiteral("Zagadnienia"), source, QStringLiteral("ZAGADNIENIA"), 1, 0, 2);
    setMinimumWidth(520);
}

} // namespace Ferolin
