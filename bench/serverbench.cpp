// ferolin-serverbench: the book catalogue of a large library on a Firebird
// server over the loopback network. An embedded installation is filled with
// sample books and moved onto a private server (the move is timed against
// the bare backup and restore of the same files through the services API),
// then qksiazki is opened on a logged-in data module against a bare
// forward-only QSqlQuery over the same connection keeping the same rows;
// last, a book is changed by another computer and the time until this one's
// catalogue is read again is taken. Run it with scripts/serverbench.sh, which starts the private server;
// FEROLIN_TEST_SERVER names that server's folder. Read, never asserted: the
// targets are at most 1.3 times the bare fetch and a refresh within 1 s.

#include "changenotifier.h"
#include "connection.h"
#include "datamodule.h"
#include "dataset.h"
#include "firebirdservices.h"
#include "installer.h"
#include "measure.h"
#include "privateserver.h"
#include "sampledata.h"
#include "servermove.h"
#include "table.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Ferolin;
using namespace Ferolin::Bench;

namespace {

constexpr double targetRatio = 1.3;
const QString booksSql = QStringLiteral("select * from ksiazki order by tytul");

QString ms(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption booksOption(QStringLiteral("books"), QStringLiteral("Books in the catalogue."),
                                         QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs of each side."),
                                        QStringLiteral("N"), QStringLiteral("5"));
    parser.addOptions({booksOption, runsOption});
    parser.process(app);
    SampleSize size;
    size.books = std::max(1, parser.value(booksOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QStringList made;
    try {
        PrivateServer privateServer;
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ferolin-serverbench-XXXXXX"));
        const QString folder = dir.path() + QLatin1Char('/');
        Setup::createDatabases(folder);
        fillSampleData(folder + Setup::mainDatabaseFile, size);

        const Firebird::Services services(privateServer.host(), privateServer.port(), privateServer.sysdba());
        // The floor of the move: the engine's own backup of each file and its
        // restore on the server through the services API, nothing counted.
        QElapsedTimer bare;
        bare.start();
        for (const QString &file : {Setup::mainDatabaseFile, Setup::planDatabaseFile}) {
            const QString backup = dir.filePath(file + QStringLiteral(".fbk"));
            Firebird::Services().backup(folder + file, backup);
            const QString name = privateServer.freshDatabaseName(QStringLiteral("goly"));
            made << name;
            services.restore(backup, name);
            QFile::remove(backup);
        }
        const qint64 bareMoveMs = bare.elapsed();

        const DatabaseLocation target = privateServer.freshLocation();
        made << target.mainDatabase() << target.planDatabase();
        QElapsedTimer moving;
        moving.start();
        moveToServer(folder, target, privateServer.sysdba());
        const qint64 moveMs = moving.elapsed();

        DataModule ndb;
        ndb.setServerLogin(privateServer.sysdba());
        ndb.connectDatabases(folder);
        const QSqlDatabase db = ndb.ZConnection1->sqlDatabase();
        DataSet *books = ndb.qksiazki;
        Rows held;
        const QList<Timing> open =
            compare(runs, {{[&] { books->close(); }, [&] { books->open(); }},
                           {[&] { held.clear(); }, [&] { held = fetchRows(db, booksSql); }},
                           {[] {}, [&] { countRows(db, booksSql); }}});
        if (books->recordCount() != held.size())
            throw std::runtime_error("qksiazki and the bare fetch differ in rows");

        out() << "Books: " << held.size() << " on " << privateServer.host() << ':' << privateServer.port()
              << " (loopback, wire encryption required); " << runs << " runs each\n";
        out() << "Moving the installation onto the server (backup, restore, counts): " << moveMs << " ms\n";
        out() << "  bare service backup + restore of both files, nothing counted: " << bareMoveMs << " ms ("
              << QString::number(bareMoveMs > 0 ? double(moveMs) / bareMoveMs : 0, 'f', 2) << "x)\n\n";
        Table table({QStringLiteral("open qksiazki (order by tytul)"), QStringLiteral("median ms"),
                     QStringLiteral("min ms")});
        table.addRow({QStringLiteral("DataSet qksiazki"), ms(open[0].medianMs), ms(open[0].minMs)});
        table.addRow({QStringLiteral("bare QSqlQuery, rows kept"), ms(open[1].medianMs), ms(open[1].minMs)});
        table.addRow({QStringLiteral("bare QSqlQuery, rows read only"), ms(open[2].medianMs), ms(open[2].minMs)});
        table.print(out());
        const double ratio = open[1].medianMs > 0 ? open[0].medianMs / open[1].medianMs : 0;
        out() << "\nqksiazki / bare fetch (medians): " << QString::number(ratio, 'f', 2) << " (target <= "
              << targetRatio << ")\n";

        // Another computer changes one book; how long until this one's
        // catalogue, read again whole, holds the change.
        books->close();
        ndb.openDataSets(DataModule::Opening::AllNow);
        Connection otherComputer(QStringLiteral("bench-other"));
        otherComputer.setServer(privateServer.host(), privateServer.port(), privateServer.sysdba().user,
                                privateServer.sysdba().password);
        otherComputer.setDatabase(target.mainDatabase());
        otherComputer.connect();
        QList<double> refreshes;
        for (int run = 0; run < runs; ++run) {
            bool refreshed = false;
            const QMetaObject::Connection heard =
                QObject::connect(ndb.changeNotifier(), &ChangeNotifier::dataSetRefreshed, &app,
                                 [&](DataSet *dataSet) { refreshed = refreshed || dataSet == books; });
            otherComputer.execute(QStringLiteral("update ksiazki set tytul = tytul || ? where rid = ?"),
                                  {QStringLiteral(" (zmieniona)"), run + 1});
            QElapsedTimer clock;
            clock.start();
            const QDeadlineTimer deadline(60000);
            while (!refreshed && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            QObject::disconnect(heard);
            if (!refreshed)
                throw std::runtime_error("the catalogue was not read again within 60 s");
            refreshes << clock.nsecsElapsed() / 1e6;
        }
        std::sort(refreshes.begin(), refreshes.end());
        out() << "\nA book changed on another computer -> qksiazki read again here: median "
              << ms(refreshes.at(refreshes.size() / 2)) << " ms, fastest " << ms(refreshes.first())
              << " ms (gathering " << ndb.changeNotifier()->delay() << " ms; target <= 1000 ms)\n";
        out().flush();
        otherComputer.disconnect();
        ndb.changeNotifier()->stop();
        for (DataSet *dataSet : ndb.dataSets())
            dataSet->close();
        ndb.ZConnection1->disconnect();
        ndb.ZConnection2->disconnect();
        for (const QString &name : std::as_const(made))
            if (services.exists(name))
                services.drop(name);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "ferolin-serverbench: %s\n", error.what());
        return 1;
    }
}
