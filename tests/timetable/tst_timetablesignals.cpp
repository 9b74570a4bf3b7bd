// A logout or a shutdown while a timetable cell is being edited: the real
// program, in a process of its own, gets the signal with the cell's editor
// open and text typed into it. It must end normally and leave the class's
// file whole, holding the typed text, as its close box would.
//
// Run with "--program FOLDER" this executable is that program: start-up on
// the installation in FOLDER, the timetable window opened modally as the
// pupils page opens it, a cell's editor opened and typed into; "ready" on
// standard output then says the signal may come.

#include "application.h"
#include "classtimetable.h"
#include "firebirdenv.h"
#include "gridfile.h"
#include "sqlhelpers.h"
#include "terminationsignals.h"
#include "testinstallation.h"
#include "timetablegrid.h"
#include "timetablewindow.h"
#include "typing.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>

using namespace Ferolin;

namespace {

const QString typed = QStringLiteral("Koło szachowe, sala 3");

int runProgram(int argc, char *argv[])
{
    quitOnTerminationSignals();
    Firebird::prepareEnvironment();
    QApplication qtApp(argc, argv);
    Application app(QString::fromLocal8Bit(argv[2]));
    app.endOnTerminationSignals();
    app.start();

    QTimer::singleShot(0, &app, [&app] {
        auto *plan = static_cast<TimetableWindow *>(app.plan);
        QTimer::singleShot(0, plan, [plan] {
            TimetableView *grid = plan->timetableGrid();
            const QModelIndex cell = grid->model()->index(3, 6);
            grid->setFocus();
            grid->setCurrentIndex(cell);
            QTest::keyClick(grid, Qt::Key_F2);
            auto *editor = static_cast<SubjectDelegate *>(grid->itemDelegate())->openEditor();
            if (!editor) {
                std::fputs("no editor\n", stdout);
                std::fflush(stdout);
                return;
            }
            editor->lineEdit()->selectAll();
            typeText(editor->lineEdit(), typed);
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        });
        plan->exec();
    });
    return qtApp.exec();
}

} // namespace

class TestTimetableSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalDuringACellEditKeepsTheFileWhole_data();
    void signalDuringACellEditKeepsTheFileWhole();
};

void TestTimetableSignals::signalDuringACellEditKeepsTheFileWhole_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestTimetableSignals::signalDuringACellEditKeepsTheFileWhole()
{
    QFETCH(int, signal);

    TestInstallation installation;
    {
        QSqlDatabase db = installation.connect(QStringLiteral("dyrdb.gdb"));
        exec(db, "update ver set typ2 = 2");
        exec(db, "insert into klasy (id, klasa) values (1, '1a')");
        for (int row = 0; row < 16; ++row)
            exec(db, "insert into planl (idp) values (1)");
        db.close();
    }
    // A file from an earlier session, for the heading row to survive.
    const QString file = installation.filePath(QStringLiteral("plany/1"));
    QDir(installation.folder()).mkpath(QStringLiteral("plany"));
    TextGrid before = TextGrid::fromRows({ClassTimetable::heading});
    before.setRowCount(17);
    before.setColumnCount(8);
    before.setCell(1, 1, QStringLiteral("Matematyka"));
    writeGridFile(before, file);

    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setReadChannel(QProcess::StandardOutput);
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--program"), installation.folder()});
    QVERIFY(program.waitForStarted());
    QByteArray said;
    while (!said.contains('\n') && program.waitForReadyRead(60000))
        said += program.readAllStandardOutput();
    QVERIFY2(said.trimmed() == "ready", (said + program.readAllStandardError()).constData());

    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    QVERIFY2(program.waitForFinished(60000), "the program must end on the signal");
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, errors.constData());
    QCOMPARE(program.exitCode(), 0);

    // The file is whole and holds what was typed, nothing else changed.
    TextGrid after;
    readGridFile(file, after);
    TextGrid expected = before;
    expected.setCell(4, 7, typed);
    QCOMPARE(after.rows(), expected.rows());
    QCOMPARE(QDir(installation.filePath(QStringLiteral("plany"))).entryList(QDir::Files), QStringList{"1"});
}

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--program") == 0)
        return runProgram(argc, argv);
    QCoreApplication app(argc, argv);
    TestTimetableSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_timetablesignals.moc"
