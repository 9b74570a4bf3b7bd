// The data module: its named objects, its opening sequence and the
// master-detail links between classes, pupils and lesson hours.

#include "datamodule.h"
#include "testhelpers.h"
#include "testinstallation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

using namespace Ferolin;

namespace {

QStringList shown(DataSet *dataSet, const QString &name)
{
    QStringList values;
    for (int row = 0; row < dataSet->recordCount(); ++row)
        values << dataSet->valueAt(row, dataSet->columnIndex(name)).toString();
    return values;
}

int count(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        qFatal("%s", qPrintable(sql));
    return query.value(0).toInt();
}

} // namespace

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

private:
    void addClasses(const QStringList &names);

    std::unique_ptr<TestInstallation> m_installation;
    std::unique_ptr<DataModule> m_ndb;
};

void TestDataModule::init()
{
    m_installation = std::make_unique<TestInstallation>();
    m_ndb = std::make_unique<DataModule>();
}

void TestDataModule::cleanup()
{
    m_ndb.reset();
    m_installation.reset();
}

void TestDataModule::addClasses(const QStringList &names)
{
    m_ndb->connectDatabases(m_installation->folder());
    m_ndb->openDataSets();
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
    for (DataSet *dataSet : m_ndb->dataSets())
        names << dataSet->objectName();
    QCOMPARE(names, (QStringList{"tdyr", "tszkola", "qorg", "torg", "qwyd", "qaut", "qksiazki", "qpracow", "tklasy",
                                 "quczniowie", "tbhp", "tposiedz", "tremont", "qplan2", "qslprzedm", "tplan", "ttyp",
                                 "tplandyr", "tgodz"}));
    for (const char *name : {"ZConnection1", "ZConnection2", "DataSource1", "DataSource10", "DataSource24",
                             "ZSequence1", "ZSequence3", "ZSequence4", "ZSequence5"})
        QVERIFY2(m_ndb->findChild<QObject *>(QString::fromLatin1(name)), name);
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
    QVERIFY(QFile::remove(m_installation->filePath(missingFile)));
    const QString message = errorOf([&] {
        m_ndb->connectDatabases(m_installation->folder());
        m_ndb->openDataSets();
    });
    QVERIFY2(message.contains(missingFile), qPrintable(message));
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
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--hold"), m_installation->filePath(QStringLiteral("dyrdb.gdb"))});
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));

    QElapsedTimer timer;
    timer.start();
    const QString message = errorOf([&] { m_ndb->connectDatabases(m_installation->folder()); });
    QVERIFY2(message.contains(QStringLiteral("używana przez inny program")), qPrintable(message));
    QVERIFY(timer.elapsed() < 20000);

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(30000));
    m_ndb->connectDatabases(m_installation->folder());
    QVERIFY(m_ndb->ZConnection1->isConnected());
}

void TestDataModule::pupilsFollowTheCurrentClass()
{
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
    pupils->requery({QStringLiteral("select * from uczniowie order by nazwisko")});

    QCOMPARE(shown(pupils, QStringLiteral("nazwisko")), QStringList{QStringLiteral("Łukasik Jan")});
    QCOMPARE(pupils->recordCount(), 1);
    m_ndb->tklasy->moveTo(0);
    QCOMPARE(shown(pupils, QStringLiteral("nazwisko")),
             (QStringList{QStringLiteral("Adamska Ewa"), QStringLiteral("Żak Ola")}));
    QCOMPARE(pupils->currentRow(), 0);

    // A requery of the master takes the detail along.
    m_ndb->tklasy->close();
    QCOMPARE(pupils->recordCount(), 0);
    m_ndb->tklasy->open();
    QCOMPARE(pupils->recordCount(), 2);
}

void TestDataModule::newPupilGetsTheClassAtOnce()
{
    addClasses({QStringLiteral("1a"), QStringLiteral("2a")});
    m_ndb->tklasy->moveTo(1);
    m_ndb->quczniowie->insert();
    QCOMPARE(m_ndb->quczniowie->value(QStringLiteral("IDU")).toInt(), m_ndb->tklasy->value(QStringLiteral("id")).toInt());
    QVERIFY(!m_ndb->quczniowie->isModified());
}

void TestDataModule::pendingPupilIsSettledWhenTheClassMoves_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("stored");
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
    m_ndb->tklasy->moveTo(1);
    QCOMPARE(m_ndb->quczniowie->state(), DataSet::State::Browse);
    QCOMPARE(m_ndb->quczniowie->recordCount(), 0);
    QSqlDatabase db = m_installation->connect(QStringLiteral("dyrdb.gdb"));
    QCOMPARE(count(db, QStringLiteral("select count(*) from uczniowie where idu = ")
                           + m_ndb->tklasy->valueAt(0, 0).toString()),
             stored);
    m_ndb->tklasy->moveTo(0);
    QCOMPARE(m_ndb->quczniowie->recordCount(), stored);
}

void TestDataModule::pupilsAreFrozenWhileTheClassIsEdited()
{
    addClasses({QStringLiteral("1a")});
    m_ndb->quczniowie->append();
    m_ndb->quczniowie->setValue(QStringLiteral("nazwisko"), QStringLiteral("Kos Anna"));
    m_ndb->quczniowie->post();

    m_ndb->tklasy->append();
    QCOMPARE(m_ndb->quczniowie->recordCount(), 1);
    m_ndb->tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("2c"));
    QCOMPARE(m_ndb->quczniowie->recordCount(), 1);
    m_ndb->tklasy->post();
    // The new class is current and has no pupils yet.
    QCOMPARE(m_ndb->quczniowie->recordCount(), 0);
    QVERIFY(!m_ndb->tklasy->value(QStringLiteral("ID")).isNull());
}

void TestDataModule::hoursFollowTheClassAcrossFiles()
{
    m_ndb->connectDatabases(m_installation->folder());
    m_ndb->openDataSets();
    QCOMPARE(m_ndb->tgodz->recordCount(), 0);
    m_ndb->tgodz->append();
    QVERIFY(m_ndb->tgodz->value(QStringLiteral("ID")).isNull());
    m_ndb->tgodz->cancel();

    addClasses({});
    for (const QString &klasa : {QStringLiteral("1a"), QStringLiteral("1b"), QStringLiteral("1c")}) {
        m_ndb->tklasy->append();
        m_ndb->tklasy->setValue(QStringLiteral("KLASA"), klasa);
        m_ndb->tklasy->post();
        m_ndb->tgodz->append();
        m_ndb->tgodz->setValue(QStringLiteral("PON"), QStringLiteral("8:00 ") + klasa);
        m_ndb->tgodz->post();
    }
    for (int row = 0; row < 3; ++row) {
        m_ndb->tklasy->moveTo(row);
        QCOMPARE(m_ndb->tgodz->recordCount(), 1);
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
    m_ndb->qorg->requery({QStringLiteral("select * from org")});
    m_ndb->torg->moveTo(1);
    m_ndb->qorg->moveTo(2);
    QCOMPARE(m_ndb->torg->currentRow(), 1);
    QCOMPARE(m_ndb->torg->recordCount(), 3);
}

// "--hold FILE": keeps the database file open until standard input closes,
// playing another program that uses the same installation.
static int holdDatabase(const QString &file)
{
    Connection connection(QStringLiteral("holder"));
    connection.setDatabase(file);
    connection.connect();
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    out.write("ready\n");
    out.flush();
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    in.readAll();
    return 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0)
        return holdDatabase(QString::fromLocal8Bit(argv[2]));
    TestDataModule test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_datamodule.moc"
