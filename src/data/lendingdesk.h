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
