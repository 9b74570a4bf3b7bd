#include "lendingdesk.h"

#include "connection.h"
#include "inventorynumbers.h"
#include "loans.h"
#include "transaction.h"
#include "withdrawals.h"

#include <QSqlQuery>


namespace Ferolin::Desk {

namespace {

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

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
    db.run(QStringLiteral("select rid, nrinw, tytul, autor, wypoz, wypozyczyl from ksiazki where ") + InventoryNumbers::storedKey
               + QStringLiteral(" = ? order by rid"),
           {key}, [&](QSqlQuery &query) {
               while (query.next()) {
                   Book book;
                   book.id = query.value(0).toLongLong();
                   book.inventoryNumber = text(query.value(1));
                   book.title = text(query.value(2));
                   book.author = text(query.value(3));
                   book.lent = !query.value(4).isNull() && query.value(4).toLongLong() == 1;
                   book.borrower = text(query.value(5));
                   found << book;
               }
           });
    // The number as typed comes before those with other leading zeros.
    QList<Book> exact;
    for (const Book &book : std::as_const(found))
        if (book.inventoryNumber.trimmed() == typed.trimmed())
            exact << book;
    QList<Book> books = exact.isEmpty() ? found : exact;
    for (Book &book : books)
        book.withdrawn = bookIsWithdrawn(db, book.id);
    return books;
}

bool bookIsWithdrawn(Connection &db, qint64 bookId)
{
    return Withdrawals::isWithdrawn(db, bookId);
}

std::optional<Done> lend(Connection &db, const Book &book, const Pupil &pupil, const QDate &day, const QDate &due)
{
    Transaction transaction(&db);
    if (!Loans::claimBook(db, book.id, false, {}))
        return std::nullopt;
    Loans::markBook(db, book.id, true, pupil.name);
    Loans::openLoan(db, book.id, pupil.id, pupil.name, pupil.classSymbol, day, due);
    Done done;
    done.kind = Done::Kind::Lent;
    done.book = book;
    done.pupilId = pupil.id;
    done.pupil = pupil.name;
    done.classSymbol = pupil.classSymbol;
    done.due = due;
    done.day = day;
    // The book was claimed: its one open loan is the one just opened.
    const QList<qint64> open = openLoanIds(db, book.id);
    done.loanId = open.isEmpty() ? 0 : open.last();
    transaction.commit();
    return done;
}

std::optional<Done> takeBack(Connection &db, const Book &book, const QDate &day)
{
    Transaction transaction(&db);
    if (!Loans::claimBook(db, book.id, true, book.borrower))
        return std::nullopt;
    Done done;
    done.kind = Done::Kind::Returned;
    done.book = book;
    done.pupil = book.borrower;
    done.day = day;
    done.closedLoans = openLoanIds(db, book.id);
    Loans::markBook(db, book.id, false);
    Loans::closeOpenLoans(db, book.id, day);
    transaction.commit();
    return done;
}

bool undo(Connection &db, const Done &done)
{
    Transaction transaction(&db);
    if (done.kind == Done::Kind::Lent) {
        const bool stillOut = Loans::claimBook(db, done.book.id, true, done.pupil)
                              && db.execute(QStringLiteral("delete from wypozyczenia where id = ? and data_zwr is null"),
                                            {done.loanId})
                                     == 1;
        if (!stillOut)
            return false;
        Loans::markBook(db, done.book.id, false);
    } else {
        if (!Loans::claimBook(db, done.book.id, false, {}))
            return false;
        for (const qint64 loanId : done.closedLoans)
            db.execute(QStringLiteral("update wypozyczenia set data_zwr = null where id = ? and data_zwr = ?"),
                       {loanId, done.day});
        Loans::markBook(db, done.book.id, true, done.book.borrower);
    }
    transaction.commit();
    return true;
}

} // namespace Ferolin::Desk
