// ferolin-startbench: start-up to a usable main window over a large generated
// library, side by side with a bare program reading the same small tables
// (both databases connected, every list but the catalogue and the pupils
// fetched); the catalogue's and the pupils' reads in the background after it, how long the window then went
// without answering, and the process's memory with the books held. The
// catalogue is also read again alone, against a bare attach and forward-only
// read of the same statement's rows into memory.
//   ferolin-startbench [--books N] [--runs N]

#include "application.h"
#include "collation.h"
#include "datamodule.h"
#include "firebirdenv.h"
#include "installer.h"
#include "measure.h"
#include "privatefiles.h"
#include "sampledata.h"
#include "table.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <stdexcept>

using namespace Ferolin;
using namespace Ferolin::Bench;

namespace {

// What start-up reads besides the catalogue and the pupils (both read in the
// background), statement by statement as the data module opens its datasets.
const QStringList smallMainTables = {
    QStringLiteral("select * from new_table"),   QStringLiteral("select * from szkola"),
    QStringLiteral("select * from org"),         QStringLiteral("select * from org"),
    QStringLiteral("select * from wydawnictwa order by wydawnictwo"),
    QStringLiteral("select * from autorzy order by autor"),
    QStringLiteral("select * from pracownicy order by nazwisko"),
    QStringLiteral("select * from klasy"),
    QStringLiteral("select * from bhp"),         QStringLiteral("select * from posiedzenia"),
    QStringLiteral("select * from remonty"),     QStringLiteral("select * from planl"),
    QStringLiteral("select * from slprzedmioty"), QStringLiteral("select * from planl"),
    QStringLiteral("select * from ver"),
};
const QStringList smallPlanTables = {QStringLiteral("select * from plang"), QStringLiteral("select * from godziny")};
// The catalogue's own statement: the titles ordered as the program orders
// them (an opening quote passed over).
// (A function: the marks it names are not made yet while statics are.)
QString booksSql()
{
    return QStringLiteral("select * from ksiazki order by ") + orderedBy(QStringLiteral("tytul"));
}
// The same rows in the order of the titles' index: no sort at all.
const QString booksByIndexSql = QStringLiteral("select * from ksiazki order by tytul");
const QString pupilsSql = QStringLiteral("select * from uczniowie order by nazwisko");

QSqlDatabase bareConnection(const QString &name, const QString &file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    db.setDatabaseName(file);
    db.setUserName(QString::fromUtf16(Firebird::userName));
    db.setPassword(QString::fromUtf16(Firebird::password));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    return db;
}

// The bare floor: both files connected, the small tables fetched and kept;
// each statement's time goes to spent (by statement), to show what start-up
// still reads.
void bareStart(const QString &folder, QList<Rows> &kept, QMap<QString, QList<double>> *spent = nullptr)
{
    {
        QSqlDatabase main = bareConnection(QStringLiteral("bare-main"), folder + Setup::mainDatabaseFile);
        QSqlDatabase plan = bareConnection(QStringLiteral("bare-plan"), folder + QStringLiteral("bazadyrplan.fdb"));
        const auto fetch = [&](QSqlDatabase &db, const QString &sql) {
            QElapsedTimer clock;
            clock.start();
            kept << fetchRows(db, sql);
            if (spent)
                (*spent)[sql] << double(clock.nsecsElapsed()) / 1e6;
        };
        for (const QString &sql : smallMainTables)
            fetch(main, sql);
        for (const QString &sql : smallPlanTables)
            fetch(plan, sql);
        main.close();
        plan.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare-main"));
    QSqlDatabase::removeDatabase(QStringLiteral("bare-plan"));
}

// The catalogue read to its end with the event loop running; the longest
// gap between two turns of a 5 ms timer is how long the window did not
// answer meanwhile (the hand-over of the rows included).
struct CatalogueIn
{
    double ms = 0;
    double longestStallMs = 0;
    // The gap that held the hand-over: the rows given to the book list, the
    // grid told, what waited for the books run.
    double handOverStallMs = 0;
    // The longest gap with the window idle afterwards: what the machine
    // alone costs the loop.
    double idleStallMs = 0;
    // The pupils in, from the start.
    double pupilsMs = 0;
};

CatalogueIn waitForCatalogue(const Application &app, const QElapsedTimer &sinceStart)
{
    const BackgroundRead *read = app.ndb->catalogueRead();
    QElapsedTimer gap;
    gap.start();
    double longest = 0;
    bool handedOver = false;
    double handOver = -1;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const double waited = double(gap.nsecsElapsed()) / 1e6;
        longest = std::max(longest, waited);
        if (handedOver && handOver < 0)
            handOver = waited;
        gap.restart();
    });
    const QMetaObject::Connection ready =
        QObject::connect(read, &BackgroundRead::ready, [&] { handedOver = true; });
    ticks.start();
    const BackgroundRead *pupils = app.ndb->pupilsRead();
    double pupilsMs = -1;
    while (read->isReading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (pupilsMs < 0 && !pupils->isReading())
            pupilsMs = double(sinceStart.nsecsElapsed()) / 1e6;
    }
    const double inMs = double(sinceStart.nsecsElapsed()) / 1e6;
    while (pupils->isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (pupilsMs < 0)
        pupilsMs = double(sinceStart.nsecsElapsed()) / 1e6;
    if (pupils->state() != BackgroundRead::State::Ready)
        throw std::runtime_error(QStringLiteral("the pupils were not read: %1").arg(pupils->failure()).toStdString());
    // The hand-over's own turn ends before the next tick.
    QElapsedTimer cap;
    cap.start();
    while (handOver < 0 && read->state() == BackgroundRead::State::Ready && cap.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QObject::disconnect(ready);
    if (read->state() != BackgroundRead::State::Ready)
        throw std::runtime_error(QStringLiteral("the catalogue was not read: %1").arg(read->failure()).toStdString());
    // The floor: the same ticks with the window idle, for a second.
    double idle = 0;
    QObject::disconnect(&ticks, nullptr, nullptr, nullptr);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        idle = std::max(idle, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    });
    gap.restart();
    QElapsedTimer second;
    second.start();
    while (second.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return {inMs, longest, handOver, idle, pupilsMs};
}

// The catalogue closed and read again in the background with the window
// idle, as after a reconnection: from the start of the read to the rows
// handed over (the list filled, what waited for them run).
double readCatalogueAgain(const Application &app)
{
    BackgroundRead *read = app.ndb->catalogueRead();
    app.ndb->qksiazki->close();
    QElapsedTimer clock;
    clock.start();
    read->start();
    while (read->isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double spent = double(clock.nsecsElapsed()) / 1e6;
    if (read->state() != BackgroundRead::State::Ready)
        throw std::runtime_error(QStringLiteral("the catalogue was not read again: %1").arg(read->failure()).toStdString());
    return spent;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

// The child side of the memory measurement: the program started and the
// catalogue in; prints "books rss-kb peak-kb".
int runMemoryProbe(const QString &folder)
{
    PrivateFiles::makeInstallationPrivate(folder, Setup::dataFolders);
    Application app(folder);
    app.start();
    QElapsedTimer since;
    since.start();
    waitForCatalogue(app, since);
    const ResidentMemory memory = residentMemory();
    out() << app.ndb->qksiazki->recordCount() << ' ' << memory.currentKb << ' ' << memory.peakKb << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program's main has it.
    PrivateFiles::restrictNewFiles();
    Firebird::prepareEnvironment();
    QApplication qtApp(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption booksOption(QStringLiteral("books"), QStringLiteral("Books to generate."), QStringLiteral("n"),
                                   QStringLiteral("100000"));
    QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs per side."), QStringLiteral("n"),
                                  QStringLiteral("5"));
    QCommandLineOption memoryOption(QStringLiteral("memory"), QStringLiteral("Internal: the memory probe."));
    QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Internal: the installation."),
                                    QStringLiteral("path"));
    parser.addOptions({booksOption, runsOption, memoryOption, folderOption});
    parser.process(qtApp);
    if (parser.isSet(memoryOption))
        return runMemoryProbe(parser.value(folderOption));
    const int runs = std::max(1, parser.value(runsOption).toInt());

    try {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ferolin-startbench-XXXXXX"));
        const QString folder = dir.path() + QLatin1Char('/');
        Setup::createDatabases(folder);
        for (const QString &name : Setup::dataFolders)
            QDir(folder).mkpath(name);
        SampleSize size;
        size.books = parser.value(booksOption).toInt();
        fillSampleData(folder + Setup::mainDatabaseFile, size);
        {
            QSqlDatabase db = bareConnection(QStringLiteral("prepare"), folder + Setup::mainDatabaseFile);
            QSqlQuery(db).exec(QStringLiteral("update ver set typ2 = 2"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("prepare"));
        // As the installer leaves them: else the start stops on its notice.
        PrivateFiles::makeInstallationPrivate(folder, Setup::dataFolders);

        QList<double> usable, bare, booksBare, pupilsBare, catalogueIn, pupilsIn, stalls, handOvers, idles, readAgain, booksByIndex;
        QMap<QString, QList<double>> statements;
        for (int run = -1; run < runs; ++run) {
            // The order alternates, so that a slow moment falls on both.
            const auto timeProgram = [&] {
                // What the engine made since is private too: else the start
                // stops on its notice.
                PrivateFiles::makeInstallationPrivate(folder, Setup::dataFolders);
                QElapsedTimer clock;
                clock.start();
                auto app = std::make_unique<Application>(folder);
                app->start();
                const double usableMs = double(clock.nsecsElapsed()) / 1e6;
                const CatalogueIn in = waitForCatalogue(*app, clock);
                const double againMs = readCatalogueAgain(*app);
                app.reset();
                if (run >= 0) {
                    usable << usableMs;
                    catalogueIn << in.ms;
                    pupilsIn << in.pupilsMs;
                    stalls << in.longestStallMs;
                    handOvers << in.handOverStallMs;
                    idles << in.idleStallMs;
                    readAgain << againMs;
                }
            };
            const auto timeBare = [&] {
                QList<Rows> kept;
                QElapsedTimer clock;
                clock.start();
                bareStart(folder, kept, run >= 0 ? &statements : nullptr);
                if (run >= 0)
                    bare << double(clock.nsecsElapsed()) / 1e6;
            };
            if (run % 2 == 0) {
                timeProgram();
                timeBare();
            } else {
                timeBare();
                timeProgram();
            }
            // What start-up used to wait for: the catalogue read bare into
            // memory, its attachment included as the worker's is.
            QElapsedTimer clock;
            clock.start();
            QSqlDatabase main = bareConnection(QStringLiteral("bare-books"), folder + Setup::mainDatabaseFile);
            const int books = int(fetchRows(main, booksSql()).size());
            if (run >= 0)
                booksBare << double(clock.nsecsElapsed()) / 1e6;
            clock.restart();
            fetchRows(main, booksByIndexSql);
            if (run >= 0)
                booksByIndex << double(clock.nsecsElapsed()) / 1e6;
            clock.restart();
            fetchRows(main, pupilsSql);
            if (run >= 0)
                pupilsBare << double(clock.nsecsElapsed()) / 1e6;
            main.close();
            main = {};
            QSqlDatabase::removeDatabase(QStringLiteral("bare-books"));
            if (books != size.books)
                throw std::runtime_error("the sample lacks books");
        }

        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--memory"), QStringLiteral("--folder"), folder});
        if (!probe.waitForFinished(-1) || probe.exitCode() != 0)
            throw std::runtime_error("the memory probe failed");
        const QList<QByteArray> fields = probe.readAllStandardOutput().trimmed().split('\n').last().split(' ');
        if (fields.size() != 3)
            throw std::runtime_error("unreadable memory probe");

        out() << size.books << " books, " << size.pupils << " pupils; " << runs << " runs, medians" << Qt::endl;
        Table table({QStringLiteral("case"), QStringLiteral("program ms"), QStringLiteral("bare ms"),
                     QStringLiteral("ratio")});
        table.addRow({QStringLiteral("start-up to a usable main window vs bare read of the small tables"),
                      ms(median(usable)), ms(median(bare)), QString::number(median(usable) / median(bare), 'f', 2)});
        table.addRow({QStringLiteral("catalogue in, from the start (info) vs bare read of the same books, same statement"),
                      ms(median(catalogueIn)), ms(median(booksBare)),
                      QString::number(median(catalogueIn) / median(booksBare), 'f', 2)});
        table.addRow({QStringLiteral("catalogue read again in the background (started to rows handed over) vs the same bare read"),
                      ms(median(readAgain)), ms(median(booksBare)),
                      QString::number(median(readAgain) / median(booksBare), 'f', 2)});
        table.addRow({QStringLiteral("  (info) the same against a bare read of the books in the titles' index order"),
                      ms(median(readAgain)), ms(median(booksByIndex)),
                      QString::number(median(readAgain) / median(booksByIndex), 'f', 2)});
        table.addRow({QStringLiteral("pupils in, from the start (info) vs bare read of the pupils"),
                      ms(median(pupilsIn)), ms(median(pupilsBare)),
                      QString::number(median(pupilsIn) / median(pupilsBare), 'f', 2)});
        table.print(out());
        out() << "longest stretch without answering while the catalogue was read: " << ms(median(stalls))
              << " ms (median), " << ms(*std::max_element(stalls.cbegin(), stalls.cend())) << " ms (worst)" << Qt::endl;
        out() << "of which the hand-over of the books (rows, grid, title list): " << ms(median(handOvers))
              << " ms (median), " << ms(*std::max_element(handOvers.cbegin(), handOvers.cend()))
              << " ms (worst); target <= 50 ms" << Qt::endl;
        out() << "the same loop idle afterwards (the floor of stalls on this machine): " << ms(median(idles))
              << " ms (median); hand-over / floor " << QString::number(median(handOvers) / median(idles), 'f', 2)
              << ", longest stall / floor " << QString::number(median(stalls) / median(idles), 'f', 2) << Qt::endl;
        out() << "what the bare floor reads, statement by statement (median ms; those over 5 ms):" << Qt::endl;
        for (auto it = statements.cbegin(); it != statements.cend(); ++it) {
            if (median(it.value()) > 5)
                out() << "  " << ms(median(it.value())) << "  " << it.key() << Qt::endl;
        }
        out() << "memory with " << fields.at(0) << " books held: " << fields.at(1).toLongLong() / 1024 << " MB resident, "
              << fields.at(2).toLongLong() / 1024 << " MB peak" << Qt::endl;
    } catch (const std::exception &error) {
        out() << "failed: " << error.what() << Qt::endl;
        return 1;
    }
    return 0;
}
