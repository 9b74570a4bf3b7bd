#include "loans.h"

#include "connection.h"
#include "dberror.h"

#include <QSqlQuery>

#include <optional>

namespace Ferolin::Loans {

namespace {

std::optional<QDate> &fixedToday()
{
    static std::optional<QDate> day;
    return day;
}

// The columns every list reads, in the order readLoans expects them.
const QString loanColumns = QStringLiteral(
    "w.id, w.idk, w.iducz, w.uczen, w.klasa, w.data_wyp, w.termin, w.data_zwr, k.nrinw, k.tytul, k.autor, k.rid "
    "from wypozyczenia w left join ksiazki k on k.rid = w.idk ");

const QString bookDeleted = QStringLiteral("(książka usunięta z katalogu)");

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

QList<Loan> readLoans(Connection &db, const QString &sql, const QVariantList &values)
{
    QList<Loan> loans;
    db.run(QStringLiteral("select ") + loanColumns + sql, values, [&](QSqlQuery &query) {
        while (query.next()) {
            Loan loan;
            loan.id = query.value(0).toLongLong();
            loan.bookId = query.value(1).toLongLong();
            loan.pupilId = query.value(2).isNull() ? QVariant() : QVariant(query.value(2).toLongLong());
            loan.pupil = text(query.value(3));
            loan.classSymbol = text(query.value(4));
            loan.lent = query.value(5).toDate();
            loan.due = query.value(6).toDate();
            loan.returned = query.value(7).toDate();
            loan.inventoryNumber = text(query.value(8));
            // A book deleted from the catalogue keeps its loans, under a name that says so.
            loan.title = query.value(11).isNull() ? bookDeleted : text(query.value(9));
            loan.author = text(query.value(10));
            loans.append(loan);
        }
    });
    return loans;
}

int count(Connection &db, const QString &sql, const QVariantList &values)
{
    int result = 0;
    db.run(sql, values, [&](QSqlQuery &query) {
        if (query.next())
            result = query.value(0).toInt();
    });
    return result;
}

} // namespace

QDate today()
{
    return fixedToday().value_or(QDate::currentDate());
}

void setToday(const QDate &day)
{
    if (day.isValid())
        fixedToday() = day;
    else
        fixedToday().reset();
}

int Loan::daysOverdue(const QDate &day) const
{
    if (!isOpen() || !due.isValid() || !day.isValid() || due >= day)
        return 0;
    return int(due.daysTo(day));
}

void openLoan(Connection &db, const QVariant &bookId, const QVariant &pupilId, const QString &pupil,
              const QString &classSymbol, const QDate &lent, const QDate &due)
{
    db.execute(QStringLiteral("insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin) "
                              "values (?, ?, ?, ?, ?, ?)"),
               {bookId, pupilId, pupil, classSymbol, lent, due.isValid() ? QVariant(due) : QVariant()});
}

int closeOpenLoans(Connection &db, const QVariant &bookId, const QDate &day)
{
    return db.execute(QStringLiteral("update wypozyczenia set data_zwr = ? where idk = ? and data_zwr is null"),
                      {day, bookId});
}

void extendLoan(Connection &db, qint64 loanId, const QDate &due)
{
    if (db.execute(QStringLiteral("update wypozyczenia set termin = ? where id = ? and data_zwr is null"),
                   {due, loanId})
        == 0)
        throw DbError(QStringLiteral("To wypożyczenie zostało już zakończone: książka wróciła do biblioteki."));
}

QList<Loan> openLoans(Connection &db, const QString &classSymbol, const QDate &overdueOn)
{
    QString where = QStringLiteral("where w.data_zwr is null");
    QVariantList values;
    if (!classSymbol.isEmpty()) {
        where += QStringLiteral(" and w.klasa = ?");
        values << classSymbol;
    }
    if (overdueOn.isValid()) {
        where += QStringLiteral(" and w.termin < ?");
        values << overdueOn;
    }
    return readLoans(db, where + QStringLiteral(" order by w.termin nulls last, w.klasa nulls last, w.uczen, k.tytul, w.id"),
                     values);
}

QStringList openLoanClasses(Connection &db)
{
    QStringList symbols;
    db.run(QStringLiteral("select distinct klasa from wypozyczenia where data_zwr is null and klasa is not null "
                          "order by klasa"),
           {}, [&](QSqlQuery &query) {
               while (query.next())
                   if (const QString symbol = query.value(0).toString(); !symbol.isEmpty())
                       symbols << symbol;
           });
    return symbols;
}

QMap<QDate, int> dueCounts(Connection &db, const QDate &from, const QDate &to)
{
    QMap<QDate, int> counts;
    db.run(QStringLiteral("select termin, count(*) from wypozyczenia where data_zwr is null and termin between ? and ? "
                          "group by termin"),
           {from, to}, [&](QSqlQuery &query) {
               while (query.next())
                   counts.insert(query.value(0).toDate(), query.value(1).toInt());
           });
    return counts;
}

int overdueCount(Connection &db, const QDate &day)
{
    return count(db, QStringLiteral("select count(*) from wypozyczenia where data_zwr is null and termin < ?"), {day});
}

QList<Loan> bookHistory(Connection &db, const QVariant &bookId)
{
    // Newest first; a loan from before the register, without a day, is the oldest.
    return readLoans(db, QStringLiteral("where w.idk = ? order by w.data_wyp desc nulls last, w.id desc"), {bookId});
}

QList<Loan> pupilHistory(Connection &db, const QVariant &pupilId)
{
    return readLoans(db, QStringLiteral("where w.iducz = ? order by w.data_wyp desc nulls last, w.id desc"),
                     {pupilId});
}

int booksOutForPupil(Connection &db, const QVariant &pupilId)
{
    if (pupilId.isNull())
        return 0;
    return count(db, QStringLiteral("select count(*) from wypozyczenia where iducz = ? and data_zwr is null"),
                 {pupilId});
}

int booksOutForClass(Connection &db, const QVariant &classId)
{
    if (classId.isNull())
        return 0;
    return count(db,
                 QStringLiteral("select count(*) from wypozyczenia w join uczniowie u on u.rid = w.iducz "
                                "where u.idu = ? and w.data_zwr is null"),
                 {classId});
}

} // namespace Ferolin::Loans
