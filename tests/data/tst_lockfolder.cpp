// The engine's lock folder: made private to the user in the runtime folder,
// and refused when another user could write into it.

#include "firebirdenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Ferolin;

class TestLockFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lockFolderIsTheUsersAlone_data();
    void lockFolderIsTheUsersAlone();
};

void TestLockFolder::lockFolderIsTheUsersAlone_data()
{
    // Names the state the lock folder's place is put into before the call.
    QTest::addColumn<QString>("before");   // what is at the lock folder's place
    QTest::addColumn<QString>("problem");  // a part of the refusal; empty when used
    QTest::newRow("nothing yet: made") << "nothing" << "";
    QTest::newRow("the user's own, private") << "private" << "";
    QTest::newRow("writable by others") << "world-writable" << "inni użytkownicy";
    QTest::newRow("another user's") << "other owner" << "innego użytkownika";
    QTest::newRow("a link to a folder") << "link" << "nie jest folderem";
    QTest::newRow("no runtime folder") << "no runtime folder" << "XDG_RUNTIME_DIR";
    QTest::newRow("cannot be made") << "runtime folder of the system" << "Nie można utworzyć";
}

void TestLockFolder::lockFolderIsTheUsersAlone()
{
    QFETCH(QString, before);
    QFETCH(QString, problem);
    // The temporary folder is passed as the runtime folder, and the lock folder is expected inside
    // it.
    QTemporaryDir runtime;
    const QString folder = runtime.filePath(QStringLiteral("ferolin-firebird"));
    const QByteArray path = QFile::encodeName(folder);
    QString runtimeFolder = runtime.path();

    // 0700 survives any umask, since a umask only removes bits.
    if (before == "private" || before == "world-writable" || before == "other owner")
        QCOMPARE(::mkdir(path.constData(), 0700), 0);
    // chmod ignores the umask, so the folder really becomes writable by everyone.
    if (before == "world-writable")
        QCOMPARE(::chmod(path.constData(), 0777), 0);
    if (before == "other owner") {
        // Giving the folder to uid 65534 needs privileges, so without them the row is skipped
        // instead of failing.
        if (::chown(path.constData(), 65534, 65534) != 0)
            QSKIP("only root can give a folder to another user");
    }
    if (before == "link") {
        QTemporaryDir elsewhere;
        // A symbolic link stands where the folder should be and must be refused as not a folder.
        QVERIFY(QFile::link(elsewhere.path(), folder));
    }
    if (before == "no runtime folder")
        runtimeFolder = runtime.filePath(QStringLiteral("brak"));
    // Where nobody, root included, can make a folder.
    if (before == "runtime folder of the system")
        runtimeFolder = QStringLiteral("/proc");

    QString reason;
    // Returns the folder's path on success, or an empty string with the cause written into reason.
    const QString made = Firebird::ensureLockFolder(runtimeFolder, reason);
    if (problem.isEmpty()) {
        QCOMPARE(reason, QString());
        QCOMPARE(made, folder);
        struct stat status {};
        QCOMPARE(::stat(path.constData(), &status), 0);
        // Only the permission bits are compared: the folder must be open to its owner alone.
        QCOMPARE(status.st_mode & 0777, mode_t(0700));
        QCOMPARE(status.st_uid, ::getuid());
    } else {
        // The reason is printed if it lacks the expected part.
        QVERIFY2(reason.contains(problem), qPrintable(reason));
        QCOMPARE(made, QString());
        // Said plainly, naming the folder, not blaming another program.
        if (before != "no runtime folder")
            QVERIFY2(reason.contains(QDir(runtimeFolder).filePath(QStringLiteral("ferolin-firebird"))),
                     qPrintable(reason));
        QVERIFY(!reason.contains(QStringLiteral("inny program")));
    }
}

QTEST_GUILESS_MAIN(TestLockFolder)
#include "tst_lockfolder.moc"
