// ferolin-backupbench: a backup of a large installation (100,000 books)
// with its verification, against a plain copy of the same files; the size of
// the backup; and how long the thread that writes the databases is held by
// the backup's first step (the rest runs on a worker thread).

#include "backup.h"
#include "firebirdenv.h"
#include "installer.h"
#include "sampledata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Ferolin;

namespace {

// Sums file sizes below path by recursing into each subfolder; a missing or empty folder gives 0.
// NoDotAndDotDot keeps the recursion from re-entering the folder itself or its parent.
qint64 folderSize(const QString &path)
{
    qint64 total = 0;
    for (const QFileInfo &entry : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        total += entry.isDir() ? folderSize(entry.filePath()) : entry.size();
    }
    return total;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Firebird::prepareEnvironment();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures making and verifying a backup of a large installation."));
    parser.addHelpOption();
    const QCommandLineOption booksOption(QStringLiteral("books"), QStringLiteral("Books to generate."),
                                         QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed backups."), QStringLiteral("n"),
                                        QStringLiteral("3"));
    parser.addOptions({booksOption, runsOption});
    parser.process(app);

    try {
        QTemporaryDir installation;
        QTemporaryDir backups;
        Setup::createDatabases(installation.path());
        // Three hundred files of 2000 bytes each (600,000 bytes, 0.6 MB) under "plany" add
        // non-database files to the installation.
        QDir(installation.path()).mkdir(QStringLiteral("plany"));
        for (int id = 1; id <= 300; ++id) {
            QFile plan(QDir(installation.path()).filePath(QStringLiteral("plany/%1").arg(id)));
            plan.open(QIODevice::WriteOnly);
            plan.write(QByteArray(2000, 'x'));
        }
        Bench::SampleSize size;
        size.books = parser.value(booksOption).toInt();
        Bench::fillSampleData(QDir(installation.path()).filePath(QStringLiteral("dyrdb.gdb")), size);
        const QString folder = installation.path() + QLatin1Char('/');
        // Measured after the sample data and plans are written, so the printed size covers
        // everything generated.
        const qint64 sourceBytes = folderSize(installation.path());
        std::printf("installation: %d books, %.1f MB\n", size.books, sourceBytes / 1e6);

        // A non-numeric or zero --runs gives toInt() of 0, so no timed runs happen and only the
        // installation line prints.
        for (int run = 0; run < parser.value(runsOption).toInt(); ++run) {
            // The yardstick: the same files copied plainly (the engine idle).
            QTemporaryDir plain;
            QElapsedTimer timer;
            timer.start();
            // Only the database files are copied, into a new folder each run, since QFile::copy
            // does not overwrite an existing target.
            for (const QString &name : Backup::databaseFiles)
                QFile::copy(QDir(folder).filePath(name), QDir(plain.path()).filePath(name));
            const qint64 plainMs = timer.elapsed();

            timer.restart();
            // Each run is stamped one second later than the one before, so no two runs share a
            // time.
            const QDateTime at = QDateTime::currentDateTime().addSecs(run);
            // Constructing the run is the first step, timed alone as momentMs.
            Backup::Run backup(folder, backups.path(), at, 0);
            const qint64 momentMs = timer.elapsed();
            qint64 copiedMs = 0;
            // The first progress report at or above 50 percent marks the end of the copy. The
            // timer was not restarted, so copiedMs includes momentMs. If no report reaches 50,
            // copiedMs stays 0 and the whole backup is counted as verification.
            const Backup::Item item = backup.finish([&](int percent, const QString &) {
                if (percent >= 50 && copiedMs == 0)
                    copiedMs = timer.elapsed();
            });
            const qint64 totalMs = timer.elapsed();
            std::printf("run %d: plain copy %lld ms | backup %lld ms (first step on the writing thread %lld ms, "
                        "copy %lld ms, verification %lld ms) | backup size %.1f MB\n",
                        run + 1, plainMs, totalMs, momentMs, copiedMs, totalMs - copiedMs, item.size / 1e6);
            // Removing each backup keeps the backups folder from growing across runs.
            QDir(item.path).removeRecursively();
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
