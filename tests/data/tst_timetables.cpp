// A class's timetable as one whole, on an embedded installation (grids as
// files in "plany") and on a server (grids in the plan database): removing
// a class takes its rows, hours and grid; clearing it for a new year keeps
// its hours; a grid marked by a committed change goes at the next start
// when a cut kept it, but not one another computer saved afterwards; and
// the year's turn leaves no class with last year's grid on either kind.

#include "connection.h"
#include "connectionrows.h"
#include "datamodule.h"
#include "firebirdenv.h"
#include "privateserver.h"
#include "schoolyear.h"
#include "testinstallation.h"
#include "timetablefiles.h"
#include "timetables.h"
#include "transaction.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace Ferolin;

namespace {

// Two classes, 1a and 2a, each with its rows, hours and grid, on one kind
// of installation.
struct Place
{
    std::unique_ptr<TestInstallation> embedded;
    std::unique_ptr<ServerInstallation> server;
    std::unique_ptr<DataModule> ndb;

    explicit Place(bool onServer)
    {
        if (onServer) {
            server = std::make_unique<ServerInstallation>();
            ndb = openedDataModule(*server);
        } else {
            embedded = std::make_unique<TestInstallation>();
            ndb = std::make_unique<DataModule>();
            ndb->connectDatabases(embedded->folder());
        }
        QDir(folder()).mkpath(timetableFolder);
        for (const int id : {1, 2}) {
            main().execute(QStringLiteral("insert into klasy (id, klasa) values (?, ?)"),
                           {id, QStringLiteral("%1a").arg(id)});
            Timetables::addClassRows(main(), {id});
            main().execute(QStringLiteral("update planl set pon = 'matematyka' where idp = ?"), {id});
            plan().execute(QStringLiteral("insert into godziny (id, pon) values (?, '8:00')"), {id});
            putGrid(id, "ostatni rok");
        }
    }

    Connection &main() { return *ndb->ZConnection1; }
    Connection &plan() { return *ndb->ZConnection2; }
    QString folder() const { return embedded ? embedded->folder() : server->folder(); }

    // The grid as the timetable window saves it, when changed: now.
    void putGrid(int id, const QByteArray &bytes, const QDateTime &changed = QDateTime::currentDateTime())
    {
        if (server) {
            plan().execute(QStringLiteral("update or insert into plany_pliki (idklasy, tresc, wersja, zmieniono, "
                                          "zmienil) values (?, ?, 1, ?, current_user) matching (idklasy)"),
                           {id, bytes, changed});
            return;
        }
        QFile file(timetableFile(folder(), id));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QStringList grids()
    {
        if (server)
            return rows(plan(), QStringLiteral("select idklasy from plany_pliki order by idklasy"));
        return QDir(folder() + timetableFolder).entryList(QDir::Files, QDir::Name);
    }

    QStringList marks() { return rows(main(), QStringLiteral("select idklasy from plany_do_usuniecia order by 1")); }

    // One change in both files, committed as the pages commit it.
    void commit(const std::function<void()> &change)
    {
        Transaction records(&main());
        Transaction hours(&plan());
        change();
        records.commit();
        hours.commit();
    }
};

void addKinds()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("embedded") << false;
    QTest::newRow("server") << true;
}

} // namespace

class TestTimetables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void removedClassTakesItsWholeTimetable_data();
    void removedClassTakesItsWholeTimetable();
    void clearedClassKeepsItsHours_data();
    void clearedClassKeepsItsHours();
    void markKeptByACutIsFinishedOnce_data();
    void markKeptByACutIsFinishedOnce();
    void gridSavedAfterTheMarkStays();
    void turnLeavesNoGridOfLastYear_data();
    void turnLeavesNoGridOfLastYear();
};

void TestTimetables::initTestCase()
{
    Firebird::prepareEnvironment();
}

void TestTimetables::removedClassTakesItsWholeTimetable_data()
{
    addKinds();
}

void TestTimetables::removedClassTakesItsWholeTimetable()
{
    QFETCH(bool, onServer);
    Place place(onServer);
    place.commit([&] {
        Timetables::removeClass(place.main(), place.plan(), 1);
        place.main().execute(QStringLiteral("delete from klasy where id = 1"));
    });
    const Timetables::Finished finished = Timetables::finishRemovals(place.main(), place.plan(), place.folder());

    QCOMPARE(finished.dropped, 1);
    QCOMPARE(rows(place.main(), QStringLiteral("select idp, count(*) from planl group by idp")), QStringList{"2|16"});
    QCOMPARE(rows(place.plan(), QStringLiteral("select id from godziny")), QStringList{"2"});
    QCOMPARE(place.grids(), QStringList{"2"});
    QCOMPARE(place.marks(), QStringList());
}

void TestTimetables::clearedClassKeepsItsHours_data()
{
    addKinds();
}

void TestTimetables::clearedClassKeepsItsHours()
{
    QFETCH(bool, onServer);
    Place place(onServer);
    place.commit([&] { Timetables::clearClass(place.main(), place.plan(), 1); });
    Timetables::finishRemovals(place.main(), place.plan(), place.folder());

    QCOMPARE(rows(place.main(), QStringLiteral("select idp, count(*), max(pon) from planl group by idp order by 1")),
             (QStringList{"1|16|-", "2|16|matematyka"}));
    QCOMPARE(rows(place.plan(), QStringLiteral("select id, pon from godziny order by id")),
             (QStringList{"1|8:00", "2|8:00"}));
    QCOMPARE(place.grids(), QStringList{"2"});
}

void TestTimetables::markKeptByACutIsFinishedOnce_data()
{
    addKinds();
}

// Committed, then cut before the grids went: the marks tell the next
// start what to drop, and a start after it has nothing to say.
void TestTimetables::markKeptByACutIsFinishedOnce()
{
    QFETCH(bool, onServer);
    Place place(onServer);
    place.commit([&] {
        Timetables::clearClass(place.main(), place.plan(), 1);
        Timetables::clearClass(place.main(), place.plan(), 2);
    });
    // On a server the plan database's transaction dropped them already.
    QCOMPARE(place.grids(), onServer ? QStringList() : (QStringList{"1", "2"}));
    QCOMPARE(place.marks(), (QStringList{"1", "2"}));

    const Timetables::Finished finished = Timetables::finishRemovals(place.main(), place.plan(), place.folder());
    QCOMPARE(finished.dropped, 2);
    QCOMPARE(place.grids(), QStringList());
    QCOMPARE(place.marks(), QStringList());
    QVERIFY(!Timetables::startNotice(finished).isEmpty());
    QCOMPARE(Timetables::startNotice(Timetables::finishRemovals(place.main(), place.plan(), place.folder())),
             QString());
}

// A grid another computer saved for the new year after the turn's mark is
// the new year's, and stays; an older one goes.
void TestTimetables::gridSavedAfterTheMarkStays()
{
    Place place(true);
    for (const int id : {1, 2})
        place.main().execute(QStringLiteral("insert into plany_do_usuniecia (idklasy, kiedy) values (?, ?)"),
                             {id, QDateTime(QDate(2026, 6, 26), QTime(10, 0))});
    place.putGrid(1, "nowy rok", QDateTime(QDate(2026, 6, 26), QTime(10, 5)));
    place.putGrid(2, "ostatni rok", QDateTime(QDate(2026, 6, 26), QTime(9, 55)));

    Timetables::finishRemovals(place.main(), place.plan(), place.folder());
    QCOMPARE(place.grids(), QStringList{"1"});
    QCOMPARE(place.marks(), QStringList());
}

void TestTimetables::turnLeavesNoGridOfLastYear_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<bool>("clear");
    QTest::addColumn<QStringList>("left");
    // 2a leaves; 1a stays, its grid kept or cleared as asked.
    QTest::newRow("embedded, kept") << false << false << QStringList{"1"};
    QTest::newRow("embedded, cleared") << false << true << QStringList();
    QTest::newRow("server, kept") << true << false << QStringList{"1"};
    QTest::newRow("server, cleared") << true << true << QStringList();
}

void TestTimetables::turnLeavesNoGridOfLastYear()
{
    QFETCH(bool, onServer);
    QFETCH(bool, clear);
    QFETCH(QStringList, left);
    Place place(onServer);
    SchoolYear::YearTurn turn;
    turn.schoolYear = QStringLiteral("2025/2026");
    turn.clearTimetables = clear;
    turn.classes = {{1, QStringLiteral("1a"), QStringLiteral("2a"), false}, {2, QStringLiteral("2a"), {}, true}};
    const SchoolYear::TurnOutcome outcome =
        SchoolYear::turnYear(place.main(), place.plan(), place.folder(), turn);

    QVERIFY(outcome.filesLeft.isEmpty());
    QCOMPARE(place.grids(), left);
    QCOMPARE(place.marks(), QStringList());
}

QTEST_GUILESS_MAIN(TestTimetables)
#include "tst_timetables.moc"
