#pragma once

#include "reportdefinition.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Ferolin {
class DataSet;
}

namespace Ferolin::Reports {

// The three printed lists: each a report definition, and a reader that takes
// its rows from the data module's datasets as plain texts. The readers go
// through the rows the grid shows, in the grid's order, without moving the
// current record and without posting: a record being edited prints as it is
// stored, one being inserted does not print. An inactive dataset is refused
// with DbError rather than printed as an empty list.

// Staff list: every employee's name, address and telephone.
ReportDefinition staffListDefinition();
ReportData staffListData(const DataSet &qpracow);

// Book list: title, author and ISBN of every book the library grid holds,
// under a title that carries the day of printing as dateText.
ReportDefinition bookListDefinition();
ReportData bookListData(const DataSet &qksiazki, const QString &dateText);

// Class timetable: the current class's name, its lesson start hours and the
// staged lesson rows, by their key. Without an hours row only the title prints.
ReportDefinition timetableDefinition();
ReportData timetableData(const DataSet &tklasy, const DataSet &tgodz, const DataSet &tplandyr);

// The staging a timetable printout reads: tplandyr emptied, then one row per
// lesson row (seven day texts, Monday first; an empty text stays null), in
// one transaction. When a step fails the error is thrown on, the table keeps
// the previous printout's rows and nothing is left pending.
void stageLessonRows(DataSet &tplandyr, const QList<QStringList> &lessonRows);

// The day columns of the staging table and of the hours row, Monday first.
inline const QStringList dayColumns{QStringLiteral("PON"), QStringLiteral("WT"),  QStringLiteral("SR"),
                                    QStringLiteral("CZW"), QStringLiteral("PN"),  QStringLiteral("SOB"),
                                    QStringLiteral("NDZ")};

} // namespace Ferolin::Reports
