/*
 * Times the catalogue's searches, run through CatalogueSearch, against bare fetches of the same
 * SQL. measureLibrarySearches times a publisher list search and the lent-only filter through
 * compare, each beside fetchRows and countRows, then checks that the dataset and the fetch hold
 * the same number of rows. measureTypedTitleSearch times filling the title list two ways, then
 * replays a word typed key by key from a second thread, with and without coalescing, and keeps
 * medians. Each function opens its own DataModule on the folder, opens the books dataset before
 * searching and closes it at the end.
 */
#include "librarysearch.h"

#include "cataloguesearch.h"
#include "columnlistmodel.h"
#include "datamodule.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QStringListModel>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace Ferolin::Bench {

namespace {

// Throws when a check fails, so a timing is never reported for a search that returned different
// rows than its bare query.
void require(bool condition, const QString &what)
{
    if (!condition)
        throw std::runtime_error(QStringLiteral("check failed: %1").arg(what).toStdString());
}

// A publisher of the generated books that holds a few thousand of them.
const QString samplePublisher = QStringLiteral("Iskry");

} // namespace

QList<LibraryCase> measureLibrarySearches(const QString &folder, int runs)
{
    DataModule ndb;
    ndb.connectDatabases(folder);
    const QSqlDatabase db = ndb.ZConnection1->sqlDatabase();
    DataSet *books = ndb.qksiazki;
    CatalogueSearch search(books);
    QList<LibraryCase> cases;
    Rows held;
    // Both steps do nothing. readList and readLent replace only run, so the read-only case has no
    // preparation.
    const Side nothing{[] {}, [] {}};

    // The searches choose among the books held: they are read once, as at
    // start-up, and every search after that is timed against the query it
    // stands for.
    books->open();
    const QString listSql =
        QStringLiteral("select * from ksiazki where wydawnictwo=? order by autor");
    Side readList = nothing;
    readList.run = [&] { countRows(db, listSql, {samplePublisher}); };
    // The first lambda of each pair resets state: it turns the lent-only filter off or clears the
    // held rows. The second is the work being compared.
    const QList<Timing> list = compare(
        runs, {{[&] { search.showLentOnly(false); }, [&] { search.searchByLists(samplePublisher, std::nullopt, std::nullopt); }},
               {[&] { held.clear(); }, [&] { held = fetchRows(db, listSql, {samplePublisher}); }},
               readList});
    // held keeps the last bare fetch and the dataset keeps the last search's result, so their
    // sizes should agree.
    require(books->recordCount() == held.size(), QStringLiteral("the list search and the bare fetch differ in rows"));
    cases.append({QStringLiteral("d. list search (publisher \"%1\")").arg(samplePublisher),
                  QString::number(held.size()), list});

    const QString lentSql = QStringLiteral("select * from ksiazki where wypoz=1 order by wypozyczyl");
    Side readLent = nothing;
    readLent.run = [&] { countRows(db, lentSql); };
    // The filter is turned off before each timed step and on in it, so every run applies the
    // filter afresh.
    const QList<Timing> lent =
        compare(runs, {{[&] { search.showLentOnly(false); }, [&] { search.showLentOnly(true); }},
                       {[&] { held.clear(); }, [&] { held = fetchRows(db, lentSql); }},
                       readLent});
    require(books->recordCount() == held.size(), QStringLiteral("the lent-only filter and the bare fetch differ in rows"));
    cases.append({QStringLiteral("e. lent-only filter"), QString::number(held.size()), lent});
    books->close();
    return cases;
}

namespace {

// Types the word as described for TypedSearch; returns the searches run and
// the milliseconds from the last key to the word's result.
std::pair<int, double> typeWord(CatalogueSearch &search, const QString &word, int keyIntervalMs, bool coalesce)
{
    QElapsedTimer clock;
    clock.start();
    // lastKeyAt is atomic because the typist thread writes it and the slot reads it on this
    // thread. It stays -1 until the last key is posted.
    std::atomic<qint64> lastKeyAt{-1};
    qint64 doneAt = -1;
    int searches = 0;
    QEventLoop loop;
    const QMetaObject::Connection done =
        QObject::connect(&search, &CatalogueSearch::titleSearched, &loop, [&](const QString &text) {
            ++searches;
            // Only the whole word's result after its last key ends the loop; results for prefixes
            // are just counted.
            if (text == word && lastKeyAt >= 0) {
                doneAt = clock.elapsed();
                loop.quit();
            }
        });
    QString error;
    const QMetaObject::Connection failed =
        QObject::connect(&search, &CatalogueSearch::failed, &loop, [&](const QString &message) {
            error = message;
            loop.quit();
        });
    // Each prefix is posted as a queued call, with a sleep between keys. For example, "Lalka" at
    // 100 ms posts "L", "La" … "Lalka" over 400 ms. lastKeyAt is stamped just before the last
    // post.
    std::thread typist([&] {
        for (int i = 1; i <= word.size(); ++i) {
            if (i > 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(keyIntervalMs));
            const QString text = word.left(i);
            if (i == word.size())
                lastKeyAt = clock.elapsed();
            QMetaObject::invokeMethod(
                &search,
                [&search, text, coalesce] {
                    // Without coalescing, this lambda emits titleSearched or failed itself, so
                    // typeWord's slots see both paths alike.
                    if (coalesce) {
                        search.titleTyped(text);
                        return;
                    }
                    // Without coalescing, each key runs its own search, as typed.
                    try {
                        search.searchByTitle(text);
                    } catch (const std::exception &failure) {
                        Q_EMIT search.failed(QString::fromStdString(failure.what()));
                        return;
                    }
                    Q_EMIT search.titleSearched(text);
                },
                Qt::QueuedConnection);
        }
    });
    // Returns on the word's result or on a failure. After a failure, join waits for the typist to
    // post its remaining keys.
    loop.exec();
    typist.join();
    QObject::disconnect(done);
    QObject::disconnect(failed);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    // searches counts every titleSearched emission, prefixes included.
    return {searches, double(doneAt - lastKeyAt)};
}

// Takes the upper median: [1, 2, 3, 4] gives index 2, which is 3. values must not be empty, so
// runs must be at least 1.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

TypedSearch measureTypedTitleSearch(const QString &folder, const QString &word, int keyIntervalMs, int runs)
{
    DataModule ndb;
    ndb.connectDatabases(folder);
    const QSqlDatabase db = ndb.ZConnection1->sqlDatabase();
    DataSet *books = ndb.qksiazki;
    CatalogueSearch search(books);
    TypedSearch result;
    result.word = word;
    result.keyIntervalMs = keyIntervalMs;

    // The title list as start-up fills it, from the open dataset, against
    // every title copied into a list of texts (as it was filled before).
    // Neither reads the database: comparing with a read of the database
    // would weigh different work.
    books->open();
    QElapsedTimer timer;
    QList<double> fills, bareFills;
    for (int run = 0; run < runs; ++run) {
        ColumnListModel model;
        timer.start();
        model.fill(*books, QStringLiteral("tytul"), CatalogueSearch::untitled);
        fills << timer.nsecsElapsed() / 1e6;
        // One row of the model is not counted as a title.
        result.titles = model.rowCount() - 1;
        QStringListModel copied;
        timer.start();
        copied.setStringList(CatalogueSearch::listItems(*books, QStringLiteral("tytul"), CatalogueSearch::untitled));
        bareFills << timer.nsecsElapsed() / 1e6;
    }
    result.titleListMs = median(fills);
    result.bareTitlesMs = median(bareFills);

    const QString bareSql =
        QStringLiteral("select * from ksiazki where upper(tytul) containing upper(?) order by tytul");
    Rows held;
    // A single side is compared, so first() is its timing.
    result.bareQuery = compare(runs, {{[&] { held.clear(); }, [&] { held = fetchRows(db, bareSql, {word}); }}}).first();

    QList<double> coalesced, eachKey;
    for (int run = 0; run < runs; ++run) {
        // Clears the title search so every typing starts from the same unfiltered dataset.
        search.searchByTitle(QString());
        const auto [searches, ms] = typeWord(search, word, keyIntervalMs, true);
        // After the coalesced typing, the dataset must hold as many rows as the bare query for the
        // whole word.
        require(books->recordCount() == fetchRows(db, bareSql, {word}).size(),
                QStringLiteral("the typed search and the bare fetch differ in rows"));
        result.coalescedSearches = searches;
        coalesced << ms;
        search.searchByTitle(QString());
        const auto [everySearch, everyMs] = typeWord(search, word, keyIntervalMs, false);
        result.eachKeySearches = everySearch;
        eachKey << everyMs;
    }
    result.coalescedLastKeyToResultMs = median(coalesced);
    result.eachKeyLastKeyToResultMs = median(eachKey);
    books->close();
    return result;
}

} // namespace Ferolin::Bench
