/*
 * Runs a stocktake of the book collection. A row in skontra marks the stocktake open, each scanned
 * inventory number is stored in skontrum_skany, and a Comparison matches the scans against the
 * catalogue read from ksiazki. A Comparison is always built the same way: the catalogue first,
 * then the stored scans replayed in their order, so any computer reading the same rows reaches the
 * same result. A scan and a close each take the stocktake's row first inside a transaction, which
 * orders a scan against a close running at the same time. Closing reads the comparison again, adds
 * loan dates from wypozyczenia, may withdraw the missing books, and stores the result as JSON in
 * skontra.protokol, which record() reads back.
 */
#include "stocktake.h"

#include "connection.h"
#include "dberror.h"
#include "inventorynumbers.h"
#include "storedtext.h"
#include "transaction.h"
#include "withdrawals.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <algorithm>

namespace Ferolin::Stocktakes {

namespace {

// The number of tries of a close that the engine refuses for an update conflict; the refusal on
// the last try goes to the caller.
constexpr int closeAttempts = 3;

// Takes the stocktake's row for this transaction while it is open; false
// when it is closed, or its close holds it and has been committed.
bool holdOpen(Connection &db, qint64 id)
{
    try {
        // Setting otwarte to itself changes nothing but takes the row. One row reached means the
        // stocktake is open and held until the transaction ends.
        return db.execute(QStringLiteral("update skontra set otwarte = otwarte where id = ? and otwarte = 1"), {id})
               == 1;
    } catch (const DbError &error) {
        // The engine refusing the row because a close changed it counts as closed.
        if (error.isUpdateConflict())
            return false;
        throw;
    }
}

void readCatalogue(Connection &db, Comparison &comparison)
{
    // Reads every book, withdrawn or not; Comparison decides which of them count.
    db.run(QStringLiteral("select rid, nrinw, tytul, autor, wartosc, wypoz, wycofana from ksiazki"), {},
           [&](QSqlQuery &query) {
               query.setForwardOnly(true);
               while (query.next()) {
                   Book book;
                   book.id = query.value(0).toLongLong();
                   book.number = storedText(query.value(1));
                   book.title = storedText(query.value(2));
                   book.author = storedText(query.value(3));
                   book.value = storedText(query.value(4)).trimmed();
                   // A book is lent only when wypoz holds 1; null or any other value means not
                   // lent.
                   book.lent = !query.value(5).isNull() && query.value(5).toInt() == 1;
                   // Any non-null wycofana, whatever its value, marks the book withdrawn.
                   comparison.addBook(book, !query.value(6).isNull());
               }
           });
}

// The record as kept in SKONTRA.PROTOKOL: JSON in UTF-8.
QJsonArray booksJson(const QList<Book> &books)
{
    QJsonArray array;
    // Dates are stored as ISO text. An invalid date becomes an empty string, which booksFrom reads
    // back as an invalid date, so unset dates survive the round trip.
    for (const Book &book : books)
        array.append(QJsonObject{{QStringLiteral("id"), book.id},
                                 {QStringLiteral("nr"), book.number},
                                 {QStringLiteral("tytul"), book.title},
                                 {QStringLiteral("autor"), book.author},
                                 {QStringLiteral("wartosc"), book.value},
                                 {QStringLiteral("zwrot"), book.returned.toString(Qt::ISODate)},
                                 {QStringLiteral("wypozyczona"), book.lentOn.toString(Qt::ISODate)},
                                 {QStringLiteral("zeskanowana"), book.scannedOn.toString(Qt::ISODate)}});
    return array;
}

QList<Book> booksFrom(const QJsonArray &array)
{
    QList<Book> books;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        Book book;
        book.id = object.value(QStringLiteral("id")).toInteger();
        book.number = object.value(QStringLiteral("nr")).toString();
        book.title = object.value(QStringLiteral("tytul")).toString();
        book.author = object.value(QStringLiteral("autor")).toString();
        book.value = object.value(QStringLiteral("wartosc")).toString();
        book.returned = QDate::fromString(object.value(QStringLiteral("zwrot")).toString(), Qt::ISODate);
        book.lentOn = QDate::fromString(object.value(QStringLiteral("wypozyczona")).toString(), Qt::ISODate);
        book.scannedOn = QDate::fromString(object.value(QStringLiteral("zeskanowana")).toString(), Qt::ISODate);
        books.append(book);
    }
    return books;
}

QByteArray recordText(const Record &record)
{
    const Counts &c = record.counts;
    const QJsonObject counts{{QStringLiteral("ksiazek"), c.books},    {QStringLiteral("znalezione"), c.found},
                             {QStringLiteral("wypozyczone"), c.lent}, {QStringLiteral("brakujace"), c.missing},
                             {QStringLiteral("nieznane"), c.unknown}, {QStringLiteral("dwa_razy"), c.twice},
                             {QStringLiteral("skanow"), c.scans}};
    // Compact JSON; its key names are the ones recordFrom reads, so a change on either side must
    // match the other.
    return QJsonDocument(QJsonObject{{QStringLiteral("liczby"), counts},
                                     {QStringLiteral("brakujace"), booksJson(record.missing)},
                                     {QStringLiteral("nieznane"), QJsonArray::fromStringList(record.unknown)},
                                     {QStringLiteral("dwa_razy"), QJsonArray::fromStringList(record.twice)},
                                     {QStringLiteral("obecne_wypozyczone"), booksJson(record.foundLent)},
                                     {QStringLiteral("wypozyczone_w_czasie"), booksJson(record.lentDuring)},
                                     {QStringLiteral("wycofano"), record.withdrawn},
                                     {QStringLiteral("dokument"), record.document}})
        .toJson(QJsonDocument::Compact);
}

Record recordFrom(const QByteArray &text)
{
    // Malformed or absent JSON gives an empty object, and each field then gets its empty default:
    // counts 0, lists empty, withdrawn false.
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    const QJsonObject counts = object.value(QStringLiteral("liczby")).toObject();
    const auto count = [&](const char *name) { return counts.value(QLatin1String(name)).toInt(); };
    Record record;
    record.counts = Counts{count("ksiazek"), count("znalezione"), count("wypozyczone"), count("brakujace"),
                           count("nieznane"),  count("dwa_razy"),   count("skanow")};
    record.missing = booksFrom(object.value(QStringLiteral("brakujace")).toArray());
    const auto texts = [&](const char *name) {
        QStringList list;
        for (const QJsonValue &value : object.value(QLatin1String(name)).toArray())
            list << value.toString();
        return list;
    };
    record.unknown = texts("nieznane");
    record.twice = texts("dwa_razy");
    record.foundLent = booksFrom(object.value(QStringLiteral("obecne_wypozyczone")).toArray());
    // Absent from the records kept before loans during a stocktake were.
    record.lentDuring = booksFrom(object.value(QStringLiteral("wypozyczone_w_czasie")).toArray());
    record.withdrawn = object.value(QStringLiteral("wycofano")).toBool();
    record.document = object.value(QStringLiteral("dokument")).toString();
    return record;
}

void replayScans(Connection &db, qint64 id, Comparison &comparison)
{
    // Replayed in insertion order (by id), because which copy a number finds, and which repeat
    // counts as twice, both depend on the order of scans.
    db.run(QStringLiteral("select nrinw, czas from skontrum_skany where idskontrum = ? order by id"), {id},
           [&](QSqlQuery &query) {
               query.setForwardOnly(true);
               while (query.next())
                   comparison.scan(query.value(0).toString(), query.value(1).toDate());
           });
}

} // namespace

void Comparison::addBook(const Book &book, bool withdrawn)
{
    // Books are grouped by InventoryNumbers::key, so copies whose numbers share a key sit under
    // one key, in catalogue order.
    const QString key = InventoryNumbers::key(book.number);
    if (key.isEmpty())
        return; // a book without a number cannot be scanned; it is not counted as missing either
    // The entry's index is recorded before it is appended, so it equals its place in m_entries.
    m_byKey[key].append(int(m_entries.size()));
    m_entries.append({book, withdrawn, false});
    // Withdrawn books are kept so that a scan of one can be told apart from an unknown number, but
    // they count neither as books nor as lent.
    if (!withdrawn) {
        ++m_books;
        if (book.lent)
            ++m_lentNotFound;
    }
}

ScanResult Comparison::scan(const QString &typed, const QDate &day)
{
    ScanResult result;
    result.typed = typed.trimmed();
    const QString key = InventoryNumbers::key(typed);
    // An empty key is neither counted as a scan nor stored; the result carries only the trimmed
    // text.
    if (key.isEmpty())
        return result;
    ++m_scans;
    // times counts every scan of this key, found or not, and decides the unknown and twice
    // outcomes below.
    int &times = m_scannedKeys[key];
    ++times;
    const auto found = m_byKey.constFind(key);
    // The copy the number means, as the desk picks it ("0010" is not the
    // "10" beside it), the first not scanned yet: two books written "7" and
    // "007" are two books, and "07" finds each in turn.
    Entry *entry = nullptr;
    bool withdrawnOnly = false;
    QList<int> meant;
    if (found != m_byKey.cend()) {
        QStringList numbers;
        for (int index : *found)
            numbers << m_entries.at(index).book.number;
        // InventoryNumbers::meant returns places within this key's list, which are turned back
        // into indices of m_entries.
        for (const qsizetype place : InventoryNumbers::meant(typed, numbers))
            meant << found->at(place);
        // Stays true only if every meant copy is withdrawn. A copy that is not withdrawn but
        // already scanned clears it without being picked.
        withdrawnOnly = true;
        for (int index : std::as_const(meant)) {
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
    // A scan that finds an unscanned copy returns here, before the twice count. So "07" finding a
    // second copy is not counted as twice, even though its key was scanned before.
    if (entry) {
        entry->scanned = true;
        entry->book.scannedOn = day;
        ++m_found;
        // A lent book found on the shelf leaves the count of lent books not found.
        if (entry->book.lent)
            --m_lentNotFound;
        result.outcome = entry->book.lent ? Outcome::FoundLent : Outcome::Found;
        result.book = entry->book;
        return result;
    }
    // A number counts once among those scanned twice, however often again.
    if (times > 1 && !m_twiceKeys.contains(key)) {
        m_twiceKeys.insert(key);
        m_twiceNumbers.append(result.typed);
        ++m_twice;
    }
    if (found == m_byKey.cend() || withdrawnOnly) {
        // A number enters the unknown list only at its first scan, and later scans of it count as
        // twice. A number whose copies are all withdrawn is listed as unknown too. Example: "99",
        // with no book behind it, scanned two times gives Unknown and then Twice, with one entry
        // in each list.
        if (times == 1)
            m_unknown.append(result.typed);
        result.outcome = times > 1 ? Outcome::Twice : (withdrawnOnly ? Outcome::Withdrawn : Outcome::Unknown);
        if (withdrawnOnly)
            result.book = m_entries.at(meant.first()).book;
        return result;
    }
    // Every meant copy is already scanned: the number is a repeat, shown with the first meant
    // copy.
    result.outcome = Outcome::Twice;
    result.book = m_entries.at(meant.first()).book;
    return result;
}

Counts Comparison::counts() const
{
    Counts counts;
    counts.books = m_books;
    counts.found = m_found;
    counts.lent = m_lentNotFound;
    // Missing is what is left of the books once those found and those still out on loan are taken
    // away. Example: 10 books, 3 lent, 6 found of which 1 is lent: lent-not-found is 2, and
    // missing is 10 - 6 - 2 = 2.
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
        // The same rule the count uses: not withdrawn, not scanned and not lent.
        if (!entry.withdrawn && !entry.scanned && !entry.book.lent)
            books.append(entry.book);
    }
    // A stable sort, so copies that InventoryNumbers::inOrder puts neither before the other keep
    // catalogue order.
    std::stable_sort(books.begin(), books.end(),
                     [](const Book &a, const Book &b) { return InventoryNumbers::inOrder(a.number, b.number); });
    return books;
}

QStringList Comparison::unknownNumbers() const
{
    // Kept in scan order inside; only the copy returned is sorted.
    QStringList numbers = m_unknown;
    std::stable_sort(numbers.begin(), numbers.end(), InventoryNumbers::inOrder);
    return numbers;
}

QStringList Comparison::twiceNumbers() const
{
    QStringList numbers = m_twiceNumbers;
    std::stable_sort(numbers.begin(), numbers.end(), InventoryNumbers::inOrder);
    return numbers;
}

QList<Book> Comparison::foundLent() const
{
    QList<Book> books;
    for (const Entry &entry : m_entries) {
        if (!entry.withdrawn && entry.scanned && entry.book.lent)
            books.append(entry.book);
    }
    std::stable_sort(books.begin(), books.end(),
                     [](const Book &a, const Book &b) { return InventoryNumbers::inOrder(a.number, b.number); });
    return books;
}

QList<Book> Comparison::outOnLoan() const
{
    QList<Book> books;
    for (const Entry &entry : m_entries) {
        // Every lent book that is not withdrawn, scanned or not; the functions below split these
        // by loan day and scan day.
        if (!entry.withdrawn && entry.book.lent)
            books.append(entry.book);
    }
    std::stable_sort(books.begin(), books.end(),
                     [](const Book &a, const Book &b) { return InventoryNumbers::inOrder(a.number, b.number); });
    return books;
}

namespace {

// The books of comparison out on loan, each with the day its open loan
// began when that was on started's day or later.
QList<Book> loansOfStocktake(Connection &db, const Comparison &comparison, const QDateTime &started)
{
    // Only open loans begun on or after the stocktake's start day are read, and for a book with
    // several, the latest start is kept. A book with none gets an invalid lentOn from
    // QHash::value.
    QHash<qint64, QDate> lentOn;
    db.run(QStringLiteral("select idk, max(data_wyp) from wypozyczenia where data_zwr is null and data_wyp >= ? "
                          "group by idk"),
           {started.date()}, [&](QSqlQuery &query) {
               query.setForwardOnly(true);
               while (query.next())
                   lentOn.insert(query.value(0).toLongLong(), query.value(1).toDate());
           });
    QList<Book> books = comparison.outOnLoan();
    for (Book &book : books)
        book.lentOn = lentOn.value(book.id);
    return books;
}

bool lentAfterItsScan(const Book &book)
{
    // True when the book was lent during the stocktake and not scanned after that day. Example:
    // scanned on day 3 and lent on day 5 gives true; lent on day 2 and scanned on day 4 gives
    // false. A scan on the very day of the loan also gives true.
    return book.lentOn.isValid() && (!book.scannedOn.isValid() || book.scannedOn <= book.lentOn);
}

} // namespace

QList<Book> lentDuring(Connection &db, const Comparison &comparison, const QDateTime &started)
{
    QList<Book> books = loansOfStocktake(db, comparison, started);
    // Keeps the books lent during the stocktake and not seen on the shelf since.
    books.removeIf([](const Book &book) { return !lentAfterItsScan(book); });
    return books;
}

QList<Book> foundLent(Connection &db, const Comparison &comparison, const QDateTime &started)
{
    QList<Book> books = loansOfStocktake(db, comparison, started);
    // Keeps the scanned books that either have no open loan begun since the start or were scanned
    // after the day they were lent. lentOn is cleared for this list.
    books.removeIf([](const Book &book) { return !book.scannedOn.isValid() || lentAfterItsScan(book); });
    for (Book &book : books)
        book.lentOn = QDate();
    return books;
}

QList<Book> missingBooks(Connection &db, const Comparison &comparison, const QDateTime &started)
{
    QHash<qint64, QDate> returned;
    // The latest return on or after the start day, per book. A missing book returned during the
    // stocktake carries that day; the others carry an invalid date.
    db.run(QStringLiteral("select idk, max(data_zwr) from wypozyczenia where data_zwr >= ? group by idk"),
           {started.date()}, [&](QSqlQuery &query) {
               query.setForwardOnly(true);
               while (query.next())
                   returned.insert(query.value(0).toLongLong(), query.value(1).toDate());
           });
    QList<Book> books = comparison.missing();
    for (Book &book : books)
        book.returned = returned.value(book.id);
    return books;
}

std::optional<Header> inProgress(Connection &db)
{
    std::optional<Header> header;
    // Only the first open stocktake is taken, and its closed time is left empty.
    db.run(QStringLiteral("select id, rozpoczete from skontra where otwarte = 1"), {}, [&](QSqlQuery &query) {
        if (query.next())
            header = Header{query.value(0).toLongLong(), query.value(1).toDateTime(), {}};
    });
    return header;
}

Comparison readComparison(Connection &db, qint64 id)
{
    Comparison comparison;
    // Catalogue before scans, because scan needs every book added first.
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
    // An open stocktake is resumed, whichever computer started it.
    std::optional<Header> open = inProgress(db);
    if (resumed)
        *resumed = open.has_value();
    if (open)
        return Stocktake(db, *open);
    try {
        // The new stocktake's id comes back from RETURNING, and its start time is now. A unique
        // violation from this insert is taken to mean another start just happened.
        const QVariantList keys = db.insertReturning(
            QStringLiteral("insert into skontra (rozpoczete, otwarte) values (?, 1) returning id"), {now},
            {QStringLiteral("ID")});
        return Stocktake(db, Header{keys.value(0).toLongLong(), now, {}});
    } catch (const DbError &error) {
        // Another computer started one a moment before: that one goes on.
        if (!error.isUniqueViolation())
            throw;
        // If after all no stocktake is open, the insert's own error goes up unchanged.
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
    // Nothing usable was typed: the scan is answered Empty without touching the database.
    if (InventoryNumbers::key(typed).isEmpty())
        return ScanResult{typed.trimmed(), Outcome::Empty, std::nullopt};
    Transaction transaction(m_db);
    // The stocktake's row taken first, as the close takes it: a scan made
    // while another computer closes waits for the close and then finds the
    // stocktake closed, rather than be answered "found" while the close
    // withdraws the book.
    if (!holdOpen(*m_db, m_header.id))
        throw DbError(QStringLiteral("To skontrum zostało już zakończone (na innym komputerze). Otwórz skontrum "
                                     "ponownie."));
    // The number as it was scanned.
    m_db->execute(QStringLiteral("insert into skontrum_skany (idskontrum, nrinw) values (?, ?)"),
                  {m_header.id, typed.trimmed()});
    // The scan is stored and committed before the comparison in memory counts it, so a failed
    // write leaves that comparison unchanged.
    transaction.commit();
    return m_comparison.scan(typed);
}

Comparison Stocktake::compareNow() const
{
    // A fresh read that also counts scans made on other computers; m_comparison is left as it is.
    return readComparison(*m_db, m_header.id);
}

Comparison Stocktake::close(const QDateTime &now, bool withdrawMissing, const QString &documentNumber)
{
    // A scan being written on another computer holds the stocktake's row; the
    // engine refuses the close that waited for it (its view began before the
    // scan), and the next try counts the scan.
    for (int attempt = 1;; ++attempt) {
        try {
            return closeOnce(now, withdrawMissing, documentNumber);
        } catch (const DbError &error) {
            // Only an update conflict is tried again, each try with a new transaction and a new
            // read of the comparison. Any other error, or the third conflict, goes to the caller.
            if (!error.isUpdateConflict() || attempt == closeAttempts)
                throw;
        }
    }
}

Comparison Stocktake::closeOnce(const QDateTime &now, bool withdrawMissing, const QString &documentNumber)
{
    Transaction transaction(m_db);
    // Held first: scans and a second close wait for this one.
    if (m_db->execute(QStringLiteral("update skontra set zakonczone = ?, otwarte = null where id = ? and otwarte = 1"),
                      {now, m_header.id})
        != 1)
        throw DbError(QStringLiteral("To skontrum zostało już zakończone (na innym komputerze)."));
    // Read again inside the closing transaction, once the row is held, so the record counts every
    // scan committed before it, from any computer.
    Comparison final = readComparison(*m_db, m_header.id);
    Record kept;
    kept.header = Header{m_header.id, m_header.started, now};
    kept.counts = final.counts();
    kept.missing = missingBooks(*m_db, final, m_header.started);
    kept.unknown = final.unknownNumbers();
    kept.twice = final.twiceNumbers();
    kept.foundLent = foundLent(*m_db, final, m_header.started);
    kept.lentDuring = lentDuring(*m_db, final, m_header.started);
    // The stocktake is marked withdrawn only when something was actually withdrawn, and the
    // document number is kept only then.
    kept.withdrawn = withdrawMissing && !kept.missing.isEmpty();
    kept.document = kept.withdrawn ? documentNumber : QString();
    // Each missing book is withdrawn as lost, with this stocktake's id and the close's day, in the
    // same transaction as the record, so both are committed or neither is.
    if (withdrawMissing) {
        for (const Book &book : std::as_const(kept.missing)) {
            Withdrawals::Withdrawal withdrawal;
            withdrawal.bookId = book.id;
            withdrawal.date = now.date();
            withdrawal.reason = Withdrawals::lost;
            withdrawal.documentNumber = documentNumber;
            withdrawal.stocktakeId = m_header.id;
            Withdrawals::withdraw(*m_db, withdrawal);
        }
    }
    // The record is written last, once all its lists are final.
    m_db->execute(QStringLiteral("update skontra set protokol = ? where id = ?"), {recordText(kept), m_header.id});
    transaction.commit();
    // The state in memory follows the commit: a failed close leaves the header open and the old
    // comparison in place.
    m_header.closed = now;
    m_comparison = final;
    return final;
}

QList<Header> closedStocktakes(Connection &db)
{
    QList<Header> headers;
    db.run(QStringLiteral("select id, rozpoczete, zakonczone from skontra where zakonczone is not null "
                          "order by zakonczone desc, id desc"),
           {}, [&](QSqlQuery &query) {
               // Newest close first; closes at the same moment are ordered by id, highest first.
               while (query.next())
                   headers.append(Header{query.value(0).toLongLong(), query.value(1).toDateTime(),
                                         query.value(2).toDateTime()});
           });
    return headers;
}

std::optional<Record> record(Connection &db, qint64 id)
{
    std::optional<Record> found;
    db.run(QStringLiteral("select id, rozpoczete, zakonczone, protokol from skontra where id = ? "
                          "and zakonczone is not null and protokol is not null"),
           {id}, [&](QSqlQuery &query) {
               // Only a closed stocktake with a stored record is read; anything else gives
               // nullopt.
               if (!query.next())
                   return;
               found = recordFrom(query.value(3).toByteArray());
               // The header comes from the row's columns, since the stored JSON carries none.
               found->header = Header{query.value(0).toLongLong(), query.value(1).toDateTime(),
                                      query.value(2).toDateTime()};
           });
    return found;
}

} // namespace Ferolin::Stocktakes
