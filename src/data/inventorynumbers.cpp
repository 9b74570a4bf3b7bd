/*
 * Works out inventory numbers: the key under which two numbers are one, a number's value, the
 * order they are listed in, the number proposed for a new book and the inventory book itself. key
 * and numericValue rest on the same test of digits only, so the two agree on which numbers count
 * as digits. compare reads both numbers run by run, digits against digits and other characters
 * against other characters, and orders inOrder and the inventory book alike. proposedNext and
 * noteGiven share the next number kept in the school's settings, which proposedNext raises past
 * the largest number of digits the catalogue holds.
 */
#include "inventorynumbers.h"

#include "collation.h"
#include "connection.h"
#include "schoolsettings.h"
#include "storedtext.h"

#include <QSqlQuery>

#include <algorithm>

namespace Ferolin::InventoryNumbers {

namespace {

bool digitsOnly(const QString &text)
{
    // An empty text is not digits, so key only upper-cases it and numericValue gives none. Only
    // the ASCII digits 0 to 9 count.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

qint64 keptNext(Connection &db)
{
    // A setting that is missing, not digits or longer than numericValue allows gives 1.
    const std::optional<qint64> kept = numericValue(SchoolSettings::value(db, SchoolSettings::nextInventoryNumber).toString());
    return kept.value_or(1);
}

} // namespace

QString key(const QString &number)
{
    const QString trimmed = number.trimmed();
    if (!digitsOnly(trimmed))
        return trimmed.toUpper();
    qsizetype first = 0;
    // The last character is never stripped, so a number of zeros keeps one: "007" gives "7", "000"
    // gives "0".
    while (first < trimmed.size() - 1 && trimmed.at(first) == QLatin1Char('0'))
        ++first;
    return trimmed.mid(first);
}

QList<qsizetype> meant(const QString &typed, const QStringList &stored)
{
    QList<qsizetype> exact;
    QList<qsizetype> all;
    const QString asTyped = typed.trimmed();
    // Every place goes into all, so with no exact match every stored number is meant. With stored
    // {"0010", "10"}, "0010" gives {0} and "010" gives {0, 1}; an empty stored list gives none.
    for (qsizetype i = 0; i < stored.size(); ++i) {
        all << i;
        if (stored.at(i).trimmed() == asTyped)
            exact << i;
    }
    return exact.isEmpty() ? all : exact;
}

std::optional<qint64> numericValue(const QString &number)
{
    const QString trimmed = number.trimmed();
    // Longer numbers are not counted with: no library has so many books.
    if (!digitsOnly(trimmed) || key(trimmed).size() > 15)
        return std::nullopt;
    // At most 15 digits are left once leading zeros go, so the value fits a qint64 by far;
    // "0000000000000000001" still reads as 1.
    return trimmed.toLongLong();
}

int compare(const QString &a, const QString &b)
{
    const QStringView x = QStringView(a).trimmed();
    const QStringView y = QStringView(b).trimmed();
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0;
    qsizetype j = 0;
    // Each pass takes one run from each side. A run of digits facing a run of other characters
    // decides at once, digits first: "2" before "A/12".
    while (i < x.size() && j < y.size()) {
        const bool digits = isDigit(x.at(i));
        if (digits != isDigit(y.at(j)))
            return digits ? -1 : 1;
        qsizetype endX = i;
        while (endX < x.size() && isDigit(x.at(endX)) == digits)
            ++endX;
        qsizetype endY = j;
        while (endY < y.size() && isDigit(y.at(endY)) == digits)
            ++endY;
        QStringView runX = x.mid(i, endX - i);
        QStringView runY = y.mid(j, endY - j);
        int order = 0;
        if (digits) {
            // By value, however long: leading zeros aside, the longer run is
            // the larger, runs of one length compare digit by digit.
            while (runX.size() > 1 && runX.front() == QLatin1Char('0'))
                runX = runX.mid(1);
            while (runY.size() > 1 && runY.front() == QLatin1Char('0'))
                runY = runY.mid(1);
            // With leading zeros gone, a longer run is a larger value and runs of one length
            // compare as text. "0012" against "9" becomes "12" against "9": longer, so after.
            order = runX.size() != runY.size() ? (runX.size() < runY.size() ? -1 : 1) : runX.compare(runY);
        } else {
            // Most numbers share their letters ("I-"): equal runs need no
            // collation.
            order = runX == runY ? 0 : collatedCompare(runX.toString(), runY.toString());
        }
        if (order != 0)
            return order < 0 ? -1 : 1;
        i = endX;
        j = endY;
    }
    // One number ran out of runs while the other has more: the shorter goes first, "I" before
    // "I-2".
    if (i < x.size() || j < y.size())
        return i < x.size() ? 1 : -1;
    // Every run compared equal, so a difference in length comes from leading zeros: "10" before
    // "0010". Only then does the text as typed decide.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    const int typed = x.compare(y);
    return typed < 0 ? -1 : typed > 0 ? 1 : 0;
}

bool inOrder(const QString &a, const QString &b)
{
    return compare(a, b) < 0;
}

QString proposedNext(Connection &db)
{
    // The kept number is the floor; the engine's largest number can only raise it.
    qint64 next = keptNext(db);
    // The engine picks the numbers of digits; the largest is compared here.
    db.run(QStringLiteral("select max(cast(trim(nrinw) as bigint)) from ksiazki "
                          "where trim(nrinw) similar to '[0-9]{1,15}'"),
           {}, [&](QSqlQuery &query) {
               // With no book numbered in digits, max is null and the kept number stands.
               if (query.next() && !query.value(0).isNull())
                   next = std::max(next, query.value(0).toLongLong() + 1);
           });
    return QString::number(next);
}

void noteGiven(Connection &db, const QString &number)
{
    const std::optional<qint64> given = numericValue(number);
    // Only a number of digits past the kept one moves it: with 120 kept, "120" keeps 121, while
    // "90" or "A/5" keep nothing.
    if (!given || *given + 1 <= keptNext(db))
        return;
    SchoolSettings::setValues(db, {{SchoolSettings::nextInventoryNumber, QString::number(*given + 1)}});
}

QList<Entry> inventoryBook(Connection &db)
{
    QList<Entry> entries;
    // The left join adds the withdrawal only when its row is not cancelled; for a book in stock
    // those columns read as null.
    db.run(QStringLiteral("select k.rid, k.nrinw, k.data_wpisu, k.autor, k.tytul, k.wydawnictwo, k.rok, k.wartosc, "
                          "k.zrodlo, k.wycofana, u.powod, u.nr_dokumentu "
                          "from ksiazki k left join ubytki u on u.idksiazki = k.rid and u.anulowano is null"),
           {}, [&](QSqlQuery &query) {
               query.setForwardOnly(true);
               while (query.next()) {
                   Entry entry;
                   entry.bookId = query.value(0).toLongLong();
                   // The number is trimmed, like the year and value, so that blanks do not show in
                   // the book.
                   entry.number = storedText(query.value(1)).trimmed();
                   entry.entered = query.value(2).toDate();
                   entry.author = storedText(query.value(3));
                   entry.title = storedText(query.value(4));
                   entry.publisher = storedText(query.value(5));
                   entry.year = storedText(query.value(6)).trimmed();
                   entry.value = storedText(query.value(7)).trimmed();
                   entry.source = storedText(query.value(8));
                   entry.withdrawn = query.value(9).toDate();
                   entry.withdrawalReason = storedText(query.value(10));
                   entry.withdrawalDocument = storedText(query.value(11));
                   entries.append(entry);
               }
           });
    // A stable sort, so entries that compare as equal keep the order the query read them in.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return compare(a.number, b.number) < 0; });
    return entries;
}

} // namespace Ferolin::InventoryNumbers
