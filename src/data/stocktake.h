#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace Ferolin {

class Connection;

// A stocktake ("skontrum"): the inventory numbers of the books found on the
// shelves, scanned or typed one by one, compared with the catalogue. At most
// one is open at a time (table SKONTRA, OTWARTE unique); each scan is a row of
// SKONTRUM_SKANY written as it comes, so closing the program loses nothing
// and the stocktake goes on where it was. The catalogue is read once when the
// stocktake is opened and each scan is matched in memory: a scan costs one
// insert, whatever the size of the library.
//
// What the counts mean, over the books in stock (not withdrawn):
// - found: books whose number was scanned;
// - lent: books not scanned but out on loan, counted as present;
// - missing: books neither scanned nor lent;
// - unknown: numbers scanned that no book in stock holds (a withdrawn book's
//   included);
// - twice: numbers scanned more than once.
namespace Stocktakes {

struct Book
{
    qint64 id = 0;
    QString number;
    QString title;
    QString author;
    QString value;
    bool lent = false;
    // Missing: the day it came back from a loan while the stocktake was
    // open (it was off the shelf when its shelf was scanned); null otherwise.
    QDate returned;
    // Out on loan: the day its loan began, when the stocktake was open by
    // then; null otherwise.
    QDate lentOn;
    // The day its number was first scanned; null while it is not.
    QDate scannedOn;
};

struct Counts
{
    int books = 0;
    int found = 0;
    int lent = 0;
    int missing = 0;
    int unknown = 0;
    int twice = 0;
    int scans = 0;

    friend bool operator==(const Counts &, const Counts &) = default;
};

// What one scan was.
enum class Outcome { Found, FoundLent, Unknown, Withdrawn, Twice, Empty };

struct ScanResult
{
    QString typed;
    Outcome outcome = Outcome::Empty;
    std::optional<Book> book;
};

// The catalogue as a stocktake compares it, and the scans: the set
// arithmetic alone, without the database, so that it is tested and measured
// on its own.
class Comparison
{
public:
    // A book of the catalogue; withdrawn ones only make their numbers known.
    void addBook(const Book &book, bool withdrawn);
    // A number scanned on day: what it was, counted.
    ScanResult scan(const QString &typed, const QDate &day = QDate::currentDate());

    Counts counts() const;
    // The books neither scanned nor lent, in inventory order.
    QList<Book> missing() const;
    // The numbers scanned that no book in stock holds, as first typed, in
    // inventory order.
    QStringList unknownNumbers() const;
    // The numbers scanned more than once, as first typed, in inventory order.
    QStringList twiceNumbers() const;
    // The books scanned on the shelf that the catalogue has as lent.
    QList<Book> foundLent() const;
    // The books in stock the catalogue has as lent, scanned or not, in
    // inventory order.
    QList<Book> outOnLoan() const;

private:
    struct Entry
    {
        Book book;
        bool withdrawn = false;
        bool scanned = false;
    };
    QList<Entry> m_entries;
    QHash<QString, QList<int>> m_byKey; // inventory key -> entries
    QHash<QString, int> m_scannedKeys;  // key -> times scanned
    QSet<QString> m_twiceKeys;
    QStringList m_twiceNumbers;
    QStringList m_unknown;
    int m_books = 0;
    int m_found = 0;
    int m_lentNotFound = 0;
    int m_twice = 0;
    int m_scans = 0;
};

struct Header
{
    qint64 id = 0;
    QDateTime started;
    QDateTime closed;
};

// The stocktake in progress, if any.
std::optional<Header> inProgress(Connection &db);

// A closed stocktake's record as it was at its close, kept with it: it
// prints again the same, whatever the catalogue has become since.
struct Record
{
    Header header;
    Counts counts;
    QList<Book> missing; // in inventory order, each with its return if any
    QStringList unknown;
    QStringList twice;
    QList<Book> foundLent;
    QList<Book> lentDuring; // each with its loan's day, and its scan's if scanned
    bool withdrawn = false; // the missing were withdrawn as lost
    QString document;
};

// The closed stocktakes, the latest first.
QList<Header> closedStocktakes(Connection &db);
// The record kept with closed stocktake id; none for one closed before
// records were kept, or one not closed.
std::optional<Record> record(Connection &db, qint64 id);

// The books missing in comparison (the stocktake started at started), each
// with the day it came back if it was returned while the stocktake was
// open: such a book was likely on the shelf after its shelf was scanned.
QList<Book> missingBooks(Connection &db, const Comparison &comparison, const QDateTime &started);

// The books lent while the stocktake (started at started) was open, out on
// loan in comparison: none is missing. Each with its loan's day (lentOn):
// one not scanned was lent before its shelf was reached, one scanned that
// day or before was lent after it was found. Loans are kept by the day, so
// a book scanned on the day it was lent is taken as lent after the scan.
QList<Book> lentDuring(Connection &db, const Comparison &comparison, const QDateTime &started);
// The books scanned on the shelf though the catalogue has them as lent,
// those lent after their scan (lentDuring) left out: their loan is no error.
QList<Book> foundLent(Connection &db, const Comparison &comparison, const QDateTime &started);

class Stocktake
{
public:
    // The stocktake in progress, or a new one started at now when there is
    // none (resumed tells which). Two computers starting at once end up in
    // the same one. Reads the catalogue and the scans so far.
    static Stocktake openOrStart(Connection &db, const QDateTime &now, bool *resumed = nullptr);

    // A stocktake opened on one connection (a worker's) is written
    // through db from now on: its scans and its close.
    void useConnection(Connection &db) { m_db = &db; }

    const Header &header() const { return m_header; }
    const Comparison &comparison() const { return m_comparison; }
    Counts counts() const { return m_comparison.counts(); }

    // Writes the scan and counts it. An empty number is only reported.
    // Throws DbError when the stocktake was closed meanwhile (on another
    // computer, a close in progress waited for) or the scan cannot be
    // written; nothing is counted then.
    ScanResult scan(const QString &typed);

    // Compares the scans with the catalogue as it is now (books lent or
    // added since the start counted as they are) and closes the stocktake at
    // now. With withdrawMissing every missing book is withdrawn as lost on
    // now's day under documentNumber; one transaction, which keeps the
    // stocktake's record (record()) too. Returns the final comparison.
    Comparison close(const QDateTime &now, bool withdrawMissing, const QString &documentNumber);

    // The comparison as the file holds it now, without closing.
    Comparison compareNow() const;

private:
    Stocktake(Connection &db, const Header &header);
    Comparison closeOnce(const QDateTime &now, bool withdrawMissing, const QString &documentNumber);

    Connection *m_db;
    Header m_header;
    Comparison m_comparison;
};

// The comparison of stocktake id: the catalogue and every scan, read once.
Comparison readComparison(Connection &db, qint64 id);

} // namespace Stocktakes
} // namespace Ferolin
