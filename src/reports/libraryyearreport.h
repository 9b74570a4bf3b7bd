#pragma once

#include "librarystats.h"
#include "reportdefinition.h"

class QWidget;

namespace Ferolin::Reports {

// The library's yearly report as a table: loans and readers in each month
// of the school year, loans and readers of each class, the books lent most;
// the year, the school and the totals in its title.
ReportDefinition libraryYearDefinition();
ReportData libraryYearData(const LibraryStats::Figures &figures, const QString &schoolName);

// Shows the report of figures in the preview.
void printLibraryYear(const LibraryStats::Figures &figures, const QString &schoolName, QWidget *parent);

} // namespace Ferolin::Reports
