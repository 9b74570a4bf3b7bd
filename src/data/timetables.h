#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace Ferolin {

class Connection;

// A class's timetable as a whole: its placeholder rows (PLANL, dyrdb.gdb),
// its lesson hours (GODZINY, bazadyrplan.fdb) and its grid, which an
// embedded installation keeps as a file in "plany" and a server in the plan
// database (PLANY_PLIKI). Removing a class and the year's turn both go
// through here, so neither forgets one of the places.
//
// A file cannot join a transaction: a grid to drop is marked in main's
// transaction (PLANY_DO_USUNIECIA) and dropped by finishRemovals once the
// caller has committed. A program cut in between leaves the mark, and the
// next start drops the grid then; so the records and the grids agree after
// any cut.
namespace Timetables {

// Every class has this many placeholder rows, written with it.
inline constexpr int rowsPerClass = 16;

// The placeholder rows of new classes, inside the caller's transaction.
void addClassRows(Connection &main, const QList<QVariant> &classIds);

// Everything of a removed class's timetable, inside the caller's
// transactions on main and plan.
void removeClass(Connection &main, Connection &plan, const QVariant &classId);

// A class's timetable emptied for a new year, inside the caller's
// transactions: its rows stay with no subjects, its grid goes, its lesson
// hours stay (a school starts at the same hour from year to year).
void clearClass(Connection &main, Connection &plan, const QVariant &classId);

struct Finished
{
    int dropped = 0; // grids dropped now
    QStringList left; // grids that could not go, each with the reason
};

// Drops the grids marked by committed transactions: the files in
// programFolder for an embedded installation, the plan database's copies
// saved before the mark for a server. A grid that will not go stays marked.
Finished finishRemovals(Connection &main, Connection &plan, const QString &programFolder);

// The timetable files of an embedded installation's folder brought into the
// plan database (on the server it moves to), in one transaction, each read
// back and compared byte for byte. Files named by a class's key are
// timetables; anything else in the folder is not. Throws DbError naming
// the file that could not be read or did not arrive whole.
struct Brought
{
    int added = 0; // rows the plan database did not have
    int replaced = 0; // rows it had for the same class, now the file's
};
Brought bringFilesIntoDatabase(const QString &programFolder, Connection &plan);

// Called by finishRemovals before it drops anything: for tests that cut
// the program there, after the records were committed.
void setBeforeDropHook(std::function<void()> hook);

// What start-up says about removals a cut left to finish; empty when none.
QString startNotice(const Finished &finished);

} // namespace Timetables
} // namespace Ferolin
