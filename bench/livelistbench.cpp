// ferolin-livelistbench: how long a change committed on one computer takes
// to show in the other's list, both on one Firebird server: the time from
// the commit returning on the first data module to the second one's staff
// list holding the new row. Run it with scripts/livelistbench.sh, which
// starts a private server for it; FEROLIN_TEST_SERVER names that server's
// folder. Read, never asserted: the target is a median of at most 1 s.

#include "changenotifier.h"
#include "datamodule.h"
#include "privateserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Ferolin;

namespace {

constexpr double targetMs = 1000;


} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Commits measured."),
                                        QStringLiteral("N"), QStringLiteral("30"));
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Rows in the list beforehand."),
                                        QStringLiteral("N"), QStringLiteral("1000"));
    parser.addOptions({runsOption, rowsOption});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int rows = std::max(0, parser.value(rowsOption).toInt());

    QTextStream out(stdout);
    try {
        ServerInstallation installation;
        auto secretary = openedDataModule(installation);
        auto head = openedDataModule(installation);
        for (int i = 0; i < rows; ++i)
            secretary->ZConnection1->execute(QStringLiteral("insert into pracownicy (nazwisko) values (?)"),
                                             {QStringLiteral("Pracownik %1").arg(i, 6, 10, QLatin1Char('0'))});
        DataSet *list = head->qpracow;
        const QDeadlineTimer settle(10000);
        while (list->recordCount() < rows && !settle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

        QList<double> times;
        for (int run = 0; run < runs; ++run) {
            const int before = list->recordCount();
            QElapsedTimer clock;
            secretary->ZConnection1->execute(QStringLiteral("insert into pracownicy (nazwisko) values (?)"),
                                             {QStringLiteral("Nowy %1").arg(run)});
            clock.start();
            const QDeadlineTimer deadline(10000);
            while (list->recordCount() == before && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            if (list->recordCount() == before) {
                out << "Lista nie odświeżyła się w ciągu 10 s.\n";
                return 1;
            }
            times << clock.nsecsElapsed() / 1e6;
        }
        std::sort(times.begin(), times.end());
        const double median = times.at(times.size() / 2);
        out << QStringLiteral("Commit on one computer -> list refreshed on the other (%1 rows, %2 runs, "
                              "gathering %3 ms)\n")
                   .arg(rows)
                   .arg(runs)
                   .arg(head->changeNotifier()->delay());
        out << QStringLiteral("  median %1 ms, fastest %2 ms, slowest %3 ms; target <= %4 ms: %5\n")
                   .arg(median, 0, 'f', 1)
                   .arg(times.first(), 0, 'f', 1)
                   .arg(times.last(), 0, 'f', 1)
                   .arg(targetMs, 0, 'f', 0)
                   .arg(median <= targetMs ? QStringLiteral("met") : QStringLiteral("MISSED"));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
