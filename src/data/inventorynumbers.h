#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace Ferolin {

class Connection;

// Inventory numbers as the catalogue keeps them: text as typed (KSIAZKI.NRINW),
// most often digits. A number once given stays the book's for good, a
// withdrawn book's too, so new books get numbers past every one given.
namespace InventoryNumbers {

// The form in which two numbers are the same number: blanks around it
// ignored, a number of digits alone by its value ("007" is "7"), other
// numbers with their letters in upper case ("b/12" is "B/12"). A scanner's
// or a typist's number matches the catalogue's through it.
QString key(const QString &number);
// Of the numbers stored under typed's key, the ones typed means, by their
// places in stored: those stored exactly as typed (blanks around aside),
// else all of them. "0010" means the book "0010", not "10" beside it; "010"
// means both. The desk and the stocktake pick a book by it alike.
QList<qsizetype> meant(const QString &typed, const QStringList &stored);
// The same key of a stored number, as the engine works it out (an empty or
// null number has none). An index on it (an upgrade step) finds a book at
// once in a large library: a search must use it word for word.
inline const QString storedKey = QStringLiteral(
    "iif(trim(nrinw) similar to '[0-9]+', coalesce(nullif(trim(leading '0' from trim(nrinw)), ''), '0'), "
    "nullif(upper(trim(nrinw)), ''))");

// The value of a number made of digits only (blanks around allowed); none
// for any other.
std::optional<qint64> numericValue(const QString &number);

// The order of inventory numbers wherever they are listed (the inventory
// book, the stocktake's lists and record): blanks around ignored, each
// number read as runs of digits and runs of other characters, compared run
// by run: digits by their value, before any other character; other runs by
// the Polish collation (collation.h). So "2", "10", "12a", "2870", "A/12",
// "I-2", "I-10", and a number that ends first goes first ("I" before "I-2").
// Numbers of the same value ("10" and "0010") stay two: the one with fewer
// leading zeros first, then as typed. Negative, zero or positive as a is
// before, the same as or after b.
int compare(const QString &a, const QString &b);
// True when a comes before b in that order.
bool inOrder(const QString &a, const QString &b);

// The number proposed for a new book: past the largest number of digits the
// catalogue holds and past the one the school's settings keep as next (so
// that a number given to a book since deleted is not given again).
QString proposedNext(Connection &db);
// Keeps the next number past number, when it is one of digits and not
// below the kept one.
void noteGiven(Connection &db, const QString &number);

// A line of the inventory book: a book of the catalogue, withdrawn or not.
struct Entry
{
    qint64 bookId = 0;
    QString number;
    QDate entered; // null: entered before the date was kept
    QString author;
    QString title;
    QString publisher;
    QString year;
    QString value;
    QString source;
    QDate withdrawn; // null while in stock
    QString withdrawalReason;
    QString withdrawalDocument;
};

// Every book in inventory order (compare), withdrawn ones with their
// withdrawal.
QList<Entry> inventoryBook(Connection &db);

} // namespace InventoryNumbers
} // namespace Ferolin
