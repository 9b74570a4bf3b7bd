#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace Ferolin {

class Connection;

// The lending desk's work on the database: a book found by its inventory
// number as typed or scanned, lent or taken back in one transaction through
// the loan register's own steps (Loans), and the last of these undone. Each
// step checks the book is still as the desk read it, so that a second desk,
// or a number scanned twice, never lends one book twice.
namespace Desk {

// The inventory number as the desk compares it: without the blanks around
// it; a number of digits alone by its value ("  0042 " and "42" are one
// number; "000" is "0"), any other with its letters in upper case ("b/01" is
// "B/01", its zeros kept). Numbers are typed text in the catalogue, so the
// rest must agree.
QString numberKey(const QString &typed);
// The same key of the stored number, as the engine works it out (an empty or
// null number has none). An index on it (an upgrade step) finds a book at
// once in a large library: a search must use it word for word.
inline const QString storedNumberKey = QStringLiteral(
    "iif(trim(nrinw) similar to '[0-9]+', coalesce(nullif(trim(leading '0' from trim(nrinw)), ''), '0'), "
    "nullif(upper(trim(nrinw)), ''))");

struct Book
{
    qint64 id = 0;
    QString inventoryNumber; // as the catalogue stores it
    QString title;
    QString author;
    bool lent = false;
    QString borrower; // the book's own mark while lent
    bool withdrawn = false;
};

// The books whose inventory number is typed: those stored exactly so (but
// for spaces around it), else those that differ only in leading zeros.
// Usually one; none for a number not in the catalogue.
QList<Book> findBooks(Connection &db, const QString &typed);

// Whether the book left the stock (withdrawn: lost, damaged, out of date).
// The desk neither lends nor takes back such a book. The one place that
// knows how a withdrawal is marked.
bool bookIsWithdrawn(Connection &db, qint64 bookId);

struct Pupil
{
    qint64 id = 0;
    QString name;
    QString classSymbol;
};

// What the desk did with one book, as its list shows it and undo needs it.
struct Done
{
    enum class Kind { Lent, Returned };
    Kind kind = Kind::Lent;
    Book book; // as it was before
    qint64 pupilId = 0; // lent: the pupil
    QString pupil; // lent: the pupil; returned: who had it
    QString classSymbol;
    QDate due; // lent
    qint64 loanId = 0; // lent: the loan opened
    QList<qint64> closedLoans; // returned: the loans closed
    QDate day;
};

// Lends a book that is on the shelf to pupil from day until due. nullopt,
// with nothing written, when the book is not on the shelf any more.
std::optional<Done> lend(Connection &db, const Book &book, const Pupil &pupil, const QDate &day, const QDate &due);

// Takes back a book that is out, as read (its borrower unchanged), closing
// its loans on day. nullopt, with nothing written, when it changed since.
std::optional<Done> takeBack(Connection &db, const Book &book, const QDate &day);

// Undoes what the desk did, in one transaction: a loan is deleted and the
// book is on the shelf again; a return is reopened, the book out again as
// before. False, with nothing written, when the book has moved on since
// (returned, lent again, deleted).
bool undo(Connection &db, const Done &done);

} // namespace Desk
} // namespace Ferolin
