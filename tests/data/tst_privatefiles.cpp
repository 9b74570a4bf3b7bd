// Pupils' and staff's personal data is for the user alone: an installation
// holds only folders 0700 and files 0600 (programs 0700), whatever the umask,
// through a backup, a restore (its journal, working and safety folders
// included) and an upgrade too, and one made by an earlier version is closed
// at the next start.

#include "backup.h"
#include "privatefiles.h"
#include "testinstallation.h"
#include "upgrades.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Ferolin;

class TestPrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void newInstallationStaysPrivate();
    void olderInstallationIsClosedOnce();
};

namespace {

// Every entry under folder (and folder itself) whose mode is not 0700 for a
// folder, 0600 for a file, 0700 for the program, as "path 0755".
QStringList openEntries(const QString &folder)
{
    QStringList open;
    const auto look = [&](const QString &path) {
        struct stat status;
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            return;
        const mode_t mode = status.st_mode & 07777;
        const bool program = QFileInfo(path).fileName() == QLatin1String("ferolin");
        const mode_t expected = S_ISDIR(status.st_mode) || program ? 0700 : 0600;
        if (mode != expected)
            open << QStringLiteral("%1 %2").arg(QDir(folder).relativeFilePath(path)).arg(mode, 4, 8, QLatin1Char('0'));
    };
    look(folder);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        look(entries.next());
    return open;
}

int entryCount(const QString &folder)
{
    int count = 0;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        ++count;
    }
    return count;
}

const QStringList documentFolders = {QStringLiteral("plany"), QStringLiteral("dokumenty"),
                                     QStringLiteral("moje dokumenty")};

} // namespace

void TestPrivateFiles::cleanup()
{
    ::umask(022);
}

void TestPrivateFiles::newInstallationStaysPrivate()
{
    // The usual umask, under which folders come out 0755 and files 0644.
    ::umask(022);
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("szkoła"));
    QProcess setup;
    setup.start(QStringLiteral(FEROLIN_SETUP_PATH), {folder});
    QVERIFY(setup.waitForFinished(120000));
    QVERIFY2(setup.exitCode() == 0, setup.readAllStandardError().constData());
    QCOMPARE(openEntries(folder), QStringList());

    // The program at work: as its main() does, then a backup into the
    // installation, beside a document the user saved.
    PrivateFiles::restrictNewFiles();
    QCOMPARE(PrivateFiles::makeInstallationPrivate(folder, documentFolders), 0);
    QFile document(QDir(folder).filePath(QStringLiteral("moje dokumenty/plan wycieczki.txt")));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.close();
    const QString backups = QDir(folder).filePath(Backup::defaultFolderName);
    Backup::Run run(folder + QLatin1Char('/'), backups, QDateTime(QDate(2026, 12, 12), QTime(18, 30)),
                    Schema::installationVersion());
    const Backup::Item item = run.finish({});
    QVERIFY(QFileInfo(item.path).isDir());
    QVERIFY(entryCount(item.path) >= 3);
    QCOMPARE(openEntries(folder), QStringList());

    // That backup restored: the installation is looked at after every step
    // of the swap, while the journal and the working folder are there, and
    // once the safety folder holds the previous files.
    QStringList duringSwap;
    bool journalSeen = false;
    Backup::setSwapStepHook([&](int) {
        duringSwap << openEntries(folder);
        journalSeen = journalSeen || QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".przywracanie.dziennik")));
    });
    const auto noHook = qScopeGuard([] { Backup::setSwapStepHook({}); });
    const QString safety = Backup::restore(item.path, folder + QLatin1Char('/'),
                                           QDateTime(QDate(2026, 12, 13), QTime(8, 15)),
                                           Schema::installationVersion(), {});
    QVERIFY(journalSeen);
    QVERIFY(QFileInfo(safety).isDir());
    QVERIFY(entryCount(safety) >= 2);
    QCOMPARE(duringSwap, QStringList());
    QCOMPARE(openEntries(folder), QStringList());
}

void TestPrivateFiles::olderInstallationIsClosedOnce()
{
    // As an earlier version left it under the usual umask: databases of the
    // first schema, folders 0755, a backup's database copy 0644.
    ::umask(022);
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("instalacja")) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(folder));
    createFirstVersionInstallation(folder);
    for (const QString &name : {QStringLiteral("dyrdb.gdb"), QStringLiteral("bazadyrplan.fdb")})
        QVERIFY(QFile::setPermissions(folder + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ReadGroup | QFileDevice::WriteGroup));
    for (const QString &name : documentFolders)
        QVERIFY(QDir(folder).mkdir(name));
    QVERIFY(QDir(folder).mkpath(QStringLiteral("kopie/kopia-2026-11-01-120000")));
    for (const QString &name : {QStringLiteral("kopie/kopia-2026-11-01-120000/dyrdb.gdb"),
                                QStringLiteral("dokumenty/regulamin.txt"), QStringLiteral("ferolin.ini")}) {
        QFile file(folder + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("dane osobowe");
    }
    QVERIFY(!openEntries(folder).isEmpty());

    // The next start: the pass, then the upgrade with its copies.
    PrivateFiles::restrictNewFiles();
    QCOMPARE(PrivateFiles::makeInstallationPrivate(folder, documentFolders), 11);
    const QStringList copies = Schema::upgradeInstallation(folder);
    QCOMPARE(copies.size(), 2);
    QCOMPARE(openEntries(folder), QStringList());

    // Once: the start after finds nothing to change.
    QCOMPARE(PrivateFiles::makeInstallationPrivate(folder, documentFolders), 0);
}

QTEST_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
