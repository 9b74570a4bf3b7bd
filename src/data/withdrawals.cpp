/*
 * Keeps the register of withdrawn books (UBYTKI) and the withdrawal mark on catalogue rows
 * (KSIAZKI) in step. Reads go through Connection::run, whose callback walks the result, and writes
 * go through execute, whose return is the number of rows changed. withdraw and cancel each open a
 * Transaction and first update the book's own row. Only then do they read the state they check,
 * write the mark, any loan and the register row, and commit last, so a DbError thrown on the way
 * returns before commit. The other functions only read, for the dialogs and the printed register.
 */
#include "withdrawals.h"

#include "connection.h"
#include "dberror.h"
#include "storedtext.h"
#include "transaction.h"

#include <QSqlQuery>

namespace Ferolin::Withdrawals {

namespace {

// One catalogue row's withdrawal-related columns. found stays false and everything else empty when
// no row has the id.
struct BookState
{
    bool found = false;
    bool withdrawn = false;
    bool lent = false;
    QString value;
};

// Reads only the first row. withdrawn is true for any non-null WYCOFANA. lent is true only for
// WYPOZ exactly 1, so null, 0 or 2 all give false. value keeps the catalogue's price text for the
// register row.
BookState bookState(Connection &db, const QVariant &bookId)
{
    BookState state;
    db.run(QStringLiteral("select wycofana, wypoz, wartosc from ksiazki where rid = ?"), {bookId},
           [&](QSqlQuery &query) {
               if (!query.next())
                   return;
               state.found = true;
               state.withdrawn = !query.value(0).isNull();
               state.lent = !query.value(1).isNull() && query.value(1).toInt() == 1;
               state.value = storedText(query.value(2));
           });
    return state;
}

// The register's next number in year. Two computers withdrawing at once
// may take the same one: the engine's unique index refuses the second.
int nextNumber(Connection &db, int year)
{
    // coalesce makes a year with no rows start at 1, and a year whose highest number is 7 gives 8.
    // The default of 1 holds if the query yields no row.
    int number = 1;
    db.run(QStringLiteral("select coalesce(max(nr), 0) + 1 from ubytki where rok = ?"), {year},
           [&](QSqlQuery &query) {
               if (query.next())
                   number = query.value(0).toInt();
           });
    return number;
}

// Any loan of the book with no return date counts, whatever its other columns hold.
bool hasOpenLoan(Connection &db, const QVariant &bookId)
{
    bool open = false;
    db.run(QStringLiteral("select count(*) from wypozyczenia where idk = ? and data_zwr is null"), {bookId},
           [&](QSqlQuery &query) { open = query.next() && query.value(0).toInt() > 0; });
    return open;
}

} // namespace

// The order is the one shown. withdraw accepts a reason only if it is one of these four.
QStringList reasons()
{
    return {lost, damaged, outdated, lostByReader};
}

bool isWithdrawn(Connection &db, const QVariant &bookId)
{
    return bookState(db, bookId).withdrawn;
}

// True only when exactly one row matches. The row's entry date must equal today, WYCOFANA must be
// null, WYPOZ must not be 1 (null counts as 0), and the book must have no loan row at all,
// returned or not.
bool enteredByMistake(Connection &db, const QVariant &bookId, const QDate &today)
{
    bool mistake = false;
    db.run(QStringLiteral("select count(*) from ksiazki k where k.rid = ? and k.data_wpisu = ? "
                          "and k.wycofana is null and coalesce(k.wypoz, 0) <> 1 "
                          "and not exists (select 1 from wypozyczenia w where w.idk = k.rid)"),
           {bookId, today}, [&](QSqlQuery &query) { mistake = query.next() && query.value(0).toInt() == 1; });
    return mistake;
}

int withdraw(Connection &db, const Withdrawal &withdrawal, bool closeOpenLoan)
{
    // All input checks run before the transaction opens, so these throws touch the database in no
    // way.
    if (!reasons().contains(withdrawal.reason))
        throw DbError(QStringLiteral("Nieznany powód wycofania książki: „%1”.").arg(withdrawal.reason));
    if (!withdrawal.date.isValid())
        throw DbError(QStringLiteral("Podaj datę wycofania książki."));
    const bool byReader = withdrawal.reason == lostByReader;
    // A reader's loss needs either the pupil's id or a name that is not blank after trimming.
    // Other reasons need neither.
    if (byReader && withdrawal.pupilId.isNull() && withdrawal.pupil.trimmed().isEmpty())
        throw DbError(QStringLiteral("Wskaż czytelnika, który zagubił książkę."));
    // Empty means not settled. For reasons other than lostByReader a valid settlement passes here
    // but is stored as null below.
    if (!withdrawal.settlement.isEmpty() && withdrawal.settlement != paid && withdrawal.settlement != replaced)
        throw DbError(QStringLiteral("Nieznany sposób rozliczenia: „%1”.").arg(withdrawal.settlement));

    Transaction transaction(&db);
    // The book's row first: a second computer withdrawing or lending it at
    // the same time waits here, then finds it changed.
    if (db.execute(QStringLiteral("update ksiazki set wycofana = wycofana where rid = ?"), {withdrawal.bookId}) != 1)
        throw DbError(QStringLiteral("Tej książki nie ma już w katalogu."));
    // The value read here is also what the register row stores as the book's value.
    const BookState book = bookState(db, withdrawal.bookId);
    if (book.withdrawn)
        throw DbError(QStringLiteral("Ta książka została już wycofana z księgozbioru."));
    // Either sign makes the book out: the catalogue's flag or an open row in WYPOZYCZENIA.
    const bool out = book.lent || hasOpenLoan(db, withdrawal.bookId);
    if (out && !closeOpenLoan)
        throw DbError(QStringLiteral("Ta książka jest wypożyczona. Przyjmij jej zwrot albo wycofaj ją jako zagubioną "
                                     "przez czytelnika."));
    if (out) {
        // A loss ends the loan as lost; any other reason ends it with itself.
        const QString ending = withdrawal.reason == lostByReader ? lost : withdrawal.reason;
        // Closes every open loan of the book at once, dated on the withdrawal. For example, the
        // reason lostByReader ends it with "zagubiona", while "zniszczona" ends it with
        // "zniszczona".
        db.execute(QStringLiteral("update wypozyczenia set data_zwr = ?, zakonczenie = ? "
                                  "where idk = ? and data_zwr is null"),
                   {withdrawal.date, ending, withdrawal.bookId});
    }
    // Marks the book with the withdrawal date. Only when WYPOZ is 1 does it reset WYPOZ to 0 and
    // clear WYPOZYCZYL; any other WYPOZ value and its borrower stay as they were.
    db.execute(QStringLiteral("update ksiazki set wycofana = ?, wypoz = case when wypoz = 1 then 0 else wypoz end, "
                              "wypozyczyl = case when wypoz = 1 then '' else wypozyczyl end where rid = ?"),
               {withdrawal.date, withdrawal.bookId});
    // Turns empty text into null, so a document number of only spaces is trimmed to empty and
    // stored as null.
    const auto orNull = [](const QString &value) { return value.isEmpty() ? QVariant() : QVariant(value); };
    const int year = withdrawal.date.year();
    // Read inside the same transaction, just before the insert that takes it.
    const int number = nextNumber(db, year);
    try {
        // The pupil id, name, class and settlement are written only for lostByReader and are null
        // otherwise, even if the caller filled them in.
        db.execute(QStringLiteral("insert into ubytki (rok, nr, idksiazki, data, powod, nr_dokumentu, iducznia, uczen, "
                                  "klasa, rozliczenie, wartosc, idskontrum) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {year, number, withdrawal.bookId, withdrawal.date, withdrawal.reason, orNull(withdrawal.documentNumber.trimmed()),
                byReader ? withdrawal.pupilId : QVariant(), byReader ? orNull(withdrawal.pupil.trimmed()) : QVariant(),
                byReader ? orNull(withdrawal.classSymbol.trimmed()) : QVariant(),
                byReader ? orNull(withdrawal.settlement) : QVariant(), orNull(book.value), withdrawal.stocktakeId});
    } catch (const DbError &error) {
        // Only a unique violation naming the index IX_UBYTKI_ROK_NR is reworded. Every other error
        // is rethrown unchanged.
        if (!error.isUniqueViolation()
            || !error.message().contains(QStringLiteral("IX_UBYTKI_ROK_NR"), Qt::CaseInsensitive))
            throw;
        // The message gives the number, then the year, separated by a slash.
        throw DbError(QStringLiteral("Numer %1/%2 w rejestrze ubytków nadano w tej chwili na innym komputerze. "
                                     "Spróbuj ponownie.")
                          .arg(number)
                          .arg(year));
    }
    transaction.commit();
    return number;
}

// Reads the register row, restores the book's mark and stamps the row as cancelled, all in one
// transaction.
void cancel(Connection &db, qint64 id, const QDate &day)
{
    Transaction transaction(&db);
    QVariant bookId;
    bool cancelled = false;
    db.run(QStringLiteral("select idksiazki, anulowano from ubytki where id = ?"), {id}, [&](QSqlQuery &query) {
        if (query.next()) {
            bookId = query.value(0);
            cancelled = !query.value(1).isNull();
        }
    });
    // Both a missing register row and a row whose IDKSIAZKI is null leave bookId null and end
    // here.
    if (bookId.isNull())
        throw DbError(QStringLiteral("Tego ubytku nie ma już w rejestrze."));
    if (cancelled)
        throw DbError(QStringLiteral("Ten ubytek został już anulowany."));
    // The book's row first, as a withdrawal takes it.
    if (db.execute(QStringLiteral("update ksiazki set wycofana = null where rid = ? and wycofana is not null"), {bookId})
        != 1)
        throw DbError(QStringLiteral("Książki tego ubytku nie ma w katalogu albo nie jest już wycofana."));
    // The "anulowano is null" condition turns a cancel made since the read above into zero rows
    // changed, which is then refused.
    if (db.execute(QStringLiteral("update ubytki set anulowano = ? where id = ? and anulowano is null"), {day, id}) != 1)
        throw DbError(QStringLiteral("Ten ubytek został już anulowany."));
    transaction.commit();
}

// The left join keeps register rows whose book has left the catalogue; their inventory number,
// title and author come back empty. The value prefers the one stored with the withdrawal and falls
// back to the catalogue's.
QList<Withdrawal> registerOfYear(Connection &db, int year)
{
    QString sql = QStringLiteral("select u.id, u.idksiazki, u.data, u.powod, u.nr_dokumentu, u.iducznia, u.uczen, "
                                 "u.klasa, u.rozliczenie, u.idskontrum, k.nrinw, k.tytul, k.autor, "
                                 "coalesce(u.wartosc, k.wartosc), u.nr, u.anulowano "
                                 "from ubytki u left join ksiazki k on k.rid = u.idksiazki ");
    QVariantList values;
    // A year of 0, or any negative year, adds no filter. Any other year filters on the withdrawal
    // date, from 1 January to 31 December of that year.
    if (year > 0) {
        sql += QStringLiteral("where u.data between ? and ? ");
        values << QDate(year, 1, 1) << QDate(year, 12, 31);
    }
    // Orders by the register's own year and number, so rows come in register order rather than by
    // date.
    sql += QStringLiteral("order by u.rok, u.nr");
    QList<Withdrawal> rows;
    db.run(sql, values, [&](QSqlQuery &query) {
        while (query.next()) {
            Withdrawal w;
            w.id = query.value(0).toLongLong();
            w.bookId = query.value(1);
            w.date = query.value(2).toDate();
            w.reason = storedText(query.value(3));
            w.documentNumber = storedText(query.value(4));
            w.pupilId = query.value(5);
            w.pupil = storedText(query.value(6));
            w.classSymbol = storedText(query.value(7));
            w.settlement = storedText(query.value(8));
            w.stocktakeId = query.value(9);
            w.inventoryNumber = storedText(query.value(10)).trimmed();
            w.title = storedText(query.value(11));
            w.author = storedText(query.value(12));
            w.value = storedText(query.value(13)).trimmed();
            w.number = query.value(14).toInt();
            w.cancelled = query.value(15).toDate();
            rows.append(w);
        }
    });
    return rows;
}

// Years are taken from the withdrawal date, each once, newest first.
QList<int> registerYears(Connection &db)
{
    QList<int> years;
    db.run(QStringLiteral("select distinct extract(year from data) from ubytki order by 1 desc"), {},
           [&](QSqlQuery &query) {
               while (query.next())
                   years << query.value(0).toInt();
           });
    return years;
}

} // namespace Ferolin::Withdrawals
