// Which installation the program works on, and the user's own installation
// made at the first start from the menu: made once, its data never touched
// again, only its help document kept up to date; never made anew where the
// data went missing but traces of it remain, and a restore cut short in the
// user's folder finished by the next start from the menu.

#include "backup.h"
#include "installationfolder.h"
#include "installer.h"
#include "sqlhelpers.h"
#include "testinstallation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;

namespace {

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size(), qPrintable(path));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Entries ending in '/' are folders, the others files.
void makeEntries(const QDir &dir, const QStringList &entries)
{
    for (const QString &entry : entries) {
        if (entry.endsWith(QLatin1Char('/')))
            QVERIFY(dir.mkpath(entry));
        else
            writeFile(dir.filePath(entry), "x");
    }
}

const QDateTime longAgo(QDate(2001, 9, 1), QTime(8, 0), Qt::UTC);

// Starts the program as the package installs it, in programDir with its
// help document and no data beside it, for a user whose home is home.
void startFromMenu(QProcess &ferolin, const QTemporaryDir &programDir, const QTemporaryDir &home)
{
    const QString program = programDir.filePath("ferolin");
    QVERIFY(QFile::copy(QStringLiteral(FEROLIN_PATH), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::copy(QStringLiteral(HELP_PATH), programDir.filePath("pomoc.pdf")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    // Its own runtime folder and so its own lock table: the program is
    // killed, and a table shared with the tests beside it could be left
    // half-written.
    const QString runtime = home.filePath(QStringLiteral(".runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    ferolin.setProcessEnvironment(environment);
    ferolin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ferolin.start(program, {});
    QVERIFY(ferolin.waitForStarted());
}

} // namespace

class TestInstallationFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choosesTheFolder_data();
    void choosesTheFolder();
    void makesTheUserInstallationOnce();
    void leavesAnIncompleteInstallationToStartUp();
    void refusesWhenTheFolderCannotBeMade();
    void programFromElsewhereWorksOnHomeFolder();
    void noNewInstallationWhereDataExisted_data();
    void noNewInstallationWhereDataExisted();
    void restoreCutShortIsFinishedAtTheNextStart();
};

void TestInstallationFolder::choosesTheFolder_data()
{
    QTest::addColumn<QStringList>("programDirHolds");
    QTest::addColumn<bool>("ownFolder");
    QTest::newRow("main database") << QStringList{"ferolin", "dyrdb.gdb"} << true;
    QTest::newRow("plan database") << QStringList{"ferolin", "bazadyrplan.fdb"} << true;
    QTest::newRow("a data folder, databases lost") << QStringList{"ferolin", "moje dokumenty/"} << true;
    QTest::newRow("the package's or a build's folder") << QStringList{"ferolin", "ferolin-setup", "pomoc.pdf"}
                                                       << false;
    QTest::newRow("a file named like a data folder") << QStringList{"ferolin", "plany"} << false;
}

void TestInstallationFolder::choosesTheFolder()
{
    QFETCH(QStringList, programDirHolds);
    QFETCH(bool, ownFolder);
    QTemporaryDir programDir;
    QTemporaryDir home;
    makeEntries(QDir(programDir.path()), programDirHolds);

    const QString chosen = chooseProgramFolder(programDir.path(), home.path());
    QCOMPARE(chosen, ownFolder ? programDir.path() + QStringLiteral("/") : home.path() + QStringLiteral("/Ferolin/"));
}

void TestInstallationFolder::makesTheUserInstallationOnce()
{
    QTemporaryDir programDir;
    QTemporaryDir home;
    writeFile(programDir.filePath("ferolin"), "program");
    writeFile(programDir.filePath("pomoc.pdf"), "help, first edition");
    const QString folder = chooseProgramFolder(programDir.path(), home.path());
    const QDir dir(folder);

    QVERIFY(prepareUserInstallation(folder, programDir.path()));
    for (const QString &name : {Setup::mainDatabaseFile, Setup::planDatabaseFile})
        QVERIFY2(QFileInfo(dir.filePath(name)).size() > 0, qPrintable(name));
    for (const QString &name : Setup::dataFolders)
        QVERIFY2(QFileInfo(dir.filePath(name)).isDir(), qPrintable(name));
    QCOMPARE(readFile(dir.filePath("pomoc.pdf")), QByteArray("help, first edition"));
    // The program stays where the package put it, so that upgrades reach it.
    QVERIFY(!QFileInfo::exists(dir.filePath("ferolin")));

    // The user's data, then an upgrade with a new help document.
    for (const QString &name : {Setup::mainDatabaseFile, Setup::planDatabaseFile}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    writeFile(dir.filePath("moje dokumenty/plan.odt"), "mine");
    writeFile(programDir.filePath("pomoc.pdf"), "help, second edition");

    QVERIFY(!prepareUserInstallation(folder, programDir.path()));
    for (const QString &name : {Setup::mainDatabaseFile, Setup::planDatabaseFile})
        QCOMPARE(QFileInfo(dir.filePath(name)).lastModified(), longAgo);
    QCOMPARE(readFile(dir.filePath("moje dokumenty/plan.odt")), QByteArray("mine"));
    QCOMPARE(readFile(dir.filePath("pomoc.pdf")), QByteArray("help, second edition"));
    // Still the user's folder: what was made there does not make the
    // program's own folder an installation.
    QCOMPARE(chooseProgramFolder(programDir.path(), home.path()), folder);
}

void TestInstallationFolder::leavesAnIncompleteInstallationToStartUp()
{
    QTemporaryDir programDir;
    QTemporaryDir folder;
    writeFile(programDir.filePath("pomoc.pdf"), "help");
    writeFile(folder.filePath("dyrdb.gdb"), "the user's records");

    QVERIFY(!prepareUserInstallation(folder.path(), programDir.path()));
    QCOMPARE(readFile(folder.filePath("dyrdb.gdb")), QByteArray("the user's records"));
    QVERIFY(!QFileInfo::exists(folder.filePath("bazadyrplan.fdb")));
}

void TestInstallationFolder::refusesWhenTheFolderCannotBeMade()
{
    QTemporaryDir programDir;
    QTemporaryDir home;
    writeFile(programDir.filePath("pomoc.pdf"), "help");
    writeFile(home.filePath("Ferolin"), "a file in the folder's place");

    QVERIFY_THROWS_EXCEPTION(Setup::SetupError,
                             prepareUserInstallation(home.filePath("Ferolin"), programDir.path()));
    QCOMPARE(readFile(home.filePath("Ferolin")), QByteArray("a file in the folder's place"));
}

void TestInstallationFolder::programFromElsewhereWorksOnHomeFolder()
{
    // The program as the package installs it: in a folder of its own with
    // its help document, no data beside it. Started with no installation of
    // the user's yet, it makes ~/Ferolin and asks for the institution type.
    QTemporaryDir programDir;
    QTemporaryDir home;
    QProcess ferolin;
    startFromMenu(ferolin, programDir, home);

    const QDir folder(home.filePath("Ferolin"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder.filePath("pomoc.pdf")), 60000);
    QCOMPARE(ferolin.state(), QProcess::Running);
    for (const QString &name : {Setup::mainDatabaseFile, Setup::planDatabaseFile})
        QVERIFY2(QFileInfo::exists(folder.filePath(name)), qPrintable(name));
    QVERIFY(!QFileInfo::exists(folder.filePath("ferolin")));
    QVERIFY(!isInstallation(programDir.path()));

    ferolin.terminate();
    QVERIFY(ferolin.waitForFinished(20000));
    QCOMPARE(ferolin.exitCode(), 0);
}

void TestInstallationFolder::noNewInstallationWhereDataExisted_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("trace"); // what the start names
    QTest::newRow("a restore's journal") << ".przywracanie.dziennik" << ".przywracanie.dziennik";
    QTest::newRow("a restore's working folder") << ".przywracanie/dyrdb.gdb" << ".przywracanie";
    QTest::newRow("a safety copy") << "kopie/przed-przywroceniem-2026-12-12-183005/dyrdb.gdb"
                                   << "kopie/przed-przywroceniem-2026-12-12-183005";
    QTest::newRow("an upgrade's copy") << "bazadyrplan.fdb.kopia-2026-12-12-184600"
                                       << "bazadyrplan.fdb.kopia-2026-12-12-184600";
}

void TestInstallationFolder::noNewInstallationWhereDataExisted()
{
    QFETCH(QString, entry);
    QFETCH(QString, trace);
    QTemporaryDir programDir;
    QTemporaryDir home;
    writeFile(programDir.filePath("pomoc.pdf"), "help");
    const QString folder = chooseProgramFolder(programDir.path(), home.path());
    const QDir dir(folder);
    QVERIFY(dir.mkpath(QFileInfo(dir.filePath(entry)).path()));
    writeFile(dir.filePath(entry), "the school's records");

    QVERIFY(!needsNewInstallation(folder));
    QVERIFY(!prepareUserInstallation(folder, programDir.path()));
    for (const QString &name : {Setup::mainDatabaseFile, Setup::planDatabaseFile})
        QVERIFY2(!QFileInfo::exists(dir.filePath(name)), qPrintable(name));
    // The start says what it found, and that it made nothing.
    const QString told = Backup::recoverInterruptedWork(folder);
    QVERIFY2(told.contains("„" + QDir::toNativeSeparators(dir.filePath(trace)) + "”")
                 && told.contains("Nowych, pustych baz danych nie założono"),
             qPrintable(told));
}

void TestInstallationFolder::restoreCutShortIsFinishedAtTheNextStart()
{
    // The user's ~/Ferolin, a backup of it, work after the backup, then a
    // restore cut after both databases went aside: the folder holds neither.
    TestInstallation installation;
    const QString folder = installation.folder();
    {
        QSqlDatabase db = installation.connect("dyrdb.gdb");
        exec(db, "insert into org (id, tytul) values (1, 'Z kopii')");
        db.close();
    }
    QString item;
    {
        Backup::Run run(folder, installation.filePath("kopie"), longAgo.toLocalTime(), 1000);
        item = run.finish({}).path;
    }
    {
        QSqlDatabase db = installation.connect("dyrdb.gdb");
        exec(db, "insert into org (id, tytul) values (2, 'Po kopii')");
        db.close();
    }
    struct Cut
    {
    };
    Backup::setSwapStepHook([](int done) {
        if (done == 2)
            throw Cut();
    });
    const auto noHook = qScopeGuard([] { Backup::setSwapStepHook({}); });
    QVERIFY_THROWS_EXCEPTION(Cut, Backup::restore(item, folder, QDateTime::currentDateTime(), 1000, {}));
    QVERIFY(!QFileInfo::exists(installation.filePath("dyrdb.gdb")));
    QVERIFY(!QFileInfo::exists(installation.filePath("bazadyrplan.fdb")));

    // Started from the menu: the program lives elsewhere, ~/Ferolin is that folder.
    QTemporaryDir programDir;
    QTemporaryDir home;
    QVERIFY(QFile::link(QDir::cleanPath(folder), home.filePath("Ferolin")));
    QProcess ferolin;
    startFromMenu(ferolin, programDir, home);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(installation.filePath(".przywracanie.dziennik")), 60000);
    QCOMPARE(ferolin.state(), QProcess::Running);
    ferolin.kill();
    QVERIFY(ferolin.waitForFinished(20000));

    // The backup's data, not a new, empty installation.
    QSqlDatabase db = installation.connect("dyrdb.gdb");
    QSqlQuery notes(db);
    QVERIFY(notes.exec("select list(tytul) from org") && notes.next());
    QCOMPARE(notes.value(0).toString(), QStringLiteral("Z kopii"));
    QVERIFY(QFileInfo::exists(installation.filePath("bazadyrplan.fdb")));
}

QTEST_GUILESS_MAIN(TestInstallationFolder)
#include "tst_installationfolder.moc"
