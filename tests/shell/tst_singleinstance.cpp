// One program per installation: a second start on the same folder hands over
// to the running program, which comes to the front; other installations run
// side by side, and what a crashed program left behind blocks nothing.

#include "application.h"
#include "mainwindow.h"
#include "singleinstance.h"
#include "startedprogram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;
using Start = SingleInstance::Start;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a second folder, relative to one temporary root, and whether claiming it must
    // hand over to the first claim on "a/". The row "b/../a" expects a folder spelled another way
    // to count as the same installation, so the comparison cannot rest on the raw path text.
    void handsOverOnTheSameFolderOnly_data();
    void handsOverOnTheSameFolderOnly();
    void startsAfterTheFirstHasEnded();
    void aLeftoverSocketBlocksNothing();
    void bringsTheMinimizedMainWindowBack();
    void secondProgramEndsAndTheFirstRuns();
};

void TestSingleInstance::handsOverOnTheSameFolderOnly_data()
{
    QTest::addColumn<QString>("secondFolder"); // relative to a temporary folder
    QTest::addColumn<bool>("handsOver");
    QTest::newRow("same folder") << "a/" << true;
    QTest::newRow("same folder, spelled otherwise") << "b/../a" << true;
    QTest::newRow("another installation") << "b/" << false;
}

void TestSingleInstance::handsOverOnTheSameFolderOnly()
{
    QFETCH(QString, secondFolder);
    QFETCH(bool, handsOver);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("a") && QDir(root.path()).mkpath("b"));

    SingleInstance first(root.filePath("a/"));
    // The spy is attached before either claim, so an activation request sent during the second
    // claim is counted.
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QCOMPARE(first.claim(), Start::First);

    SingleInstance second(root.filePath(secondFolder));
    // A different folder must give a second First, not a hand-over, so both claims stand side by
    // side.
    QCOMPARE(second.claim(), handsOver ? Start::HandedOver : Start::First);
    // A hand-over reaches the first object as a queued event, so the test waits up to five seconds
    // for it. Without a hand-over, a 300 ms wait that must time out shows that no request arrives.
    if (handsOver)
        QVERIFY(activations.wait(5000));
    else
        QVERIFY(!activations.wait(300));
    // Exactly one activation per hand-over, so a request delivered twice fails here.
    QCOMPARE(activations.count(), handsOver ? 1 : 0);
}

void TestSingleInstance::startsAfterTheFirstHasEnded()
{
    QTemporaryDir folder;
    {
        // The inner braces destroy the first object before the next claim, so its hold on the
        // folder must be released at destruction.
        SingleInstance first(folder.path());
        QCOMPARE(first.claim(), Start::First);
    }
    SingleInstance next(folder.path());
    QCOMPARE(next.claim(), Start::First);
}

void TestSingleInstance::aLeftoverSocketBlocksNothing()
{
    // A program killed outright leaves its socket file with nobody behind it.
    QTemporaryDir folder;
    // An empty file is created at the path serverName gives, imitating the socket file a killed
    // program leaves behind.
    QFile leftover(SingleInstance::serverName(folder.path()));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstance first(folder.path());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QCOMPARE(first.claim(), Start::First);
    SingleInstance second(folder.path());
    // The second claim hands over to the first, which shows the first claim took over the leftover
    // path instead of being blocked by it.
    QCOMPARE(second.claim(), Start::HandedOver);
    QVERIFY(activations.wait(5000));
}

void TestSingleInstance::bringsTheMinimizedMainWindowBack()
{
    StartedProgram program;
    program.startSchool();
    MainWindow *mainWindow = program.app->Form1;
    mainWindow->showMinimized();
    QVERIFY(mainWindow->isMinimized());

    // bringToFront is called directly on a minimized main window. It must both restore the window
    // and keep it shown.
    program.app->bringToFront();
    QVERIFY(!mainWindow->isMinimized());
    QVERIFY(mainWindow->isVisible());
}

void TestSingleInstance::secondProgramEndsAndTheFirstRuns()
{
    TestInstallation installation;
    {
        QSqlDatabase db = installation.connect(QStringLiteral("dyrdb.gdb"));
        QSqlQuery query(db);
        // typ2 = 2 marks the institution type as already chosen (the value stored when the school
        // option is confirmed). The real program then starts without the modal chooser, which
        // would hold it with no one to answer.
        QVERIFY(query.exec(QStringLiteral("update ver set typ2 = 2")));
        db.close();
    }
    const QString program = installation.filePath(QStringLiteral("ferolin"));
    // The program runs from a copy inside the installation folder. The server name checked below
    // is derived from that same folder.
    QVERIFY(QFile::copy(QStringLiteral(FEROLIN_PATH), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    // The server's file appearing is the sign that the first program has claimed the folder.
    // Start-up may take up to thirty seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(SingleInstance::serverName(installation.folder())), 30000);

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(program, {});
    // The second start must end on its own within fifteen seconds with exit code 0, while the
    // first keeps running.
    QVERIFY2(second.waitForFinished(15000), "the second start must hand over and end");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    // The first program is terminated and waited for, so no process outlives the test.
    first.terminate();
    QVERIFY(first.waitForFinished(20000));
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
