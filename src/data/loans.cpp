/*
 * The loan register's reads and writes on wypozyczenia, and the lent mark on ksiazki. Every list
 * is read through readLoans, which puts loanColumns before the caller's where and order text, so
 * each column's position is fixed. SortableLoans orders such a list in memory from places worked
 * out once per loan, so that the collator runs once per text and not once per comparison. Writes
 * to a book's mark go through claimed, which turns the engine's refusal of a row held by another
 * transaction into false. setToday fixes the day today() gives for the whole process.
 */
#include "loans.h"

#include "collation.h"
#include "connection.h"
#include "schemarights.h"
#include "dberror.h"
#include "inventorynumbers.h"

#include <QCollator>
#include <QLocale>
#include <QSqlQuery>

#include <QHash>

#include <algorithm>
#include <numeric>

#include <optional>

namespace Ferolin::Loans {

namespace {

// One fixed day for the whole process, set by setToday; empty means the clock's date.
std::optional<QDate> &fixedToday()
{
    static std::optional<QDate> day;
    return day;
}

// The pupil's class now, through the pupil's key; the class copied at
// lending when no pupil is known by key (a loan from before the register,
// or a pupil deleted since).
// A leaver's is the archive's: "absolwent 2025/2026".
const QString currentClass =
    QStringLiteral("(case when u.rid is null then w.klasa when u.absolwent_rok is not null then '%1' || "
                   "u.absolwent_rok else kl.klasa end)")
        .arg(leaverClassPrefix);

// The columns every list reads, in the order readLoans expects them.
const QString loanColumns = QStringLiteral(
    "w.id, w.idk, w.iducz, w.uczen, w.klasa, %1, w.data_wyp, w.termin, w.data_zwr, "
    "k.rid, k.nrinw, k.tytul, k.autor, w.nrinw, w.tytul, w.autor, u.absolwent_rok "
    "from wypozyczenia w left join ksiazki k on k.rid = w.idk "
    "left join %2 u on u.rid = w.iducz left join klasy kl on kl.id = u.idu ")
                                .arg(currentClass, Schema::pupilsWithoutNotes);

// A loan whose book went before its title was kept with it.
const QString bookDeleted = QStringLiteral("(książka usunięta z katalogu)");

// A null column becomes a null QString, so callers test isEmpty() for both null and empty text.
QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// sql is appended directly after the joins and must begin with a where or order clause. The
// indices below follow loanColumns one by one, so changing one means changing both.
QList<Loan> readLoans(Connection &db, const QString &sql, const QVariantList &values)
{
    QList<Loan> loans;
    db.run(QStringLiteral("select ") + loanColumns + sql, values, [&](QSqlQuery &query) {
        while (query.next()) {
            Loan loan;
            loan.id = query.value(0).toLongLong();
            loan.bookId = query.value(1).toLongLong();
            // Kept as a null QVariant for a loan without a pupil key, so it stays distinct from a
            // key of 0.
            loan.pupilId = query.value(2).isNull() ? QVariant() : QVariant(query.value(2).toLongLong());
            loan.pupil = text(query.value(3));
            loan.classAtLending = text(query.value(4));
            loan.classSymbol = text(query.value(5));
            loan.lent = query.value(6).toDate();
            loan.due = query.value(7).toDate();
            loan.returned = query.value(8).toDate();
            loan.leftInYear = text(query.value(16));
            // A null k.rid from the left join means the catalogue row is gone; the loan's own
            // copies of number, title and author (columns 13 to 15) stand in.
            loan.bookDeleted = query.value(9).isNull();
            if (!loan.bookDeleted) {
                loan.inventoryNumber = text(query.value(10));
                loan.title = text(query.value(11));
                loan.author = text(query.value(12));
            } else {
                // The book as it stood when it was deleted, saying so.
                loan.inventoryNumber = text(query.value(13));
                const QString title = text(query.value(14));
                // Title "Lalka" becomes "Lalka (usunięta z katalogu)"; an empty title gives
                // bookDeleted alone.
                loan.title = title.isEmpty() ? bookDeleted : title + QStringLiteral(" (usunięta z katalogu)");
                loan.author = text(query.value(15));
            }
            loans.append(loan);
        }
    });
    return loans;
}

// The first column of the first row; 0 when there is no row.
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
    // Read on each call: the fixed day, otherwise the current date.
    return fixedToday().value_or(QDate::currentDate());
}

void setToday(const QDate &day)
{
    // An invalid date clears the fixed day, and the clock counts again.
    if (day.isValid())
        fixedToday() = day;
    else
        fixedToday().reset();
}

// Negative, zero or positive. Non-empty symbols come before empty ones, today's classes before
// leavers (by prefix), then Polish collation: "" against "1a" gives 1.
int compareClassSymbols(const QString &a, const QString &b)
{
    if (a.isEmpty() != b.isEmpty())
        return a.isEmpty() ? 1 : -1;
    // Leavers after every class of today.
    const bool aLeft = a.startsWith(leaverClassPrefix);
    if (aLeft != b.startsWith(leaverClassPrefix))
        return aLeft ? 1 : -1;
    // Made once for each thread that orders: making a collator is costly.
    thread_local const QCollator polish = [] {
        QCollator collator(QLocale(QLocale::Polish, QLocale::Poland));
        // Numeric mode compares runs of digits as numbers, so "2a" comes before "10a".
        collator.setNumericMode(true);
        return collator;
    }();
    // Trailing blanks count for nothing, as in the engine's comparisons.
    return polish.compare(withoutTrailingBlanks(a), withoutTrailingBlanks(b));
}

int Loan::daysOverdue(const QDate &day) const
{
    // 0 for a closed loan, no due date, an invalid day, or a loan not yet past its due date,
    // including due == day; due 1 March with day 4 March gives 3.
    if (!isOpen() || !due.isValid() || !day.isValid() || due >= day)
        return 0;
    return int(due.daysTo(day));
}

namespace {

// The book as the caller read it (see claimBook): the condition and its values.
QString claimCondition(bool lent)
{
    // A book withdrawn meanwhile is not lent either.
    return lent ? QStringLiteral(" where rid = ? and wypoz = 1 and coalesce(wypozyczyl, '') = ? and wycofana is null")
                : QStringLiteral(" where rid = ? and coalesce(wypoz, 0) <> 1 and wycofana is null");
}

// The borrower is bound only for a lent book, to match the second ? of claimCondition(true).
QVariantList claimValues(const QVariant &bookId, bool lent, const QString &borrower)
{
    return lent ? QVariantList{bookId, borrower} : QVariantList{bookId};
}

// Whether the update took the book's row; false when the engine refuses it
// the row another transaction holds.
bool claimed(Connection &db, const QString &sql, const QVariantList &values)
{
    constexpr int concurrentUpdate = -913;
    try {
        // Exactly one row means the book matched the state given; zero rows mean it no longer
        // does.
        return db.execute(sql, values) == 1;
    } catch (const DbError &error) {
        if (error.status().sqlCode == concurrentUpdate)
            return false;
        // Any other error reaches the caller unchanged.
        throw;
    }
}

} // namespace

// True only when the row matched the state given by lent and borrower; the book's values stay as
// they were.
bool claimBook(Connection &db, const QVariant &bookId, bool lent, const QString &borrower)
{
    // The same value written back still makes the row this transaction's.
    return claimed(db, QStringLiteral("update ksiazki set wypoz = wypoz") + claimCondition(lent),
                   claimValues(bookId, lent, borrower));
}

// Check and new mark in one statement: the set values are bound first, then the condition's.
// Lending a shelved book (lent false, nowLent true) binds 1, the pupil's name and the book key.
bool claimAndMarkBook(Connection &db, const QVariant &bookId, bool lent, const QString &borrower, bool nowLent,
                      const QString &nowBorrower)
{
    const QList<std::pair<QString, QVariant>> mark = bookMarkValues(nowLent, nowBorrower);
    return claimed(db, QStringLiteral("update ksiazki set wypoz = ?, wypozyczyl = ?") + claimCondition(lent),
                   QVariantList{mark.at(0).second, mark.at(1).second} + claimValues(bookId, lent, borrower));
}

QList<std::pair<QString, QVariant>> bookMarkValues(bool lent, const QString &borrower)
{
    // The borrower is written only while lent; otherwise empty text. Each pair names its column
    // for callers that write by name.
    return {{QStringLiteral("wypoz"), lent ? 1 : 0},
            {QStringLiteral("wypozyczyl"), lent ? borrower : QStringLiteral("")}};
}

bool markBook(Connection &db, const QVariant &bookId, bool lent, const QString &borrower)
{
    const QList<std::pair<QString, QVariant>> mark = bookMarkValues(lent, borrower);
    // Writes the mark without checking the book's state; true when the row exists.
    return db.execute(QStringLiteral("update ksiazki set wypoz = ?, wypozyczyl = ? where rid = ?"),
                      {mark.at(0).second, mark.at(1).second, bookId})
           > 0;
}

qint64 openLoan(Connection &db, const QVariant &bookId, const QVariant &pupilId, const QString &pupil,
                const QString &classSymbol, const QDate &lent, const QDate &due)
{
    // The new loan's key comes from its returning clause; an invalid due date is stored as null.
    return db
        .insertReturning(QStringLiteral("insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin) "
                                        "values (?, ?, ?, ?, ?, ?) returning id"),
                         {bookId, pupilId, pupil, classSymbol, lent, due.isValid() ? QVariant(due) : QVariant()},
                         {QStringLiteral("id")})
        .constFirst()
        .toLongLong();
}

int closeOpenLoans(Connection &db, const QVariant &bookId, const QDate &day)
{
    // Closes every open loan of the book and returns how many it closed, possibly 0.
    return db.execute(QStringLiteral("update wypozyczenia set data_zwr = ? where idk = ? and data_zwr is null"),
                      {day, bookId});
}

void extendLoan(Connection &db, qint64 loanId, const QDate &due)
{
    // Zero rows means the loan is closed or missing, reported to the user as a DbError.
    if (db.execute(QStringLiteral("update wypozyczenia set termin = ? where id = ? and data_zwr is null"),
                   {due, loanId})
        == 0)
        throw DbError(QStringLiteral("To wypożyczenie zostało już zakończone: książka wróciła do biblioteki."));
}

QList<Loan> openLoansUnordered(Connection &db, const QString &classSymbol, const QDate &overdueOn)
{
    // Conditions are added with their values in the same order as their ? marks.
    QString where = QStringLiteral("where w.data_zwr is null");
    QVariantList values;
    if (!classSymbol.isEmpty()) {
        where += QStringLiteral(" and ") + currentClass + QStringLiteral(" = ?");
        values << classSymbol;
    }
    if (overdueOn.isValid()) {
        where += QStringLiteral(" and w.termin < ?");
        values << overdueOn;
    }
    return readLoans(db, where, values);
}

QList<Loan> openLoans(Connection &db, const QString &classSymbol, const QDate &overdueOn)
{
    // Ordered by due date with the usual ties broken (see SortableLoans::sort).
    SortableLoans loans(openLoansUnordered(db, classSymbol, overdueOn));
    loans.sort(LoanOrder::Due);
    return loans.loans();
}

namespace {

// Each text's place among texts in the Polish order, equal texts sharing one.
QList<int> collatedPlaces(const QList<Loan> &loans, QString Loan::*field)
{
    // Each loan's key is made once; the indices are sorted by key and then ranked, equal keys
    // sharing a rank: texts B, A, B give places 1, 0, 1.
    QList<QCollatorSortKey> keys;
    keys.reserve(loans.size());
    for (const Loan &loan : loans)
        keys.append(collatedSortKey(loan.*field));
    QList<int> order(loans.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys.at(a).compare(keys.at(b)) < 0; });
    QList<int> places(loans.size());
    int place = 0;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i > 0 && keys.at(order.at(i - 1)).compare(keys.at(order.at(i))) != 0)
            ++place;
        places[order.at(i)] = place;
    }
    return places;
}

// Each inventory number's place in the inventory order (natural: I-2 before
// I-10), equal numbers sharing one.
QList<int> inventoryPlaces(const QList<Loan> &loans)
{
    // Ranked as in collatedPlaces, but by InventoryNumbers::compare.
    QList<int> order(loans.size());
    std::iota(order.begin(), order.end(), 0);
    const auto number = [&](int row) -> const QString & { return loans.at(row).inventoryNumber; };
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return InventoryNumbers::compare(number(a), number(b)) < 0; });
    QList<int> places(loans.size());
    int place = 0;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i > 0 && InventoryNumbers::compare(number(order.at(i - 1)), number(order.at(i))) != 0)
            ++place;
        places[order.at(i)] = place;
    }
    return places;
}

// Each class's place in the order of compareClassSymbols: few classes, many loans.
QList<int> classPlaces(const QList<Loan> &loans)
{
    // Each symbol is taken once, so the collator sorts only the few distinct classes; the 0 put in
    // placeOf is overwritten below.
    QStringList symbols;
    QHash<QString, int> placeOf;
    for (const Loan &loan : loans) {
        if (!placeOf.contains(loan.classSymbol)) {
            placeOf.insert(loan.classSymbol, 0);
            symbols << loan.classSymbol;
        }
    }
    std::sort(symbols.begin(), symbols.end(),
              [](const QString &a, const QString &b) { return compareClassSymbols(a, b) < 0; });
    int place = 0;
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        // Symbols that compare equal, such as "2a" and "2a ", share a place.
        if (i > 0 && compareClassSymbols(symbols.at(i - 1), symbols.at(i)) != 0)
            ++place;
        placeOf[symbols.at(i)] = place;
    }
    QList<int> places;
    places.reserve(loans.size());
    for (const Loan &loan : loans)
        places.append(placeOf.value(loan.classSymbol));
    return places;
}

// Days as days, one not known after every known one whichever the direction.
int compareDays(const QDate &a, const QDate &b, bool descending)
{
    // A null date comes after a known one whatever the direction: a null gives 1, both null give
    // 0.
    if (a.isNull() || b.isNull())
        return int(a.isNull()) - int(b.isNull());
    const int order = a < b ? -1 : (b < a ? 1 : 0);
    return descending ? -order : order;
}

int compareNumbers(qint64 a, qint64 b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

SortableLoans::SortableLoans(QList<Loan> loans)
    : m_loans(std::move(loans))
{
}

void SortableLoans::prepare()
{
    // The places are worked out once; sort keeps them in step, so they are worked out again only
    // when the count of loans differs.
    if (m_places.size() == m_loans.size())
        return;
    const QList<int> classes = classPlaces(m_loans);
    const QList<int> pupils = collatedPlaces(m_loans, &Loan::pupil);
    const QList<int> titles = collatedPlaces(m_loans, &Loan::title);
    const QList<int> numbers = inventoryPlaces(m_loans);
    m_places.resize(m_loans.size());
    for (qsizetype i = 0; i < m_loans.size(); ++i)
        m_places[i] = Places{classes.at(i), pupils.at(i), titles.at(i), numbers.at(i)};
}

void SortableLoans::sort(LoanOrder order, Qt::SortOrder direction)
{
    prepare();
    // Only the first key follows the direction; ties are broken by the usual order, always
    // ascending: due date, class, pupil, title, then loan key.
    const bool descending = direction == Qt::DescendingOrder;
    QList<qsizetype> rows(m_loans.size());
    std::iota(rows.begin(), rows.end(), 0);
    const auto usual = [&](qsizetype a, qsizetype b) {
        const Loan &x = m_loans.at(a);
        const Loan &y = m_loans.at(b);
        const Places &p = m_places.at(a);
        const Places &q = m_places.at(b);
        if (const int c = compareDays(x.due, y.due, false))
            return c;
        if (const int c = compareNumbers(p.classSymbol, q.classSymbol))
            return c;
        if (const int c = compareNumbers(p.pupil, q.pupil))
            return c;
        if (const int c = compareNumbers(p.title, q.title))
            return c;
        return compareNumbers(x.id, y.id);
    };
    const auto first = [&](qsizetype a, qsizetype b) {
        const Places &p = m_places.at(a);
        const Places &q = m_places.at(b);
        // Places are flipped by sign, whereas days go through compareDays, which keeps unknown
        // days last in both directions.
        const int sign = descending ? -1 : 1;
        switch (order) {
        case LoanOrder::Due:
            return compareDays(m_loans.at(a).due, m_loans.at(b).due, descending);
        case LoanOrder::Lent:
            return compareDays(m_loans.at(a).lent, m_loans.at(b).lent, descending);
        case LoanOrder::ClassSymbol:
            return sign * compareNumbers(p.classSymbol, q.classSymbol);
        case LoanOrder::Pupil:
            return sign * compareNumbers(p.pupil, q.pupil);
        case LoanOrder::Title:
            return sign * compareNumbers(p.title, q.title);
        case LoanOrder::InventoryNumber:
            return sign * compareNumbers(p.inventoryNumber, q.inventoryNumber);
        }
        return 0;
    };
    std::sort(rows.begin(), rows.end(), [&](qsizetype a, qsizetype b) {
        if (const int c = first(a, b))
            return c < 0;
        return usual(a, b) < 0;
    });
    // Both lists are rebuilt in the new order so that m_places stays aligned with m_loans; the
    // loans are moved out of the old list.
    QList<Loan> loans;
    QList<Places> places;
    loans.reserve(rows.size());
    places.reserve(rows.size());
    for (qsizetype row : std::as_const(rows)) {
        loans.append(std::move(m_loans[row]));
        places.append(m_places.at(row));
    }
    m_loans = std::move(loans);
    m_places = std::move(places);
}

namespace {

// In the order of compareClassSymbols, each class once as the engine's
// "distinct" keeps it: texts that differ only by trailing blanks ("2a",
// "2a ") once, either of them.
QStringList orderedClasses(QStringList symbols)
{
    // Sorted and made unique with the same comparison, so std::unique keeps the first symbol of
    // each run of equal ones.
    std::sort(symbols.begin(), symbols.end(),
              [](const QString &a, const QString &b) { return compareClassSymbols(a, b) < 0; });
    const auto same = [](const QString &a, const QString &b) { return compareClassSymbols(a, b) == 0; };
    symbols.erase(std::unique(symbols.begin(), symbols.end(), same), symbols.end());
    return symbols;
}

} // namespace

// The current classes of open loans as the engine gives them, with empty ones left out.
QStringList openLoanClasses(Connection &db)
{
    QStringList symbols;
    db.run(QStringLiteral("select distinct ") + currentClass
               + QStringLiteral(" from wypozyczenia w left join %1 u on u.rid = w.iducz "
                                "left join klasy kl on kl.id = u.idu where w.data_zwr is null")
                     .arg(Schema::pupilsWithoutNotes),
           {}, [&](QSqlQuery &query) {
               while (query.next())
                   if (const QString symbol = text(query.value(0)); !symbol.isEmpty())
                       symbols << symbol;
           });
    return orderedClasses(symbols);
}

// The same classes taken from a list already read, empty ones left out.
QStringList loanClasses(const QList<Loan> &loans)
{
    QStringList symbols;
    for (const Loan &loan : loans) {
        if (!loan.classSymbol.isEmpty())
            symbols << loan.classSymbol;
    }
    return orderedClasses(symbols);
}

QList<Loan> openLoansOfBook(Connection &db, const QVariant &bookId)
{
    // The book's open loans, oldest key first.
    return readLoans(db, QStringLiteral("where w.idk = ? and w.data_zwr is null order by w.id"), {bookId});
}

void keepBookInLoans(Connection &db, const QVariant &bookId)
{
    // Copies the catalogue's title, number and author into every loan of the book, so readLoans
    // can show them once the book is gone; run after the book row is deleted, the subselects would
    // write nulls.
    db.execute(QStringLiteral("update wypozyczenia w set "
                              "w.tytul = (select k.tytul from ksiazki k where k.rid = w.idk), "
                              "w.nrinw = (select k.nrinw from ksiazki k where k.rid = w.idk), "
                              "w.autor = (select k.autor from ksiazki k where k.rid = w.idk) "
                              "where w.idk = ?"),
               {bookId});
}

QMap<QDate, int> dueCounts(Connection &db, const QDate &from, const QDate &to)
{
    QMap<QDate, int> counts;
    // Open loans due from from to to inclusive, counted per due day.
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
    // Due strictly before day; a loan without a due date is not counted.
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
    // A null key gives 0 without a query; loans without a pupil key are never counted.
    if (pupilId.isNull())
        return 0;
    return count(db, QStringLiteral("select count(*) from wypozyczenia where iducz = ? and data_zwr is null"),
                 {pupilId});
}

BooksOut booksOutOfPupil(Connection &db, const QVariant &pupilId, const QDate &day)
{
    BooksOut books;
    if (pupilId.isNull())
        return books;
    // count() skips the nulls that iif gives, so the second column counts only overdue loans; day
    // is bound first because it comes first in the statement.
    db.run(QStringLiteral("select count(*), count(iif(termin < ?, 1, null)) from wypozyczenia "
                          "where iducz = ? and data_zwr is null"),
           {day, pupilId}, [&](QSqlQuery &query) {
               if (query.next())
                   books = BooksOut{query.value(0).toInt(), query.value(1).toInt()};
           });
    return books;
}

int booksOutForClass(Connection &db, const QVariant &classId)
{
    if (classId.isNull())
        return 0;
    // The class is the pupil's class now, found through the pupil's key; the inner join leaves out
    // loans without a known pupil.
    return count(db,
                 QStringLiteral("select count(*) from wypozyczenia w join %1 u on u.rid = w.iducz "
                                "where u.idu = ? and w.data_zwr is null")
                     .arg(Schema::pupilsWithoutNotes),
                 {classId});
}

} // namespace Ferolin::Loans
