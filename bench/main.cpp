// ferolin-bench: the dataset engine against bare Qt SQL fetches, over a large
// generated database. Times run side by side in this process; memory is
// measured in a child process per side, since a process's peak only grows.

#include "datamodule.h"
#include "firebirdenv.h"
#include "installer.h"
#include "librarysearch.h"
#include "measure.h"
#include "sampledata.h"
#include "table.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using namespace Ferolin;
using namespace Ferolin::Bench;

namespace {

// Shared with the memory probes, so both the time and memory measurements read the same rows in
// the same order.
const QString booksSql = QStringLiteral("select * from ksiazki order by tytul");
// The dataset takes a named parameter, while the bare side below uses the same statement with a
// positional one.
const QString searchSql =
    QStringLiteral("select * from ksiazki where upper(tytul) containing upper(:tytul) order by tytul");
const QString bareSearchSql =
    QStringLiteral("select * from ksiazki where upper(tytul) containing upper(?) order by tytul");
const QString pupilsOfClassSql = QStringLiteral("select * from uczniowie where idu = ?");

// The ratio of DataSet median to bare-fetch median that a same-work case must not exceed. For
// example, 130 ms against 100 ms gives 1.30, which passes.
constexpr double timeTarget = 1.3;
// The target for the typed search's last-key-to-result time, as a ratio to one bare query.
constexpr double typedTarget = 1.5;
// Six letters whose first ones find most of the books.
const QString typedWord = QStringLiteral("wieczn");
// Allowance for the noise of resident-size readings.
constexpr double memoryNoise = 1.02;

// The ways of keeping the books whose memory is measured: the option a child
// process is started with, and the row of the table.
struct MemoryKind
{
    // Passed as the argument of `--memory` to the child process; main accepts only these values.
    QString option;
    QString label;
};
// `printMemory` labels probes by index in this list, and takes index 0 as the dataset and index 1
// as the bare fetch.
const QList<MemoryKind> memoryKinds = {
    {QStringLiteral("dataset"), QStringLiteral("DataSet qksiazki")},
    {QStringLiteral("bare"), QStringLiteral("bare, QList<QList<QVariant>>")},
    {QStringLiteral("records"), QStringLiteral("bare, QList<QSqlRecord> (info)")},
    {QStringLiteral("compact"), QStringLiteral("sketch: a UTF-8 QByteArray a row (info)")},
};

struct TimeCase
{
    QString what;
    QString rows;
    QList<Timing> timings; // the dataset, the bare fetch, reading only
    // False where the two sides do different work: shown for information,
    // with no target.
    bool sameWork = true;
};

// Sizes are in KiB as printed by the child. `peakRestarted` tells whether the peak was reset just
// before the baseline.
struct MemoryProbe
{
    int rows = 0;
    qint64 baseKb = 0;
    qint64 peakKb = 0;
    qint64 afterKb = 0;
    bool peakRestarted = false;

    qint64 peakOverBaseKb() const { return peakKb - baseKb; }
    qint64 heldKb() const { return afterKb - baseKb; }
};

// Throws rather than returns, so a failed check ends the benchmark through main's handler with
// exit code 1.
void require(bool condition, const QString &what)
{
    if (!condition)
        throw std::runtime_error(QStringLiteral("check failed: %1").arg(what).toStdString());
}

// Each case has three sides: the dataset, the bare fetch that keeps the same
// rows, and reading them without keeping any (what the engine and the driver
// cost alone, the floor for any way of keeping rows).
QList<TimeCase> measureTimes(const QString &folder, int runs)
{
    DataModule ndb;
    ndb.connectDatabases(folder);
    const QSqlDatabase db = ndb.ZConnection1->sqlDatabase();
    QList<TimeCase> cases;
    Rows held;
    // Resets and runs nothing; it is the base for read-only sides, which keep no state to reset.
    const Side nothing{[] {}, [] {}};

    DataSet *books = ndb.qksiazki;
    Side readBooks = nothing;
    readBooks.run = [&] { countRows(db, booksSql); };
    // In each round, the dataset's reset closes qksiazki and its run reopens it, while the bare
    // side's reset drops the held rows before fetching again. The result order dataset, bare, read
    // only is the order `printTimes` reads.
    const QList<Timing> open = compare(runs, {{[&] { books->close(); }, [&] { books->open(); }},
                                              {[&] { held.clear(); }, [&] { held = fetchRows(db, booksSql); }},
                                              readBooks});
    // After the last round, each side's run has left its rows in place, so the open dataset and
    // `held` can be compared here.
    require(books->recordCount() == held.size(), QStringLiteral("qksiazki and the bare fetch differ in rows"));
    cases.append({QStringLiteral("a. open qksiazki (order by tytul)"), QString::number(held.size()), open});

    const QStringList searchLines = {searchSql};
    const QList<Parameter> searchParameters = {{QStringLiteral("tytul"), titleSearchText}};
    Side readFound = nothing;
    readFound.run = [&] { countRows(db, bareSearchSql, {titleSearchText}); };
    // Here the reset closes qksiazki, so every run is a requery from closed and not a change of
    // statement on an open set.
    const QList<Timing> search =
        compare(runs, {{[&] { books->close(); }, [&] { books->requery(searchLines, searchParameters); }},
                       {[&] { held.clear(); }, [&] { held = fetchRows(db, bareSearchSql, {titleSearchText}); }},
                       readFound});
    require(books->recordCount() == held.size(), QStringLiteral("the title search and the bare fetch differ in rows"));
    cases.append({QStringLiteral("b. requery title search (\"%1\")").arg(titleSearchText), QString::number(held.size()),
                  search});
    // Frees the books before the pupil case, so that memory does not carry over into it.
    books->close();
    held.clear();

    // The detail keeps every pupil and filters them locally; the bare side
    // fetches each class's pupils as it comes and holds one class at a time.
    // The bare statement is prepared anew for every class, as a fetch on this
    // driver must be to see committed changes.
    DataSet *classes = ndb.tklasy;
    DataSet *pupils = ndb.quczniowie;
    // The pupil detail is opened too, so it follows each move of `classes`.
    classes->open();
    pupils->open();
    QVariantList classIds;
    for (int row = 0; row < classes->recordCount(); ++row)
        classIds << classes->valueAt(row, classes->columnIndex(QStringLiteral("ID")));
    // The move case needs at least two classes; main rejects fewer than two for this reason.
    require(classIds.size() > 1, QStringLiteral("too few classes to move over"));
    const auto eachClassAfterTheFirst = [&](const std::function<void(const QVariant &)> &action) {
        // `action` is copied into the returned closure because the parameter may refer to a
        // temporary that ends before the closure is run. `classIds` outlives every call, so a
        // reference is enough.
        return [&classIds, action] {
            for (qsizetype i = 1; i < classIds.size(); ++i)
                action(classIds.at(i));
        };
    };
    // The dataset's reset returns to the first class, and its run steps through the rest. The bare
    // side's reset fetches the first class's pupils, so both sides start from the same first
    // class.
    const QList<Timing> move = compare(
        runs, {{[&] { classes->first(); }, eachClassAfterTheFirst([&](const QVariant &) { classes->next(); })},
               {[&] { held = fetchRows(db, pupilsOfClassSql, {classIds.first()}); },
                eachClassAfterTheFirst([&](const QVariant &id) { held = fetchRows(db, pupilsOfClassSql, {id}); })},
               {[] {}, eachClassAfterTheFirst([&](const QVariant &id) { countRows(db, pupilsOfClassSql, {id}); })}});
    classes->first();
    int shownPupils = 0;
    // Walks the classes again and checks that the detail holds exactly the pupils the bare
    // statement finds for each one. `classes->next()` advances together with `i`.
    for (int i = 0; i < classIds.size(); ++i, classes->next()) {
        require(pupils->recordCount() == fetchRows(db, pupilsOfClassSql, {classIds.at(i)}).size(),
                QStringLiteral("quczniowie and the bare fetch differ for class %1").arg(classIds.at(i).toString()));
        shownPupils += pupils->recordCount();
    }
    // The timings cover every class after the first. For example, 300 classes give 299 moves, so a
    // median of 29.9 ms becomes 0.1 ms a move.
    const int moves = int(classIds.size()) - 1;
    QList<Timing> perMove;
    for (const Timing &timing : move)
        perMove << Timing{timing.medianMs / moves, timing.minMs / moves};
    // The move filters the pupils held; the bare side asks the database for
    // each class: not the same work, so no target.
    cases.append({QStringLiteral("c. move tklasy, per class (%1 moves): held filter vs a query per class").arg(moves),
                  QStringLiteral("%1 avg").arg(double(shownPupils) / classIds.size(), 0, 'f', 1), perMove, false});
    return cases;
}

// The child side of a memory measurement: fetches the books one way, holds
// them, and prints "rows baseline peak after peak-restarted", sizes in KiB.
int runMemoryProbe(const QString &kind, const QString &folder)
{
    DataModule ndb;
    ndb.connectDatabases(folder);
    const QSqlDatabase db = ndb.ZConnection1->sqlDatabase();
    // The engine's page cache and the code are in place before the baseline.
    countRows(db, booksSql);
    const bool restarted = restartPeak();
    const ResidentMemory base = residentMemory();

    // All four containers are declared before the branch, so whichever is filled stays held until
    // after the `after` reading.
    Rows rows;
    QList<QSqlRecord> records;
    QList<QByteArray> compactRows;
    int count = 0;
    if (kind == QLatin1String("dataset")) {
        ndb.qksiazki->open();
        count = ndb.qksiazki->recordCount();
    } else if (kind == QLatin1String("bare")) {
        rows = fetchRows(db, booksSql);
        count = int(rows.size());
    } else if (kind == QLatin1String("records")) {
        records = fetchRecords(db, booksSql);
        count = int(records.size());
    } else {
        compactRows = fetchCompactRows(db, booksSql);
        count = int(compactRows.size());
    }
    const ResidentMemory after = residentMemory();
    // The child prints exactly five fields. `probeMemory` reads them in this order.
    out() << count << ' ' << base.currentKb << ' ' << after.peakKb << ' ' << after.currentKb << ' '
          << (restarted ? 1 : 0) << Qt::endl;
    return 0;
}

MemoryProbe probeMemory(const QString &kind, const QString &folder)
{
    QProcess process;
    // The child's stderr passes through to this process, while its stdout is captured for parsing.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--memory"), kind, QStringLiteral("--folder"), folder});
    // Waits with no time limit. A crash or a nonzero exit becomes an exception naming the kind.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("the memory measurement of %1 failed").arg(kind).toStdString());
    // Only the last line of the child's output is parsed, so earlier output from the child does
    // not break the reading.
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    require(fields.size() == 5, QStringLiteral("unreadable memory measurement of %1").arg(kind));
    return {fields.at(0).toInt(), fields.at(1).toLongLong(), fields.at(2).toLongLong(), fields.at(3).toLongLong(),
            fields.at(4) == "1"};
}

QString milliseconds(double ms)
{
    // Values under 10 ms get three decimals and the rest get one. For example, 2.5 prints "2.500"
    // and 12.34 prints "12.3".
    return QString::number(ms, 'f', ms < 10 ? 3 : 1);
}

QString megabytes(qint64 kb)
{
    // Converts KiB to MiB with one decimal. For example, 153600 KiB prints "150.0".
    return QString::number(kb / 1024.0, 'f', 1);
}

QString verdict(bool pass)
{
    return pass ? QStringLiteral("PASS") : QStringLiteral("MISS");
}

void printTimes(const QList<TimeCase> &cases, int runs)
{
    out() << "\nTime, " << runs << " runs each after a warm-up (median / fastest, ms)\n";
    Table table({QStringLiteral("case"), QStringLiteral("rows"), QStringLiteral("DataSet"),
                 QStringLiteral("bare fetch"), QStringLiteral("ratio"), QStringLiteral("target"),
                 QStringLiteral("result"), QStringLiteral("read only (info)")});
    const auto cell = [](const Timing &timing) {
        return milliseconds(timing.medianMs) + QStringLiteral(" / ") + milliseconds(timing.minMs);
    };
    for (const TimeCase &c : cases) {
        // The ratio uses medians, with the dataset on top, so below 1 means the dataset was
        // faster.
        const double ratio = c.timings.at(0).medianMs / c.timings.at(1).medianMs;
        table.addRow({c.what, c.rows, cell(c.timings.at(0)), cell(c.timings.at(1)), QString::number(ratio, 'f', 2),
                      c.sameWork ? QStringLiteral("<= %1").arg(timeTarget, 0, 'f', 2)
                                 : QStringLiteral("(info: different work)"),
                      c.sameWork ? verdict(ratio <= timeTarget) : QString(), cell(c.timings.at(2))});
    }
    table.print(out());
    out() << "bare fetch: a forward-only QSqlQuery kept as QList<QList<QVariant>>, text blobs decoded;\n"
             "read only: the same rows read through QSqlQuery and none kept (engine and driver alone).\n";
}

void printTypedSearch(const TypedSearch &typed)
{
    out() << "\nTitle search typed key by key: \"" << typed.word << "\", a key every " << typed.keyIntervalMs
          << " ms (median of the runs)\n";
    Table table({QStringLiteral("way"), QStringLiteral("searches"), QStringLiteral("last key to result, ms"),
                 QStringLiteral("one bare query, ms"), QStringLiteral("ratio"), QStringLiteral("target"),
                 QStringLiteral("result")});
    const double bare = typed.bareQuery.medianMs;
    // Each way is measured against one bare query's median. Only the coalesced way has a target;
    // the every-key way is shown for information.
    const auto row = [&](const QString &way, int searches, double ms, bool targeted) {
        const double ratio = ms / bare;
        table.addRow({way, QString::number(searches), milliseconds(ms), milliseconds(bare),
                      QString::number(ratio, 'f', 2), targeted ? QStringLiteral("<= 1.50") : QStringLiteral("(info)"),
                      targeted ? verdict(ratio <= typedTarget) : QString()});
    };
    row(QStringLiteral("typed, a newer key dropping the unfinished search (the program)"), typed.coalescedSearches,
        typed.coalescedLastKeyToResultMs, true);
    row(QStringLiteral("every key searched in turn"), typed.eachKeySearches, typed.eachKeyLastKeyToResultMs, false);
    table.print(out());
    out() << "Title list of " << typed.titles << " books filled from the open qksiazki (its rows taken, texts made "
             "as the list shows them): "
          << milliseconds(typed.titleListMs) << " ms; every title copied into a list of texts, as it was filled before: "
          << milliseconds(typed.bareTitlesMs) << " ms (info: a read of the held rows, not of the database)\n";
}

void printMemory(const QList<MemoryProbe> &probes, qint64 rawBytes)
{
    const double rawKb = rawBytes / 1024.0;
    // Shows a size in MB with its multiple of the raw text. For example, 150 MB held against 50 MB
    // of raw text shows "(3.0x)".
    const auto withMultiple = [rawKb](qint64 kb) {
        return megabytes(kb) + QStringLiteral(" (%1x)").arg(kb / rawKb, 0, 'f', 1);
    };
    out() << "\nMemory of opening the books, each side in a process of its own (MB; x = multiple of the raw text)\n";
    Table table({QStringLiteral("kind"), QStringLiteral("rows"), QStringLiteral("baseline"),
                 QStringLiteral("peak VmHWM"), QStringLiteral("peak over baseline"),
                 QStringLiteral("held after fetch")});
    for (int i = 0; i < probes.size(); ++i) {
        const MemoryProbe &p = probes.at(i);
        table.addRow({memoryKinds.at(i).label, QString::number(p.rows), megabytes(p.baseKb), megabytes(p.peakKb),
                      withMultiple(p.peakOverBaseKb()), withMultiple(p.heldKb())});
    }
    table.print(out());
    // Only the first probe's flag is checked.
    if (!probes.first().peakRestarted)
        out() << "(the kernel refused to reset VmHWM: peaks include the warm-up)\n";

    const MemoryProbe &dataSet = probes.at(0);
    const MemoryProbe &bare = probes.at(1);
    // The noise allowance prints as a percentage: (1.02 - 1) * 100 rounds to 2.
    out() << "\nMemory targets (DataSet <= bare fetch, within " << qRound((memoryNoise - 1) * 100)
          << "% noise)\n";
    Table targets({QStringLiteral("measure"), QStringLiteral("DataSet"), QStringLiteral("bare fetch"),
                   QStringLiteral("result")});
    targets.addRow({QStringLiteral("peak over baseline"), megabytes(dataSet.peakOverBaseKb()),
                    megabytes(bare.peakOverBaseKb()),
                    verdict(dataSet.peakOverBaseKb() <= bare.peakOverBaseKb() * memoryNoise)});
    targets.addRow({QStringLiteral("held after fetch"), megabytes(dataSet.heldKb()), megabytes(bare.heldKb()),
                    verdict(dataSet.heldKb() <= bare.heldKb() * memoryNoise)});
    targets.print(out());
}

int runBenchmark(const SampleSize &size, int runs)
{
    // The folder and the databases made in it are removed when `dir` goes out of scope at the end
    // of this function.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ferolin-bench-XXXXXX"));
    require(dir.isValid(), QStringLiteral("cannot make a temporary folder"));
    // The trailing slash lets file names such as `Setup::mainDatabaseFile` be appended directly.
    const QString folder = dir.path() + QLatin1Char('/');

    out() << "Ferolin benchmark: the dataset engine against bare Qt SQL fetches (Qt " << qVersion()
          << ", QIBASE, embedded Firebird)\n";
    out() << "Generating " << size.books << " books, " << size.pupils << " pupils in " << size.classes
          << " classes in " << folder << " ..." << Qt::endl;
    Setup::createDatabases(folder);
    const SampleReport sample = fillSampleData(folder + Setup::mainDatabaseFile, size);
    out() << "Generated: books in " << QString::number(sample.booksMs / 1000.0, 'f', 1) << " s ("
          << qRound(size.books * 1000.0 / qMax<qint64>(sample.booksMs, 1)) << " rows/s), classes and pupils in "
          << QString::number(sample.pupilsMs / 1000.0, 'f', 1) << " s\n";
    out() << "Raw text of the books (UTF-8 bytes of every text value): " << QString::number(sample.bookTextBytes / 1048576.0, 'f', 1)
          << " MB (" << sample.bookTextBytes / size.books << " bytes a row)" << Qt::endl;

    QList<TimeCase> cases = measureTimes(folder, runs);
    // Library search cases join the time table with the default `sameWork`, so each gets a target
    // and a verdict.
    for (const LibraryCase &library : measureLibrarySearches(folder, runs))
        cases.append({library.what, library.rows, library.timings});
    const TypedSearch typed = measureTypedTitleSearch(folder, typedWord, 100, runs);
    QList<MemoryProbe> probes;
    // Each probe runs in its own child process, in the order of `memoryKinds`, which is the order
    // `printMemory` labels them by.
    for (const MemoryKind &kind : memoryKinds)
        probes << probeMemory(kind.option, folder);

    // All printing waits until every measurement has finished, so output does not fall inside a
    // timed stretch.
    printTimes(cases, runs);
    printTypedSearch(typed);
    printMemory(probes, sample.bookTextBytes);
    out() << "\nTargets are information only; timings on a shared machine vary." << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ferolin-bench"));
    Firebird::prepareEnvironment();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the dataset engine against bare Qt SQL fetches."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs per case."),
                                        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption booksOption(QStringLiteral("books"), QStringLiteral("Books to generate."),
                                         QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption pupilsOption(QStringLiteral("pupils"), QStringLiteral("Pupils to generate."),
                                          QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption classesOption(QStringLiteral("classes"), QStringLiteral("Classes to generate."),
                                           QStringLiteral("n"), QStringLiteral("300"));
    QCommandLineOption memoryOption(QStringLiteral("memory"), QStringLiteral("Child side of a memory measurement."),
                                    QStringLiteral("kind"));
    QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Installation folder to measure."),
                                    QStringLiteral("folder"));
    memoryOption.setFlags(QCommandLineOption::HiddenFromHelp);
    folderOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({runsOption, booksOption, pupilsOption, classesOption, memoryOption, folderOption});
    parser.process(app);

    try {
        // In the hidden child mode, the process measures one kind of memory and prints one line.
        // It exits with code 2 through `showHelp` when the kind is unknown or `--folder` is
        // missing.
        if (parser.isSet(memoryOption)) {
            const QString kind = parser.value(memoryOption);
            const bool known = std::any_of(memoryKinds.cbegin(), memoryKinds.cend(),
                                           [&](const MemoryKind &k) { return k.option == kind; });
            if (!known || !parser.isSet(folderOption))
                parser.showHelp(2);
            return runMemoryProbe(kind, parser.value(folderOption));
        }
        SampleSize size;
        // A value that is not a number reads as 0, which the check below rejects.
        size.books = parser.value(booksOption).toInt();
        size.pupils = parser.value(pupilsOption).toInt();
        size.classes = parser.value(classesOption).toInt();
        const int runs = parser.value(runsOption).toInt();
        // At least two classes are needed because the move case steps from the first class to the
        // others.
        if (size.books < 1 || size.pupils < 1 || size.classes < 2 || runs < 1)
            parser.showHelp(2);
        return runBenchmark(size, runs);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "ferolin-bench: %s\n", error.what());
        return 1;
    }
}
