/*
 * Gathers what falls due from today over the next few days and words when each thing is due.
 * dueItems runs one query per source (notes in org, contract ends in pracownicy, renovations in
 * remonty) with the same two bounds, then adds the library's counted lines from Loans and sorts
 * the lot by day, kind and key. dueWhen turns a day's distance from today into a short Polish
 * phrase after the formatted date.
 */
#include "duedates.h"

#include "connection.h"
#include "dateformat.h"
#include "loans.h"

#include <QSqlQuery>

#include <algorithm>

namespace Ferolin {

namespace {

// Trims every part and joins only the non-blank ones with single spaces, so a missing first name
// leaves no stray or doubled space: {" A ", "", "B"} gives "A B".
QString joined(const QStringList &parts)
{
    QStringList present;
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty())
            present << part.trimmed();
    }
    return present.join(QLatin1Char(' '));
}

// A blank or whitespace-only title reads "(bez tytułu)"; any other comes back trimmed.
QString orUntitled(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("(bez tytułu)") : text.trimmed();
}

} // namespace

QList<DueItem> dueItems(Connection &connection, const QDate &today, int days)
{
    // BETWEEN includes both ends: with days = 14 a row dated today and one dated today + 14 are
    // both read, and days = 0 reads today alone.
    const QVariantList range{today, today.addDays(days)};
    QList<DueItem> items;
    // Columns come as id, data, tytul, so value(0) is the key, value(1) the day and value(2) the
    // title.
    connection.run(QStringLiteral("select id, data, tytul from org where data between ? and ?"), range,
                   [&](QSqlQuery &query) {
                       while (query.next()) {
                           items.append({DueItem::Kind::Note, query.value(1).toDate(),
                                         orUntitled(query.value(2).toString()), query.value(0)});
                       }
                   });
    // The line names the surname, then the first name, through joined; the key is the employee's
    // RID.
    connection.run(QStringLiteral("select rid, zatrudnionydo, nazwisko, imie from pracownicy "
                                  "where zatrudnionydo between ? and ?"),
                   range, [&](QSqlQuery &query) {
                       while (query.next()) {
                           items.append({DueItem::Kind::ContractEnd, query.value(1).toDate(),
                                         QStringLiteral("Koniec zatrudnienia: ")
                                             + joined({query.value(2).toString(), query.value(3).toString()}),
                                         query.value(0)});
                       }
                   });
    // A renovation whose completion date has come (today or earlier) is done,
    // whatever day was planned for it; a later one is only expected.
    connection.run(QStringLiteral("select rid, planowanytermin, obiekt from remonty "
                                  "where planowanytermin between ? and ? "
                                  "and (terminukonczenia is null or terminukonczenia > ?)"),
                   {today, today.addDays(days), today}, [&](QSqlQuery &query) {
                       while (query.next()) {
                           // A blank object name reads "(bez nazwy)" instead of leaving the line
                           // ending in the colon.
                           items.append({DueItem::Kind::Renovation, query.value(1).toDate(),
                                         QStringLiteral("Planowany remont: ") + (query.value(2).toString().trimmed().isEmpty() ? QStringLiteral("(bez nazwy)") : query.value(2).toString().trimmed()),
                                         query.value(0)});
                       }
                   });
    // Books: counted, since a busy library has dozens due on one day.
    if (const int overdue = Loans::overdueCount(connection, today))
        items.append({DueItem::Kind::BooksOverdue, today,
                      QStringLiteral("Książki po terminie zwrotu: %1").arg(overdue), QVariant()});
    // One line per day that has books due, in the map's day order, each saying how many fall due
    // that day.
    const QMap<QDate, int> due = Loans::dueCounts(connection, today, today.addDays(days));
    for (auto day = due.cbegin(); day != due.cend(); ++day)
        items.append({DueItem::Kind::BooksDue, day.key(),
                      QStringLiteral("Termin zwrotu książek: %1").arg(day.value()), QVariant()});
    // Stable sort by day, then by the order Kind is declared in, so on one day the overdue books
    // come first and the books due last; ties go by key, where the books' null keys all read as 0.
    std::stable_sort(items.begin(), items.end(), [](const DueItem &a, const DueItem &b) {
        if (a.day != b.day)
            return a.day < b.day;
        if (a.kind != b.kind)
            return int(a.kind) < int(b.kind);
        return a.key.toLongLong() < b.key.toLongLong();
    });
    return items;
}

QString dueWhen(const QDate &day, const QDate &today)
{
    // Whole days from today to the day; a day three days on reads "za 3 dni", one today "dziś".
    const qint64 days = today.daysTo(day);
    QString when;
    if (days == 0)
        when = QStringLiteral("dziś");
    else if (days == 1)
        when = QStringLiteral("jutro");
    else if (days == 2)
        when = QStringLiteral("pojutrze");
    else
        when = QStringLiteral("za %1 dni").arg(days);
    return dateText(day) + QStringLiteral(", ") + when;
}

} // namespace Ferolin
