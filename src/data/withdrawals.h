#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Ferolin {

class Connection;

// Books withdrawn from the library's stock ("ubytki"). A withdrawn book stays
// in the table KSIAZKI, its column WYCOFANA holding the day it left (null
// while it is in stock), so that the catalogue, the desk and the stocktake
// tell it from the others by the row they already hold; its withdrawal, with
// the reason, the document and, for a book a reader lost, the pupil and how
// it was settled, is a row of the register UBYTKI. Its inventory number stays
// taken. Every writer here joins the caller's Transaction (or runs in one of
// its own), so the mark, the register's row and the loan it ends reach the
// file together.
namespace Withdrawals {

// The catalogue's column that marks a withdrawn book.
inline const QString withdrawnColumn = QStringLiteral("wycofana");

// The reasons a book leaves the stock, as stored and shown.
inline const QString lost = QStringLiteral("zagubiona");
inline const QString damaged = QStringLiteral("zniszczona");
inline const QString outdated = QStringLiteral("nieaktualna");
inline const QString lostByReader = QStringLiteral("zagubiona przez czytelnika");
QStringList reasons();

// How a reader settled for a book he lost.
inline const QString paid = QStringLiteral("zapłacona");
inline const QString replaced = QStringLiteral("odkupiona");

// Whether the catalogue's WYCOFANA value (as a held row gives it) marks a
// withdrawn book.
inline bool isWithdrawn(const QVariant &withdrawnOn)
{
    return !withdrawnOn.isNull();
}
// Whether the book is withdrawn, as the file holds it now; false for a book
// that is not there.
bool isWithdrawn(Connection &db, const QVariant &bookId);

// Whether the book may still be deleted as a row entered by mistake: entered
// on today (its date of entry), never lent and not withdrawn. Any other book
// leaves the stock by a withdrawal, so that its number stays taken and its
// history kept.
bool enteredByMistake(Connection &db, const QVariant &bookId, const QDate &today);

struct Withdrawal
{
    qint64 id = 0;
    // The register's number ("Lp."), given when the withdrawal is made: the
    // next of the year of its date, kept for good, so that one dated back
    // renumbers nothing printed before.
    int number = 0;
    QVariant bookId;
    QDate date;
    QString reason;
    QString documentNumber;
    // The reader who lost it (reason lostByReader); null otherwise.
    QVariant pupilId;
    QString pupil;
    QString classSymbol;
    QString settlement; // paid, replaced or empty
    QVariant stocktakeId; // the stocktake that found it missing; null otherwise
    QDate cancelled; // the day it was cancelled (the book found again); null while in force

    // Read back with the register: the book as the catalogue holds it.
    QString inventoryNumber;
    QString title;
    QString author;
    QString value;
};

// Withdraws the book. A book that is out is withdrawn only when
// closeOpenLoan is true: its loan then ends on the day of the withdrawal as
// "zagubiona" (lost by the reader, or lost) or with the reason, and the book
// is no longer lent. Throws DbError in Polish, having written nothing, for a
// book that is gone or already withdrawn, a reason not among reasons(), a
// reader's loss without the reader, a settlement that is neither, and a book
// that is out while closeOpenLoan is false. Returns the register's number
// given to it.
int withdraw(Connection &db, const Withdrawal &withdrawal, bool closeOpenLoan = false);

// Cancels withdrawal id, the book having been found again: the book is in
// stock again and the withdrawal stays in the register, marked cancelled on
// day (its number is not given again). A loan it ended stays ended. Throws
// DbError in Polish, having written nothing, for a withdrawal that is gone
// or already cancelled, or whose book is gone or not withdrawn any more.
void cancel(Connection &db, qint64 id, const QDate &day);

// The withdrawals of a calendar year (all of them for year 0), by their
// numbers (a year's before the next one's).
QList<Withdrawal> registerOfYear(Connection &db, int year);
// The years the register holds, newest first.
QList<int> registerYears(Connection &db);

} // namespace Withdrawals
} // namespace Ferolin
