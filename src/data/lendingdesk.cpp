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

// The columns of a loan that undo finds as the desk left them. A row held
// otherwise by now was changed by someone else, whose change undo keeps.
const QStringList loanColumns = {QStringLiteral("idk"),     QStringLiteral("iducz"),       QStringLiteral("uczen"),
                                 QStringLiteral("klasa"),   QStringLiteral("data_wyp"),    QStringLiteral("termin"),
                                 QStringLiteral("data_zwr"), QStringLiteral("zakonczenie"), QStringLiteral("tytul"),
                                 QStringLiteral("nrinw"),   QStringLiteral("autor")};
const qsizetype returnedColumn = loanColumns.indexOf(QStringLiteral("data_zwr"));

// " and idk is not distinct from ? and ...": the loan as values hold it.
QString asLeft()
{
    QString condition;
    for (const QString &column : loanColumns)
        condition += QStringLiteral(" and %1 is not distinct from ?").arg(column);
    return condition;
}

// The open loans of a book, whole, by key.
QList<Action::LoanRow> openLoanRows(Connection &db, qint64 bookId)
{
    QList<Action::LoanRow> loans;
    db.run(QStringLiteral("select id, %1 from wypozyczenia where idk = ? and data_zwr is null order by id")
               .arg(loanColumns.join(QStringLiteral(", "))),
           {bookId}, [&](QSqlQuery &query) {
               while (query.next()) {
                   Action::LoanRow loan{query.value(0).toLongLong(), {}};
                   for (int column = 1; column <= loanColumns.size(); ++column)
                       loan.values << query.value(column);
                   loans << loan;
               }
           });
    return loans;
}

QString refusal(const QString &why, const Book &book)
{
    return QStringLiteral("Nie można cofnąć: %1.").arg(why.arg(bookText(book)));
}

QString bookMoved(const Book &book)
{
    return refusal(QStringLiteral("książka %1 zmieniła się w międzyczasie"), book);
}

QString loanChanged(const Book &book)
{
    return refusal(QStringLiteral("wypożyczenie książki %1 zmieniono w międzyczasie przy innym komputerze"), book);
}

} // namespace

QString bookText(const Book &book)
{
    return QStringLiteral("„%1” (nr inw. %2)").arg(book.title, book.inventoryNumber.trimmed());
}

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

Action::~Action() = default;

QString Action::undo(Connection &db)
{
    Transaction transaction(&db);
    // Left without commit, whatever undoInTransaction wrote before it found
    // a change is rolled back with the rest.
    const QString refused = undoInTransaction(db);
    if (refused.isEmpty())
        transaction.commit();
    return refused;
}

Lending::Lending(const Book &book, const Pupil &pupil, const QDate &day, const QDate &due)
{
    m_done.kind = Done::Kind::Lent;
    m_done.book = book;
    m_done.pupilId = pupil.id;
    m_done.pupil = pupil.name;
    m_done.classSymbol = pupil.classSymbol;
    m_done.due = due;
    m_done.day = day;
}

bool Lending::perform(Connection &db)
{
    Transaction transaction(&db);
    if (!Loans::claimAndMarkBook(db, m_done.book.id, false, {}, true, m_done.pupil))
        return false;
    m_loan.id = Loans::openLoan(db, m_done.book.id, m_done.pupilId, m_done.pupil, m_done.classSymbol, m_done.day,
                                m_done.due);
    // As openLoan wrote them, bound again as they were: no statement more for a scan.
    m_loan.values = {m_done.book.id,  m_done.pupilId, m_done.pupil, m_done.classSymbol, m_done.day,
                     m_done.due.isValid() ? QVariant(m_done.due) : QVariant(),
                     QVariant(),      QVariant(),     QVariant(),   QVariant(),         QVariant()};
    transaction.commit();
    return true;
}

QString Lending::undoInTransaction(Connection &db)
{
    if (!Loans::claimAndMarkBook(db, m_done.book.id, true, m_done.pupil, false))
        return bookMoved(m_done.book);
    // A due date extended meanwhile is someone's change: the loan stays.
    if (db.execute(QStringLiteral("delete from wypozyczenia where id = ?") + asLeft(), QVariantList{m_loan.id} + m_loan.values)
        != 1)
        return loanChanged(m_done.book);
    return {};
}

Return::Return(const Book &book, const QDate &day)
{
    m_done.kind = Done::Kind::Returned;
    m_done.book = book;
    m_done.pupil = book.borrower;
    m_done.day = day;
}

bool Return::perform(Connection &db)
{
    Transaction transaction(&db);
    if (!Loans::claimAndMarkBook(db, m_done.book.id, true, m_done.book.borrower, false))
        return false;
    m_closed = openLoanRows(db, m_done.book.id);
    Loans::closeOpenLoans(db, m_done.book.id, m_done.day);
    transaction.commit();
    return true;
}

QString Return::undoInTransaction(Connection &db)
{
    if (!Loans::claimAndMarkBook(db, m_done.book.id, false, {}, true, m_done.book.borrower))
        return bookMoved(m_done.book);
    // Lent and taken back again at another desk, it is on the shelf as the
    // return left it; a loan reopened now would overlap that one.
    bool lentSince = false;
    if (!m_closed.isEmpty())
        db.run(QStringLiteral("select first 1 1 from wypozyczenia where idk = ? and id > ?"),
               {m_done.book.id, m_closed.constLast().id}, [&](QSqlQuery &query) { lentSince = query.next(); });
    if (lentSince)
        return refusal(QStringLiteral("książkę %1 w międzyczasie znowu wypożyczono i zwrócono"), m_done.book);
    for (const LoanRow &loan : std::as_const(m_closed)) {
        QVariantList closed = loan.values;
        closed[returnedColumn] = m_done.day;
        if (db.execute(QStringLiteral("update wypozyczenia set data_zwr = null where id = ?") + asLeft(),
                       QVariantList{loan.id} + closed)
            != 1)
            return loanChanged(m_done.book);
    }
    return {};
}

} // namespace Ferolin::Desk
