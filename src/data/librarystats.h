#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace Ferolin {

class Connection;

// The library's figures for a school year, read from the loan register: how
// many books were lent in each month and by each class, how many pupils
// borrowed (readers), and which titles went out most. A loan counts in the
// year it was lent in; its class is the one of the day of lending, as the
// register keeps it. Only reads.
namespace LibraryStats {

// The school year that starts on 1 September of startYear: "2025/2026".
struct Year
{
    int startYear = 0;
    QDate first() const { return QDate(startYear, 9, 1); }
    QDate last() const { return QDate(startYear + 1, 8, 31); }
    QString name() const { return QStringLiteral("%1/%2").arg(startYear).arg(startYear + 1); }
};
// The school year day falls in.
Year yearOf(const QDate &day);

struct Month
{
    QDate first; // its first day
    int loans = 0;
    int readers = 0;
};

struct ClassFigures
{
    QString classSymbol; // "nieznana" for loans whose class is not known
    int loans = 0;
    int readers = 0; // pupils who borrowed at least one book
};

// A title (with its author) and the loans of all its copies.
struct BookFigures
{
    QString title;
    QString author;
    int copies = 0; // how many of its copies went out
    int loans = 0;
};

struct Figures
{
    Year year;
    QList<Month> months; // September to August, every month
    QList<ClassFigures> classes; // in the order of class symbols, unknown last
    QList<BookFigures> books; // the titles most lent first; equal counts by title
    int loans = 0;
    int readers = 0;
};

// The school years with loans, newest first, from the one of today back to
// the first loan's. Throws DbError.
QList<Year> years(Connection &db, const QDate &today);

// The figures of year, with at most topBooks books. Throws DbError.
Figures read(Connection &db, const Year &year, int topBooks = 10);

} // namespace LibraryStats
} // namespace Ferolin
