// The real program, ended by the system: it must leave in order, also while
// a start-up dialog is open, and not hang in the database engine.

#include "testinstallation.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

namespace {

// Past start-up as far as a signal is concerned: the program holds both
// database files and its main thread waits in an event loop (the main
// window's, or a start-up dialog's). Read from /proc, without touching the
// files, which the embedded engine lets one process at a time use.
bool readyForSignals(qint64 pid, const QString &folder)
{
    QSet<QString> open;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        open << QFileInfo(fd.symLinkTarget()).canonicalFilePath();
    for (const char *name : {"dyrdb.gdb", "bazadyrplan.fdb"}) {
        if (!open.contains(QFileInfo(folder + QLatin1String(name)).canonicalFilePath()))
            return false;
    }
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("poll");
}

} // namespace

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
    // Twice in a row, so that a poll between two steps of start-up does not count.
    int readySamples = 0;
    const QDeadlineTimer deadline(30000);
    while (readySamples < 2 && !deadline.hasExpired() && ferolin.state() == QProcess::Running) {
        readySamples = readyForSignals(ferolin.processId(), installation.folder()) ? readySamples + 1 : 0;
        QTest::qWait(50);
    }
    QCOMPARE(ferolin.state(), QProcess::Running);
    QVERIFY2(readySamples == 2, "start-up must end holding both databases");

    ferolin.terminate();
    QVERIFY2(ferolin.waitForFinished(20000), "the program must end on SIGTERM");
    QCOMPARE(ferolin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ferolin.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestTermination)
#include "tst_termination.moc"
