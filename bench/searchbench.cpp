// ferolin-searchbench: the title search typed into the catalogue, key by key,
// over a large generated library, with the book grid on show, against a bare
// Qt program doing the same visible work: the same rows held in memory, their
// titles folded once, each key filtering them into a plain table view that is
// painted. For each size: the time from the last key to the grid showing the
// word's books (painted), the longest stretch in which the event loop did not
// answer while typing, the same for clearing the box, both for the program
// and for the bare filter; and, for reference, one bare query of the search.
//   ferolin-searchbench [--books N,N...] [--word TEXT] [--interval MS] [--runs N]

#include "cataloguesearch.h"
#include "datagrid.h"
#include "datamodule.h"
#include "firebirdenv.h"
#include "installer.h"
#include "measure.h"
#include "sampledata.h"
#include "table.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

using namespace Ferolin;
using namespace Ferolin::Bench;

namespace {

// The search as one plain statement, run only for a reference timing and to check that it returns
// as many rows as the held search shows.
const QString bareSql = QStringLiteral("select * from ksiazki where upper(tytul) containing upper(?) order by tytul");

// Throws std::runtime_error, which main catches and prints before exiting with 1.
void require(bool condition, const QString &what)
{
    if (!condition)
        throw std::runtime_error(QStringLiteral("check failed: %1").arg(what).toStdString());
}

// Sorts a copy and takes the element at size/2, the upper middle for even counts: {4, 1, 3, 2}
// gives 3. An empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

struct Typing
{
    // From the last key being posted to the grid being repainted on that key's result, in
    // milliseconds.
    double lastKeyToGridMs = 0;
    // The longest gap the heartbeat saw since its restart at the start of the typing.
    double longestStallMs = 0;
    // How many titleSearched signals arrived during the typing.
    int searches = 0;
};

// Types text into the search key by key, one every interval, from another
// thread posting the keys as the window system would; the grid is painted
// after every search. Ends when the grid shows the books of text.
Typing type(CatalogueSearch &search, DataGrid &grid, Heartbeat &heartbeat, const QStringList &texts, int intervalMs)
{
    QElapsedTimer clock;
    clock.start();
    // Written by the typist thread and read on this one, hence atomic; it stays -1 until the last
    // key is posted.
    std::atomic<qint64> lastKeyAt{-1};
    qint64 doneAt = -1;
    int searches = 0;
    QEventLoop loop;
    const QString final = texts.last();
    const QMetaObject::Connection done =
        QObject::connect(&search, &CatalogueSearch::titleSearched, &loop, [&](const QString &text) {
            ++searches;
            grid.viewport()->repaint();
            // The wait ends only on a search of the last text that is reported after the last key
            // was posted; an earlier report of the same text does not end it.
            if (text == final && lastKeyAt >= 0) {
                doneAt = clock.nsecsElapsed();
                loop.quit();
            }
        });
    // Restarted here, so the longest stall covers only this typing.
    heartbeat.restart();
    std::thread typist([&] {
        for (int i = 0; i < texts.size(); ++i) {
            // The first key goes at once, and each later one after intervalMs.
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
            const QString text = texts.at(i);
            // Taken just before the last key is posted, so the span includes the time the key
            // waits in the queue.
            if (i == texts.size() - 1)
                lastKeyAt = clock.nsecsElapsed();
            // text is captured by value because the loop's variable is gone before the queued call
            // runs on the search's thread.
            QMetaObject::invokeMethod(&search, [&search, text] { search.titleTyped(text); }, Qt::QueuedConnection);
        }
    });
    loop.exec();
    typist.join();
    // Disconnecting stops the handler from using this call's locals once they go out of scope.
    QObject::disconnect(done);
    // A last key at 500,000,000 ns and a painted grid at 532,400,000 ns give 32.4 ms.
    return {(doneAt - lastKeyAt) / 1e6, heartbeat.longestMs(), searches};
}

// The bare side: the rows as a bare program would hold them, a title
// column folded once (case and Polish marks), and a filter over them on
// every key that resets a plain model shown in a plain table view.
class BareFilter : public QAbstractTableModel
{
public:
    // Titles are folded once here, not on every key; the filter with an empty text then shows
    // every row.
    BareFilter(Rows rows, int titleColumn)
        : m_rows(std::move(rows))
    {
        m_folded.reserve(m_rows.size());
        for (const QList<QVariant> &row : std::as_const(m_rows))
            m_folded << fold(row.at(titleColumn).toString());
        filter(QString());
    }

    // Decomposes accented letters, folds case, drops the combining marks, then maps ł to l, since
    // ł has no decomposition: "Żółw" becomes "zolw". The replace comes after case folding, so Ł,
    // folded to ł, is mapped as well.
    static QString fold(const QString &text)
    {
        QString folded = text.normalized(QString::NormalizationForm_D).toCaseFolded();
        folded.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
        return folded.replace(QChar(u'ł'), QLatin1Char('l'));
    }

    void filter(const QString &text)
    {
        // A full reset makes the view drop and re-read every row.
        beginResetModel();
        m_shown.clear();
        const QString key = fold(text);
        for (int i = 0; i < m_folded.size(); ++i) {
            // An empty key matches every row; m_shown keeps the indexes in the order the rows were
            // given.
            if (key.isEmpty() || m_folded.at(i).contains(key))
                m_shown << i;
        }
        endResetModel();
    }

    int rowCount(const QModelIndex & = {}) const override { return int(m_shown.size()); }
    // The column count comes from the first row; with no rows there are no columns.
    int columnCount(const QModelIndex & = {}) const override { return m_rows.isEmpty() ? 0 : int(m_rows.first().size()); }
    // Only display text is served, and m_shown maps the view's row to the held row.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return m_rows.at(m_shown.at(index.row())).at(index.column());
    }

private:
    Rows m_rows;
    // Folded titles, parallel to m_rows by index.
    QStringList m_folded;
    // Indexes of the rows matching the last filter.
    QList<int> m_shown;
};

// The same keys at the same pace into the bare filter, the view painted
// after each; ends when the last key's rows are painted.
Typing typeBare(BareFilter &filter, QTableView &view, Heartbeat &heartbeat, const QStringList &texts,
                int intervalMs)
{
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> lastKeyAt{-1};
    qint64 doneAt = -1;
    QEventLoop loop;
    heartbeat.restart();
    std::thread typist([&] {
        for (int i = 0; i < texts.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
            const QString text = texts.at(i);
            const bool last = i == texts.size() - 1;
            if (last)
                lastKeyAt = clock.nsecsElapsed();
            QMetaObject::invokeMethod(
                &view,
                [&, text, last] {
                    filter.filter(text);
                    view.viewport()->repaint();
                    if (last) {
                        doneAt = clock.nsecsElapsed();
                        loop.quit();
                    }
                },
                Qt::QueuedConnection);
        }
    });
    loop.exec();
    typist.join();
    // searches is the number of keys, since each key filters exactly once.
    return {(doneAt - lastKeyAt) / 1e6, heartbeat.longestMs(), int(texts.size())};
}

// The floor of the stalls: the same keys posted at the same pace with the
// same grid on show, each doing nothing. On a loaded machine the event loop
// waits for the processor too, whatever the program does.
double idleStall(QObject &receiver, Heartbeat &heartbeat, int keys, int intervalMs)
{
    // Posts keys empty calls at the typing pace, then a queued quit one interval later, so the
    // loop runs about as long as a typing does. The longest stall that remains is the machine's
    // own, with no work done.
    QEventLoop loop;
    heartbeat.restart();
    std::thread typist([&] {
        for (int i = 0; i < keys; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
            QMetaObject::invokeMethod(&receiver, [] {}, Qt::QueuedConnection);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    typist.join();
    return heartbeat.longestMs();
}

struct SizeResult
{
    int books = 0;
    int found = 0;
    // Opening the book set and building the search, timed together.
    double loadMs = 0;
    Typing typing;
    Typing clearing;
    // The largest idle floor over the timed runs.
    double idleStallMs = 0;
    Typing bareTyping;
    Typing bareClearing;
    Timing bareQuery;
};

// Needs runs of at least 1: the stall lists are empty when runs is 0, and taking their maximum
// then reads past the end.
SizeResult measure(int books, const QString &word, int intervalMs, int runs)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ferolin-searchbench-XXXXXX"));
    require(dir.isValid(), QStringLiteral("cannot make a temporary folder"));
    const QString folder = dir.path() + QLatin1Char('/');
    out() << "Generating " << books << " books in " << folder << " ..." << Qt::endl;
    Setup::createDatabases(folder);
    SampleSize size;
    size.books = books;
    // Pupils and classes are kept small, since only the books are searched.
    size.pupils = 100;
    size.classes = 4;
    fillSampleData(folder + Setup::mainDatabaseFile, size);

    SizeResult result;
    result.books = books;
    DataModule ndb;
    ndb.connectDatabases(folder);
    // The data module's own connection, reused for the bare query and the held rows, so both sides
    // read the same database.
    const QSqlDatabase db = ndb.ZConnection1->sqlDatabase();
    DataSet *bookSet = ndb.qksiazki;
    QElapsedTimer timer;
    timer.start();
    bookSet->open();
    CatalogueSearch search(bookSet);
    result.loadMs = timer.nsecsElapsed() / 1e6;

    // The catalogue's grid, on show, as the library tab has it.
    DataGrid grid;
    grid.setDataSource(ndb.DataSource8);
    grid.addColumn(QStringLiteral("nrinw"), QStringLiteral("Nr inw."), 90);
    grid.addColumn(QStringLiteral("isbn"), QStringLiteral("ISBN"), 150);
    grid.addColumn(QStringLiteral("autor"), QStringLiteral("Autor"), 240);
    grid.addColumn(QStringLiteral("tytul"), QStringLiteral("Tytuł"), 420);
    grid.addColumn(QStringLiteral("wypozyczyl"), QStringLiteral("Wypożyczył"));
    grid.resize(1200, 700);
    grid.show();
    // Lets the grid show and paint once before anything is timed.
    QCoreApplication::processEvents();

    Heartbeat heartbeat(&grid);
    QStringList keys;
    // One prefix of the word per key: "wieczn" gives w, wi, wie, wiec, wiecz and wieczn.
    for (int i = 1; i <= word.size(); ++i)
        keys << word.left(i);
    QList<double> typed, typedStall, cleared, clearedStall, idle;
    // runs + 1 passes; the first warms up and is dropped. Each pass types the word, clears the box
    // with one empty key, then takes the idle floor with one post more than there were keys.
    for (int run = 0; run <= runs; ++run) {
        const Typing t = type(search, grid, heartbeat, keys, intervalMs);
        const Typing c = type(search, grid, heartbeat, {QString()}, intervalMs);
        const double floor = idleStall(grid, heartbeat, int(keys.size()) + 1, intervalMs);
        if (run == 0)
            continue; // warm-up
        idle << floor;
        typed << t.lastKeyToGridMs;
        typedStall << t.longestStallMs;
        cleared << c.lastKeyToGridMs;
        clearedStall << c.longestStallMs;
        // The search count comes from the last timed pass only.
        result.typing.searches = t.searches;
    }
    result.typing.lastKeyToGridMs = median(typed);
    // Stalls keep the worst run, while times keep the median.
    result.typing.longestStallMs = *std::max_element(typedStall.cbegin(), typedStall.cend());
    result.clearing.lastKeyToGridMs = median(cleared);
    result.clearing.longestStallMs = *std::max_element(clearedStall.cbegin(), clearedStall.cend());
    result.idleStallMs = *std::max_element(idle.cbegin(), idle.cend());

    // One search for the whole word sets found, the count that both the bare query and the bare
    // filter must match.
    search.searchByTitle(word);
    result.found = bookSet->recordCount();
    Rows held;
    // Only one pair is compared, so first() is its timing; held is emptied before each run.
    result.bareQuery = compare(runs, {{[&] { held.clear(); }, [&] { held = fetchRows(db, bareSql, {word}); }}}).first();
    require(held.size() == result.found, QStringLiteral("the held search and the bare query differ in rows"));
    grid.hide();

    // The bare program: every book held, the same grid size on show.
    const Rows all = fetchRows(db, QStringLiteral("select * from ksiazki order by tytul"));
    // The title's position in the table's record, looked up by the upper-case names; the bare
    // filter reads that column of each held row.
    const int titleColumn = int(db.record(QStringLiteral("KSIAZKI")).indexOf(QStringLiteral("TYTUL")));
    require(titleColumn >= 0, QStringLiteral("no title column"));
    // Copies all, since the constructor takes the rows by value and all is const.
    BareFilter bare(all, titleColumn);
    QTableView view;
    view.setModel(&bare);
    // Sized like the grid, so both sides paint the same area.
    view.resize(grid.size());
    view.show();
    QCoreApplication::processEvents();
    Heartbeat bareHeartbeat(&view);
    QList<double> bareTyped, bareTypedStall, bareCleared, bareClearedStall;
    for (int run = 0; run <= runs; ++run) {
        const Typing t = typeBare(bare, view, bareHeartbeat, keys, intervalMs);
        const Typing c = typeBare(bare, view, bareHeartbeat, {QString()}, intervalMs);
        if (run == 0)
            continue;
        bareTyped << t.lastKeyToGridMs;
        bareTypedStall << t.longestStallMs;
        bareCleared << c.lastKeyToGridMs;
        bareClearedStall << c.longestStallMs;
    }
    // Filters once more on the whole word, to check that the folded match finds the same count as
    // the search.
    bare.filter(word);
    require(bare.rowCount() == result.found, QStringLiteral("the held search and the bare filter differ in rows"));
    // searches is left at 0 for the bare side.
    result.bareTyping = {median(bareTyped), *std::max_element(bareTypedStall.cbegin(), bareTypedStall.cend()), 0};
    result.bareClearing = {median(bareCleared), *std::max_element(bareClearedStall.cbegin(), bareClearedStall.cend()),
                           0};
    return result;
}

// Two decimals below 10 and one from 10 up: 3.456 prints as 3.46 and 42.37 as 42.4.
QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is built, so the offscreen platform is used and the widgets paint
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ferolin-searchbench"));
    Firebird::prepareEnvironment();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The title search typed over held books against a bare in-memory filter."));
    parser.addHelpOption();
    const QCommandLineOption booksOption(QStringLiteral("books"), QStringLiteral("Library sizes, comma-separated."),
                                         QStringLiteral("n,n"), QStringLiteral("100000,300000"));
    const QCommandLineOption wordOption(QStringLiteral("word"), QStringLiteral("The text typed."),
                                        QStringLiteral("text"), QStringLiteral("wieczn"));
    const QCommandLineOption intervalOption(QStringLiteral("interval"), QStringLiteral("Milliseconds between keys."),
                                            QStringLiteral("ms"), QStringLiteral("100"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs."), QStringLiteral("n"),
                                        QStringLiteral("3"));
    parser.addOptions({booksOption, wordOption, intervalOption, runsOption});
    parser.process(app);

    try {
        const QString word = parser.value(wordOption);
        // Text that is not a number reads as 0, and then the keys follow each other without a
        // pause.
        const int interval = parser.value(intervalOption).toInt();
        // At least one timed run, which measure needs.
        const int runs = qMax(1, parser.value(runsOption).toInt());
        QList<SizeResult> results;
        // Each comma-separated size gets its own generated library in its own folder.
        for (const QString &books : parser.value(booksOption).split(QLatin1Char(',')))
            results << measure(books.toInt(), word, interval, runs);

        out() << "\nTitle search typed into the catalogue: \"" << word << "\", a key every " << interval
              << " ms, grid painted after each search (median of " << runs << " runs; stalls: the longest of them)\n";
        Table table({QStringLiteral("books"), QStringLiteral("found"), QStringLiteral("last key to grid, ms"),
                     QStringLiteral("bare filter, ms"), QStringLiteral("ratio"),
                     QStringLiteral("longest stall typing, ms"), QStringLiteral("bare, ms"),
                     QStringLiteral("clearing to grid, ms"), QStringLiteral("bare, ms"),
                     QStringLiteral("longest stall clearing, ms"), QStringLiteral("bare, ms"), QStringLiteral("target")});
        for (const SizeResult &r : results) {
            // The target for the last key is 50 ms up to 100000 books and 150 ms above; a pass
            // also needs both stalls within 50 ms.
            const double target = r.books <= 100000 ? 50 : 150;
            const bool pass = r.typing.lastKeyToGridMs <= target && r.typing.longestStallMs <= 50
                              && r.clearing.longestStallMs <= 50;
            // A ratio above 1 means the catalogue search took longer than the bare filter.
            table.addRow({QString::number(r.books), QString::number(r.found), ms(r.typing.lastKeyToGridMs),
                          ms(r.bareTyping.lastKeyToGridMs),
                          QString::number(r.typing.lastKeyToGridMs / r.bareTyping.lastKeyToGridMs, 'f', 2),
                          ms(r.typing.longestStallMs), ms(r.bareTyping.longestStallMs),
                          ms(r.clearing.lastKeyToGridMs), ms(r.bareClearing.lastKeyToGridMs),
                          ms(r.clearing.longestStallMs), ms(r.bareClearing.longestStallMs),
                          QStringLiteral("<= %1 ms, stalls <= 50 ms: %2").arg(target).arg(pass ? "PASS" : "MISS")});
        }
        table.print(out());
        out() << "\nStalls against the floor: the longest stall while the same keys were posted doing nothing\n";
        Table floors({QStringLiteral("books"), QStringLiteral("idle floor, ms"), QStringLiteral("typing / floor"),
                      QStringLiteral("clearing / floor")});
        // The ratios show how far the typing and clearing stalls sit above the idle floor for the
        // same size.
        for (const SizeResult &r : results)
            floors.addRow({QString::number(r.books), ms(r.idleStallMs),
                           QString::number(r.typing.longestStallMs / r.idleStallMs, 'f', 2),
                           QString::number(r.clearing.longestStallMs / r.idleStallMs, 'f', 2)});
        floors.print(out());
        for (const SizeResult &r : results)
            out() << r.books << " books read and their titles folded in " << ms(r.loadMs)
                  << " ms (once, at start); one bare query of the search: " << ms(r.bareQuery.medianMs) << " ms\n";
        out() << "Timings on a shared machine vary; read them, do not assert them." << Qt::endl;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "ferolin-searchbench: %s\n", error.what());
        return 1;
    }
    return 0;
}
