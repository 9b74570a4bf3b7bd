#pragma once

#include <QList>
#include <QStringList>

class QWidget;

namespace Ferolin {
class DataModule;
}

namespace Ferolin::Reports {

// What the "Drukuj listę" buttons do: read the rows, lay the list out anew
// and show it in the modal preview. Errors are thrown (DbError) before any
// preview shows, for the handler's guard to report.

// The staff list of qpracow, as its grid shows it.
void printStaffList(const DataModule &ndb, QWidget *parent);

// The book list of qksiazki as the library grid shows it (the last filter
// or search decides), titled with today's date.
void printBookList(const DataModule &ndb, QWidget *parent);

// The current class's timetable. lessonRows are the timetable grid's lesson
// rows as they stand (seven day texts each, Monday first). An hour still
// being typed is written first and printed; the staging table is refilled
// as one transaction, and a failure there stops the printout.
void printClassTimetable(DataModule &ndb, const QList<QStringList> &lessonRows, QWidget *parent);

} // namespace Ferolin::Reports
