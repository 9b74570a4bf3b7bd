// ferolin-serverbench: the book catalogue of a large library on a Firebird
// server over the loopback network. An embedded installation is filled with
// sample books and moved onto a private server (the move itself is timed),
// then qksiazki is opened on a logged-in data module against a bare
// forward-only QSqlQuery over the same connection keeping the same rows.
// Run it with scripts/serverbench.sh, which starts the private server;
// FEROLIN_TEST_SERVER names that server's folder. Read, never asserted: the
// target is at most 1.3 times the bare fetch.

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
#include <QDir>
#include <QElapsedTimer>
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
        out() << "Moving the installation onto the server (backup, restore, counts): " << moveMs << " ms\n\n";
        Table table({QStringLiteral("open qksiazki (order by tytul)"), QStringLiteral("median ms"),
                     QStringLiteral("min ms")});
        table.addRow({QStringLiteral("DataSet qksiazki"), ms(open[0].medianMs), ms(open[0].minMs)});
        table.addRow({QStringLiteral("bare QSqlQuery, rows kept"), ms(open[1].medianMs), ms(open[1].minMs)});
        table.addRow({QStringLiteral("bare QSqlQuery, rows read only"), ms(open[2].medianMs), ms(open[2].minMs)});
        table.print(out());
        const double ratio = open[1].medianMs > 0 ? open[0].medianMs / open[1].medianMs : 0;
        out() << "\nqksiazki / bare fetch (medians): " << QString::number(ratio, 'f', 2) << " (target <= "
              << targetRatio << ")\n";
        out().flush();
        books->close();
        ndb.ZConnection1->disconnect();
        ndb.ZConnection2->disconnect();
        const Firebird::Services services(privateServer.host(), privateServer.port(), privateServer.sysdba());
        for (const QString &name : std::as_const(made))
            if (services.exists(name))
                services.drop(name);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "ferolin-serverbench: %s\n", error.what());
        return 1;
    }
}
