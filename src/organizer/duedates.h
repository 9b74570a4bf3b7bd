#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace Ferolin {

class Connection;

// What falls due in the coming days, for the diary's "Najbliższe terminy":
// the head's notes, the employment contracts that end, the renovations that
// are planned and the library's books due back (a line per day, and one for
// the books already overdue, on today).
struct DueItem
{
    // In the order of the lines of one day.
    enum class Kind { BooksOverdue, Note, ContractEnd, Renovation, BooksDue };
    Kind kind;
    QDate day;
    QString what; // the line as the user reads it
    QVariant key; // the row: a note's ID, an employee's or a renovation's RID; null for books
};

// The default reach: two weeks from today.
inline constexpr int dueDays = 14;

// Everything dated from today to today + days, both included, by day and
// then kind. Reads the rows without moving any dataset. Throws DbError.
QList<DueItem> dueItems(Connection &connection, const QDate &today, int days = dueDays);

// When, as a line says it: "dziś", "jutro", "za 3 dni", beside the date.
QString dueWhen(const QDate &day, const QDate &today);

} // namespace Ferolin
