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
// the loan register's own steps (Loans), each an Action that can be undone.
// Each step checks the book is still as the desk read it, so that a second desk,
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
    bool withdrawn = false; // left the stock: the desk neither lends nor takes it back
};

// The books whose inventory number is typed: those stored exactly so (but
// for spaces around it), else those that differ only in leading zeros.
// Usually one; none for a number not in the catalogue.
QList<Book> findBooks(Connection &db, const QString &typed);

struct Pupil
{
    qint64 id = 0;
    QString name;
    QString classSymbol;
};

// How the desk names a book in its lines: „title” (nr inw. number).
QString bookText(const Book &book);

// What the desk did with one book, as its list shows it.
struct Done
{
    enum class Kind { Lent, Returned };
    Kind kind = Kind::Lent;
    Book book; // as it was before
    qint64 pupilId = 0; // lent: the pupil
    QString pupil; // lent: the pupil; returned: who had it
    QString classSymbol;
    QDate due; // lent
    QDate day;
};

// One action at the desk (a loan, a return), done once and taken back by
// "Cofnij" at most once. Each keeps the loan rows as it left them: undo
// puts back exactly what the action changed, and refuses, with nothing
// written, when the book or one of those rows changed since (another desk
// took the book back or lent it again, a due date was extended, the year's
// turn renamed a leaver's loans). Undo never writes over someone's change.
class Action
{
public:
    virtual ~Action();

    // Does it in one transaction (joining the caller's). False, with
    // nothing written, when the book is no longer as the desk read it.
    virtual bool perform(Connection &db) = 0;
    // Takes back what perform wrote, in one transaction. Empty when done;
    // else why not, as a line for the desk's list, with nothing written.
    QString undo(Connection &db);

    const Done &done() const { return m_done; }

    // A loan's columns as one row held them, for undo to find them unchanged.
    struct LoanRow
    {
        qint64 id = 0;
        QVariantList values; // in the order of Action's loan columns
    };

protected:
    // Undoes in the transaction undo opened; the refusal's text, or empty.
    virtual QString undoInTransaction(Connection &db) = 0;

    Done m_done;
};

// Lends a book that is on the shelf to pupil from day until due.
class Lending final : public Action
{
public:
    Lending(const Book &book, const Pupil &pupil, const QDate &day, const QDate &due);
    bool perform(Connection &db) override;

private:
    QString undoInTransaction(Connection &db) override;

    LoanRow m_loan; // as opened
};

// Takes back a book that is out, as read (its borrower unchanged), closing
// its loans on day.
class Return final : public Action
{
public:
    Return(const Book &book, const QDate &day);
    bool perform(Connection &db) override;

private:
    QString undoInTransaction(Connection &db) override;

    QList<LoanRow> m_closed; // as they were open
};

} // namespace Desk
} // namespace Ferolin
