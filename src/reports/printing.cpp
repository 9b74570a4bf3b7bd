#include "printing.h"

#include "dateformat.h"
#include "datamodule.h"
#include "printouts.h"
#include "reportpreview.h"

#include <QDate>

namespace Ferolin::Reports {

void printStaffList(const DataModule &ndb, QWidget *parent)
{
    auto report = std::make_unique<LaidOutReport>(staffListDefinition(), staffListData(*ndb.qpracow));
    showReport(std::move(report), {}, parent);
}

void printBookList(const DataModule &ndb, QWidget *parent)
{
    // The date as the program's date fields show it.
    const QString today = dateText(QDate::currentDate());
    auto report = std::make_unique<LaidOutReport>(bookListDefinition(), bookListData(*ndb.qksiazki, today));
    showReport(std::move(report), {}, parent);
}

void printClassTimetable(DataModule &ndb, const QList<QStringList> &lessonRows, QWidget *parent)
{
    // A start hour typed and not yet written is written now, and printed.
    ndb.tgodz->checkBrowseMode();
    stageLessonRows(*ndb.tplandyr, lessonRows);
    ReportData data = timetableData(*ndb.tklasy, *ndb.tgodz, *ndb.tplandyr);
    const QString name = QStringLiteral("Plan zajęć ") + data.titleValues.value(0);
    showReport(std::make_unique<LaidOutReport>(timetableDefinition(), std::move(data)), name, parent);
}

} // namespace Ferolin::Reports
