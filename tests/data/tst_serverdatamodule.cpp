// The data module on a server installation, as it works on an embedded one:
// both databases on the private Firebird server, every dataset opened, a
// record posted and deleted, and a second data module, standing for a second
// computer of the school, seeing both changes.

#include "backup.h"
#include "datamodule.h"
#include "privateserver.h"
#include "upgrades.h"
#include "testhelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

using Ferolin::DataModule;

class TestServerDataModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyDataSetOpensOnTheServer();
    void bothDatabasesHaveTheWholeSchema();
    void aSecondComputerSeesPostsAndDeletes();
    void theCrossDatabaseLinkWorks();
    void theSettingsHoldNoPassword();
    void aServerInstallationNeedsALogin();
    void restoresOfFilesRefuseAServerInstallation();

private:
    std::unique_ptr<ServerInstallation> m_installation;
};

void TestServerDataModule::initTestCase()
{
    m_installation = std::make_unique<ServerInstallation>();
}

void TestServerDataModule::cleanupTestCase()
{
    m_installation.reset();
}

// openedDataModule is given the shared installation and returns a data module whose datasets the
// loop below expects all to be active; the module is the server counterpart of an embedded one.
void TestServerDataModule::everyDataSetOpensOnTheServer()
{
    const auto ndb = openedDataModule(*m_installation);
    QVERIFY(ndb->ZConnection1->isOnServer());
    // Each connection is checked against its own database from the installation's location, so the
    // main and plan databases cannot have been swapped.
    QCOMPARE(ndb->ZConnection1->database(), m_installation->location().mainDatabase());
    QCOMPARE(ndb->ZConnection2->database(), m_installation->location().planDatabase());
    for (Ferolin::DataSet *dataSet : ndb->dataSets())
        QVERIFY2(dataSet->isActive(), qPrintable(dataSet->objectName()));
    // The rows the schema puts in a new installation are there.
    QCOMPARE(ndb->ttyp->recordCount(), 1);
}

void TestServerDataModule::bothDatabasesHaveTheWholeSchema()
{
    const auto ndb = openedDataModule(*m_installation);
    const auto &steps = Ferolin::Schema::upgradeSteps();
    // A fully upgraded database stores a version equal to the number of its upgrade steps, counted
    // separately for the main and the plan database.
    QCOMPARE(Ferolin::Schema::storedVersion(*ndb->ZConnection1), int(steps.main.size()));
    QCOMPARE(Ferolin::Schema::storedVersion(*ndb->ZConnection2), int(steps.plan.size()));
}

void TestServerDataModule::aSecondComputerSeesPostsAndDeletes()
{
    // The two modules, each opened on its own, stand for two computers of the school working on
    // the same server.
    const auto first = openedDataModule(*m_installation);
    const auto second = openedDataModule(*m_installation);
    // The count is taken before anything is posted because the installation is shared across tests
    // and may already hold classes.
    const int before = second->tklasy->recordCount();

    first->tklasy->append();
    first->tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("3b – żółć"));
    first->tklasy->post();
    // The key is read back after the post; the second module finds the row by this ID and not by
    // its text.
    const QVariant id = first->tklasy->value(QStringLiteral("ID"));
    QVERIFY(!id.isNull());

    // The second module sees the first one's post only after reopening its dataset; the count then
    // grows by exactly one.
    second->tklasy->reopen();
    QCOMPARE(second->tklasy->recordCount(), before + 1);
    QVERIFY(second->tklasy->locate(QStringLiteral("ID"), id) >= 0);
    QCOMPARE(second->tklasy->value(QStringLiteral("KLASA")).toString(), QStringLiteral("3b – żółć"));

    // The second computer edits it; the first reads the change.
    second->tklasy->edit();
    second->tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("4b"));
    second->tklasy->post();
    // Edits travel the other way as well: the first module reads the second module's change only
    // after its own reopen.
    first->tklasy->reopen();
    QVERIFY(first->tklasy->locate(QStringLiteral("ID"), id) >= 0);
    QCOMPARE(first->tklasy->value(QStringLiteral("KLASA")).toString(), QStringLiteral("4b"));

    // Deleting from the first module and reopening the second brings the count back to its earlier
    // value, so the shared installation is left as the test found it.
    first->tklasy->remove();
    second->tklasy->reopen();
    QCOMPARE(second->tklasy->recordCount(), before);
    QVERIFY(second->tklasy->locate(QStringLiteral("ID"), id) < 0);
}

void TestServerDataModule::theCrossDatabaseLinkWorks()
{
    const auto ndb = openedDataModule(*m_installation);
    ndb->tklasy->append();
    ndb->tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("1a"));
    ndb->tklasy->post();
    const QVariant id = ndb->tklasy->value(QStringLiteral("ID"));
    ndb->tgodz->append();
    // A new tgodz row in the plan database starts with the ID of the tklasy row just posted in the
    // main database; this link across the two databases is what the test checks.
    QCOMPARE(ndb->tgodz->value(QStringLiteral("ID")), id);
    ndb->tgodz->setValue(QStringLiteral("PON"), QStringLiteral("8:00"));
    ndb->tgodz->post();

    // A module opened afterwards finds both the class and its plan row, so the two posts reached
    // the server.
    const auto other = openedDataModule(*m_installation);
    QVERIFY(other->tklasy->locate(QStringLiteral("ID"), id) >= 0);
    QCOMPARE(other->tgodz->recordCount(), 1);
    QCOMPARE(other->tgodz->value(QStringLiteral("PON")).toString(), QStringLiteral("8:00"));

    // The plan row is removed first and then the class, which leaves the shared installation as it
    // was for the other tests.
    ndb->tgodz->remove();
    ndb->tklasy->remove();
}

void TestServerDataModule::theSettingsHoldNoPassword()
{
    QFile file(Ferolin::DatabaseLocation::settingsFile(m_installation->folder()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The main database's name must appear, which proves the right settings file was read; neither
    // the login's password nor the word haslo may appear, in any letter case.
    QVERIFY(text.contains(m_installation->location().mainDatabase().toUtf8()));
    QVERIFY(!text.contains(m_installation->login().password.toUtf8()));
    QVERIFY(!text.toLower().contains("haslo"));
}

void TestServerDataModule::aServerInstallationNeedsALogin()
{
    DataModule ndb;
    // No setServerLogin call is made, so connecting is refused with a message asking for a login,
    // and no connection is left open.
    const QString message = errorOf([&] { ndb.connectDatabases(m_installation->folder()); });
    QVERIFY2(message.contains(QStringLiteral("wymaga zalogowania")), qPrintable(message));
    QVERIFY(!ndb.ZConnection1->isConnected());
}

// Backups copy the installation's files: a server installation has none, and
// a restore would lay files into its folder that nobody opens.
void TestServerDataModule::restoresOfFilesRefuseAServerInstallation()
{
    const QString folder = m_installation->folder();
    // The backup folder's path is built from the installation folder; the checks below require
    // that this folder is never created.
    const QString backups = folder + QStringLiteral("kopie");
    const QDateTime now = QDateTime::currentDateTime();
    // Backups go through the server's engine, as the logged-in user: none
    // without a login, and nothing made.
    const QString made = errorOf([&] { Ferolin::Backup::Run run(folder, backups, now, 1); });
    // Without a login the backup run is refused before it starts, with a message that names the
    // user.
    QVERIFY2(made.contains(QStringLiteral("użytkownika")), qPrintable(made));
    QVERIFY(!QFileInfo::exists(backups));

    // A restore from a backup under that folder is refused as the installation is on the server;
    // the message says so.
    const QString restored = errorOf([&] { Ferolin::Backup::restore(backups + QStringLiteral("/kopia"), folder, now, 1, {}); });
    QVERIFY2(restored.contains(QStringLiteral("na serwerze")), qPrintable(restored));
    // No database file named in databaseFiles appears in the installation folder after the refused
    // restore.
    for (const QString &name : Ferolin::Backup::databaseFiles)
        QVERIFY(!QFileInfo::exists(folder + name));
}

QTEST_GUILESS_MAIN(TestServerDataModule)
#include "tst_serverdatamodule.moc"
