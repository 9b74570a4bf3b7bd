// ferolin-setup as a user runs it: a new installation, and a refusal that
// leaves an existing one exactly as it was.

#include "datamodule.h"
#include "dberror.h"
#include "firebirdenv.h"
#include "installer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

// Holds one finished child process: its exit code and both output streams, the streams decoded as
// UTF-8 so checks can search for Polish text.
struct Run
{
    // Set to -1 by runProgram when the process did not end normally, so a crash never equals an
    // expected 0 or 2.
    int exitCode;
    QString out;
    QString err;
};

// With locale, the program runs under LC_ALL=locale.
Run runProgram(const QString &program, const QStringList &args, const QString &locale = {})
{
    QProcess process;
    // Only when a locale is given is the environment replaced; otherwise the child inherits the
    // test's own environment unchanged.
    if (!locale.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides every other locale variable, so the child sees exactly this locale
        // whatever the test machine is set to.
        environment.insert(QStringLiteral("LC_ALL"), locale);
        process.setProcessEnvironment(environment);
    }
    process.start(program, args);
    // The result of the wait is not checked; the exit status and code below decide the outcome.
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

Run runSetup(const QStringList &args, const QString &locale = {})
{
    return runProgram(QStringLiteral(FEROLIN_SETUP_PATH), args, locale);
}

// Every file below folder with the hash of its contents.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Folders are listed as well as files, so an added or removed empty folder also changes the
    // snapshot.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Folders get this fixed marker instead of a content hash, so only their presence is
        // compared.
        QByteArray hash = "dir";
        if (it.fileInfo().isFile()) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
        // Keys are relative to folder, and QMap keeps them sorted, so two snapshots of the same
        // folder compare equal whatever order the iterator walked in.
        files.insert(QDir(folder).relativeFilePath(path), hash);
    }
    return files;
}

} // namespace

class TestSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests, because two of them touch the database engine inside this
    // process: one opens a connection, the other calls the installer directly.
    void initTestCase() { Ferolin::Firebird::prepareEnvironment(); }
    void makesACompleteInstallation();
    void refusesAnExistingInstallation_data();
    void refusesAnExistingInstallation();
    void usage();
    void polishFolderUnderCLocale();
    void failedSetupRemovesWhatItMade_data();
    void failedSetupRemovesWhatItMade();
};

void TestSetup::makesACompleteInstallation()
{
    QTemporaryDir temp;
    // Two missing levels, one with a Polish letter and one with a space, so the setup must create
    // the parents and handle such names.
    const QString folder = temp.filePath(QStringLiteral("szkoła/nowa instalacja"));
    const Run run = runSetup({folder});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains(QStringLiteral("dyrdb.gdb")));

    for (const char *name : {"dyrdb.gdb", "bazadyrplan.fdb", "pomoc.pdf", "ferolin"})
        QVERIFY2(QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isFile(), name);
    for (const char *name : {"plany", "dokumenty", "moje dokumenty"})
        QVERIFY2(QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isDir(), name);
    // The program must be runnable, not merely copied.
    QVERIFY(QFileInfo(folder + QStringLiteral("/ferolin")).isExecutable());

    QFile help(folder + QStringLiteral("/pomoc.pdf"));
    QVERIFY(help.open(QIODevice::ReadOnly));
    QVERIFY(help.read(5) == "%PDF-");
    // A real document is checked by size: it must be more than 20000 bytes.
    QVERIFY2(help.size() > 20000, "the help document is a real document, not a stub");

    {
        // The named connection lives inside the block, so db and query are destroyed before
        // removeDatabase below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("setup"));
        db.setDatabaseName(folder + QStringLiteral("/dyrdb.gdb"));
        db.setUserName(QStringLiteral("SYSDBA"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("select typ2 from ver")));
        QVERIFY(query.next());
        // A fresh installation starts with typ2 at 0.
        QCOMPARE(query.value(0).toInt(), 0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
}

void TestSetup::refusesAnExistingInstallation_data()
{
    QTest::addColumn<QStringList>("present");
    // An empty list means a whole installation made by the setup itself, with a user's note added
    // in "moje dokumenty".
    QTest::newRow("a whole installation") << QStringList();
    // A single database file alone must already be enough for a refusal.
    QTest::newRow("only dyrdb.gdb") << QStringList{QStringLiteral("dyrdb.gdb")};
    QTest::newRow("only bazadyrplan.fdb") << QStringList{QStringLiteral("bazadyrplan.fdb")};
}

void TestSetup::refusesAnExistingInstallation()
{
    QFETCH(QStringList, present);
    QTemporaryDir temp;
    const QString folder = temp.path();
    if (present.isEmpty()) {
        QCOMPARE(runSetup({folder}).exitCode, 0);
        QFile notes(folder + QStringLiteral("/moje dokumenty/notatki.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("dane użytkownika");
    } else {
        for (const QString &name : present) {
            QFile file(folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("dane, których nie wolno nadpisać");
        }
    }

    // Every file's hash and every folder are compared before and after, so the refusal may neither
    // change, add nor remove anything.
    const auto before = snapshot(folder);
    const Run run = runSetup({folder});
    QVERIFY(run.exitCode != 0);
    // The refusal must explain itself on standard error with a message containing "już".
    QVERIFY2(run.err.contains(QStringLiteral("już")), qPrintable(run.err));
    QCOMPARE(snapshot(folder), before);
}

void TestSetup::usage()
{
    // No arguments gives exit code 2, which is distinct from success (0) and from the refusal
    // tested above.
    QCOMPARE(runSetup({}).exitCode, 2);
}

void TestSetup::polishFolderUnderCLocale()
{
    // Neither the creator nor the program may depend on the locale to hand
    // the engine a folder name with Polish letters.
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("Moje programy/Szkoła Żółć"));
    // Under the C locale the local 8-bit encoding cannot represent these letters, so the setup
    // must not pass the name through it.
    const Run setup = runSetup({folder}, QStringLiteral("C"));
    QVERIFY2(setup.exitCode == 0, qPrintable(setup.err));
    QVERIFY(QFileInfo(folder + QStringLiteral("/dyrdb.gdb")).isFile());

    // Runs this same executable in its "--open" mode, so the program's own database code opens the
    // new installation under the C locale too.
    const Run program =
        runProgram(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), folder}, QStringLiteral("C"));
    QVERIFY2(program.exitCode == 0, qPrintable(program.err));
    QCOMPARE(program.out.trimmed(), QStringLiteral("1a"));
}

void TestSetup::failedSetupRemovesWhatItMade_data()
{
    QTest::addColumn<bool>("folderExisted");
    QTest::newRow("a new folder with new parents") << false;
    QTest::newRow("an empty folder that was there") << true;
}

void TestSetup::failedSetupRemovesWhatItMade()
{
    QFETCH(bool, folderExisted);
    QTemporaryDir temp;
    // A program folder whose program cannot be copied: the last step fails.
    QTemporaryDir programDir;
    // A folder stands where the program file is expected, so copying it fails, while the empty
    // pomoc.pdf lets the earlier help step succeed.
    QVERIFY(QDir(programDir.path()).mkdir(QStringLiteral("ferolin")));
    QFile help(programDir.filePath(QStringLiteral("pomoc.pdf")));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();

    const QString top = temp.filePath(QStringLiteral("Moje programy"));
    const QString folder = top + QStringLiteral("/Szkoła");
    if (folderExisted)
        QVERIFY(QDir().mkpath(folder));
    // The installer is called in-process and must throw after undoing its work.
    QVERIFY_THROWS_EXCEPTION(std::exception, Ferolin::Setup::install(folder, programDir.path()));
    if (folderExisted)
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    else
        QVERIFY(!QFileInfo::exists(top));
}

// "--open FOLDER": opens the installation as the program does, adds a class
// and prints the classes, for a run under another locale.
static int openInstallation(const QString &folder)
{
    // Only DbError is caught and turned into exit code 1 with its message on standard error.
    try {
        Ferolin::DataModule ndb;
        ndb.connectDatabases(folder + QLatin1Char('/'));
        ndb.openDataSets();
        // A fresh installation has no classes, so the single class "1a" appended here is the value
        // the test expects to be printed.
        ndb.tklasy->append();
        ndb.tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("1a"));
        ndb.tklasy->post();
        ndb.tklasy->reopen();
        QTextStream(stdout) << ndb.tklasy->value(QStringLiteral("KLASA")).toString() << '\n';
        return 0;
    } catch (const Ferolin::DbError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
}

int main(int argc, char *argv[])
{
    // Exactly "--open FOLDER" selects the helper mode; any other command line runs the tests.
    if (argc == 3 && qstrcmp(argv[1], "--open") == 0) {
        // As the program and the creator start.
        Ferolin::Firebird::restartWithUtf8FileNames(argv);
        Ferolin::Firebird::prepareEnvironment();
        QCoreApplication app(argc, argv);
        return openInstallation(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestSetup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_setup.moc"
