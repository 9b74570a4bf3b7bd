#include "lendingdesk.h"

#include "connection.h"
#include "inventorynumbers.h"
#include "loans.h"
#include "storedtext.h"
#include "transaction.h"
#include "withdrawals.h"

#include <QSqlQuery>

namespace Ferolin::Desk {

namespace {

// The open loans of a book, by key.
QList<qint64> openLoanIds(Connection &db, qint64 bookId)
{
    QList<qint64> ids;
    db.run(QStringLiteral("select id from wypozyczenia where idk = ? and data_zwr is null order by id"), {bookId},
           [&](QSqlQuery &query) {
               while (query.next())
                   ids << query.value(0).toLongLong();
           });
    return ids;
}

} // namespace

QList<Book> findBooks(Connection &db, const QString &typed)
{
    const QString key = InventoryNumbers::key(typed);
    if (key.isEmpty())
        return {};
    QList<Book> found;
    // The withdrawal's mark comes with the book: one statement for a scan.
    db.run(QStringLiteral("select rid, nrinw, tytul, autor, wypoz, wypozyczyl, %1 from ksiazki where %2 = ? order by rid")
               .arg(Withdrawals::withdrawnColumn, InventoryNumbers::storedKey),
           {key}, [&](QSqlQuery &query) {
               while (query.next()) {
                   Book book;
                   book.id = query.value(0).toLongLong();
                   book.inventoryNumber = storedText(query.value(1));
                   book.title = storedText(query.value(2));
                   book.author = storedText(query.value(3));
                   book.lent = !query.value(4).isNull() && query.value(4).toLongLong() == 1;
                   book.borrower = storedText(query.value(5));
                   book.withdrawn = Withdrawals::isWithdrawn(query.value(6));
                   found << book;
               }
           });
    QStringList numbers;
    for (const Book &book : std::as_const(found))
        numbers << book.inventoryNumber;
    QList<Book> meant;
    for (const qsizetype index : InventoryNumbers::meant(typed, numbers))
        meant << found.at(index);
    return meant;
}

// Each step takes and marks the book in one statement (Loans::claimAndMarkBook):
// the fewest statements, as a scan at the desk waits for them.

std::optional<Done> lend(Connection &db, const Book &book, const Pupil &pupil, const QDate &day, const QDate &due)
{
    Transaction transaction(&db);
    if (!Loans::claimAndMarkBook(db, book.id, false, {}, true, pupil.name))
        return std::nullopt;
    Done done;
    done.kind = Done::Kind::Lent;
    done.book = book;
    done.pupilId = pupil.id;
    done.pupil = pupil.name;
    done.classSymbol = pupil.classSymbol;
    done.due = due;
    done.day = day;
    done.loanId = Loans::openLoan(db, book.id, pupil.id, pupil.name, pupil.classSymbol, day, due);
    transaction.commit();
    return done;
}

std::optional<Done> takeBack(Connection &db, const Book &book, const QDate &day)
{
    Transaction transaction(&db);
    if (!Loans::claimAndMarkBook(db, book.id, true, book.borrower, false))
        return std::nullopt;
    Done done;
    done.kind = Done::Kind::Returned;
    done.book = book;
    done.pupil = book.borrower;
    done.day = day;
    done.closedLoans = openLoanIds(db, book.id);
    Loans::closeOpenLoans(db, book.id, day);
    transaction.commit();
    return done;
}

bool undo(Connection &db, const Done &done)
{
    Transaction transaction(&db);
    if (done.kind == Done::Kind::Lent) {
        // Left without commit, the book's mark is rolled back with the rest.
        const bool stillOut = Loans::claimAndMarkBook(db, done.book.id, true, done.pupil, false)
                              && db.execute(QStringLiteral("delete from wypozyczenia where id = ? and data_zwr is null"),
                                            {done.loanId})
                                     == 1;
        if (!stillOut)
            return false;
    } else {
        if (!Loans::claimAndMarkBook(db, done.book.id, false, {}, true, done.book.borrower))
            return false;
        for (const qint64 loanId : done.closedLoans)
            db.execute(QStringLiteral("update wypozyczenia set data_zwr = null where id = ? and data_zwr = ?"),
                       {loanId, done.day});
    }
    transaction.commit();
    return true;
}

} // namespace Ferolin::Desk
