// ferolin-serverbench: the book catalogue of a large library on a Firebird
// server over the loopback network. An embedded installation is filled with
// sample books and moved onto a private server (the move is timed against
// the bare backup and restore of the same files through the services API),
// then qksiazki is opened on a logged-in data module against a bare
// forward-only QSqlQuery over the same connection keeping the same rows;
// last, a book is changed by another computer and the time until this one's
// catalogue holds the change is taken, against a bare client told by the
// same event reading the changed row. Run it with scripts/serverbench.sh, which starts the private server;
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
#include "roles.h"
#include "sampledata.h"
#include "servermove.h"
#include "table.h"
#include "upgrades.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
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
        // SYSDBA is refused as a school's login: a login that may make
        // databases moves the installation and is its head afterwards.
        const ServerMover mover;
        QElapsedTimer moving;
        moving.start();
        moveToServer(folder, target, mover.login);
        const qint64 moveMs = moving.elapsed();

        DataModule ndb;
        ndb.setServerLogin(mover.login);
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
        // catalogue, held in title order as the library page holds it, has
        // the change. The floor: a bare client of its own, told by the same
        // event, reading the changed row by its key.
        books->close();
        books->keepHeldOrder(QStringLiteral("tytul"));
        books->keepFolded(QStringLiteral("tytul"));
        ndb.openDataSets(DataModule::Opening::AllNow);
        Connection otherComputer(QStringLiteral("bench-other"));
        Connection bareClient(QStringLiteral("bench-bare"));
        for (Connection *connection : {&otherComputer, &bareClient}) {
            connection->setServer(privateServer.host(), privateServer.port(), mover.login.user, mover.login.password);
            connection->setRole(Roles::name(Role::Dyrektor));
            connection->setDatabase(target.mainDatabase());
            connection->connect();
        }
        QSqlDriver *bareDriver = bareClient.sqlDatabase().driver();
        if (!bareDriver->subscribeToNotification(Schema::changeEventName(QStringLiteral("KSIAZKI"))))
            throw std::runtime_error("the bare client cannot hear the books' event");
        QList<double> refreshes;
        QList<double> bareReads;
        QList<double> rowsRead;
        for (int run = 0; run < runs; ++run) {
            const int rid = run + 1;
            bool refreshed = false;
            bool bareRead = false;
            bool bareFailed = false;
            int keys = 0;
            QElapsedTimer clock;
            const QMetaObject::Connection heard =
                QObject::connect(ndb.changeNotifier(), &ChangeNotifier::dataSetRefreshed, &app, [&](DataSet *dataSet) {
                    if (dataSet == books && !refreshed) {
                        refreshed = true;
                        refreshes << clock.nsecsElapsed() / 1e6;
                    }
                });
            const QMetaObject::Connection heardRows = QObject::connect(
                ndb.changeNotifier(), &ChangeNotifier::rowsRefreshed, &app,
                [&](DataSet *dataSet, int count) { keys += dataSet == books ? count : 0; });
            const QMetaObject::Connection bareHeard =
                QObject::connect(bareDriver, &QSqlDriver::notification, &app, [&] {
                    if (bareRead)
                        return;
                    QSqlQuery query(bareClient.sqlDatabase());
                    query.prepare(QStringLiteral("select * from ksiazki where rid = ?"));
                    query.addBindValue(rid);
                    bareFailed = !query.exec() || !query.next();
                    bareRead = true;
                    bareReads << clock.nsecsElapsed() / 1e6;
                });
            otherComputer.execute(QStringLiteral("update ksiazki set tytul = tytul || ? where rid = ?"),
                                  {QStringLiteral(" (zmieniona)"), rid});
            clock.start();
            const QDeadlineTimer deadline(60000);
            while (!(refreshed && bareRead) && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            QObject::disconnect(heard);
            QObject::disconnect(heardRows);
            QObject::disconnect(bareHeard);
            if (!refreshed || !bareRead)
                throw std::runtime_error("the catalogue was not read again within 60 s");
            if (bareFailed)
                throw std::runtime_error("the bare client did not read the changed book");
            rowsRead << keys;
            const int title = books->columnIndex(QStringLiteral("TYTUL"));
            bool found = false;
            for (int row = 0; row < books->recordCount() && !found; ++row)
                found = books->valueAt(row, title).toString().endsWith(QStringLiteral(" (zmieniona)"));
            if (!found)
                throw std::runtime_error("the catalogue does not hold the changed title");
        }
        std::sort(refreshes.begin(), refreshes.end());
        std::sort(bareReads.begin(), bareReads.end());
        out() << "\nA book changed on another computer -> qksiazki has it here: median "
              << ms(refreshes.at(refreshes.size() / 2)) << " ms, fastest " << ms(refreshes.first())
              << " ms (gathering " << ndb.changeNotifier()->delay() << " ms; rows read again per change: "
              << (rowsRead.isEmpty() ? 0 : rowsRead.first()) << " (0: read whole); target <= 1000 ms)\n"
              << "  bare client told by the same event, reading the changed row: median "
              << ms(bareReads.at(bareReads.size() / 2)) << " ms, fastest " << ms(bareReads.first()) << " ms\n";
        out().flush();
        bareDriver->unsubscribeFromNotification(Schema::changeEventName(QStringLiteral("KSIAZKI")));
        bareClient.disconnect();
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
