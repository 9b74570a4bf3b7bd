#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <utility>

namespace Ferolin {

class Connection;

// The register of loans (table WYPOZYCZENIA), kept beside the book's own
// WYPOZ and WYPOZYCZYL: one row per loan, open while DATA_ZWR is null. The
// pupil is kept both as a key (IDUCZ) and by the name and class symbol of the
// day of lending: the lists show the pupil's class of today through the key,
// the histories the class of that day. A book deleted from the catalogue
// leaves its title, number and author in its loans (TYTUL, NRINW, AUTOR).
// Every writer here joins the caller's Transaction, so a loan and the book's
// columns reach the file together.
namespace Loans {

// The day the loan rules count from: the system's date, unless a fixed day
// was set (tests, or a librarian looking at a given day). A null date goes
// back to the system's.
QDate today();
void setToday(const QDate &day);

// Days a book is lent for when nothing else is said.
inline constexpr int defaultPeriodDays = 14;

struct Loan
{
    qint64 id = 0;
    qint64 bookId = 0;
    QVariant pupilId; // null: not known (lent before the register)
    QString pupil;
    // The pupil's class now ("absolwent 2025/2026" for a leaver); for a loan
    // without a pupil known by key, the class of the day of lending.
    QString classSymbol;
    QString leftInYear; // the school year a leaver left in; empty for a pupil

    QString classAtLending; // as it was on the day of lending
    QDate lent; // null: lent before the register, the day is not known
    QDate due;
    QDate returned; // null while the book is out
    // The book as it stands now, for lists; as it stood when it was deleted
    // from the catalogue, with the title saying so.
    QString inventoryNumber;
    QString title;
    QString author;
    bool bookDeleted = false;

    bool isOpen() const { return returned.isNull(); }
    // Days past the due date on day; 0 when not overdue, returned or without a due date.
    int daysOverdue(const QDate &day) const;
};

// What stands for a leaver's class: this, then the school year he left in.
inline const QString leaverClassPrefix = QStringLiteral("absolwent ");

// The order of class symbols wherever a list of them is read: numbers by
// their value (1a, 2b, 10a), letters as Polish orders them, then leavers
// ("absolwent 2025/2026"); an empty symbol (a class not known) last. Negative, zero or positive as for a < b.
int compareClassSymbols(const QString &a, const QString &b);

// Holds the book for a new loan in the caller's transaction, if it is still
// as the caller read it: not out (lent false), or out with borrower (lent
// true, the user having agreed to lend it again), and not withdrawn. Two desks lending one book
// at once cannot both have it: the second finds it changed, or the engine
// refuses it the row the first one holds until its commit. Returns false
// then, having changed nothing.
bool claimBook(Connection &db, const QVariant &bookId, bool lent, const QString &borrower);

// claimBook and markBook in one statement: the book, if it is still as the
// caller read it (lent, borrower), is marked lent to nowBorrower or back on
// the shelf (nowLent false). False, having changed nothing, as for claimBook.
bool claimAndMarkBook(Connection &db, const QVariant &bookId, bool lent, const QString &borrower, bool nowLent,
                      const QString &nowBorrower = {});

// The book's own loan columns with the values markBook and claimAndMarkBook
// write, for a row held in memory to take them.
QList<std::pair<QString, QVariant>> bookMarkValues(bool lent, const QString &borrower = {});

// Writes the book's own loan columns: lent to borrower, or back on the
// shelf with no borrower (lent false). False when no book has the key.
bool markBook(Connection &db, const QVariant &bookId, bool lent, const QString &borrower = {});

// Opens a loan of book to a pupil on lent, due back on due; returns its key.
qint64 openLoan(Connection &db, const QVariant &bookId, const QVariant &pupilId, const QString &pupil,
                const QString &classSymbol, const QDate &lent, const QDate &due);

// Closes the book's open loans on day; returns how many there were.
int closeOpenLoans(Connection &db, const QVariant &bookId, const QDate &day);

// A new due date for an open loan. Throws DbError when the loan is returned
// or gone.
void extendLoan(Connection &db, qint64 loanId, const QDate &due);

// What a list of loans can be sorted by.
enum class LoanOrder { Due, Lent, ClassSymbol, Pupil, Title, InventoryNumber };

// Loans with what sorting them needs worked out once (each text's place in
// the Polish order, each class's in compareClassSymbols), so that sorting
// them again by another column costs little: the places are worked out where
// the loans are read, off the window's thread, and a click on a header only
// sorts. Ties keep the list's usual order: due date (unknown last), class,
// pupil, title, then the loan's key. A day not known is last either way.
class SortableLoans
{
public:
    SortableLoans() = default;
    explicit SortableLoans(QList<Loan> loans);

    // Works out the places, if not yet done; sort does it when needed.
    void prepare();
    void sort(LoanOrder order, Qt::SortOrder direction = Qt::AscendingOrder);
    const QList<Loan> &loans() const { return m_loans; }

private:
    struct Places
    {
        int classSymbol = 0;
        int pupil = 0;
        int title = 0;
        int inventoryNumber = 0;
    };
    QList<Loan> m_loans;
    QList<Places> m_places; // beside m_loans, one for each
};

// The open loans, by due date (unknown due dates last), then class and pupil.
// classSymbol: only that class's (the pupil's class now, as Loan::classSymbol);
// empty: all. overdueOn: only those due before that day; null: all.
QList<Loan> openLoans(Connection &db, const QString &classSymbol = {}, const QDate &overdueOn = {});
// The same loans in no order: the engine is spared sorting the join, which
// it does on disk for thousands of loans; SortableLoans orders them.
QList<Loan> openLoansUnordered(Connection &db, const QString &classSymbol = {}, const QDate &overdueOn = {});

// The class symbols of the open loans, as Loan::classSymbol gives them, in
// the order of compareClassSymbols.
QStringList openLoanClasses(Connection &db);
// The same for loans already read: openLoanClasses when they are every open loan.
QStringList loanClasses(const QList<Loan> &loans);

// The open loans of a book (normally one).
QList<Loan> openLoansOfBook(Connection &db, const QVariant &bookId);

// Copies the book's title, inventory number and author into each of its
// loans, so that its history still names it once the book row is deleted.
// Runs in the caller's transaction, before the deletion.
void keepBookInLoans(Connection &db, const QVariant &bookId);

// How many open loans fall due on each day from `from` to `to`, both
// included; days with none are left out.
QMap<QDate, int> dueCounts(Connection &db, const QDate &from, const QDate &to);

// How many open loans were due before day.
int overdueCount(Connection &db, const QDate &day);

// The loans of a book or of a pupil, newest first.
QList<Loan> bookHistory(Connection &db, const QVariant &bookId);
QList<Loan> pupilHistory(Connection &db, const QVariant &pupilId);

// How many books are out with a pupil, or with the pupils of a class.
int booksOutForPupil(Connection &db, const QVariant &pupilId);
// The books out with a pupil, and how many of them were due before day: one
// statement, as the desk reads it at each scan.
struct BooksOut
{
    int out = 0;
    int overdue = 0;
};
BooksOut booksOutOfPupil(Connection &db, const QVariant &pupilId, const QDate &day);
int booksOutForClass(Connection &db, const QVariant &classId);

} // namespace Loans
} // namespace Ferolin
