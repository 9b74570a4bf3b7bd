// The backup page as the user drives it: a backup made while the program
// goes on, refused a second time while running, and restored through the
// list and the question, with the program's pages showing the restored data.

#include "backup.h"
#include "backuppage.h"
#include "datamodule.h"
#include "restoredialog.h"
#include "startedprogram.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

using namespace Ferolin;

class TestBackupPage : public QObject
{
    Q_OBJECT

private slots:
    void backupAndRestoreRoundTrip();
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
    program.closeDb();
    program.app->ndb->tklasy->close();
    program.app->ndb->tklasy->open();
    QCOMPARE(program.app->ndb->tklasy->recordCount(), 2);

    program.answers
        .then([](QWidget *modal) {
            auto *list = modal->findChild<QTableWidget *>("backupList");
            QCOMPARE(list->rowCount(), 1);
            QCOMPARE(list->item(0, 2)->text(), QStringLiteral("tak"));
            modal->findChild<QPushButton *>("restoreButton")->click();
        })
        .then(ModalAnswers::clickButton("okButton")) // the question
        .then([](QWidget *) {})                       // the progress, closed by the work
        .then(ModalAnswers::pressOkInMessageBox());   // what was restored
    program.named<QPushButton>("restoreBackupButton")->click();
    QVERIFY(finished.wait(120000));
    QCOMPARE(finished.last().first().toBool(), true);
    QTRY_COMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    QVERIFY2(program.answers.messageBoxes().last().text.contains("Przywrócono dane z kopii"),
             qPrintable(program.answers.messageBoxes().last().text));

    // The program works on the restored files.
    DataSet *classes = program.app->ndb->tklasy;
    QVERIFY(classes->isActive());
    QCOMPARE(classes->recordCount(), 1);
    QCOMPARE(program.scalar("select count(*) from klasy").toInt(), 1);
}

QTEST_MAIN(TestBackupPage)
#include "tst_backuppage.moc"
