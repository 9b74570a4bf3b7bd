/*
 * Reads a school year's figures from the loan register in four queries over wypozyczenia, each
 * bounded by the year's first and last day. years() lists the school years from today's back to
 * the one of the earliest loan. A reader is one pupil key, or one name for a loan without a key,
 * so distinct counts never merge the two forms. Class rows are sorted on their raw symbols with
 * Loans::compareClassSymbols and only then given the unknown label, so blank classes come last.
 */
#include "librarystats.h"

#include "connection.h"
#include "loans.h"

#include <QSqlQuery>

#include <algorithm>

namespace Ferolin::LibraryStats {

namespace {

// A reader: the pupil's key, or for a loan from before the register his name.
const QString reader = QStringLiteral("coalesce('u' || w.iducz, 'n' || w.uczen)");
// The label a blank class gets once the class rows are sorted.
const QString unknownClass = QStringLiteral("nieznana");

} // namespace

Year yearOf(const QDate &day)
{
    // September onward opens a new school year: 15 March 2026 has month 3 < 9, so startYear is
    // 2025 (2025/2026); 1 September 2026 gives 2026.
    return Year{day.month() >= 9 ? day.year() : day.year() - 1};
}

QList<Year> years(Connection &db, const QDate &today)
{
    QDate first;
    // min() over an empty register gives one null row, and toDate() of it is invalid, so oldest
    // falls back to today's year.
    db.run(QStringLiteral("select min(data_wyp) from wypozyczenia"), {}, [&](QSqlQuery &query) {
        if (query.next())
            first = query.value(0).toDate();
    });
    const Year now = yearOf(today);
    // std::min keeps the list from starting after today's year when the earliest loan is dated
    // later than today.
    const int oldest = first.isValid() ? std::min(yearOf(first).startYear, now.startYear) : now.startYear;
    QList<Year> result;
    // Newest first: today 10 January 2026 (year 2025) and a first loan on 1 October 2023 (year
    // 2023) give 2025, 2024, 2023.
    for (int start = now.startYear; start >= oldest; --start)
        result.append(Year{start});
    return result;
}

Figures read(Connection &db, const Year &year, int topBooks)
{
    Figures figures;
    figures.year = year;
    const QVariantList period{year.first(), year.last()};
    const QString inYear = QStringLiteral(" from wypozyczenia w where w.data_wyp between ? and ? ");

    // Every month is filled in first with zero loans, so a month without loans still shows; rows
    // read below are matched to these by first day.
    for (int month = 0; month < 12; ++month)
        figures.months.append(Month{year.first().addMonths(month), 0});
    db.run(QStringLiteral("select extract(year from w.data_wyp), extract(month from w.data_wyp), count(*), "
                          "count(distinct ")
               + reader + QStringLiteral(")") + inYear + QStringLiteral("group by 1, 2"),
           period, [&](QSqlQuery &query) {
               while (query.next()) {
                   // The engine gives calendar year and month; (2026, 2) becomes 1 February 2026,
                   // which equals year.first().addMonths(5) for the 2025/2026 year.
                   const QDate first(query.value(0).toInt(), query.value(1).toInt(), 1);
                   for (Month &month : figures.months) {
                       if (month.first == first) {
                           month.loans = query.value(2).toInt();
                           month.readers = query.value(3).toInt();
                       }
                   }
               }
           });

    // The totals are read on their own because the year's distinct readers are not the sum of each
    // month's distinct readers.
    db.run(QStringLiteral("select count(*), count(distinct ") + reader + QStringLiteral(")") + inYear, period,
           [&](QSqlQuery &query) {
               if (query.next()) {
                   figures.loans = query.value(0).toInt();
                   figures.readers = query.value(1).toInt();
               }
           });

    // A null class becomes empty text, trimmed as it is read, so it sorts last in
    // compareClassSymbols and takes the unknown label.
    db.run(QStringLiteral("select coalesce(w.klasa, ''), count(*), count(distinct ") + reader + QStringLiteral(")")
               + inYear + QStringLiteral("group by 1"),
           period, [&](QSqlQuery &query) {
               while (query.next()) {
                   const QString symbol = query.value(0).toString().trimmed();
                   figures.classes.append(ClassFigures{symbol, query.value(1).toInt(), query.value(2).toInt()});
               }
           });
    // Blank and unknown classes are one group, last.
    std::stable_sort(figures.classes.begin(), figures.classes.end(), [](const ClassFigures &a, const ClassFigures &b) {
        // A stable sort keeps the engine's row order among symbols that compare equal.
        return Loans::compareClassSymbols(a.classSymbol, b.classSymbol) < 0;
    });
    // Renamed only after sorting: as empty text the group sorts last, whereas the label would sort
    // among the classes.
    for (ClassFigures &figuresOfClass : figures.classes)
        if (figuresOfClass.classSymbol.isEmpty())
            figuresOfClass.classSymbol = unknownClass;

    // Titles are ranked, not copies: every copy of a title (and author) counts
    // towards it. A book deleted since counts under the title its loans kept.
    db.run(QStringLiteral("select first (?) trim(coalesce(k.tytul, w.tytul)), trim(coalesce(k.autor, w.autor)), "
                          "count(distinct coalesce(w.idk, -w.id)), count(*) from wypozyczenia w "
                          "left join ksiazki k on k.rid = w.idk where w.data_wyp between ? and ? "
                          "group by 1, 2 order by 4 desc, 1, 2"),
           {topBooks, year.first(), year.last()}, [&](QSqlQuery &query) {
               // Rows come by loans descending, then title and author, and first (?) bound to
               // topBooks caps their number. copies counts distinct book keys, a loan without a
               // book key counting as a copy of its own through its negated loan key.
               while (query.next())
                   figures.books.append(BookFigures{query.value(0).toString(), query.value(1).toString(),
                                                    query.value(2).toInt(), query.value(3).toInt()});
           });
    // Each list is complete even for a year without loans: twelve months at zero, no classes, no
    // books.
    return figures;
}

} // namespace Ferolin::LibraryStats
