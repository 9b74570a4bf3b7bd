// ferolin-setup as a user runs it: a new installation, and a refusal that
// leaves an existing one exactly as it was.

#include "firebirdenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int exitCode;
    QString out;
    QString err;
};

Run runSetup(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(FEROLIN_SETUP_PATH), args);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Every file below folder with the hash of its contents.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray hash = "dir";
        if (it.fileInfo().isFile()) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
        files.insert(QDir(folder).relativeFilePath(path), hash);
    }
    return files;
}

} // namespace

class TestSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Ferolin::Firebird::prepareEnvironment(); }
    void makesACompleteInstallation();
    void refusesAnExistingInstallation_data();
    void refusesAnExistingInstallation();
    void usage();
};

void TestSetup::makesACompleteInstallation()
{
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("szkoła/nowa instalacja"));
    const Run run = runSetup({folder});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains(QStringLiteral("dyrdb.gdb")));

    for (const char *name : {"dyrdb.gdb", "bazadyrplan.fdb", "pomoc.pdf", "ferolin"})
        QVERIFY2(QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isFile(), name);
    for (const char *name : {"plany", "dokumenty", "moje dokumenty"})
        QVERIFY2(QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isDir(), name);
    QVERIFY(QFileInfo(folder + QStringLiteral("/ferolin")).isExecutable());

    QFile help(folder + QStringLiteral("/pomoc.pdf"));
    QVERIFY(help.open(QIODevice::ReadOnly));
    QVERIFY(help.read(5) == "%PDF-");
    QVERIFY2(help.size() > 20000, "the help document is a real document, not a stub");

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("setup"));
        db.setDatabaseName(folder + QStringLiteral("/dyrdb.gdb"));
        db.setUserName(QStringLiteral("SYSDBA"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("select typ2 from ver")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
}

void TestSetup::refusesAnExistingInstallation_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::newRow("a whole installation") << QStringList();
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

    const auto before = snapshot(folder);
    const Run run = runSetup({folder});
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.err.contains(QStringLiteral("już")), qPrintable(run.err));
    QCOMPARE(snapshot(folder), before);
}

void TestSetup::usage()
{
    QCOMPARE(runSetup({}).exitCode, 2);
}

QTEST_GUILESS_MAIN(TestSetup)
#include "tst_setup.moc"
