// The catalogue read in the background: the rows it hands over, the actions
// that wait for them, its failure, and stopping it while it is held.

#include "backgroundread.h"
#include "datamodule.h"
#include "dberror.h"
#include "testinstallation.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

Q_DECLARE_METATYPE(std::exception_ptr)

using namespace Ferolin;

namespace {

// Books enough for a few blocks of progress, in an order that tells a wrong
// one: titles given out of order, Polish letters, empty and null titles.
void addBooks(QSqlDatabase db, int count)
{
    QSqlQuery query(db);
    db.transaction();
    query.prepare(QStringLiteral("insert into ksiazki (nrinw, tytul, autor, wypoz, wypozyczyl) values (?, ?, ?, ?, ?)"));
    for (int i = 0; i < count; ++i) {
        query.addBindValue(QString::number(i));
        if (i == 7)
            query.addBindValue(QVariant(QMetaType::fromType<QString>()));
        else if (i == 11)
            query.addBindValue(QStringLiteral(""));
        else
            query.addBindValue(QStringLiteral("%1 Żółw %2").arg((i * 7919) % count, 5, 10, QLatin1Char('0')).arg(i));
        query.addBindValue(i % 3 == 0 ? QStringLiteral("Łukasz Ćma") : QStringLiteral("Anna Nowak"));
        query.addBindValue(i % 5 == 0 ? 1 : 0);
        query.addBindValue(i % 5 == 0 ? QStringLiteral("Uczeń %1").arg(i) : QString(""));
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    }
    db.commit();
}

QList<QStringList> shownRows(const DataSet &dataSet)
{
    QList<QStringList> rows;
    for (int row = 0; row < dataSet.recordCount(); ++row) {
        QStringList values;
        for (int column = 0; column < dataSet.columnNames().size(); ++column) {
            const QVariant value = dataSet.valueAt(row, column);
            values << (value.isNull() ? QStringLiteral("<null>") : value.toString());
        }
        rows << values;
    }
    return rows;
}

// The engine's attachments to the main file, this test's own included.
int attachments(QSqlDatabase db)
{
    QSqlQuery query(db);
    db.commit(); // a fresh look, not an old snapshot
    if (!query.exec(QStringLiteral("select count(*) from mon$attachments where mon$attachment_id <> current_connection")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// The data module connected, every dataset open but the catalogue, which its
// background read is to bring, held at a gate of the test's (the pupils'
// read, not held, is waited for).
struct Fixture
{
    TestInstallation installation;
    DataModule ndb;
    QSqlDatabase db;
    std::shared_ptr<BackgroundRead::Gate> gate =
        std::make_shared<BackgroundRead::Gate>(QStringLiteral("qksiazkiRead"));

    explicit Fixture(int books = 2500)
    {
        db = installation.connect(QStringLiteral("dyrdb.gdb"));
        addBooks(db, books);
        ndb.connectDatabases(installation.folder());
        BackgroundRead::setGate(gate);
    }
    ~Fixture() { BackgroundRead::setGate({}); }

    BackgroundRead *read() const { return ndb.catalogueRead(); }

    void startHeld()
    {
        ndb.openDataSets(DataModule::Opening::LargeInBackground);
        QVERIFY(read()->isReading());
        QTRY_COMPARE(gate->waiting(), 1);
        QTRY_VERIFY(!ndb.pupilsRead()->isReading());
    }
};

} // namespace

class TestBackgroundRead : public QObject
{
    Q_OBJECT

private slots:
    void rowsAreThoseOfThePlainReadInItsOrder();
    void actionsWaitForTheRowsAndRunAsLastAsked();
    void aFailureIsToldOnceAndAStartAnewReads();
    void stoppingAHeldReadEndsItsWorkerAndAttachment();
    void aStopWhileConnectingRunsNoStatement();
    void anyExceptionInTheWorkerIsTheReadsFailure_data();
    void anyExceptionInTheWorkerIsTheReadsFailure();
    void aChangeNoticedDuringTheReadIsReadAgain_data();
    void aChangeNoticedDuringTheReadIsReadAgain();
};

void TestBackgroundRead::rowsAreThoseOfThePlainReadInItsOrder()
{
    Fixture fixture;
    QSignalSpy progressed(fixture.read(), &BackgroundRead::progressed);
    QSignalSpy ready(fixture.read(), &BackgroundRead::ready);
    QSignalSpy reset(fixture.ndb.qksiazki, &DataSet::rowsReset);
    fixture.startHeld();
    // The other datasets are open while the catalogue waits.
    QVERIFY(fixture.ndb.tklasy->isActive());
    QVERIFY(fixture.ndb.ttyp->isActive());
    QVERIFY(!fixture.ndb.qksiazki->isActive());
    fixture.gate->open();
    QTRY_COMPARE(ready.size(), 1);
    QCOMPARE(fixture.read()->state(), BackgroundRead::State::Ready);
    QCOMPARE(reset.size(), 1);

    DataSet plain(DataSet::Kind::Query, fixture.ndb.ZConnection1, QStringLiteral("plain"));
    plain.setSql(fixture.ndb.qksiazki->sql());
    plain.open();
    QCOMPARE(fixture.ndb.qksiazki->recordCount(), 2500);
    QCOMPARE(fixture.ndb.qksiazki->columnNames(), plain.columnNames());
    QCOMPARE(shownRows(*fixture.ndb.qksiazki), shownRows(plain));
    QCOMPARE(fixture.ndb.qksiazki->currentRow(), 0);
    // Written to as a book list read here would be.
    QCOMPARE(fixture.ndb.qksiazki->canModify(), plain.canModify());
    QVERIFY(fixture.ndb.qksiazki->canModify());

    // Rising to 100, which comes with the rows.
    QList<int> percents;
    for (const QList<QVariant> &signal : std::as_const(progressed))
        percents << signal.at(0).toInt();
    QVERIFY(percents.size() > 2);
    QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));
    QCOMPARE(percents.last(), 100);
    QVERIFY(percents.at(percents.size() - 2) < 100);
}

void TestBackgroundRead::actionsWaitForTheRowsAndRunAsLastAsked()
{
    Fixture fixture(10);
    fixture.startHeld();
    QStringList ran;
    auto *context = new QObject;
    BackgroundRead *read = fixture.read();
    read->whenReady(this, [&] { ran << QStringLiteral("list"); });
    read->whenReady(this, [&] { ran << QStringLiteral("search a"); }, QStringLiteral("search"));
    read->whenReady(this, [&] { ran << QStringLiteral("print"); }, QStringLiteral("print"));
    read->whenReady(context, [&] { ran << QStringLiteral("gone"); });
    read->whenReady(this, [&] { ran << QStringLiteral("search ab"); }, QStringLiteral("search"));
    read->whenReady(this, [&] { ran << QStringLiteral("print"); }, QStringLiteral("print"));
    delete context;
    QCoreApplication::processEvents();
    QCOMPARE(ran, QStringList());

    fixture.gate->open();
    QTRY_COMPARE(read->state(), BackgroundRead::State::Ready);
    // Each once, where it was last asked for; the one whose context went is dropped.
    QCOMPARE(ran, (QStringList{QStringLiteral("list"), QStringLiteral("search ab"), QStringLiteral("print")}));
    // Once in, at once.
    read->whenReady(this, [&] { ran << QStringLiteral("now"); });
    QCOMPARE(ran.last(), QStringLiteral("now"));
}

void TestBackgroundRead::aFailureIsToldOnceAndAStartAnewReads()
{
    Fixture fixture(10);
    BackgroundRead *read = fixture.read();
    QSignalSpy failed(read, &BackgroundRead::failed);
    fixture.startHeld();
    bool ran = false;
    read->whenReady(this, [&] { ran = true; });
    fixture.gate->failNextRead(QStringLiteral("Nie można odczytać tabeli"));
    QTRY_COMPARE(read->state(), BackgroundRead::State::Failed);
    QCoreApplication::processEvents();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Nie można odczytać tabeli"));
    QCOMPARE(read->failure(), QStringLiteral("Nie można odczytać tabeli"));
    QVERIFY(!fixture.ndb.qksiazki->isActive());
    // What waited has no rows to work on, now or when asked again.
    read->whenReady(this, [&] { ran = true; });
    QVERIFY(!ran);

    fixture.gate->open();
    read->start();
    QTRY_COMPARE(read->state(), BackgroundRead::State::Ready);
    QCOMPARE(fixture.ndb.qksiazki->recordCount(), 10);
    QCOMPARE(failed.size(), 1);
    QVERIFY(!ran);
}

void TestBackgroundRead::stoppingAHeldReadEndsItsWorkerAndAttachment()
{
    Fixture fixture(10);
    const int before = attachments(fixture.db);
    fixture.startHeld();
    QCOMPARE(attachments(fixture.db), before + 1);
    QSignalSpy ready(fixture.read(), &BackgroundRead::ready);
    QSignalSpy failed(fixture.read(), &BackgroundRead::failed);
    bool ran = false;
    fixture.read()->whenReady(this, [&] { ran = true; });

    fixture.read()->stop();
    QCOMPARE(fixture.gate->waiting(), 0);
    QCOMPARE(fixture.read()->state(), BackgroundRead::State::Idle);
    QCOMPARE(attachments(fixture.db), before);
    QCoreApplication::processEvents();
    QVERIFY(!fixture.ndb.qksiazki->isActive());
    QCOMPARE(ready.size(), 0);
    QCOMPARE(failed.size(), 0);
    QVERIFY(!ran);

    // The data module going while a read is held stops it too.
    fixture.startHeld();
    QCOMPARE(attachments(fixture.db), before + 1);
}

// The stop comes while the worker connects, before its attachment can be
// cancelled: the worker must see it once connected, not count and read first.
void TestBackgroundRead::aStopWhileConnectingRunsNoStatement()
{
    Fixture fixture(10);
    const int before = attachments(fixture.db);
    fixture.gate->holdAtConnect();
    fixture.ndb.openDataSets(DataModule::Opening::LargeInBackground);
    QTRY_COMPARE(fixture.gate->waiting(), 1);
    // The pupils' read, not held, has an attachment of its own until it ends.
    QTRY_VERIFY(!fixture.ndb.pupilsRead()->isReading());
    QSignalSpy failed(fixture.read(), &BackgroundRead::failed);

    fixture.read()->stop();
    QCOMPARE(fixture.gate->statementsRun(), 0);
    QCOMPARE(fixture.read()->state(), BackgroundRead::State::Idle);
    QCOMPARE(attachments(fixture.db), before);
    QCoreApplication::processEvents();
    QCOMPARE(failed.size(), 0);
    QVERIFY(!fixture.ndb.qksiazki->isActive());
}

void TestBackgroundRead::anyExceptionInTheWorkerIsTheReadsFailure_data()
{
    QTest::addColumn<std::exception_ptr>("exception");
    QTest::addColumn<QString>("message");
    QTest::newRow("out of memory") << std::make_exception_ptr(std::bad_alloc())
                                   << QStringLiteral("Zabrakło pamięci operacyjnej, więc czynności nie dokończono");
    // The C++ library's English is never shown.
    QTest::newRow("index out of range") << std::make_exception_ptr(std::out_of_range("vector::at"))
                                        << QStringLiteral("Nieznany błąd.");
    QTest::newRow("not a std::exception") << std::make_exception_ptr(42) << QStringLiteral("Nieznany błąd.");
}

// Escaping the worker's thread, any of these ended the whole program.
void TestBackgroundRead::anyExceptionInTheWorkerIsTheReadsFailure()
{
    QFETCH(std::exception_ptr, exception);
    QFETCH(QString, message);
    Fixture fixture(10);
    BackgroundRead *read = fixture.read();
    QSignalSpy failed(read, &BackgroundRead::failed);
    fixture.startHeld();
    bool ran = false;
    read->whenReady(this, [&] { ran = true; });
    fixture.gate->throwInNextRead(exception);
    QTRY_COMPARE(read->state(), BackgroundRead::State::Failed);
    QCoreApplication::processEvents();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), message);
    QVERIFY(!fixture.ndb.qksiazki->isActive());
    QVERIFY(!ran);

    // The read can be tried again, and then reads.
    fixture.gate->open();
    read->start();
    QTRY_COMPARE(read->state(), BackgroundRead::State::Ready);
    QCOMPARE(fixture.ndb.qksiazki->recordCount(), 10);
}

void TestBackgroundRead::aChangeNoticedDuringTheReadIsReadAgain_data()
{
    QTest::addColumn<bool>("noticed");
    QTest::addColumn<int>("books");
    // Unnoticed, the read keeps its snapshot: the check that the change did
    // come after it.
    QTest::newRow("unnoticed") << false << 10;
    QTest::newRow("noticed") << true << 11;
}

void TestBackgroundRead::aChangeNoticedDuringTheReadIsReadAgain()
{
    QFETCH(bool, noticed);
    QFETCH(int, books);
    Fixture fixture(10);
    fixture.startHeld();
    QSqlQuery query(fixture.db);
    QVERIFY(query.exec(QStringLiteral("insert into ksiazki (tytul) values ('Nowa')")));
    fixture.db.commit();
    if (noticed)
        Q_EMIT fixture.ndb.changeNotifier()->tableChanged(fixture.ndb.ZConnection1, QStringLiteral("KSIAZKI"));
    fixture.gate->open();
    QTRY_COMPARE(fixture.read()->state(), BackgroundRead::State::Ready);
    QCOMPARE(fixture.ndb.qksiazki->recordCount(), books);
}

QTEST_GUILESS_MAIN(TestBackgroundRead)
#include "tst_backgroundread.moc"
