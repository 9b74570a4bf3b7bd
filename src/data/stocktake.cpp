#include "stocktake.h"

#include "connection.h"
#include "dberror.h"
#include "inventorynumbers.h"
#include "transaction.h"
#include "withdrawals.h"

#include <QSqlQuery>

#include <algorithm>

namespace Ferolin::Stocktakes {

namespace {

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

constexpr int uniqueViolation = -803;

void readCatalogue(Connection &db, Comparison &comparison)
{
    db.run(QStringLiteral("select rid, nrinw, tytul, autor, wartosc, wypoz, wycofana from ksiazki"), {},
           [&](QSqlQuery &query) {
               query.setForwardOnly(true);
               while (query.next()) {
                   Book book;
                   book.id = query.value(0).toLongLong();
                   book.number = text(query.value(1));
                   book.title = text(query.value(2));
                   book.author = text(query.value(3));
                   book.value = text(query.value(4)).trimmed();
                   book.lent = !query.value(5).isNull() && query.value(5).toInt() == 1;
                   comparison.addBook(book, !query.value(6).isNull());
               }
           });
}

void replayScans(Connection &db, qint64 id, Comparison &comparison)
{
    db.run(QStringLiteral("select nrinw from skontrum_skany where idskontrum = ? order by id"), {id},
           [&](QSqlQuery &query) {
               query.setForwardOnly(true);
               while (query.next())
                   comparison.scan(query.value(0).toString());
           });
}

} // namespace

void Comparison::addBook(const Book &book, bool withdrawn)
{
    const QString key = InventoryNumbers::key(book.number);
    if (key.isEmpty())
        return; // a book without a number cannot be scanned; it is not counted as missing either
    m_byKey[key].append(int(m_entries.size()));
    m_entries.append({book, withdrawn, false});
    if (!withdrawn) {
        ++m_books;
        if (book.lent)
            ++m_lentNotFound;
    }
}

ScanResult Comparison::scan(const QString &typed)
{
    ScanResult result;
    result.typed = typed.trimmed();
    const QString key = InventoryNumbers::key(typed);
    if (key.isEmpty())
        return result;
    ++m_scans;
    int &times = m_scannedKeys[key];
    ++times;
    const auto found = m_byKey.constFind(key);
    // The next copy under the number not scanned yet: two books written
    // with "7" and "007" are two books.
    Entry *entry = nullptr;
    bool withdrawnOnly = found != m_byKey.cend();
    if (found != m_byKey.cend()) {
        for (int index : *found) {
            Entry &candidate = m_entries[index];
            if (candidate.withdrawn)
                continue;
            withdrawnOnly = false;
            if (!candidate.scanned) {
                entry = &candidate;
                break;
            }
        }
    }
    if (entry) {
        entry->scanned = true;
        ++m_found;
        if (entry->book.lent)
            --m_lentNotFound;
        result.outcome = entry->book.lent ? Outcome::FoundLent : Outcome::Found;
        result.book = entry->book;
        return result;
    }
    // A number counts once among those scanned twice, however often again.
    if (times > 1 && !m_twiceKeys.contains(key)) {
        m_twiceKeys.insert(key);
        ++m_twice;
    }
    if (found == m_byKey.cend() || withdrawnOnly) {
        if (times == 1)
            m_unknown.append(result.typed);
        result.outcome = times > 1 ? Outcome::Twice : (withdrawnOnly ? Outcome::Withdrawn : Outcome::Unknown);
        if (withdrawnOnly)
            result.book = m_entries.at(found->first()).book;
        return result;
    }
    result.outcome = Outcome::Twice;
    result.book = m_entries.at(found->first()).book;
    return result;
}

Counts Comparison::counts() const
{
    Counts counts;
    counts.books = m_books;
    counts.found = m_found;
    counts.lent = m_lentNotFound;
    counts.missing = m_books - m_found - m_lentNotFound;
    counts.unknown = int(m_unknown.size());
    counts.twice = m_twice;
    counts.scans = m_scans;
    return counts;
}

QList<Book> Comparison::missing() const
{
    QList<Book> books;
    for (const Entry &entry : m_entries) {
        if (!entry.withdrawn && !entry.scanned && !entry.book.lent)
            books.append(entry.book);
    }
    std::stable_sort(books.begin(), books.end(),
                     [](const Book &a, const Book &b) { return InventoryNumbers::inOrder(a.number, b.number); });
    return books;
}

QStringList Comparison::unknownNumbers() const
{
    return m_unknown;
}

std::optional<Header> inProgress(Connection &db)
{
    std::optional<Header> header;
    db.run(QStringLiteral("select id, rozpoczete from skontra where otwarte = 1"), {}, [&](QSqlQuery &query) {
        if (query.next())
            header = Header{query.value(0).toLongLong(), query.value(1).toDateTime(), {}};
    });
    return header;
}

Comparison readComparison(Connection &db, qint64 id)
{
    Comparison comparison;
    readCatalogue(db, comparison);
    replayScans(db, id, comparison);
    return comparison;
}

Stocktake::Stocktake(Connection &db, const Header &header)
    : m_db(&db)
    , m_header(header)
    , m_comparison(readComparison(db, header.id))
{
}

Stocktake Stocktake::openOrStart(Connection &db, const QDateTime &now, bool *resumed)
{
    std::optional<Header> open = inProgress(db);
    if (resumed)
        *resumed = open.has_value();
    if (open)
        return Stocktake(db, *open);
    try {
        const QVariantList keys = db.insertReturning(
            QStringLiteral("insert into skontra (rozpoczete, otwarte) values (?, 1) returning id"), {now},
            {QStringLiteral("ID")});
        return Stocktake(db, Header{keys.value(0).toLongLong(), now, {}});
    } catch (const DbError &error) {
        // Another computer started one a moment before: that one goes on.
        if (error.status().sqlCode != uniqueViolation)
            throw;
        open = inProgress(db);
        if (!open)
            throw;
        if (resumed)
            *resumed = true;
        return Stocktake(db, *open);
    }
}

ScanResult Stocktake::scan(const QString &typed)
{
    if (InventoryNumbers::key(typed).isEmpty())
        return ScanResult{typed.trimmed(), Outcome::Empty, std::nullopt};
    // Only into a stocktake still open; the number as it was scanned.
    const int written = m_db->execute(
        QStringLiteral("insert into skontrum_skany (idskontrum, nrinw) "
                       "select id, ? from skontra where id = ? and otwarte = 1"),
        {typed.trimmed(), m_header.id});
    if (written != 1)
        throw DbError(QStringLiteral("To skontrum zostało już zakończone (na innym komputerze). Otwórz skontrum "
                                     "ponownie."));
    return m_comparison.scan(typed);
}

Comparison Stocktake::compareNow() const
{
    return readComparison(*m_db, m_header.id);
}

Comparison Stocktake::close(const QDateTime &now, bool withdrawMissing, const QString &documentNumber)
{
    Transaction transaction(m_db);
    // Held first: scans and a second close wait for this one.
    if (m_db->execute(QStringLiteral("update skontra set zakonczone = ?, otwarte = null where id = ? and otwarte = 1"),
                      {now, m_header.id})
        != 1)
        throw DbError(QStringLiteral("To skontrum zostało już zakończone (na innym komputerze)."));
    Comparison final = readComparison(*m_db, m_header.id);
    if (withdrawMissing) {
        for (const Book &book : final.missing()) {
            Withdrawals::Withdrawal withdrawal;
            withdrawal.bookId = book.id;
            withdrawal.date = now.date();
            withdrawal.reason = Withdrawals::lost;
            withdrawal.documentNumber = documentNumber;
            withdrawal.stocktakeId = m_header.id;
            Withdrawals::withdraw(*m_db, withdrawal);
        }
    }
    transaction.commit();
    m_header.closed = now;
    m_comparison = final;
    return final;
}

} // namespace Ferolin::Stocktakes
