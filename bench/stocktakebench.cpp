// ferolin-stocktakebench: a stocktake of a large library compared with its
// catalogue: the comparison a stocktake makes when it is opened or closed
// (Stocktakes::readComparison: the catalogue and every scan read, matched by
// inventory key, counted, the missing listed) against the bare floor, the
// same two queries' rows and the same set arithmetic over plain QSets. Then
// scans one by one through Stocktake::scan, as the page makes them: what one
// costs when thousands are in.
//   ferolin-stocktakebench [--books N] [--scans N] [--runs N]

#include "backgroundwork.h"
#include "connection.h"
#include "firebirdenv.h"
#include "installer.h"
#include "measure.h"
#include "sampledata.h"
#include "stocktake.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

using namespace Ferolin;
using namespace Ferolin::Bench;

namespace {

// The bound the comparison's median is checked against and printed as met or MISSED.
constexpr double targetMs = 2000;

// Most books are on the shelf and scanned; every 50th is missing, a few
// numbers are scanned twice and a few are nobody's.
void fillScans(Connection &db, qint64 stocktake, int books)
{
    QSqlDatabase sql = db.sqlDatabase();
    // All inserts share one transaction, committed at the end.
    sql.transaction();
    QSqlQuery insert(sql);
    insert.prepare(QStringLiteral("insert into skontrum_skany (idskontrum, nrinw) values (?, ?)"));
    // The two positional bind values follow the placeholders' order: the stocktake first, then the
    // number.
    const auto add = [&](const QString &number) {
        insert.addBindValue(stocktake);
        insert.addBindValue(number);
        exec(insert);
    };
    // With 100000 books this skips 2000 numbers as missing and scans 200 twice (1, 501, …). Those
    // two cases never meet, because i % 500 == 1 implies i % 50 == 1. It then adds 100 X- numbers,
    // and a run with fewer than 1000 books gets none.
    for (int i = 1; i <= books; ++i) {
        if (i % 50 == 0)
            continue;
        // Six-digit zero padding, e.g. 42 gives B-000042, the same form the one-by-one scans in
        // main use.
        add(QStringLiteral("B-%1").arg(i, 6, 10, QLatin1Char('0')));
        if (i % 500 == 1)
            add(QStringLiteral("B-%1").arg(i, 6, 10, QLatin1Char('0')));
    }
    for (int i = 1; i <= books / 1000; ++i)
        add(QStringLiteral("X-%1").arg(i));
    sql.commit();
}

// The floor: the rows as they come and plain sets, the numbers taken as
// stored (no key), nothing kept of the books but their numbers.
Stocktakes::Counts bareComparison(QSqlDatabase db, qint64 stocktake)
{
    QSet<QString> inStock;
    QSet<QString> lent;
    QSet<QString> withdrawn;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // Numbers are only trimmed, not turned into an inventory key.
        query.exec(QStringLiteral("select nrinw, wypoz, wycofana from ksiazki"));
        while (query.next()) {
            const QString number = query.value(0).toString().trimmed();
            // A withdrawn book, non-null wycofana, goes into neither inStock nor lent, so it
            // counts as unknown if it is scanned.
            if (!query.value(2).isNull()) {
                withdrawn.insert(number);
                continue;
            }
            inStock.insert(number);
            // lent is always a subset of inStock.
            if (query.value(1).toInt() == 1)
                lent.insert(number);
        }
    }
    QSet<QString> scanned;
    QSet<QString> twice;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // Ordered by id, so a number's first scan lands in scanned and any later one in twice. A
        // number scanned three times counts once in twice.
        query.prepare(QStringLiteral("select nrinw from skontrum_skany where idskontrum = ? order by id"));
        query.addBindValue(stocktake);
        query.exec();
        while (query.next()) {
            const QString number = query.value(0).toString().trimmed();
            if (scanned.contains(number))
                twice.insert(number);
            else
                scanned.insert(number);
        }
    }
    Stocktakes::Counts counts;
    counts.books = int(inStock.size());
    // intersect and subtract change the set they are called on, hence the copies.
    const QSet<QString> found = QSet<QString>(inStock).intersect(scanned);
    counts.found = int(found.size());
    // A lent book that was scanned counts as found, not as lent.
    counts.lent = int(QSet<QString>(lent).subtract(scanned).size());
    // Missing means on the catalogue, not withdrawn, not scanned and not lent. If the sample had
    // nothing lent or withdrawn, 100000 books would give found 98000, missing 2000, unknown 100
    // and twice 200.
    counts.missing = int(QSet<QString>(inStock).subtract(scanned).subtract(lent).size());
    counts.unknown = int(QSet<QString>(scanned).subtract(inStock).size());
    counts.twice = int(twice.size());
    return counts;
}

// One step of the stocktake page as it runs now, on a worker with a
// connection of its own (BackgroundWork), the window's thread pinged
// meanwhile; beside the floor (the window idle as long) and the same step
// run on the window's thread, as the page ran it before.
struct StepStall
{
    // The longest gap between heartbeat pings while the step ran on the worker.
    double workerStallMs = 0;
    // Wall time from starting the worker until finished or failed arrived.
    double stepMs = 0;
    // The longest gap with the window idle for as long as stepMs.
    double floorMs = 0;
    // The longest gap when the same step runs on the calling thread and blocks it.
    double onThreadStallMs = 0;
};

// The order is worker run, reset, idle floor, run on this thread, reset. reset undoes what a step
// changes, such as a close, so the second run and the next call find the same state as the first.
StepStall stepStall(Connection &db, Heartbeat &heartbeat, const std::function<void(Connection &)> &step,
                    const std::function<void()> &reset)
{
    StepStall stall;
    {
        BackgroundWork work;
        QEventLoop loop;
        QString failure;
        // The loop ends on either signal. A failure message is kept and thrown only after the
        // timings are read.
        QObject::connect(&work, &BackgroundWork::finished, &loop, &QEventLoop::quit);
        QObject::connect(&work, &BackgroundWork::failed, &loop, [&](const QString &message) {
            failure = message;
            loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        heartbeat.restart();
        // The step gets the worker's own connection. It ignores the atomic flag and returns an
        // empty std::function.
        work.start(db, [step](Connection &own, const std::atomic_bool &) {
            step(own);
            return std::function<void()>();
        });
        // Spinning this thread's loop lets the heartbeat's pings be served while the worker runs.
        loop.exec();
        stall.stepMs = clock.nsecsElapsed() / 1e6;
        stall.workerStallMs = heartbeat.longestMs();
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
    }
    reset();
    // The step time is truncated to whole milliseconds for the idle span, e.g. 37.8 gives 37.
    stall.floorMs = idleStallMs(heartbeat, int(stall.stepMs));
    heartbeat.restart();
    step(db);
    // The blocking step holds the pings back; processing events afterwards delivers them, so the
    // stall can show in longestMs.
    QCoreApplication::processEvents();
    stall.onThreadStallMs = heartbeat.longestMs();
    reset();
    return stall;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stocktake compared with a large catalogue"));
    parser.addHelpOption();
    const QCommandLineOption booksOption(QStringLiteral("books"), QStringLiteral("Books (100000)."),
                                         QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption scansOption(QStringLiteral("scans"), QStringLiteral("Scans one by one (10000)."),
                                         QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs (5)."), QStringLiteral("N"),
                                        QStringLiteral("5"));
    parser.addOptions({booksOption, scansOption, runsOption});
    parser.process(app);
    // A non-numeric value gives toInt() == 0, which becomes 1.
    const int books = std::max(1, parser.value(booksOption).toInt());
    const int scans = std::max(1, parser.value(scansOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());

    try {
        Firebird::prepareEnvironment();
        // The temporary folder and its databases go away when dir is destroyed at the end of the
        // try block, also when an exception unwinds it.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ferolin-stocktakebench-XXXXXX"));
        const QString folder = dir.path() + QLatin1Char('/');
        Setup::createDatabases(folder);
        SampleSize size;
        size.books = books;
        size.pupils = 100;
        size.classes = 4;
        QElapsedTimer timer;
        // This timer covers the sample data and the scans, reported in whole seconds.
        timer.start();
        fillSampleData(folder + Setup::mainDatabaseFile, size);
        Connection db(QStringLiteral("bench"));
        db.setDatabase(folder + Setup::mainDatabaseFile);
        db.connect();
        // Returns the stocktake that is open or a newly started one. Its id keys the scans and
        // every later query.
        Stocktakes::Stocktake stocktake = Stocktakes::Stocktake::openOrStart(db, QDateTime::currentDateTime());
        const qint64 id = stocktake.header().id;
        fillScans(db, id, books);
        out() << "filled " << books << " books and their scans in " << timer.elapsed() / 1000 << " s\n\n";

        Stocktakes::Counts counts;
        int missingListed = 0;
        Stocktakes::Counts bare;
        // Each pair is a setup and a measured body. The results come back in the pairs' order: 0
        // is readComparison, 1 the bare floor.
        const QList<Timing> timings =
            compare(runs, {{[] {}, [&] {
                                const Stocktakes::Comparison comparison = Stocktakes::readComparison(db, id);
                                counts = comparison.counts();
                                missingListed = int(comparison.missing().size());
                            }},
                           {[] {}, [&] { bare = bareComparison(db.sqlDatabase(), id); }}});
        // Books and scans are not compared; the bare side never sets scans. The listed missing
        // books must also number exactly counts.missing.
        if (counts.found != bare.found || counts.missing != bare.missing || counts.lent != bare.lent
            || counts.unknown != bare.unknown || counts.twice != bare.twice || missingListed != counts.missing)
            throw std::runtime_error("the two sides counted differently");

        out() << QStringLiteral("Stocktake of %1 books (%2 scans), median of %3 runs\n").arg(books).arg(counts.scans).arg(runs);
        out() << QStringLiteral("  found %1, lent %2, missing %3, unknown %4, twice %5\n")
                     .arg(counts.found)
                     .arg(counts.lent)
                     .arg(counts.missing)
                     .arg(counts.unknown)
                     .arg(counts.twice);
        out() << QStringLiteral("  comparison (Stocktakes::readComparison, missing listed): %1 ms  target <= %2 ms  %3\n")
                     .arg(timings.at(0).medianMs, 0, 'f', 1)
                     .arg(targetMs, 0, 'f', 0)
                     .arg(timings.at(0).medianMs <= targetMs ? QStringLiteral("met") : QStringLiteral("MISSED"));
        out() << QStringLiteral("  bare floor (two queries, QSet arithmetic):               %1 ms\n")
                     .arg(timings.at(1).medianMs, 0, 'f', 1);
        // Above 1 means the comparison is slower than the floor.
        out() << QStringLiteral("  ratio: %1\n\n").arg(timings.at(0).medianMs / timings.at(1).medianMs, 0, 'f', 2);

        // The page's steps: the longest stall of the window while each runs.
        QObject receiver;
        Heartbeat heartbeat(&receiver);
        const QDateTime started = stocktake.header().started;
        // Clears the close date and protocol and sets otwarte to 1, so the close step can close
        // the same stocktake again on the next run.
        const auto reopen = [&] {
            db.execute(QStringLiteral("update skontra set zakonczone = null, otwarte = 1, protokol = null where id = ?"),
                       {id});
        };
        struct Step
        {
            QString name;
            std::function<void(Connection &)> run;
            std::function<void()> reset;
        };
        // Each step has a name, a body run on a given connection, and a reset run after each of
        // its two runs. Only the close step needs one.
        const QList<Step> steps{
            {QStringLiteral("\"Wznów skontrum\" (catalogue and scans read, compared)"),
             [&](Connection &own) { Stocktakes::Stocktake::openOrStart(own, QDateTime::currentDateTime()); }, [] {}},
            {QStringLiteral("\"Zakończ skontrum\" (the missing listed for the question)"),
             [&](Connection &own) { Stocktakes::missingBooks(own, Stocktakes::readComparison(own, id), started); },
             [] {}},
            {QStringLiteral("\"Nie wycofuj\" (the close, one transaction)"),
             [&](Connection &own) {
                 Stocktakes::Stocktake open = Stocktakes::Stocktake::openOrStart(own, QDateTime::currentDateTime());
                 // close is called with false and an empty string.
                 open.close(QDateTime::currentDateTime(), false, QString());
             },
             reopen}};
        out() << QStringLiteral("Longest stall of the window while a step runs (worst of %1 runs), ms\n").arg(runs);
        // A negative field width left-aligns the step column to 58 characters; the others are
        // right-aligned.
        out() << QStringLiteral("  %1  %2  %3  %4  %5\n")
                     .arg(QStringLiteral("step"), -58)
                     .arg(QStringLiteral("on worker"), 10)
                     .arg(QStringLiteral("floor"), 8)
                     .arg(QStringLiteral("on window's thread"), 19)
                     .arg(QStringLiteral("step time"), 10);
        for (const Step &step : steps) {
            // Each field keeps its own maximum over the runs, so one printed row may combine
            // figures from different runs.
            StepStall worst;
            for (int run = 0; run < runs; ++run) {
                const StepStall one = stepStall(db, heartbeat, step.run, step.reset);
                worst.workerStallMs = std::max(worst.workerStallMs, one.workerStallMs);
                worst.floorMs = std::max(worst.floorMs, one.floorMs);
                worst.onThreadStallMs = std::max(worst.onThreadStallMs, one.onThreadStallMs);
                worst.stepMs = std::max(worst.stepMs, one.stepMs);
            }
            // Only the worker stall is checked against the 100 ms target.
            out() << QStringLiteral("  %1  %2  %3  %4  %5   target <= 100 ms: %6\n")
                         .arg(step.name, -58)
                         .arg(worst.workerStallMs, 10, 'f', 1)
                         .arg(worst.floorMs, 8, 'f', 1)
                         .arg(worst.onThreadStallMs, 19, 'f', 1)
                         .arg(worst.stepMs, 10, 'f', 1)
                         .arg(worst.workerStallMs <= 100 ? QStringLiteral("met") : QStringLiteral("MISSED"));
        }
        out() << "\n";

        // Scans one by one into a stocktake that holds them all already.
        timer.restart();
        double slowest = 0;
        for (int i = 1; i <= scans; ++i) {
            QElapsedTimer one;
            one.start();
            // Stepping by 7919 modulo books spreads the numbers over the catalogue: with 100000
            // books, i = 1 gives B-007920. Each is already scanned or listed missing.
            stocktake.scan(QStringLiteral("B-%1").arg(1 + (i * 7919) % books, 6, 10, QLatin1Char('0')));
            slowest = std::max(slowest, one.nsecsElapsed() / 1e6);
        }
        // Whole milliseconds over all scans. The per-scan figure is that total divided by scans.
        const double total = double(timer.elapsed());
        out() << QStringLiteral("%1 scans one by one (Stocktake::scan, one insert each): %2 ms in all, %3 ms a scan, "
                                "slowest %4 ms\n")
                     .arg(scans)
                     .arg(total, 0, 'f', 0)
                     .arg(total / scans, 0, 'f', 2)
                     .arg(slowest, 0, 'f', 1);
    } catch (const std::exception &error) {
        // Any failure during setup, the check or the steps ends the run with exit status 1.
        out() << "failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
