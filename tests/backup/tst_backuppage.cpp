// The backup page as the user drives it: a backup made while the program
// goes on, refused a second time while running, and restored through the
// list and the question, with the program's pages showing the restored data;
// a backup of an earlier version is brought to this version's schema; the
// reminder at start-up and the backup at closing.

#include "backup.h"
#include "backuppage.h"
#include "backupsettings.h"
#include "connection.h"
#include "datamodule.h"
#include "restoredialog.h"
#include "startedprogram.h"
#include "testinstallation.h"
#include "upgrades.h"

#include <QDir>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;

namespace {

// Restores the only backup in the program's backup folder through the page's
// list, question and progress; the page's report of success or failure.
bool restoreTheOnlyBackup(StartedProgram &program)
{
    auto *page = program.named<BackupPage>("backupPage");
    QSignalSpy finished(page, &BackupPage::workFinished);
    // The test's own attachment would keep the engine's cache of the file
    // being replaced alive for the program's next attachment.
    program.closeDb();
    int listedRows = -1;
    QString listedVerified;
    program.answers
        .then([&](QWidget *modal) {
            auto *list = modal->findChild<QTableWidget *>("backupList");
            listedRows = list->rowCount();
            listedVerified = list->item(0, 2)->text();
            modal->findChild<QPushButton *>("restoreButton")->click();
        })
        .then(ModalAnswers::clickButton("okButton")) // the question
        .then([](QWidget *) {})                       // the progress, closed by the work
        .then(ModalAnswers::pressOkInMessageBox());   // what was restored
    program.named<QPushButton>("restoreBackupButton")->click();
    if (!finished.wait(120000) || !finished.last().first().toBool())
        return false;
    if (!QTest::qWaitFor([&] { return program.answers.pending() == 0; }))
        return false;
    return listedRows == 1 && listedVerified == QStringLiteral("tak") && program.answers.unexpected() == 0
        && program.answers.messageBoxes().last().text.contains(QStringLiteral("Przywrócono dane z kopii"));
}

} // namespace

class TestBackupPage : public QObject
{
    Q_OBJECT

private slots:
    void backupAndRestoreRoundTrip();
    void backupOfAnEarlierVersionIsUpgraded();
    void reminderAtStartUp_data();
    void reminderAtStartUp();
    void backupAtClosing();
    void interruptedBackupIsThawedAtStartUp();
};

void TestBackupPage::backupAndRestoreRoundTrip()
{
    StartedProgram program;
    QSqlQuery(program.db()).exec("insert into klasy (id, klasa) values (1, '1a')");
    program.startSchool();
    auto *page = program.named<BackupPage>("backupPage");
    QVERIFY(page);
    auto *create = program.named<QPushButton>("createBackupButton");

    // The backup runs in the background; a second one cannot start meanwhile.
    create->click();
    QVERIFY(page->isBusy());
    QVERIFY(!create->isEnabled());
    QVERIFY(!page->createBackup());
    QSignalSpy finished(page, &BackupPage::workFinished);
    QVERIFY(finished.wait(120000));
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(create->isEnabled());
    const QList<Backup::Item> items = Backup::itemsIn(program.installation.filePath("kopie"));
    QCOMPARE(items.size(), 1);
    QVERIFY(items[0].verified);

    // Work after the backup, then the backup restored.
    QSqlQuery(program.db()).exec("insert into klasy (id, klasa) values (2, '2b')");
    program.app->ndb->tklasy->close();
    program.app->ndb->tklasy->open();
    QCOMPARE(program.app->ndb->tklasy->recordCount(), 2);

    QVERIFY(restoreTheOnlyBackup(program));

    // The program works on the restored files.
    DataSet *classes = program.app->ndb->tklasy;
    QVERIFY(classes->isActive());
    QCOMPARE(classes->recordCount(), 1);
    QCOMPARE(program.scalar("select count(*) from klasy").toInt(), 1);
}

void TestBackupPage::backupOfAnEarlierVersionIsUpgraded()
{
    StartedProgram program;
    program.startSchool();

    // A backup of an installation that never had an upgrade step, with a
    // class that has no timetable rows yet.
    QTemporaryDir earlier;
    const QString earlierFolder = earlier.path() + QLatin1Char('/');
    createFirstVersionInstallation(earlierFolder);
    {
        Connection db(QStringLiteral("earlier"));
        db.setDatabase(earlierFolder + Schema::mainDatabaseFile);
        db.connect();
        db.execute(QStringLiteral("insert into klasy (id, klasa) values (5, '3c')"), {});
    }
    {
        Backup::Run run(earlierFolder, program.installation.filePath("kopie"), QDateTime::currentDateTime(), 0);
        run.finish({});
    }

    QVERIFY(restoreTheOnlyBackup(program));

    // The earlier data, now in this version's schema: the class got its
    // timetable rows from the upgrade.
    QCOMPARE(program.app->ndb->tklasy->recordCount(), 1);
    Connection check(QStringLiteral("check"));
    check.setDatabase(program.installation.filePath(Schema::mainDatabaseFile));
    check.connect();
    QCOMPARE(Schema::storedVersion(check), int(Schema::upgradeSteps().main.size()));
    QCOMPARE(program.scalar("select count(*) from planl where idp = 5").toInt(), 16);
}

void TestBackupPage::reminderAtStartUp_data()
{
    QTest::addColumn<bool>("remind");
    QTest::addColumn<int>("firstStartDaysAgo");
    QTest::addColumn<QString>("answer"); // empty: no reminder expected

    QTest::newRow("no backup for 8 days, made now") << true << 8 << "backupNowButton";
    QTest::newRow("no backup for 8 days, later") << true << 8 << "backupLaterButton";
    QTest::newRow("no backup for 3 days") << true << 3 << "";
    QTest::newRow("reminder off") << false << 30 << "";
}

void TestBackupPage::reminderAtStartUp()
{
    QFETCH(bool, remind);
    QFETCH(int, firstStartDaysAgo);
    QFETCH(QString, answer);

    StartedProgram program;
    BackupSettings settings;
    settings.remind = remind;
    settings.firstSeen = QDateTime::currentDateTime().addDays(-firstStartDaysAgo);
    settings.save(program.installation.folder());

    QString reminderText;
    if (!answer.isEmpty()) {
        program.answers.then([&](QWidget *modal) {
            QCOMPARE(modal->objectName(), QStringLiteral("backupReminder"));
            reminderText = static_cast<QMessageBox *>(modal)->text();
            modal->findChild<QPushButton *>(answer)->click();
        });
    }
    program.startSchool();
    auto *page = program.named<BackupPage>("backupPage");
    QSignalSpy finished(page, &BackupPage::workFinished);
    QTRY_COMPARE(program.answers.pending(), 0);
    QTest::qWait(50); // time for an unexpected reminder to come up
    QCOMPARE(program.answers.unexpected(), 0);
    if (!answer.isEmpty())
        QCOMPARE(reminderText, QStringLiteral("Nie ma jeszcze żadnej kopii zapasowej danych. Warto ją zrobić."));

    if (answer == "backupNowButton") {
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.first().first().toBool(), true);
    }
    QCOMPARE(Backup::itemsIn(program.installation.filePath("kopie")).size(), answer == "backupNowButton" ? 1 : 0);
}

void TestBackupPage::backupAtClosing()
{
    StartedProgram program;
    BackupSettings settings;
    settings.onClose = true;
    settings.firstSeen = QDateTime::currentDateTime();
    settings.save(program.installation.folder());
    QSqlQuery(program.db()).exec("insert into klasy (id, klasa) values (1, '1a')");
    program.closeDb();
    program.startSchool();

    // Closing waits for the backup, which holds what was there at closing.
    program.named<QMainWindow>("Form1")->close();
    const QList<Backup::Item> items = Backup::itemsIn(program.installation.filePath("kopie"));
    QCOMPARE(items.size(), 1);
    QVERIFY(items[0].verified);
    const Backup::Manifest manifest = Backup::Manifest::read(QDir(items[0].path).filePath("kopia.ini"));
    QCOMPARE(manifest.schemaVersion, Schema::installationVersion());
    for (const Backup::Manifest::Database &database : manifest.databases)
        if (database.name == Schema::mainDatabaseFile)
            QCOMPARE(database.rows.value(database.tables.indexOf("KLASY")), 1);
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestBackupPage::interruptedBackupIsThawedAtStartUp()
{
    StartedProgram program;
    QSqlQuery(program.db()).exec("alter database begin backup");
    program.closeDb();
    program.startSchool();

    QSqlQuery state(program.db());
    QVERIFY(state.exec("select mon$backup_state from mon$database") && state.next());
    QCOMPARE(state.value(0).toInt(), 0);
    // So a backup can be made again.
    auto *page = program.named<BackupPage>("backupPage");
    QSignalSpy finished(page, &BackupPage::workFinished);
    QVERIFY(page->createBackup());
    QVERIFY(finished.wait(120000));
    QCOMPARE(finished.first().first().toBool(), true);
}

QTEST_MAIN(TestBackupPage)
#include "tst_backuppage.moc"
