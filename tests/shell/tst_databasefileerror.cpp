// A database file that will not open: in use elsewhere or out of reach (the
// file is sound, a backup would drop the latest work) told apart from damaged
// (a backup helps), by the engine's status codes.

#include "connection.h"
#include "databasefileerror.h"
#include "databaseholder.h"
#include "dberror.h"
#include "testinstallation.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <ibase.h>

#include <cerrno>

using namespace Ferolin;

// Registers the enum with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Ferolin::DatabaseFileProblem)

class TestDatabaseFileError : public QObject
{
    Q_OBJECT

private slots:
    void statusCodesTellTheProblem_data();
    void statusCodesTellTheProblem();
    void aFileHeldByAnotherProgramIsInUse();
};

void TestDatabaseFileError::statusCodesTellTheProblem_data()
{
    // The engine's words in these rows would say nothing (or mislead): the
    // codes decide.
    QTest::addColumn<QList<qint64>>("codes");
    // The system error number that goes with the codes; 0 where the codes alone decide.
    QTest::addColumn<int>("osError");
    QTest::addColumn<DatabaseFileProblem>("problem");
    QTest::addColumn<QString>("wording");
    using enum DatabaseFileProblem;
    // Pieces each explanation must contain, one per problem; the unknown case gets only the
    // generic heading.
    const QString inUse = QStringLiteral("jest używany przez inny program albo innego użytkownika");
    const QString noAccess = QStringLiteral("nie ma prawa odczytać albo zapisać");
    const QString damaged = QStringLiteral("jest uszkodzony albo nie jest bazą danych programu");
    const QString unknown = QStringLiteral("Nie można otworzyć pliku bazy danych");
    QTest::newRow("lock conflict") << QList<qint64>{isc_lock_conflict} << 0 << InUse << inUse;
    QTest::newRow("lock time-out") << QList<qint64>{isc_lock_timeout} << 0 << InUse << inUse;
    QTest::newRow("database shut down") << QList<qint64>{isc_shutdown} << 0 << InUse << inUse;
    QTest::newRow("shutdown in progress") << QList<qint64>{isc_shutinprog} << 0 << InUse << inUse;
    QTest::newRow("attachment shut down") << QList<qint64>{isc_att_shutdown} << 0 << InUse << inUse;
    QTest::newRow("file in use") << QList<qint64>{isc_file_in_use} << 0 << InUse << inUse;
    // An I/O error followed by already-opened means another engine holds the file, not damage.
    QTest::newRow("opened by another engine") << QList<qint64>{isc_io_error, isc_already_opened} << 0 << InUse << inUse;
    // The same pair of codes (io_error, io_open_err) is told apart by the system error alone:
    // EAGAIN and EBUSY mean in use, while EACCES and EROFS below mean no access.
    QTest::newRow("file locked (EAGAIN)") << QList<qint64>{isc_io_error, isc_io_open_err} << EAGAIN << InUse << inUse;
    QTest::newRow("file busy (EBUSY)") << QList<qint64>{isc_io_error, isc_io_open_err} << EBUSY << InUse << inUse;
    QTest::newRow("no permission (EACCES)") << QList<qint64>{isc_io_error, isc_io_open_err} << EACCES << NoAccess
                                            << noAccess;
    QTest::newRow("read-only file system") << QList<qint64>{isc_io_error, isc_io_open_err} << EROFS << NoAccess
                                           << noAccess;
    QTest::newRow("read-only database") << QList<qint64>{isc_read_only_database} << 0 << NoAccess << noAccess;
    QTest::newRow("not a database") << QList<qint64>{isc_bad_db_format} << 0 << Damaged << damaged;
    QTest::newRow("other on-disk structure") << QList<qint64>{isc_wrong_ods} << 0 << Damaged << damaged;
    QTest::newRow("corrupt") << QList<qint64>{isc_db_corrupt} << 0 << Damaged << damaged;
    QTest::newRow("checksum") << QList<qint64>{isc_bad_checksum} << 0 << Damaged << damaged;
    QTest::newRow("wrong page type") << QList<qint64>{isc_page_type_err} << 0 << Damaged << damaged;
    QTest::newRow("consistency check") << QList<qint64>{isc_bug_check} << 0 << Damaged << damaged;
    // A read error with EIO matches none of the three, so it falls to Unknown.
    QTest::newRow("other I/O error") << QList<qint64>{isc_io_error, isc_io_read_err} << EIO << Unknown << unknown;
}

void TestDatabaseFileError::statusCodesTellTheProblem()
{
    QFETCH(QList<qint64>, codes);
    QFETCH(int, osError);
    QFETCH(DatabaseFileProblem, problem);
    QFETCH(QString, wording);
    using enum DatabaseFileProblem;
    EngineStatus status;
    status.codes = codes;
    status.osError = osError;
    // Every row gets the same generic open-failure words, so any difference in the result comes
    // from the codes and the system error.
    const QString words = QStringLiteral("I/O error during \"open\" operation for file");
    QCOMPARE(databaseFileProblem(true, words, status), problem);

    // The explanation is built for a path where an empty file exists.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("dyrdb.gdb"));
    QFile touched(file);
    QVERIFY(touched.open(QIODevice::WriteOnly));
    const QString explained = databaseFileError(file, words, status);
    QVERIFY2(explained.contains(wording), qPrintable(explained));
    // Only a damaged file is sent to a backup.
    QCOMPARE(explained.contains(QStringLiteral("Przywróć go z kopii zapasowej")), problem == Damaged);
    // Unknown carries neither sentence: no restore advice and no warning against it.
    QCOMPARE(explained.contains(QStringLiteral("Nie przywracaj kopii zapasowej")), problem == InUse || problem == NoAccess);
}

void TestDatabaseFileError::aFileHeldByAnotherProgramIsInUse()
{
    TestInstallation installation;
    const QString file = installation.filePath(QStringLiteral("dyrdb.gdb"));
    QProcess holder;
    QVERIFY(startHolder(holder, file));

    // A second connection to the held file is expected to throw DbError; if it does not, explained
    // stays empty and the check below fails.
    Connection connection(QStringLiteral("second"));
    connection.setDatabase(file);
    QString explained;
    try {
        connection.connect();
    } catch (const DbError &error) {
        // Non-empty codes show the engine really reported a status, so the next checks do not
        // depend on the message text.
        QVERIFY2(!error.status().codes.isEmpty(), qPrintable(error.message()));
        QCOMPARE(databaseFileProblem(true, error.message(), error.status()), DatabaseFileProblem::InUse);
        // Not from the words: the engine's codes alone say so.
        QCOMPARE(databaseFileProblem(true, QString(), error.status()), DatabaseFileProblem::InUse);
        explained = databaseFileError(file, error.message(), error.status());
    }
    QVERIFY2(explained.contains(QStringLiteral("używany przez inny program")), qPrintable(explained));
    QVERIFY(!explained.contains(QStringLiteral("Przywróć go z kopii")));

    // Closes the holder's standard input, then waits up to 30 s for it to exit, and fails if it
    // does not.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(30000));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0)
        return holdDatabase(QString::fromLocal8Bit(argv[2]));
    TestDatabaseFileError test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_databasefileerror.moc"
