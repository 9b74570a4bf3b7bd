// The real program, ended by the system: it must leave in order, also while
// a start-up dialog is open, and not hang in the database engine.

#include "testinstallation.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

class TestTermination : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsOnTerminationSignal_data();
    void endsOnTerminationSignal();
};

void TestTermination::endsOnTerminationSignal_data()
{
    QTest::addColumn<int>("typ2");
    QTest::newRow("main window open") << 2;
    QTest::newRow("institution type chooser open") << 0;
}

void TestTermination::endsOnTerminationSignal()
{
    QFETCH(int, typ2);
    TestInstallation installation;
    {
        QSqlDatabase db = installation.connect(QStringLiteral("dyrdb.gdb"));
        QSqlQuery query(db);
        QVERIFY(query.prepare(QStringLiteral("update ver set typ2 = ?")));
        query.addBindValue(typ2);
        QVERIFY(query.exec());
        db.close();
    }
    // The program works on the folder it is started from.
    const QString program = installation.filePath(QStringLiteral("ferolin"));
    QVERIFY(QFile::copy(QStringLiteral(FEROLIN_PATH), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess ferolin;
    ferolin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ferolin.start(program, {});
    QVERIFY(ferolin.waitForStarted());
    // Long enough to be past start-up and holding both databases.
    QTest::qWait(2500);
    QCOMPARE(ferolin.state(), QProcess::Running);

    ferolin.terminate();
    QVERIFY2(ferolin.waitForFinished(20000), "the program must end on SIGTERM");
    QCOMPARE(ferolin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ferolin.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestTermination)
#include "tst_termination.moc"
