// ferolin-startbench: start-up as the user waits for it. The program is
// started as a process over an installation of a large generated library,
// side by side with ferolin-startbare, a bare Qt program that opens both
// database files and shows an empty main window; each side is timed from the
// moment its process is started to its window's first answer to a ping
// (startprobe.h), with the longest stretch the window then went without
// answering. The program's side also gives when its background reads (the
// catalogue, the pupils) were in, and its memory with the books held; the
// catalogue's against the bare program reading the books on a thread once
// its window shows, from its process's start too.
//   ferolin-startbench [--books N] [--runs N]
//   ferolin-startbench --prepare HOME [--books N]   (the installation alone)

#include "datamodule.h"
#include "firebirdenv.h"
#include "installer.h"
#include "measure.h"
#include "privatefiles.h"
#include "sampledata.h"
#include "startprobe.h"
#include "table.h"
#include "upgrades.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

using namespace Ferolin;
using namespace Ferolin::Bench;

namespace {

// The catalogue's own statement: the books in their titles' index order.
// The bare side keeps them so; the program then puts the few titles that
// open with a quote in place and folds every title for its search.
QString booksSql()
{
    return DataModule::catalogueStatement();
}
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

// One start of a side: every figure in milliseconds from the process's
// start, memory in KiB.
struct Start
{
    double usableMs = 0;
    double longestStallMs = 0;
    QMap<QString, double> milestonesMs; // the program's background reads
    qint64 rssKb = 0;
    qint64 peakKb = 0;
};

// Starts a program and reads its probe's line. The clock starts right before
// the process is made: what the user waits for from the double click on.
Start timeStart(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started = StartProbe::monotonicNs();
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAllStandardError())).toStdString());
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    const auto line = std::find_if(lines.cbegin(), lines.cend(), [](const QByteArray &l) { return l.startsWith("start-probe "); });
    if (line == lines.cend())
        throw std::runtime_error(QStringLiteral("%1 gave no probe line").arg(program).toStdString());
    Start start;
    for (const QByteArray &field : line->mid(12).split(' ')) {
        const qsizetype equals = field.indexOf('=');
        const QByteArray name = field.left(equals);
        const QByteArray value = field.mid(equals + 1);
        if (name == "stall-ms")
            start.longestStallMs = value.toDouble();
        else if (name == "rss-kb")
            start.rssKb = value.toLongLong();
        else if (name == "peak-kb")
            start.peakKb = value.toLongLong();
        else if (name == "usable")
            start.usableMs = double(value.toLongLong() - started) / 1e6;
        else
            start.milestonesMs[QString::fromUtf8(name)] = double(value.toLongLong() - started) / 1e6;
    }
    return start;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

double worst(const QList<double> &values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}

QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

QString ratio(double program, double bare)
{
    return bare > 0 ? QString::number(program / bare, 'f', 2) : QStringLiteral("-");
}

// An installation as the installer and a first start leave it, in HOME's
// Ferolin folder (where the program works when started from elsewhere).
void prepareInstallation(const QString &folder, const SampleSize &size)
{
    QDir().mkpath(folder);
    Setup::createDatabases(folder);
    for (const QString &name : Setup::dataFolders)
        QDir(folder).mkpath(name);
    fillSampleData(folder + Setup::mainDatabaseFile, size);
    {
        // The institution type chosen: else the start asks for it.
        QSqlDatabase db = bareConnection(QStringLiteral("prepare"), folder + Setup::mainDatabaseFile);
        QSqlQuery(db).exec(QStringLiteral("update ver set typ2 = 2"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("prepare"));
    // As the installer leaves them: else the start stops on its notice.
    PrivateFiles::makeInstallationPrivate(folder, Setup::dataFolders);
}

// The bare reads of the two large tables the program reads in the
// background, for reference.
void timeBareReads(const QString &folder, int expectedBooks, QList<double> &books, QList<double> &pupils)
{
    {
        QSqlDatabase main = bareConnection(QStringLiteral("bare-books"), folder + Setup::mainDatabaseFile);
        QElapsedTimer clock;
        clock.start();
        const qsizetype read = fetchRows(main, booksSql()).size();
        books << double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        fetchRows(main, pupilsSql);
        pupils << double(clock.nsecsElapsed()) / 1e6;
        main.close();
        if (read != expectedBooks)
            throw std::runtime_error("the sample lacks books");
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare-books"));
}

} // namespace

int main(int argc, char *argv[])
{
    // As the program's main has it.
    PrivateFiles::restrictNewFiles();
    Firebird::prepareEnvironment();
    QCoreApplication qtApp(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption booksOption(QStringLiteral("books"), QStringLiteral("Books to generate."), QStringLiteral("n"),
                                   QStringLiteral("100000"));
    QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs per side."), QStringLiteral("n"),
                                  QStringLiteral("9"));
    QCommandLineOption prepareOption(QStringLiteral("prepare"),
                                     QStringLiteral("Only make the installation in HOME/Ferolin, for profiling a start."),
                                     QStringLiteral("home"));
    parser.addOptions({booksOption, runsOption, prepareOption});
    parser.process(qtApp);
    if (parser.isSet(prepareOption)) {
        SampleSize size;
        size.books = parser.value(booksOption).toInt();
        try {
            prepareInstallation(parser.value(prepareOption) + QStringLiteral("/Ferolin/"), size);
        } catch (const std::exception &error) {
            out() << "failed: " << error.what() << Qt::endl;
            return 1;
        }
        return 0;
    }
    const int runs = std::max(1, parser.value(runsOption).toInt());

    try {
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/ferolin-startbench-XXXXXX"));
        const QString folder = home.path() + QStringLiteral("/Ferolin/");
        SampleSize size;
        size.books = parser.value(booksOption).toInt();
        prepareInstallation(folder, size);

        // Both sides alike: offscreen, file names in UTF-8 (else the
        // program starts itself again), the same engine lock folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("FEROLIN_START_PROBE"), QStringLiteral("1"));
        const QString binaries = QCoreApplication::applicationDirPath() + QLatin1Char('/');

        QList<double> usable, bare, stalls, bareStalls, catalogueIn, pupilsIn, bareBooksIn, booksBare, pupilsBare, rss,
            peak;
        for (int run = -1; run < runs; ++run) {
            const auto timeProgram = [&] {
                // What the engine made since is private too: else the start
                // stops on its notice.
                PrivateFiles::makeInstallationPrivate(folder, Setup::dataFolders);
                const Start start = timeStart(binaries + QStringLiteral("ferolin"), {}, environment);
                if (run < 0)
                    return;
                usable << start.usableMs;
                stalls << start.longestStallMs;
                catalogueIn << start.milestonesMs.value(QStringLiteral("catalogue"));
                pupilsIn << start.milestonesMs.value(QStringLiteral("pupils"));
                rss << double(start.rssKb) / 1024;
                peak << double(start.peakKb) / 1024;
            };
            const auto timeBare = [&] {
                const Start start = timeStart(binaries + QStringLiteral("ferolin-startbare"),
                                              {folder + Setup::mainDatabaseFile, folder + Setup::planDatabaseFile},
                                              environment);
                if (run < 0)
                    return;
                bare << start.usableMs;
                bareStalls << start.longestStallMs;
            };
            // The bare program reading the books as the program reads its
            // catalogue: from its process's start, on a thread of its own
            // once its window shows.
            const auto timeBareBooks = [&] {
                const Start start = timeStart(binaries + QStringLiteral("ferolin-startbare"),
                                              {folder + Setup::mainDatabaseFile, folder + Setup::planDatabaseFile,
                                               QStringLiteral("--read-books")},
                                              environment);
                if (run >= 0)
                    bareBooksIn << start.milestonesMs.value(QStringLiteral("books"));
            };
            // The order alternates, so that a slow moment falls on both.
            if (run % 2 == 0) {
                timeProgram();
                timeBare();
                timeBareBooks();
            } else {
                timeBareBooks();
                timeBare();
                timeProgram();
            }
            QList<double> books, pupils;
            timeBareReads(folder, size.books, books, pupils);
            if (run >= 0) {
                booksBare << books;
                pupilsBare << pupils;
            }
        }

        out() << size.books << " books, " << size.pupils << " pupils; " << runs
              << " runs, medians; every time from the process's start" << Qt::endl;
        Table table({QStringLiteral("case"), QStringLiteral("program ms"), QStringLiteral("bare ms"),
                     QStringLiteral("ratio")});
        table.addRow({QStringLiteral("window first answering vs a bare Qt program opening both databases, empty window"),
                      ms(median(usable)), ms(median(bare)), ratio(median(usable), median(bare))});
        table.addRow({QStringLiteral("catalogue in vs a bare program's books in on a thread, from the process's start"),
                      ms(median(catalogueIn)), ms(median(bareBooksIn)), ratio(median(catalogueIn), median(bareBooksIn))});
        table.addRow({QStringLiteral("catalogue in (info) vs bare read of the books alone"), ms(median(catalogueIn)),
                      ms(median(booksBare)), ratio(median(catalogueIn), median(booksBare))});
        table.addRow({QStringLiteral("pupils in (info) vs bare read of the pupils alone"), ms(median(pupilsIn)),
                      ms(median(pupilsBare)), ratio(median(pupilsIn), median(pupilsBare))});
        table.print(out());
        out() << "window first answering, fastest: program " << ms(*std::min_element(usable.cbegin(), usable.cend()))
              << " ms, bare " << ms(*std::min_element(bare.cbegin(), bare.cend())) << " ms" << Qt::endl;
        out() << "longest stretch without answering, from the first answer until both background reads were in: "
              << ms(median(stalls)) << " ms (median), " << ms(worst(stalls)) << " ms (worst); the bare window "
              << ms(median(bareStalls)) << " ms (median), " << ms(worst(bareStalls))
              << " ms (worst) in the second after its first answer" << Qt::endl;
        out() << "memory with " << size.books << " books held: " << ms(median(rss)) << " MB resident, "
              << ms(median(peak)) << " MB peak" << Qt::endl;
    } catch (const std::exception &error) {
        out() << "failed: " << error.what() << Qt::endl;
        return 1;
    }
    return 0;
}
