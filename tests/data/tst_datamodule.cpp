// The data module: its named objects, its opening sequence and the
// master-detail links between classes, pupils and lesson hours.

#include "databaseholder.h"
#include "datamodule.h"
#include "dberror.h"
#include "testhelpers.h"
#include "testinstallation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace Ferolin;

namespace {

// Reads one column of every row, top to bottom, as text, so the rows the dataset shows can be
// compared with an expected list in one check. The column index is looked up again for each row. A
// dataset with no rows gives an empty list.
QStringList shown(DataSet *dataSet, const QString &name)
{
    QStringList values;
    for (int row = 0; row < dataSet->recordCount(); ++row)
        values << dataSet->valueAt(row, dataSet->columnIndex(name)).toString();
    return values;
}

// Reads one number through a separate connection, so the check sees what reached the file and not
// what the dataset holds in memory. qFatal stops the whole run if the statement fails or returns
// no row, so a broken query cannot pass as a count of zero.
int count(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        qFatal("%s", qPrintable(sql));
    return query.value(0).toInt();
}

} // namespace

// Each test function gets a fresh installation and a fresh, unconnected data module from init, and
// both are destroyed again in cleanup. The helpers addClasses and addPupils carry the
// connect-open-add sequence that most cases share.
class TestDataModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void objectsCarryTheirNames();
    void openingStopsAtTheFirstError_data();
    void openingStopsAtTheFirstError();
    void fileInUseByAnotherProcessIsReported();

    void pupilsFollowTheCurrentClass();
    void newPupilGetsTheClassAtOnce();
    void pendingPupilIsSettledWhenTheClassMoves_data();
    void pendingPupilIsSettledWhenTheClassMoves();
    void pupilsAreFrozenWhileTheClassIsEdited();
    void hoursFollowTheClassAcrossFiles();
    void notesDialogKeepsItsOwnRecord();

    void pendingPupilIsSettledBeforeEveryRefilter_data();
    void pendingPupilIsSettledBeforeEveryRefilter();
    void newPupilNeedsASavedClass_data();
    void newPupilNeedsASavedClass();
    void requeryResetsListenersOnce();
    void currentRowMovedOnlyWhenAnotherRecordIsCurrent_data();
    void currentRowMovedOnlyWhenAnotherRecordIsCurrent();
    void refreshKeepsTheCurrentRecordByKey();
    void refreshLeavesPendingRecordsAlone();
    void refreshKeepsTheRecordEditedOrHeldAsRead_data();
    void refreshKeepsTheRecordEditedOrHeldAsRead();

private:
    // Connects and opens the datasets as well as adding classes. A call with an empty list is
    // therefore the usual way to get an opened module with no classes.
    void addClasses(const QStringList &names);
    // Expects the datasets to be open already and classRow to exist in tklasy.
    void addPupils(int classRow, const QStringList &names);

    // Holds the database files the module connects to. It must outlive m_ndb, which cleanup makes
    // sure of by resetting the module first.
    std::unique_ptr<TestInstallation> m_installation;
    // Created unconnected; each test decides when and whether it connects.
    std::unique_ptr<DataModule> m_ndb;
};

void TestDataModule::init()
{
    m_installation = std::make_unique<TestInstallation>();
    m_ndb = std::make_unique<DataModule>();
}

void TestDataModule::cleanup()
{
    // The module goes first, so its connections are closed before the installation they point at
    // is torn down.
    m_ndb.reset();
    m_installation.reset();
}

void TestDataModule::addPupils(int classRow, const QStringList &names)
{
    // Making the class current is what links the pupils: a new pupil takes the current class's ID
    // at insert, as newPupilGetsTheClassAtOnce shows. Each post writes one row, and the last pupil
    // added stays current.
    m_ndb->tklasy->moveTo(classRow);
    for (const QString &name : names) {
        m_ndb->quczniowie->append();
        m_ndb->quczniowie->setValue(QStringLiteral("nazwisko"), name);
        m_ndb->quczniowie->post();
    }
}

void TestDataModule::addClasses(const QStringList &names)
{
    // Both steps are needed in this order: the datasets cannot open on a connection that is not
    // connected, as openingStopsAtTheFirstError checks.
    m_ndb->connectDatabases(m_installation->folder());
    m_ndb->openDataSets();
    // Each post makes the new class current, so after the loop the last name given is the current
    // class.
    for (const QString &name : names) {
        m_ndb->tklasy->append();
        m_ndb->tklasy->setValue(QStringLiteral("KLASA"), name);
        m_ndb->tklasy->post();
    }
}

void TestDataModule::objectsCarryTheirNames()
{
    QCOMPARE(m_ndb->objectName(), QStringLiteral("ndb"));
    QStringList names;
    // dataSets() is compared in full and in order, so adding, removing or reordering a dataset in
    // the module changes this list.
    for (DataSet *dataSet : m_ndb->dataSets())
        names << dataSet->objectName();
    QCOMPARE(names, (QStringList{"tdyr", "tszkola", "qorg", "torg", "qwyd", "qaut", "qksiazki", "qpracow", "tklasy",
                                 "quczniowie", "tbhp", "tposiedz", "tremont", "qplan2", "qslprzedm", "tplan", "ttyp",
                                 "tplandyr", "tgodz"}));
    // findChild looks children up by objectName, so each of these names must be set on an object
    // owned by the module.
    for (const char *name : {"ZConnection1", "ZConnection2", "DataSource1", "DataSource10", "DataSource24",
                             "ZSequence1", "ZSequence3", "ZSequence4", "ZSequence5"})
        QVERIFY2(m_ndb->findChild<QObject *>(QString::fromLatin1(name)), name);
    // Ties this data source to the pupils dataset. Other tests spy on DataSource11 to watch the
    // pupils' current row.
    QCOMPARE(m_ndb->DataSource11->dataSet(), m_ndb->quczniowie);
}

void TestDataModule::openingStopsAtTheFirstError_data()
{
    QTest::addColumn<QString>("missingFile");
    QTest::newRow("no dyrdb.gdb") << QStringLiteral("dyrdb.gdb");
    QTest::newRow("no bazadyrplan.fdb") << QStringLiteral("bazadyrplan.fdb");
}

void TestDataModule::openingStopsAtTheFirstError()
{
    QFETCH(QString, missingFile);
    // Removing either file must be enough to stop the whole opening. The error message must name
    // that file.
    QVERIFY(QFile::remove(m_installation->filePath(missingFile)));
    const QString message = errorOf([&] {
        m_ndb->connectDatabases(m_installation->folder());
        m_ndb->openDataSets();
    });
    QVERIFY2(message.contains(missingFile), qPrintable(message));
    // No dataset may stay open, not even those of the file that was present. Opening stops at the
    // first error and does not leave a half-open module.
    for (DataSet *dataSet : m_ndb->dataSets())
        QVERIFY(!dataSet->isActive());
    // Datasets of a connection that is not connected cannot open.
    QVERIFY(!errorOf([&] { m_ndb->tgodz->open(); }).isEmpty());
}

void TestDataModule::fileInUseByAnotherProcessIsReported()
{
    // The embedded engine gives a file to one process at a time: a second
    // program on the same installation must hear so at once, not hang.
    QProcess holder;
    // startHolder runs a second process that keeps dyrdb.gdb open while this process tries to
    // connect to it.
    QVERIFY(startHolder(holder, m_installation->filePath(QStringLiteral("dyrdb.gdb"))));

    QElapsedTimer timer;
    timer.start();
    const QString message = errorOf([&] { m_ndb->connectDatabases(m_installation->folder()); });
    QVERIFY2(message.contains(QStringLiteral("używana przez inny program")), qPrintable(message));
    // The error must come within 20 s; a connect that waits for the file to be freed fails here.
    QVERIFY(timer.elapsed() < 20000);

    // The holder is expected to finish once its input is closed, within 30 s. After that the same
    // module connects, so the failed attempt left nothing that blocks a new one.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(30000));
    m_ndb->connectDatabases(m_installation->folder());
    QVERIFY(m_ndb->ZConnection1->isConnected());
}

void TestDataModule::pupilsFollowTheCurrentClass()
{
    // Three pupils go in: two in class 0 and one in class 1. The last addPupil leaves class 1
    // current.
    addClasses({QStringLiteral("1a"), QStringLiteral("1b")});
    DataSet *pupils = m_ndb->quczniowie;
    const auto addPupil = [&](int classRow, const QString &name) {
        m_ndb->tklasy->moveTo(classRow);
        pupils->append();
        pupils->setValue(QStringLiteral("nazwisko"), name);
        pupils->post();
    };
    addPupil(0, QStringLiteral("Żak Ola"));
    addPupil(0, QStringLiteral("Adamska Ewa"));
    addPupil(1, QStringLiteral("Łukasik Jan"));
    // The new statement sorts by name, but the master link still filters. Only the pupil of class
    // 1, which is current, is shown.
    pupils->requery({QStringLiteral("select * from uczniowie order by nazwisko")});

    QCOMPARE(shown(pupils, QStringLiteral("nazwisko")), QStringList{QStringLiteral("Łukasik Jan")});
    QCOMPARE(pupils->recordCount(), 1);
    // Moving the master refilters the detail with the new statement's order, and the detail's
    // current row goes back to the first.
    m_ndb->tklasy->moveTo(0);
    QCOMPARE(shown(pupils, QStringLiteral("nazwisko")),
             (QStringList{QStringLiteral("Adamska Ewa"), QStringLiteral("Żak Ola")}));
    QCOMPARE(pupils->currentRow(), 0);

    // A requery of the master takes the detail along.
    m_ndb->tklasy->close();
    // Closing the master empties the detail without closing it. Reopening the master lands on
    // class 0 again and shows its two pupils.
    QCOMPARE(pupils->recordCount(), 0);
    m_ndb->tklasy->open();
    QCOMPARE(pupils->recordCount(), 2);
}

void TestDataModule::newPupilGetsTheClassAtOnce()
{
    addClasses({QStringLiteral("1a"), QStringLiteral("2a")});
    m_ndb->tklasy->moveTo(1);
    // insert fills IDU from the current class at once. The filled link does not count as a change,
    // so an untouched new pupil can still be dropped when the class moves.
    m_ndb->quczniowie->insert();
    QCOMPARE(m_ndb->quczniowie->value(QStringLiteral("IDU")).toInt(), m_ndb->tklasy->value(QStringLiteral("id")).toInt());
    QVERIFY(!m_ndb->quczniowie->isModified());
}

void TestDataModule::pendingPupilIsSettledWhenTheClassMoves_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("stored");
    // typed decides whether the new pupil got a name before the class moved; stored is how many
    // pupils class 0 must then have in the file and on screen.
    QTest::newRow("a typed pupil is posted") << true << 1;
    QTest::newRow("an untouched new row is dropped") << false << 0;
}

void TestDataModule::pendingPupilIsSettledWhenTheClassMoves()
{
    QFETCH(bool, typed);
    QFETCH(int, stored);
    addClasses({QStringLiteral("1a"), QStringLiteral("1b")});
    m_ndb->tklasy->moveTo(0);
    m_ndb->quczniowie->insert();
    if (typed)
        m_ndb->quczniowie->setValue(QStringLiteral("nazwisko"), QStringLiteral("Nowak Piotr"));
    // Moving the master settles the pending pupil: with a name it is posted, untouched it is
    // dropped. Either way the pupils end in Browse, showing class 1, which has none.
    m_ndb->tklasy->moveTo(1);
    QCOMPARE(m_ndb->quczniowie->state(), DataSet::State::Browse);
    QCOMPARE(m_ndb->quczniowie->recordCount(), 0);
    QSqlDatabase db = m_installation->connect(QStringLiteral("dyrdb.gdb"));
    // valueAt(0, 0) is the first column of the first class row. The check counts that class's
    // pupils in the file through a connection of its own.
    QCOMPARE(count(db, QStringLiteral("select count(*) from uczniowie where idu = ")
                           + m_ndb->tklasy->valueAt(0, 0).toString()),
             stored);
    // Coming back to class 0 shows what was really stored: one pupil if typed, none if dropped.
    m_ndb->tklasy->moveTo(0);
    QCOMPARE(m_ndb->quczniowie->recordCount(), stored);
}

void TestDataModule::pupilsAreFrozenWhileTheClassIsEdited()
{
    addClasses({QStringLiteral("1a")});
    m_ndb->quczniowie->append();
    m_ndb->quczniowie->setValue(QStringLiteral("nazwisko"), QStringLiteral("Kos Anna"));
    m_ndb->quczniowie->post();

    // While the class is being added, its pupils stay as they were (one row). Only the post, which
    // makes the new class current, refilters them.
    m_ndb->tklasy->append();
    QCOMPARE(m_ndb->quczniowie->recordCount(), 1);
    m_ndb->tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("2c"));
    QCOMPARE(m_ndb->quczniowie->recordCount(), 1);
    m_ndb->tklasy->post();
    // The new class is current and has no pupils yet.
    QCOMPARE(m_ndb->quczniowie->recordCount(), 0);
    // The post also gave the new class its ID, which the now-empty pupils will link to.
    QVERIFY(!m_ndb->tklasy->value(QStringLiteral("ID")).isNull());
}

void TestDataModule::hoursFollowTheClassAcrossFiles()
{
    m_ndb->connectDatabases(m_installation->folder());
    m_ndb->openDataSets();
    // tgodz lives in the other file of the installation. With no classes it shows no rows.
    QCOMPARE(m_ndb->tgodz->recordCount(), 0);
    // With no class an hours row would belong to none.
    QVERIFY(errorOf([&] { m_ndb->tgodz->append(); }).contains(QStringLiteral("tklasy")));
    // The refused append leaves the hours in Browse, not in a half-started insert.
    QCOMPARE(m_ndb->tgodz->state(), DataSet::State::Browse);

    // Connecting and opening again here, on top of the calls above, must work as well.
    addClasses({});
    for (const QString &klasa : {QStringLiteral("1a"), QStringLiteral("1b"), QStringLiteral("1c")}) {
        m_ndb->tklasy->append();
        m_ndb->tklasy->setValue(QStringLiteral("KLASA"), klasa);
        m_ndb->tklasy->post();
        // Each hours row is appended right after its class is posted, so it links to that class,
        // which is current.
        m_ndb->tgodz->append();
        m_ndb->tgodz->setValue(QStringLiteral("PON"), QStringLiteral("8:00 ") + klasa);
        m_ndb->tgodz->post();
    }
    for (int row = 0; row < 3; ++row) {
        m_ndb->tklasy->moveTo(row);
        QCOMPARE(m_ndb->tgodz->recordCount(), 1);
        // The hours row carries the class's ID in its own ID column. The lowercase pon reads the
        // column set as PON, since column names ignore case.
        QCOMPARE(m_ndb->tgodz->value(QStringLiteral("ID")), m_ndb->tklasy->value(QStringLiteral("ID")));
        QCOMPARE(m_ndb->tgodz->value(QStringLiteral("pon")).toString(),
                 QStringLiteral("8:00 ") + m_ndb->tklasy->value(QStringLiteral("KLASA")).toString());
    }
}

void TestDataModule::notesDialogKeepsItsOwnRecord()
{
    m_ndb->connectDatabases(m_installation->folder());
    m_ndb->openDataSets();
    for (const char *title : {"a", "b", "c"}) {
        m_ndb->torg->append();
        m_ndb->torg->setValue(QStringLiteral("tytul"), QString::fromLatin1(title));
        m_ndb->torg->post();
    }
    // qorg and torg read the same table but keep separate current rows. Moving the query row must
    // not drag the table's row.
    m_ndb->qorg->requery({QStringLiteral("select * from org")});
    m_ndb->torg->moveTo(1);
    m_ndb->qorg->moveTo(2);
    QCOMPARE(m_ndb->torg->currentRow(), 1);
    QCOMPARE(m_ndb->torg->recordCount(), 3);
}

void TestDataModule::pendingPupilIsSettledBeforeEveryRefilter_data()
{
    // What the master does while a pupil is pending, and what the pupil is.
    QTest::addColumn<QString>("masterAction");
    QTest::addColumn<bool>("newPupil");
    // Six combinations of what the master does (close, cancel an edit, cancel a new class, delete
    // another class) against what is pending in the pupils (an edited or an added pupil).
    QTest::newRow("close the class, pupil edited") << "close" << false;
    QTest::newRow("close the class, pupil added") << "close" << true;
    QTest::newRow("cancel a class edit, pupil added") << "cancel edit" << true;
    QTest::newRow("cancel a class edit, pupil edited") << "cancel edit" << false;
    QTest::newRow("cancel a new class, pupil edited") << "cancel insert" << false;
    QTest::newRow("delete another class, pupil edited") << "delete" << false;
}

void TestDataModule::pendingPupilIsSettledBeforeEveryRefilter()
{
    QFETCH(QString, masterAction);
    QFETCH(bool, newPupil);
    // Class 1 gets its pupil first and class 0 gets two, so class 0 is current at the end, and
    // classId is the ID of class 0.
    addClasses({QStringLiteral("1a"), QStringLiteral("1b")});
    addPupils(1, {QStringLiteral("Inny Jan")});
    addPupils(0, {QStringLiteral("Bąk Ewa"), QStringLiteral("Cichy Piotr")});
    DataSet *classes = m_ndb->tklasy;
    DataSet *pupils = m_ndb->quczniowie;
    const QVariant classId = classes->value(QStringLiteral("ID"));

    // The master's own pending state comes first: the pupils keep their rows
    // while the class is edited or inserted.
    if (masterAction == "cancel edit") {
        // In these cases the master is itself pending when the pupil is touched. The pupil must
        // still be posted under the class it was typed for.
        classes->edit();
        classes->setValue(QStringLiteral("KLASA"), QStringLiteral("1a bis"));
    } else if (masterAction == "cancel insert") {
        classes->append();
    }
    if (newPupil) {
        pupils->append();
        pupils->setValue(QStringLiteral("nazwisko"), QStringLiteral("Nowak Ola"));
    } else {
        pupils->moveTo(0);
        pupils->edit();
        pupils->setValue(QStringLiteral("nazwisko"), QStringLiteral("Bąk Ewelina"));
    }

    if (masterAction == "close") {
        classes->close();
    } else if (masterAction == "delete") {
        // Deleting moves to the next class; the pupil's class stays.
        classes->moveTo(1);
        // Moving the master already settles the pupil edit; remove then deletes class 1 with
        // nothing pending below it.
        QCOMPARE(pupils->state(), DataSet::State::Browse);
        classes->remove();
    } else {
        classes->cancel();
    }

    // Posted with its class, no other pupil overwritten, nothing left pending.
    QCOMPARE(pupils->state(), DataSet::State::Browse);
    QSqlDatabase db = m_installation->connect(QStringLiteral("dyrdb.gdb"));
    QStringList stored;
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("select nazwisko, idu from uczniowie order by nazwisko")));
    while (query.next())
        stored << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString();
    const QString id = classId.toString();
    // The pupils of class 0 are listed with classId, which shows that the pending pupil kept its
    // class and did not take another class's key.
    QStringList expected = newPupil ? QStringList{"Bąk Ewa|" + id, "Cichy Piotr|" + id, "Nowak Ola|" + id}
                                    : QStringList{"Bąk Ewelina|" + id, "Cichy Piotr|" + id};
    // The other class's pupil is expected under ID 2, the key the second class drew. It is there
    // in the delete case too, so removing a class leaves its pupils' rows in the file. The insert
    // position does not matter, since the list is sorted next.
    expected.insert(expected.size() - (newPupil ? 1 : 0), QStringLiteral("Inny Jan|2"));
    expected.sort();
    QCOMPARE(stored, expected);

    // The pupils go on working: the next edit posts where it should.
    if (!classes->isActive())
        classes->open();
    // Class 0 is made current again after a close, and also after the delete moved the master
    // elsewhere.
    classes->locate(QStringLiteral("ID"), classId);
    pupils->requery({QStringLiteral("select * from uczniowie order by nazwisko")});
    // Edits the first pupil by name order after the requery. Exactly one stored row with the new
    // name under classId must follow, so the link still targets the right rows.
    pupils->edit();
    pupils->setValue(QStringLiteral("nazwisko"), QStringLiteral("Adamek Ala"));
    pupils->post();
    QVERIFY(query.exec(QStringLiteral("select count(*) from uczniowie where nazwisko = 'Adamek Ala' and idu = ")
                       + id));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
}

void TestDataModule::newPupilNeedsASavedClass_data()
{
    QTest::addColumn<bool>("anyClass");
    QTest::addColumn<QString>("operation");
    // Each of the three operations is tried with no class at all, and with a class appended but
    // not yet posted. The latter still has no ID.
    for (const char *operation : {"insert", "append", "edit"}) {
        QTest::addRow("no class, %s", operation) << false << QString::fromLatin1(operation);
        QTest::addRow("class not yet saved, %s", operation) << true << QString::fromLatin1(operation);
    }
}

void TestDataModule::newPupilNeedsASavedClass()
{
    QFETCH(bool, anyClass);
    QFETCH(QString, operation);
    // Opens the module with no classes at all.
    addClasses({});
    if (anyClass) {
        m_ndb->tklasy->append();
        m_ndb->tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("1a"));
    }
    DataSet *pupils = m_ndb->quczniowie;
    const QString message = errorOf([&] {
        if (operation == "insert")
            pupils->insert();
        else if (operation == "append")
            pupils->append();
        else
            pupils->edit(); // on no pupils, an edit inserts
    });
    // The refusal names tklasy and its ID column: the pupil would get no class key. The pupils
    // must stay in Browse with no rows.
    QVERIFY2(message.contains(QStringLiteral("tklasy")) && message.contains(QStringLiteral("ID")), qPrintable(message));
    QCOMPARE(pupils->state(), DataSet::State::Browse);
    QCOMPARE(pupils->recordCount(), 0);
    if (anyClass) {
        // Once the class is saved, its pupil can be added.
        m_ndb->tklasy->post();
        pupils->append();
        // After the class's post, append succeeds and idu takes the ID that the post produced.
        QCOMPARE(pupils->value(QStringLiteral("idu")), m_ndb->tklasy->value(QStringLiteral("ID")));
    }
}

void TestDataModule::requeryResetsListenersOnce()
{
    addClasses({QStringLiteral("1a"), QStringLiteral("1b")});
    addPupils(0, {QStringLiteral("Bąk Ewa")});
    // A query master of its own, so that it can be re-queried, with a detail.
    DataSet classes(DataSet::Kind::Query, m_ndb->ZConnection1, QStringLiteral("qklasy"));
    classes.setSql({QStringLiteral("select * from klasy order by id")});
    DataSource classSource(&classes, QStringLiteral("klasySource"));
    DataSet pupils(DataSet::Kind::Query, m_ndb->ZConnection1, QStringLiteral("quczen"));
    pupils.setSql({QStringLiteral("select * from uczniowie")});
    // Links the detail's idu to the master's ID through classSource. The master must be open
    // before the detail opens.
    pupils.setMasterLink(&classSource, QStringLiteral("ID"), QStringLiteral("idu"));
    classes.open();
    pupils.open();
    QCOMPARE(pupils.recordCount(), 1);

    QSignalSpy classResets(&classes, &DataSet::rowsReset);
    QSignalSpy classStates(&classes, &DataSet::stateChanged);
    QSignalSpy pupilResets(&pupils, &DataSet::rowsReset);
    classes.requery({QStringLiteral("select * from klasy order by id desc")});
    // One requery gives exactly one reset on the master and one on the detail, not one per step.
    QCOMPARE(classResets.size(), 1);
    QCOMPARE(pupilResets.size(), 1);
    // The master is in Browse before and after, so no state change is reported.
    QCOMPARE(classStates.size(), 0); // browse before, browse after
    // With descending IDs the second class is first, and it has no pupils.
    QCOMPARE(pupils.recordCount(), 0); // 1b first now

    pupilResets.clear();
    // Requerying the detail alone resets only the detail, once.
    pupils.requery({QStringLiteral("select * from uczniowie order by nazwisko")});
    QCOMPARE(pupilResets.size(), 1);

    // A failed requery leaves the query closed, and says so once.
    classResets.clear();
    // A statement on a missing table raises an error. The master is left closed, and its listeners
    // hear one reset, which also empties the detail.
    QVERIFY(!errorOf([&] { classes.requery({QStringLiteral("select * from brak_tabeli")}); }).isEmpty());
    QCOMPARE(classResets.size(), 1);
    QVERIFY(!classes.isActive());
    QCOMPARE(pupils.recordCount(), 0);
}

void TestDataModule::currentRowMovedOnlyWhenAnotherRecordIsCurrent_data()
{
    // Each row gives an action on the module and how many times currentRowMoved must fire on the
    // class and on the pupil data sources.
    QTest::addColumn<std::function<void(DataModule &)>>("action");
    QTest::addColumn<int>("classMoves");
    QTest::addColumn<int>("pupilMoves");
    using Action = std::function<void(DataModule &)>;
    const auto rename = [](DataModule &ndb) {
        ndb.tklasy->edit();
        ndb.tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("1a bis"));
    };
    // Moving to class 1 is one move for classes and one for pupils, since another class's pupils
    // are now current.
    QTest::newRow("move") << Action([](DataModule &ndb) { ndb.tklasy->moveTo(1); }) << 1 << 1;
    // Posting, cancelling, applying or cancelling updates keeps the same class record current, so
    // none of them counts as a move.
    QTest::newRow("post an edit") << Action([=](DataModule &ndb) { rename(ndb); ndb.tklasy->post(); }) << 0 << 0;
    QTest::newRow("cancel an edit") << Action([=](DataModule &ndb) { rename(ndb); ndb.tklasy->cancel(); }) << 0 << 0;
    QTest::newRow("apply updates") << Action([=](DataModule &ndb) { rename(ndb); ndb.tklasy->applyUpdates(); })
                                   << 0 << 0;
    QTest::newRow("cancel updates") << Action([=](DataModule &ndb) { rename(ndb); ndb.tklasy->cancelUpdates(); })
                                    << 0 << 0;
    QTest::newRow("insert and post") << Action([](DataModule &ndb) {
        ndb.tklasy->insert();
        ndb.tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("0"));
        ndb.tklasy->post();
    }) << 1 << 1;
    QTest::newRow("insert and cancel") << Action([](DataModule &ndb) {
        ndb.tklasy->insert();
        ndb.tklasy->cancel();
    }) << 2 << 0;
    QTest::newRow("delete") << Action([](DataModule &ndb) {
        ndb.tklasy->moveTo(1);
        ndb.tklasy->remove();
    }) << 2 << 2;
    // The same class first again: its pupils keep their current record.
    QTest::newRow("reopen") << Action([](DataModule &ndb) { ndb.tklasy->reopen(); }) << 1 << 0;
}

void TestDataModule::currentRowMovedOnlyWhenAnotherRecordIsCurrent()
{
    QFETCH(std::function<void(DataModule &)>, action);
    QFETCH(int, classMoves);
    QFETCH(int, pupilMoves);
    addClasses({QStringLiteral("1a"), QStringLiteral("1b")});
    // Class 1 gets its pupil first; then class 0 gets one and stays current when the spies start.
    addPupils(1, {QStringLiteral("Łoś Jan")});
    addPupils(0, {QStringLiteral("Bąk Ewa")});
    QSignalSpy classCurrent(m_ndb->DataSource10, &DataSource::currentChanged);
    QSignalSpy classMoved(m_ndb->DataSource10, &DataSource::currentRowMoved);
    QSignalSpy pupilMoved(m_ndb->DataSource11, &DataSource::currentRowMoved);
    action(*m_ndb);
    QCOMPARE(classMoved.size(), classMoves);
    QCOMPARE(pupilMoved.size(), pupilMoves);
    // The older signal still fires for all of them.
    QVERIFY(!classCurrent.isEmpty());
}

// What another computer changed is read again under the user's current record.
void TestDataModule::refreshKeepsTheCurrentRecordByKey()
{
    // Only the opened module is needed here, with no classes.
    addClasses({});
    // An embedded installation has no one else to listen to.
    QVERIFY(!m_ndb->changeNotifier()->isListening());
    DataSet *staff = m_ndb->qpracow;
    Connection *db = m_ndb->ZConnection1;
    for (const char *name : {"Nowak", "Zieliński"})
        db->execute(QStringLiteral("insert into pracownicy (nazwisko) values (?)"), {QString::fromUtf8(name)});
    staff->refresh();
    QCOMPARE(shown(staff, QStringLiteral("NAZWISKO")), (QStringList{"Nowak", "Zieliński"}));
    QCOMPARE(staff->currentRow(), 0);

    // A name sorted before it: the same record, one row lower, not a move.
    QSignalSpy resets(staff, &DataSet::rowsReset);
    QSignalSpy moves(staff, &DataSet::currentRowMoved);
    QSignalSpy currents(staff, &DataSet::currentChanged);
    db->execute(QStringLiteral("insert into pracownicy (nazwisko) values ('Adamski')"));
    staff->refresh();
    QCOMPARE(shown(staff, QStringLiteral("NAZWISKO")), (QStringList{"Adamski", "Nowak", "Zieliński"}));
    QCOMPARE(staff->value(QStringLiteral("NAZWISKO")).toString(), QStringLiteral("Nowak"));
    QCOMPARE(resets.size(), 1);
    QCOMPARE(currents.size(), 1);
    // Current was row 0 and is row 1 after the refresh, yet the record is the same. currentChanged
    // fires once and currentRowMoved does not fire.
    QCOMPARE(moves.size(), 0);

    // The current record deleted elsewhere: the row in its place is current.
    db->execute(QStringLiteral("delete from pracownicy where nazwisko = 'Nowak'"));
    staff->refresh();
    // The deleted record was at row 1, and the row that now fills row 1 becomes current; that is a
    // move.
    QCOMPARE(staff->currentRow(), 1);
    QCOMPARE(staff->value(QStringLiteral("NAZWISKO")).toString(), QStringLiteral("Zieliński"));
    QCOMPARE(moves.size(), 1);
    // ... and the last one: the row before it.
    db->execute(QStringLiteral("delete from pracownicy where nazwisko = 'Zieliński'"));
    staff->refresh();
    // Deleting the last row leaves no row at index 1, so the one before it, row 0, becomes
    // current.
    QCOMPARE(staff->currentRow(), 0);
    QCOMPARE(staff->value(QStringLiteral("NAZWISKO")).toString(), QStringLiteral("Adamski"));
}

// A refresh never takes what is being typed: not in the dataset, nor in a
// detail of it (reading the master again would settle the detail's record),
// nor under a master being edited.
void TestDataModule::refreshLeavesPendingRecordsAlone()
{
    addClasses({QStringLiteral("1a")});
    Connection *db = m_ndb->ZConnection1;
    // Counts stored pupils through the module's connection and gives -1 if the statement returned
    // no row.
    const auto pupilsStored = [db] {
        int pupils = -1;
        db->run(QStringLiteral("select count(*) from uczniowie"), {},
                [&](QSqlQuery &query) { pupils = query.next() ? query.value(0).toInt() : -1; });
        return pupils;
    };
    m_ndb->tklasy->first();
    m_ndb->quczniowie->append();
    m_ndb->quczniowie->setValue(QStringLiteral("NAZWISKO"), QStringLiteral("Bąk Ewa"));
    // The class with ID 99 is written outside the dataset while a pupil is pending below tklasy.
    db->execute(QStringLiteral("insert into klasy (id, klasa) values (99, '2a')"));
    QVERIFY(m_ndb->tklasy->hasPendingAround());
    // hasPendingAround is true for the master because its detail is in Insert. The refresh
    // therefore reads nothing: the master keeps 1 class, and the pupil keeps its state and typed
    // name, still unposted.
    m_ndb->tklasy->refresh();
    QCOMPARE(m_ndb->tklasy->recordCount(), 1);
    QCOMPARE(m_ndb->quczniowie->state(), DataSet::State::Insert);
    QCOMPARE(m_ndb->quczniowie->value(QStringLiteral("NAZWISKO")).toString(), QStringLiteral("Bąk Ewa"));
    QCOMPARE(pupilsStored(), 0);

    // The detail under a master being edited.
    m_ndb->quczniowie->cancel();
    QVERIFY(!m_ndb->tklasy->hasPendingAround());
    m_ndb->tklasy->edit();
    m_ndb->tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("1b"));
    db->execute(QStringLiteral("insert into uczniowie (idu, nazwisko) values (?, 'Nowy Jan')"),
                {m_ndb->tklasy->value(QStringLiteral("ID"))});
    // Now the master is in Edit. A pupil written outside under this class must not show up when
    // the detail is refreshed.
    QVERIFY(m_ndb->quczniowie->hasPendingAround());
    m_ndb->quczniowie->refresh();
    QCOMPARE(m_ndb->quczniowie->recordCount(), 0);

    // The dataset itself being edited: the rows around the record are read,
    // the record and what was typed stay.
    m_ndb->tklasy->refresh();
    QCOMPARE(m_ndb->tklasy->state(), DataSet::State::Edit);
    QCOMPARE(m_ndb->tklasy->value(QStringLiteral("KLASA")).toString(), QStringLiteral("1b"));
    QCOMPARE(m_ndb->tklasy->recordCount(), 2);

    // After the post, another refresh keeps the same record current. The detail, no longer under
    // an edited master, now shows the pupil written outside.
    m_ndb->tklasy->post();
    m_ndb->tklasy->refresh();
    QCOMPARE(m_ndb->tklasy->recordCount(), 2);
    QCOMPARE(m_ndb->tklasy->value(QStringLiteral("KLASA")).toString(), QStringLiteral("1b"));
    m_ndb->quczniowie->refresh();
    QCOMPARE(shown(m_ndb->quczniowie, QStringLiteral("NAZWISKO")), QStringList{"Nowy Jan"});
}

void TestDataModule::refreshKeepsTheRecordEditedOrHeldAsRead_data()
{
    // typed means the record is in Edit with a new first name; otherwise it is only held with
    // holdRecord.
    QTest::addColumn<bool>("typed"); // or only shown in a dialog (held)
    QTest::addColumn<QString>("elsewhere"); // what another computer did to it
    QTest::addColumn<int>("conflict"); // what posting what was typed meets
    QTest::newRow("typed, changed elsewhere") << true << "update" << int(RowConflict::Changed);
    QTest::newRow("typed, deleted elsewhere") << true << "delete" << int(RowConflict::Deleted);
    QTest::newRow("held, changed elsewhere") << false << "update" << int(RowConflict::Changed);
    QTest::newRow("held, deleted elsewhere") << false << "delete" << int(RowConflict::Deleted);
}

// Someone else changes or deletes the record shown in a dialog or being
// typed: reading the rows again brings the others' rows around it, while the
// record stays as it was read (a record gone stays too), so that what the
// user sees does not change and what is typed meets the change as a
// conflict. Let go, the record is read as it is now.
void TestDataModule::refreshKeepsTheRecordEditedOrHeldAsRead()
{
    QFETCH(bool, typed);
    QFETCH(QString, elsewhere);
    QFETCH(int, conflict);
    addClasses({});
    DataSet *staff = m_ndb->qpracow;
    Connection *db = m_ndb->ZConnection1;
    for (const char *name : {"Nowak", "Zieliński"})
        db->execute(QStringLiteral("insert into pracownicy (nazwisko, imie) values (?, 'Jan')"), {QString::fromUtf8(name)});
    staff->refresh();
    QCOMPARE(staff->locate(QStringLiteral("NAZWISKO"), QStringLiteral("Nowak")), 0);
    // holdRecord keeps the current record as it was read across refreshes, even when nothing is
    // typed.
    staff->holdRecord();
    const auto type = [staff] {
        staff->edit();
        staff->setValue(QStringLiteral("IMIE"), QStringLiteral("Janusz"));
    };
    if (typed)
        type();

    // Another computer's change to the held record, plus a new row that sorts before it.
    db->execute(elsewhere == QLatin1String("update")
                    ? QStringLiteral("update pracownicy set imie = 'Piotr' where nazwisko = 'Nowak'")
                    : QStringLiteral("delete from pracownicy where nazwisko = 'Nowak'"));
    db->execute(QStringLiteral("insert into pracownicy (nazwisko) values ('Adamski')"));
    // A refresh is allowed even while the record is edited or held.
    QVERIFY(staff->canRefresh());
    staff->refresh();
    // The rows around the record are read again (Adamski appears), but the held record stays in
    // the list even when it was deleted elsewhere.
    QCOMPARE(shown(staff, QStringLiteral("NAZWISKO")), (QStringList{"Adamski", "Nowak", "Zieliński"}));
    QCOMPARE(staff->value(QStringLiteral("NAZWISKO")).toString(), QStringLiteral("Nowak"));
    QCOMPARE(staff->value(QStringLiteral("IMIE")).toString(), typed ? QStringLiteral("Janusz") : QStringLiteral("Jan"));
    // The stored value is the one first read, not the other computer's 'Piotr'. That old value is
    // what the post later finds changed or gone.
    QCOMPARE(staff->storedValueAt(staff->currentRow(), staff->columnIndex(QStringLiteral("IMIE"))).toString(),
             QStringLiteral("Jan"));
    QCOMPARE(staff->state(), typed ? DataSet::State::Edit : DataSet::State::Browse);

    if (!typed)
        type();
    try {
        // The post must fail; if it went through, QFAIL ends this test function. The error's
        // rowConflict must say whether the row was changed or deleted elsewhere.
        staff->post();
        QFAIL("posted over someone else's change");
    } catch (const DbError &error) {
        QCOMPARE(int(error.rowConflict()), conflict);
    }
    staff->cancel();
    // Cancel and release let go of the record, so no key is kept any more. The next refresh shows
    // the file as it is now, without the deleted row or with 'Piotr'.
    staff->releaseRecord();
    QCOMPARE(staff->keptKeys(), QList<qint64>());
    staff->refresh();
    const QStringList now = elsewhere == QLatin1String("update") ? QStringList{"Adamski", "Nowak", "Zieliński"}
                                                                   : QStringList{"Adamski", "Zieliński"};
    QCOMPARE(shown(staff, QStringLiteral("NAZWISKO")), now);
    if (elsewhere == QLatin1String("update")) {
        staff->locate(QStringLiteral("NAZWISKO"), QStringLiteral("Nowak"));
        QCOMPARE(staff->value(QStringLiteral("IMIE")).toString(), QStringLiteral("Piotr"));
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // With exactly two arguments after the program name, the first being --hold, the program holds
    // the named database file instead of running the tests and returns holdDatabase's result.
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0)
        return holdDatabase(QString::fromLocal8Bit(argv[2]));
    TestDataModule test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_datamodule.moc"
