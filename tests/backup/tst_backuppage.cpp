// The backup page as the user drives it: a backup made while the program
// goes on, refused a second time while running, and restored through the
// list and the question, with the program's pages showing the restored data;
// a restore that cannot close the databases leaves everything as it was;
// damaged backups marked in the list before the user picks; a backup of an
// earlier version is brought to this version's schema; the reminder at
// start-up, centred over the main window, and the backup at closing; a
// database left frozen with no trace of a backup thawed at start-up.

#include "backup.h"
#include "backuppage.h"
#include "backupsettings.h"
#include "connection.h"
#include "datamodule.h"
#include "restoredialog.h"
#include "sqlhelpers.h"
#include "startedprogram.h"
#include "testinstallation.h"
#include "upgrades.h"

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;

namespace {

// The settings as the installation's previous run left them.
void storeSettings(StartedProgram &program, const BackupSettings &settings)
{
    Connection db(QStringLiteral("settings"));
    db.setDatabase(program.installation.filePath(QStringLiteral("dyrdb.gdb")));
    db.connect();
    settings.save(program.installation.folder(), db);
}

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
            // Checked in the background while the list is open.
            QTest::qWaitFor([&] { return list->item(0, 2)->text() != QStringLiteral("sprawdzanie…"); }, 60000);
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
    void failedClosingLeavesEverythingAsItWas();
    void damagedBackupsAreMarkedBeforeChoosing();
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

void TestBackupPage::failedClosingLeavesEverythingAsItWas()
{
    // A pupil being added on the pupils page, which the engine refuses to
    // store: closing the databases for the restore cannot post it.
    StartedProgram program;
    QSqlDatabase db = program.db();
    exec(db, "insert into klasy (id, klasa) values (1, '1a')");
    exec(db, "create exception e_uczen 'Zapis ucznia zablokowany'");
    exec(db, "create trigger t_uczen for uczniowie before insert as begin exception e_uczen; end");
    program.closeDb();
    {
        Backup::Run run(program.installation.folder(), program.installation.filePath("kopie"),
                        QDateTime::currentDateTime(), Schema::installationVersion());
        run.finish({});
    }
    program.startSchool();
    DataSet *pupils = program.app->ndb->quczniowie;
    pupils->append();
    pupils->setValue("nazwisko", "Nowak");

    auto *page = program.named<BackupPage>("backupPage");
    program.answers
        .then([](QWidget *modal) {
            auto *list = modal->findChild<QTableWidget *>("backupList");
            QTest::qWaitFor([&] { return list->item(0, 2)->text() == QStringLiteral("tak"); }, 60000);
            modal->findChild<QPushButton *>("restoreButton")->click();
        })
        .then(ModalAnswers::clickButton("okButton"))
        .then(ModalAnswers::pressOkInMessageBox()); // the refusal
    program.named<QPushButton>("restoreBackupButton")->click();

    QTRY_COMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.contains("Zapis ucznia zablokowany"), qPrintable(boxes[0].text));
    // No progress window, the page usable, every dataset open, the pupil
    // still being added.
    auto *progress = program.named("restoreProgress");
    QVERIFY(!progress || !progress->isVisible());
    QVERIFY(!page->isBusy());
    QVERIFY(program.named<QPushButton>("createBackupButton")->isEnabled());
    QVERIFY(program.named<QPushButton>("restoreBackupButton")->isEnabled());
    for (DataSet *dataSet : program.app->ndb->dataSets())
        QVERIFY2(dataSet->isActive(), qPrintable(dataSet->objectName()));
    QCOMPARE(pupils->state(), DataSet::State::Insert);
    QCOMPARE(pupils->value("nazwisko").toString(), QStringLiteral("Nowak"));
    pupils->cancel();
}

void TestBackupPage::damagedBackupsAreMarkedBeforeChoosing()
{
    StartedProgram program;
    program.closeDb();
    const QString folder = program.installation.filePath("kopie");
    QStringList made;
    for (int day = 2; day >= 1; --day) {
        Backup::Run run(program.installation.folder(), folder, QDateTime::currentDateTime().addDays(-day),
                        Schema::installationVersion());
        made << run.finish({}).path;
    }
    // The older one spoiled on the medium after it was made and verified.
    {
        QFile copy(QDir(made[0]).filePath("bazadyrplan.fdb"));
        QVERIFY(copy.open(QIODevice::ReadWrite));
        copy.seek(copy.size() / 2);
        copy.write("zepsute");
    }
    program.startSchool();
    // Shown, the page checks the backups in the background.
    auto *page = program.named<BackupPage>("backupPage");
    program.named<QTabWidget>("fdf")->setCurrentWidget(program.named("AdvSmoothTabPage4"));
    program.named<QTabWidget>("AdvOfficePager2")->setCurrentWidget(page);
    QTRY_COMPARE_WITH_TIMEOUT(page->checkedItems().size(), 2, 60000);
    QVERIFY(page->checkedItems().value(made[0]).contains("bazadyrplan.fdb"));
    QCOMPARE(page->checkedItems().value(made[1]), QString());

    QString marks[2];
    QString damageShown;
    bool restoreOffered = true;
    program.answers.then([&](QWidget *modal) {
        auto *list = modal->findChild<QTableWidget *>("backupList");
        const auto checked = [&] {
            return list->item(0, 2)->text() != QStringLiteral("sprawdzanie…")
                && list->item(1, 2)->text() != QStringLiteral("sprawdzanie…");
        };
        QTest::qWaitFor(checked, 60000);
        marks[0] = list->item(0, 2)->text();
        marks[1] = list->item(1, 2)->text();
        list->selectRow(1);
        restoreOffered = modal->findChild<QPushButton *>("restoreButton")->isEnabled();
        damageShown = modal->findChild<QLabel *>("damageLabel")->text();
        modal->findChild<QPushButton *>("cancelButton")->click();
    });
    program.named<QPushButton>("restoreBackupButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);

    QCOMPARE(marks[0], QStringLiteral("tak"));
    QCOMPARE(marks[1], QStringLiteral("uszkodzona"));
    QVERIFY(!restoreOffered);
    QVERIFY2(damageShown.contains("bazadyrplan.fdb") && damageShown.contains("uszkodzony"), qPrintable(damageShown));
    QCOMPARE(program.answers.unexpected(), 0);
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
    storeSettings(program, settings);

    QString reminderText;
    int offCentre = -1;
    if (!answer.isEmpty()) {
        program.answers.then([&](QWidget *modal) {
            QCOMPARE(modal->objectName(), QStringLiteral("backupReminder"));
            reminderText = static_cast<QMessageBox *>(modal)->text();
            // The window manager gives the main window its size only now:
            // the box stays centred over it.
            auto *form = program.named<QMainWindow>("Form1");
            form->showNormal();
            form->setGeometry(180, 120, 900, 600);
            const auto distance = [&] {
                return (modal->frameGeometry().center() - form->frameGeometry().center()).manhattanLength();
            };
            QTest::qWaitFor([&] { return distance() <= 2; }, 2000);
            offCentre = distance();
            modal->findChild<QPushButton *>(answer)->click();
        });
    }
    // The reminder comes from the event loop once the window shows: heard
    // from before that loop turns (the catalogue's read needs it).
    program.setType(2);
    program.startWithoutWaiting();
    auto *page = program.named<BackupPage>("backupPage");
    QSignalSpy finished(page, &BackupPage::workFinished);
    QSignalSpy handled(page, &BackupPage::reminderHandled);
    QVERIFY(handled.wait(60000));
    QCOMPARE(handled.first().first().toBool(), !answer.isEmpty());
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    if (!answer.isEmpty())
        QVERIFY2(offCentre >= 0 && offCentre <= 2, qPrintable(QString::number(offCentre)));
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
    storeSettings(program, settings);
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
    // Frozen with no unfinished backup, no settings, nothing but the
    // engine's state to tell.
    StartedProgram program;
    exec(program.db(), "alter database begin backup");
    QVERIFY(program.scalar("select mon$backup_state from mon$database").toInt() == 1);
    program.closeDb();
    QVERIFY(QDir(program.installation.filePath("kopie")).entryList({"*.tworzona"}, QDir::Dirs).isEmpty());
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
