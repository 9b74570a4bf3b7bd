// Two computers on one server: a change committed on one is read again in
// the other's lists within about a second, the user's current record kept by
// its key, and never over a record being typed.

#include "cataloguesearch.h"
#include "changenotifier.h"
#include "datamodule.h"
#include "datasource.h"
#include "privateserver.h"
#include "serverwaitdialog.h"
#include "transaction.h"

#include <QSignalSpy>
#include <QTest>

using namespace Ferolin;

namespace {


// One computer: its own data module, logged in to the shared databases.
struct Computer
{
    std::unique_ptr<DataModule> module;
    DataModule &ndb;

    explicit Computer(const ServerInstallation &installation)
        : module(openedDataModule(installation))
        , ndb(*module)
    {
    }
};

void addEmployee(DataModule &ndb, const QString &name)
{
    ndb.ZConnection1->execute(QStringLiteral("insert into pracownicy (nazwisko) values (?)"), {name});
}

} // namespace

class TestLiveLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // As in the program: every call to the server off the window's thread,
    // the notices that come meanwhile held back until it ends.
    void initTestCase() { showServerWaits(); }
    void postOnOneIsShownOnTheOther();
    void recordBeingEditedIsLeftAlone_data();
    void recordBeingEditedIsLeftAlone();
    void detailBeingEditedHoldsItsMaster();
    void detailIsReadAgainAfterItsMaster();
    void burstIsReadAFewTimes();
    void searchOverHeldBooksFollows();
};

void TestLiveLists::postOnOneIsShownOnTheOther()
{
    ServerInstallation installation;
    Computer secretary(installation);
    Computer head(installation);
    addEmployee(secretary.ndb, QStringLiteral("Nowak"));
    QTRY_COMPARE_WITH_TIMEOUT(head.ndb.qpracow->recordCount(), 1, liveChangeWait);
    QVERIFY(head.ndb.changeNotifier()->isListening());

    // The head stands on Nowak; the secretary adds a name sorted before it.
    head.ndb.qpracow->first();
    const QVariant nowak = head.ndb.qpracow->value(QStringLiteral("RID"));
    QSignalSpy moved(head.ndb.qpracow, &DataSet::currentRowMoved);
    DataSet *list = secretary.ndb.qpracow;
    list->append();
    list->setValue(QStringLiteral("NAZWISKO"), QStringLiteral("Adamski"));
    list->post();

    QTRY_COMPARE_WITH_TIMEOUT(head.ndb.qpracow->recordCount(), 2, liveChangeWait);
    QCOMPARE(head.ndb.qpracow->valueAt(0, head.ndb.qpracow->columnIndex(QStringLiteral("NAZWISKO"))).toString(),
             QStringLiteral("Adamski"));
    QCOMPARE(head.ndb.qpracow->currentRow(), 1);
    QCOMPARE(head.ndb.qpracow->value(QStringLiteral("RID")), nowak);
    // Another row, the same record: listeners that reload on a move stay put.
    QCOMPARE(moved.count(), 0);

    // A change and a delete come over too; the deleted current record gives
    // way to the row in its place.
    head.ndb.qpracow->locate(QStringLiteral("NAZWISKO"), QStringLiteral("Adamski"));
    secretary.ndb.ZConnection1->execute(QStringLiteral("update pracownicy set imie = ? where nazwisko = ?"),
                                        {QStringLiteral("Jan"), QStringLiteral("Adamski")});
    QTRY_COMPARE_WITH_TIMEOUT(head.ndb.qpracow->value(QStringLiteral("IMIE")).toString(), QStringLiteral("Jan"),
                              liveChangeWait);
    secretary.ndb.ZConnection1->execute(QStringLiteral("delete from pracownicy where nazwisko = ?"),
                                        {QStringLiteral("Adamski")});
    QTRY_COMPARE_WITH_TIMEOUT(head.ndb.qpracow->recordCount(), 1, liveChangeWait);
    QCOMPARE(head.ndb.qpracow->value(QStringLiteral("RID")), nowak);

    // The plan file's tables are followed on their own connection.
    secretary.ndb.ZConnection2->execute(QStringLiteral("insert into godziny (id, pon) values (1, '8:00')"));
    head.ndb.ZConnection1->execute(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
    QTRY_COMPARE_WITH_TIMEOUT(head.ndb.tklasy->recordCount(), 1, liveChangeWait);
    head.ndb.tklasy->first();
    QTRY_COMPARE_WITH_TIMEOUT(head.ndb.tgodz->recordCount(), 1, liveChangeWait);
}

void TestLiveLists::recordBeingEditedIsLeftAlone_data()
{
    QTest::addColumn<bool>("posted");
    QTest::newRow("posted") << true;
    QTest::newRow("cancelled") << false;
}

void TestLiveLists::recordBeingEditedIsLeftAlone()
{
    QFETCH(bool, posted);
    ServerInstallation installation;
    Computer secretary(installation);
    Computer head(installation);
    addEmployee(secretary.ndb, QStringLiteral("Nowak"));
    DataSet *list = head.ndb.qpracow;
    QTRY_COMPARE_WITH_TIMEOUT(list->recordCount(), 1, liveChangeWait);

    // The head types in place; meanwhile the secretary adds a name.
    list->first();
    list->edit();
    list->setValue(QStringLiteral("NAZWISKO"), QStringLiteral("Nowakowska"));
    // The rest of the list follows; the record being typed stays as it was
    // read, with what was typed.
    addEmployee(secretary.ndb, QStringLiteral("Adamski"));
    QTRY_COMPARE_WITH_TIMEOUT(list->recordCount(), 2, liveChangeWait);
    QCOMPARE(list->state(), DataSet::State::Edit);
    QCOMPARE(list->value(QStringLiteral("NAZWISKO")).toString(), QStringLiteral("Nowakowska"));
    QVERIFY(!head.ndb.changeNotifier()->isStale(list));

    // Back in browse state, the list is read at once, on the same record.
    QSignalSpy refreshed(head.ndb.changeNotifier(), &ChangeNotifier::dataSetRefreshed);
    if (posted)
        list->post();
    else
        list->cancel();
    // The program's own change comes back from the server too and may read
    // the row once more; what matters is the first read, right away.
    QTRY_VERIFY(refreshed.count() >= 1);
    QCOMPARE(list->recordCount(), 2);
    QVERIFY(!head.ndb.changeNotifier()->isStale(list));
    QCOMPARE(list->value(QStringLiteral("NAZWISKO")).toString(),
             posted ? QStringLiteral("Nowakowska") : QStringLiteral("Nowak"));
}

// A pupil being typed belongs to the class current above it: reading the
// classes again would settle (post) the pupil under the user's hands.
// A change to a master and its detail at once is read master first,
// whichever of them was followed first: the detail then moves once, to a
// pupil of the class now current, instead of first to no pupil at all under
// a class that is gone.
void TestLiveLists::detailIsReadAgainAfterItsMaster()
{
    ServerInstallation installation;
    Computer secretary(installation);
    Connection &school = *secretary.ndb.ZConnection1;
    school.execute(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
    school.execute(QStringLiteral("insert into klasy (id, klasa) values (2, '1b')"));
    for (const auto &[classId, name] : {std::pair{1, "Adamska Ala"}, std::pair{1, "Bąk Ewa"}, std::pair{2, "Cichy Piotr"}})
        school.execute(QStringLiteral("insert into uczniowie (idu, nazwisko) values (?, ?)"),
                       {classId, QString::fromUtf8(name)});

    // Another computer's class and its pupils, on a connection of their own.
    const std::unique_ptr<Connection> other = installation.administration(installation.location().mainDatabase());
    DataSet classes(DataSet::Kind::Query, other.get(), QStringLiteral("classes"));
    classes.setSql({QStringLiteral("select * from klasy order by id")});
    DataSource classSource(&classes, QStringLiteral("classSource"));
    DataSet pupils(DataSet::Kind::Query, other.get(), QStringLiteral("pupils"));
    pupils.setSql({QStringLiteral("select * from uczniowie order by nazwisko")});
    pupils.setMasterLink(&classSource, QStringLiteral("ID"), QStringLiteral("IDU"));
    classes.open();
    pupils.open();
    QCOMPARE(pupils.recordCount(), 2);
    ChangeNotifier notifier;
    notifier.follow(&pupils); // the detail first
    notifier.follow(&classes);
    QStringList moves; // class:pupil at each move of the pupil
    connect(&pupils, &DataSet::currentRowMoved, this, [&](int row) {
        moves << classes.value(QStringLiteral("KLASA")).toString() + QLatin1Char(':')
                     + (row < 0 ? QStringLiteral("-") : pupils.value(QStringLiteral("NAZWISKO")).toString());
    });

    // Class 1a is closed, its pupils joining 1b.
    {
        Transaction transaction(&school);
        school.execute(QStringLiteral("update uczniowie set idu = 2 where idu = 1"));
        school.execute(QStringLiteral("delete from klasy where id = 1"));
        transaction.commit();
    }
    QTRY_COMPARE_WITH_TIMEOUT(pupils.recordCount(), 3, liveChangeWait);
    QCOMPARE(classes.recordCount(), 1);
    QCOMPARE(moves.size(), 1);
    QVERIFY2(moves.first().startsWith(QStringLiteral("1b:")) && !moves.first().endsWith(QLatin1Char('-')),
             qPrintable(moves.first()));
}

void TestLiveLists::detailBeingEditedHoldsItsMaster()
{
    ServerInstallation installation;
    Computer secretary(installation);
    Computer head(installation);
    secretary.ndb.ZConnection1->execute(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
    QTRY_COMPARE_WITH_TIMEOUT(head.ndb.tklasy->recordCount(), 1, liveChangeWait);
    head.ndb.tklasy->first();
    DataSet *pupils = head.ndb.quczniowie;
    pupils->append();
    pupils->setValue(QStringLiteral("NAZWISKO"), QStringLiteral("Kowalska"));

    secretary.ndb.ZConnection1->execute(QStringLiteral("insert into klasy (id, klasa) values (2, '2a')"));
    QTRY_VERIFY_WITH_TIMEOUT(head.ndb.changeNotifier()->isStale(head.ndb.tklasy), liveChangeWait);
    QCOMPARE(head.ndb.tklasy->recordCount(), 1);
    QCOMPARE(pupils->state(), DataSet::State::Insert);
    QCOMPARE(pupils->value(QStringLiteral("NAZWISKO")).toString(), QStringLiteral("Kowalska"));

    pupils->post();
    QTRY_COMPARE(head.ndb.tklasy->recordCount(), 2);
    QCOMPARE(head.ndb.tklasy->value(QStringLiteral("ID")).toInt(), 1);
    QCOMPARE(pupils->recordCount(), 1);
}

// Fifty commits one after another are gathered: the other computer reads its
// list a few times, not fifty.
void TestLiveLists::burstIsReadAFewTimes()
{
    ServerInstallation installation;
    Computer secretary(installation);
    Computer head(installation);
    QSignalSpy refreshed(head.ndb.changeNotifier(), &ChangeNotifier::dataSetRefreshed);
    for (int i = 0; i < 50; ++i)
        addEmployee(secretary.ndb, QStringLiteral("Pracownik %1").arg(i, 2, 10, QLatin1Char('0')));
    QTRY_COMPARE_WITH_TIMEOUT(head.ndb.qpracow->recordCount(), 50, liveChangeWait);
    int reads = 0;
    for (const QList<QVariant> &arguments : std::as_const(refreshed))
        reads += arguments.at(0).value<DataSet *>() == head.ndb.qpracow ? 1 : 0;
    QVERIFY2(reads >= 1 && reads <= 3, qPrintable(QString::number(reads)));
}

void TestLiveLists::searchOverHeldBooksFollows()
{
    ServerInstallation installation;
    Computer secretary(installation);
    Computer head(installation);
    DataSet *books = head.ndb.qksiazki;
    const auto titles = [books] {
        QStringList shown;
        for (int row = 0; row < books->recordCount(); ++row)
            shown << books->valueAt(row, books->columnIndex(QStringLiteral("TYTUL"))).toString();
        return shown;
    };
    // The head searches before the books are there; the search chooses
    // among the books held as they are read again.
    CatalogueSearch search(books);
    search.searchByTitle(QStringLiteral("potop"));
    const auto add = [&](const QString &title) {
        secretary.ndb.ZConnection1->execute(QStringLiteral("insert into ksiazki (tytul) values (?)"), {title});
    };
    add(QStringLiteral("Lalka"));
    add(QStringLiteral("Potop"));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList{QStringLiteral("Potop")}, liveChangeWait);

    // Retitled on the other computer, a book is found now, in title order.
    secretary.ndb.ZConnection1->execute(QStringLiteral("update ksiazki set tytul = ? where tytul = ?"),
                                        {QStringLiteral("Ąpotop"), QStringLiteral("Lalka")});
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{QStringLiteral("Ąpotop"), QStringLiteral("Potop")}),
                              liveChangeWait);
    secretary.ndb.ZConnection1->execute(QStringLiteral("delete from ksiazki where tytul = ?"),
                                        {QStringLiteral("Potop")});
    QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList{QStringLiteral("Ąpotop")}, liveChangeWait);
}

QTEST_GUILESS_MAIN(TestLiveLists)
#include "tst_livelists.moc"
