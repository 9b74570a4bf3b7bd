// Two desks editing the same record: the second to write finds it changed
// (or deleted) since it read it and is refused, keeping what it typed, and
// nothing is silently written over. Built twice: on the embedded engine, and
// with ON_SERVER against the private Firebird server, where the desks are
// two logins as two computers are.

#include "connection.h"
#include "dataset.h"
#include "datamodule.h"
#include "dberror.h"
#include "loans.h"
#include "transaction.h"

#ifdef ON_SERVER
#include "privateserver.h"
#else
#include "testinstallation.h"
#endif

#include <QDateTime>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <optional>

using namespace Ferolin;

// Registers RowConflict as a metatype so it can be a QTest column and read with QFETCH.
Q_DECLARE_METATYPE(Ferolin::RowConflict)

namespace {

// Two computers of one school, each with its own data module.
struct Desks
{
#ifdef ON_SERVER
    // Two data modules on one server installation log in separately, the way two computers would.
    ServerInstallation installation;
    std::unique_ptr<DataModule> first = openedDataModule(installation);
    std::unique_ptr<DataModule> second = openedDataModule(installation);
#else
    TestInstallation installation;
    // Each module opens its own connections to the same files.
    std::unique_ptr<DataModule> first = opened(installation);
    std::unique_ptr<DataModule> second = opened(installation);

    static std::unique_ptr<DataModule> opened(const TestInstallation &installation)
    {
        // Databases must be connected before the data sets can open on them.
        auto ndb = std::make_unique<DataModule>();
        ndb->connectDatabases(installation.folder());
        ndb->openDataSets();
        return ndb;
    }
#endif
};

// A council meeting with a date, a one-line topic, two memos (one empty):
// every kind of column a record dialog or a memo writes.
const QDateTime meetingDay(QDate(2024, 9, 2), QTime(10, 30), Qt::UTC);

void addMeeting(DataModule &ndb)
{
    // Uchwaly holds text and wnioski stays null, so both a filled memo and an empty one are
    // tested.
    ndb.ZConnection1->execute(
        QStringLiteral("insert into posiedzenia (data, zagadnienia, uchwaly, wnioski) values (?, ?, ?, null)"),
        {meetingDay, QStringLiteral("Plan pracy szkoły"), QStringLiteral("Uchwała nr 1 w sprawie źródeł")});
    // Reopened so the first desk's data set holds the new row.
    ndb.tposiedz->reopen();
}

// What the file holds for the meeting, as the other desk would read it.
QVariantList storedMeeting(DataModule &ndb)
{
    QVariantList row;
    // The memos are cast to varchar so they read back as text. Only the time of the date is kept,
    // because the only date change tested moves the time.
    ndb.ZConnection1->run(QStringLiteral("select data, zagadnienia, cast(uchwaly as varchar(2000)), "
                                         "cast(wnioski as varchar(2000)) from posiedzenia"),
                          {}, [&](QSqlQuery &query) {
                              // Maps SQL null to an invalid QVariant, so an empty memo compares
                              // equal to the null QVariant used in the test rows.
                              const auto value = [&](int column) {
                                  return query.isNull(column) ? QVariant() : query.value(column);
                              };
                              // The table holds at most one meeting. With none, row stays empty,
                              // which stands for the meeting being gone.
                              while (query.next())
                                  row = {query.value(0).toDateTime().time().toString(QStringLiteral("HH:mm")),
                                         value(1), value(2), value(3)};
                          });
    return row;
}

// Both desks with the meeting read: theirs writes first, mine second.
struct MeetingOnTwoDesks : Desks
{
    DataSet *mine;
    DataSet *theirs;

    // Desks is built first, so both modules are open before the meeting is added. Mine is reopened
    // after the insert, so both desks hold the same version before either changes it.
    MeetingOnTwoDesks()
        : mine(second->tposiedz)
        , theirs(first->tposiedz)
    {
        addMeeting(*first);
        mine->reopen();
    }
};

int meetingCount(DataModule &ndb)
{
    int count = 0;
    ndb.ZConnection1->run(QStringLiteral("select count(*) from posiedzenia"), {},
                          [&](QSqlQuery &query) { count = query.next() ? query.value(0).toInt() : -1; });
    return count;
}

// One desk's action on the meeting: "edit COLUMN" with a value, or "delete".
void act(DataSet *meetings, const QString &action, const QVariant &value)
{
    // Deleting happens at once, while editing only stages a value: the caller decides when to
    // post.
    if (action == QLatin1String("delete")) {
        meetings->remove();
        return;
    }
    if (action == QLatin1String("none"))
        return;
    meetings->edit();
    // The column name is the word after "edit", e.g. "edit WNIOSKI" sets WNIOSKI.
    meetings->setValue(action.section(QLatin1Char(' '), 1), value);
}

void finish(DataSet *meetings)
{
    // Only an edit has anything to post; after a delete or "none" this does nothing.
    if (meetings->isEditing())
        meetings->post();
}

// The second desk's post or delete: the conflict it met, if any.
RowConflict conflictOf(const std::function<void()> &write, QString *message = nullptr)
{
    // A DbError without a row conflict is rethrown so the test fails on it instead of passing as
    // None. The message is stored before that check, so it is set either way.
    try {
        write();
    } catch (const DbError &error) {
        if (message)
            *message = error.message();
        if (error.rowConflict() == RowConflict::None)
            throw;
        return error.rowConflict();
    }
    return RowConflict::None;
}

const QString changedText = QStringLiteral("Ktoś inny zmienił ten zapis w międzyczasie.");
const QString deletedText = QStringLiteral("Ktoś inny usunął ten zapis w międzyczasie.");

} // namespace

class TestLostUpdates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondWriterMeetsTheFirst_data();
    void secondWriterMeetsTheFirst();
    void writeMineOverTheirs();
    void dropMineForTheirs_data();
    void dropMineForTheirs();
    void conflictRollsBackTheRestOfItsTransaction();
    void snapshotBegunBeforeTheOtherPostConflicts();
    void lendRaceGivesOneLoan_data();
    void lendRaceGivesOneLoan();
};

void TestLostUpdates::secondWriterMeetsTheFirst_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QVariant>("firstValue");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QVariant>("secondValue");
    QTest::addColumn<RowConflict>("conflict");
    // The meeting as stored at the end: time, topic, resolutions, motions.
    QTest::addColumn<QVariantList>("stored");

    const QVariant none;
    const QString topic = QStringLiteral("Plan pracy szkoły");
    const QString resolution = QStringLiteral("Uchwała nr 1 w sprawie źródeł");
    const QVariantList asAdded = {QStringLiteral("10:30"), topic, resolution, none};
    auto with = [&](int column, const QVariant &value) {
        QVariantList row = asAdded;
        row[column] = value;
        return row;
    };

    // Mine edits alone, while wnioski is still null: no conflict.
    QTest::newRow("alone, with an empty memo") << "none" << none << "edit ZAGADNIENIA" << QVariant("Zebranie")
                                               << RowConflict::None << with(1, "Zebranie");
    QTest::newRow("edit/edit, the same column")
        << "edit ZAGADNIENIA" << QVariant("Rada klasyfikacyjna") << "edit ZAGADNIENIA" << QVariant("Rada śródroczna")
        << RowConflict::Changed << with(1, "Rada klasyfikacyjna");
    // A different column still conflicts, because the whole record changed since mine read it.
    QTest::newRow("edit/edit, another column")
        << "edit ZAGADNIENIA" << QVariant("Rada klasyfikacyjna") << "edit WNIOSKI" << QVariant("Wniosek o ławki")
        << RowConflict::Changed << with(1, "Rada klasyfikacyjna");
    QTest::newRow("memo/edit") << "edit UCHWALY" << QVariant("Uchwała nr 2") << "edit ZAGADNIENIA"
                               << QVariant("Zebranie") << RowConflict::Changed << with(2, "Uchwała nr 2");
    QTest::newRow("edit/memo") << "edit ZAGADNIENIA" << QVariant("Zebranie") << "edit UCHWALY"
                               << QVariant("Uchwała nr 2") << RowConflict::Changed << with(1, "Zebranie");
    QTest::newRow("empty memo filled/edit")
        << "edit WNIOSKI" << QVariant("Wniosek o ławki") << "edit ZAGADNIENIA" << QVariant("Zebranie")
        << RowConflict::Changed << with(3, "Wniosek o ławki");
    QTest::newRow("topic emptied/edit") << "edit ZAGADNIENIA" << none << "edit WNIOSKI" << QVariant("Wniosek")
                                        << RowConflict::Changed << with(1, none);
    QTest::newRow("date moved/edit") << "edit DATA" << QVariant(QDateTime(QDate(2024, 9, 2), QTime(12, 0), Qt::UTC))
                                     << "edit ZAGADNIENIA" << QVariant("Zebranie") << RowConflict::Changed
                                     << with(0, "12:00");
    // Both wrote the same value, so the stored row already matches mine and nothing is refused.
    QTest::newRow("the same change by both")
        << "edit ZAGADNIENIA" << QVariant("Rada śródroczna") << "edit ZAGADNIENIA" << QVariant("Rada śródroczna")
        << RowConflict::None << with(1, "Rada śródroczna");
    // A delete is refused when the row was edited after mine read it; the first desk's edit stays.
    QTest::newRow("edit/delete") << "edit ZAGADNIENIA" << QVariant("Zebranie") << "delete" << none
                                 << RowConflict::Changed << with(1, "Zebranie");
    QTest::newRow("delete/edit") << "delete" << none << "edit ZAGADNIENIA" << QVariant("Zebranie")
                                 << RowConflict::Deleted << QVariantList();
    // Both deleted: the second finds nothing to refuse and the row is gone.
    QTest::newRow("delete/delete") << "delete" << none << "delete" << none << RowConflict::None << QVariantList();
}

void TestLostUpdates::secondWriterMeetsTheFirst()
{
    QFETCH(QString, first);
    QFETCH(QVariant, firstValue);
    QFETCH(QString, second);
    QFETCH(QVariant, secondValue);
    QFETCH(RowConflict, conflict);
    QFETCH(QVariantList, stored);

    MeetingOnTwoDesks desks;
    DataSet *mine = desks.mine;
    DataSet *theirs = desks.theirs;

    // Both read the meeting; the second starts typing before the first writes.
    if (second != QLatin1String("delete"))
        act(mine, second, secondValue);
    act(theirs, first, firstValue);
    finish(theirs);

    QString message;
    QCOMPARE(conflictOf(
                 [&] {
                     if (second == QLatin1String("delete"))
                         mine->remove();
                     else
                         finish(mine);
                 },
                 &message),
             conflict);
    // Read through the first desk's connection, as the file holds it.
    QCOMPARE(storedMeeting(*desks.first), stored);
    QCOMPARE(meetingCount(*desks.first), stored.isEmpty() ? 0 : 1);
    if (conflict == RowConflict::None)
        return;
    // In Polish, and the typed values are still there to write or drop.
    QVERIFY2(message.startsWith(conflict == RowConflict::Changed ? changedText : deletedText), qPrintable(message));
    if (second != QLatin1String("delete")) {
        // The refused post leaves mine in Edit with the typed value, so the user can still choose
        // to write it or drop it.
        QCOMPARE(mine->state(), DataSet::State::Edit);
        QCOMPARE(mine->value(second.section(QLatin1Char(' '), 1)), secondValue);
    } else {
        // The refused delete leaves the record in mine.
        QCOMPARE(mine->recordCount(), 1);
    }
}

void TestLostUpdates::writeMineOverTheirs()
{
    MeetingOnTwoDesks desks;
    DataSet *mine = desks.mine;
    DataSet *theirs = desks.theirs;

    act(mine, QStringLiteral("edit ZAGADNIENIA"), QStringLiteral("Rada śródroczna"));
    act(theirs, QStringLiteral("edit ZAGADNIENIA"), QStringLiteral("Rada klasyfikacyjna"));
    theirs->setValue(QStringLiteral("WNIOSKI"), QStringLiteral("Wniosek o ławki"));
    finish(theirs);
    // Mine read the meeting before theirs posted, so its post is refused.
    QCOMPARE(conflictOf([&] { mine->post(); }), RowConflict::Changed);

    // Seen, and written over knowingly: my topic, their motion (which I did
    // not touch) stays.
    const std::optional<QVariantList> now = mine->readStoredRecord();
    QVERIFY(now);
    QCOMPARE(now->at(mine->columnIndex(QStringLiteral("ZAGADNIENIA"))).toString(), QStringLiteral("Rada klasyfikacyjna"));
    // Takes the stored record as mine's new base while keeping the columns mine edited: my topic
    // over theirs, their motion kept.
    mine->writeOver(*now);
    QCOMPARE(mine->value(QStringLiteral("ZAGADNIENIA")).toString(), QStringLiteral("Rada śródroczna"));
    QCOMPARE(mine->value(QStringLiteral("WNIOSKI")).toString(), QStringLiteral("Wniosek o ławki"));
    // Posting over the record mine has just read now succeeds.
    mine->post();
    QCOMPARE(storedMeeting(*desks.first),
             (QVariantList{QStringLiteral("10:30"), QStringLiteral("Rada śródroczna"),
                           QStringLiteral("Uchwała nr 1 w sprawie źródeł"), QStringLiteral("Wniosek o ławki")}));

    // Written over once is not written over always: a third change is met
    // again.
    act(mine, QStringLiteral("edit ZAGADNIENIA"), QStringLiteral("Rada końcoworoczna"));
    // Theirs reopens to read my write before changing it again, so their next post is not refused.
    theirs->reopen();
    act(theirs, QStringLiteral("edit UCHWALY"), QStringLiteral("Uchwała nr 3"));
    finish(theirs);
    // Mine's base is now the version it wrote, which their post has replaced, so mine is refused
    // again.
    QCOMPARE(conflictOf([&] { mine->post(); }), RowConflict::Changed);
}

void TestLostUpdates::dropMineForTheirs_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("changed meanwhile") << "edit UCHWALY" << 1;
    QTest::newRow("deleted meanwhile") << "delete" << 0;
}

void TestLostUpdates::dropMineForTheirs()
{
    QFETCH(QString, first);
    QFETCH(int, rowsAfter);

    MeetingOnTwoDesks desks;
    DataSet *mine = desks.mine;
    DataSet *theirs = desks.theirs;

    act(mine, QStringLiteral("edit UCHWALY"), QStringLiteral("Moja uchwała"));
    // For a delete the value is ignored.
    act(theirs, first, QStringLiteral("Ich uchwała"));
    finish(theirs);
    QVERIFY(conflictOf([&] { mine->post(); }) != RowConflict::None);

    // Drops my edit and takes the stored record; after a delete it takes none, so the row leaves
    // mine.
    mine->takeStored(mine->readStoredRecord());
    QCOMPARE(mine->state(), DataSet::State::Browse);
    QCOMPARE(mine->recordCount(), rowsAfter);
    if (rowsAfter > 0)
        QCOMPARE(mine->value(QStringLiteral("UCHWALY")).toString(), QStringLiteral("Ich uchwała"));
    QCOMPARE(meetingCount(*desks.first), rowsAfter);
}

void TestLostUpdates::conflictRollsBackTheRestOfItsTransaction()
{
    MeetingOnTwoDesks desks;
    DataSet *mine = desks.mine;

    act(mine, QStringLiteral("edit ZAGADNIENIA"), QStringLiteral("Zebranie"));
    act(desks.first->tposiedz, QStringLiteral("edit ZAGADNIENIA"), QStringLiteral("Rada"));
    finish(desks.first->tposiedz);

    QCOMPARE(conflictOf([&] {
                 // The insert and the post run in one transaction on mine's connection.
                 Transaction transaction(desks.second->ZConnection1);
                 desks.second->ZConnection1->execute(QStringLiteral("insert into remonty (obiekt) values ('Dach')"));
                 // This post is refused and its exception leaves the lambda before commit.
                 mine->post();
                 transaction.commit();
             }),
             RowConflict::Changed);
    int renovations = -1;
    desks.first->ZConnection1->run(QStringLiteral("select count(*) from remonty"), {},
                                   [&](QSqlQuery &query) { renovations = query.next() ? query.value(0).toInt() : -1; });
    // The insert made before the refused post is not kept.
    QCOMPARE(renovations, 0);
    // Put back as it was typed, for the user to choose.
    QCOMPARE(mine->state(), DataSet::State::Edit);
    QCOMPARE(mine->value(QStringLiteral("ZAGADNIENIA")).toString(), QStringLiteral("Zebranie"));
}

void TestLostUpdates::snapshotBegunBeforeTheOtherPostConflicts()
{
    // A transaction sees the file as it was when it began; the row's newer
    // version is the engine's own refusal, which is the same conflict.
    MeetingOnTwoDesks desks;
    DataSet *mine = desks.mine;
    act(mine, QStringLiteral("edit ZAGADNIENIA"), QStringLiteral("Zebranie"));

    // The transaction begins before theirs posts, so it reads the meeting as it was before their
    // change.
    QCOMPARE(conflictOf([&] {
                 Transaction transaction(desks.second->ZConnection1);
                 desks.second->ZConnection1->execute(QStringLiteral("insert into remonty (obiekt) values ('Dach')"));
                 act(desks.first->tposiedz, QStringLiteral("edit ZAGADNIENIA"), QStringLiteral("Rada"));
                 finish(desks.first->tposiedz);
                 // Refused as well, with the same Changed conflict as a post made outside a
                 // transaction.
                 mine->post();
                 transaction.commit();
             }),
             RowConflict::Changed);
    // Their change is what the file holds.
    QCOMPARE(storedMeeting(*desks.first).at(1).toString(), QStringLiteral("Rada"));
}

void TestLostUpdates::lendRaceGivesOneLoan_data()
{
    QTest::addColumn<bool>("overlapping"); // the second began before the first committed
    QTest::newRow("one after the other") << false;
    QTest::newRow("overlapping") << true;
}

void TestLostUpdates::lendRaceGivesOneLoan()
{
    QFETCH(bool, overlapping);

    Desks desks;
    Connection &first = *desks.first->ZConnection1;
    Connection &second = *desks.second->ZConnection1;
    // The book starts on the shelf, with a lent flag of 0.
    first.execute(QStringLiteral("insert into ksiazki (tytul, wypoz) values ('Lalka', 0)"));
    QVariant book;
    first.run(QStringLiteral("select rid from ksiazki"), {}, [&](QSqlQuery &query) {
        if (query.next())
            book = query.value(0);
    });
    // Both desks saw the book on the shelf; each lends it as the program does.
    const auto lend = [&](Connection &db, const QString &pupil) {
        Transaction transaction(&db);
        if (!Loans::claimBook(db, book, false, {}))
            return false;
        db.execute(QStringLiteral("update ksiazki set wypoz = 1, wypozyczyl = ? where rid = ?"), {pupil, book});
        Loans::openLoan(db, book, {}, pupil, QStringLiteral("1a"), QDate(2024, 9, 2), QDate(2024, 9, 16));
        transaction.commit();
        return true;
    };

    {
        // When set, a transaction is open on the second connection before the first lends, so the
        // second desk's attempt overlaps the first's commit.
        std::optional<Transaction> begunBefore;
        if (overlapping)
            begunBefore.emplace(&second);
        QVERIFY(lend(first, QStringLiteral("Adamska Ala")));
        // The second desk's claim must fail whether or not its transaction began before the first
        // committed.
        QVERIFY(!lend(second, QStringLiteral("Borek Bartek")));
    }

    const QList<Loans::Loan> open = Loans::openLoansOfBook(first, book);
    QCOMPARE(open.size(), 1);
    QCOMPARE(open[0].pupil, QStringLiteral("Adamska Ala"));
    int loans = -1;
    first.run(QStringLiteral("select count(*) from wypozyczenia"), {},
              [&](QSqlQuery &query) { loans = query.next() ? query.value(0).toInt() : -1; });
    // The refused lend left no loan row behind.
    QCOMPARE(loans, 1);
    // A book lent again on purpose (as the user agreed) is claimed as it was read.
    QVERIFY(Loans::claimBook(second, book, true, QStringLiteral("Adamska Ala")));
    QVERIFY(!Loans::claimBook(second, book, true, QStringLiteral("Borek Bartek")));
}

QTEST_GUILESS_MAIN(TestLostUpdates)
#include "tst_lostupdates.moc"
