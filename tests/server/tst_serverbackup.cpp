// "Kopia zapasowa" on a server installation: the server's engine backs each
// database up through the service manager into the installation's backup
// folder, the program restores the backup on its own engine and counts it
// before the item is listed as verified; a damaged item is found out, and a
// restore onto the server is refused, changing nothing.

#include "backup.h"
#include "connection.h"
#include "dberror.h"
#include "firebirdtools.h"
#include "privateserver.h"
#include "testhelpers.h"
#include "upgrades.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Registering Role as a metatype lets QTest::addColumn<Role> and QFETCH keep it in the data rows
// of onlyTheHeadBacksUp.
Q_DECLARE_METATYPE(Ferolin::Role)

using namespace Ferolin;

namespace {

// The first item's madeAt is compared with this exact time; later attempts use it plus 60 or 120
// seconds or a day, so none of them carries the first item's time.
const QDateTime madeAt(QDate(2026, 12, 13), QTime(8, 30, 5));

// Logs in as the server's sysdba, not as the installation's own login, so the rows can be added
// whatever the installation's roles allow.
void connectTo(Connection &db, const ServerInstallation &installation, const QString &database)
{
    const PrivateServer &server = installation.server;
    db.setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
    db.setDatabase(database);
    db.connect();
}

// A few rows in each database, so that the counts have something to match.
void addRows(const ServerInstallation &installation)
{
    Connection main(QStringLiteral("rows"));
    connectTo(main, installation, installation.location().mainDatabase());
    // Three staff rows, one book and one hour row: the manifest check and the restored counts
    // later expect exactly 3, 1 and 1.
    for (const QString &name : {QStringLiteral("Kowalska"), QStringLiteral("Żółkiewski"), QStringLiteral("Nowak")})
        main.execute(QStringLiteral("insert into pracownicy (nazwisko) values (?)"), {name});
    main.execute(QStringLiteral("insert into ksiazki (tytul) values (?)"), {QStringLiteral("Pan Tadeusz")});
    Connection plan(QStringLiteral("rows-plan"));
    connectTo(plan, installation, installation.location().planDatabase());
    plan.execute(QStringLiteral("insert into godziny (id, pon) values (?, ?)"), {1, QStringLiteral("8:00–8:45")});
}

qint64 countIn(const QString &file, const QString &table)
{
    Firebird::Attachment attachment(file);
    // A table the attachment reports nothing for yields -1, so a missing table fails the
    // comparison instead of passing as an empty one.
    return attachment.rowCounts({table}).value(0, -1);
}

} // namespace

class TestServerBackup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest runs the slots in declaration order, so the later tests can use m_item and the one
    // listed item left by backupMadeAndVerified; the installation lives until all of them are
    // done.
    void cleanupTestCase() { m_installation.reset(); }
    void backupMadeAndVerified();
    void damagedItemFoundOut_data();
    void damagedItemFoundOut();
    void restoreOntoTheServerRefused();
    void withoutLoginRefused();
    void onlyTheHeadBacksUp_data();
    void onlyTheHeadBacksUp();

private:
    // The name is appended without a separator, so the folder lies inside the installation only
    // when folder() ends with one.
    QString backupFolder() const { return m_installation->folder() + QStringLiteral("kopie"); }
    // The item made by the first test.
    QString m_item;
    std::unique_ptr<ServerInstallation> m_installation;
};

void TestServerBackup::initTestCase()
{
    m_installation = std::make_unique<ServerInstallation>();
    addRows(*m_installation);
}

void TestServerBackup::backupMadeAndVerified()
{
    QList<int> percents;
    {
        // The inner block ends the Run before the folder is listed, so the checks below see what
        // is left once the run object is gone.
        Backup::Run run(m_installation->folder(), backupFolder(), madeAt, Schema::installationVersion(),
                        m_installation->login());
        // Each progress report is kept; only the last one is checked, and it has to reach 100.
        const Backup::Item item = run.finish([&](int percent, const QString &) { percents << percent; });
        m_item = item.path;
        QVERIFY(item.verified);
    }
    QCOMPARE(percents.last(), 100);
    const QList<Backup::Item> items = Backup::itemsIn(backupFolder());
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].path, m_item);
    QCOMPARE(items[0].madeAt, madeAt);
    QVERIFY(items[0].verified);

    const Backup::Manifest manifest = Backup::Manifest::read(QDir(m_item).filePath(Backup::manifestFileName));
    QVERIFY(manifest.portable);
    QCOMPARE(manifest.schemaVersion, Schema::installationVersion());
    QCOMPARE(manifest.databases.size(), 2);
    // tables and rows are parallel lists, so the index of PRACOWNICY in one picks its count in the
    // other; indexOf gives -1 when the table is absent.
    const int staff = int(manifest.databases[0].tables.indexOf(QStringLiteral("PRACOWNICY")));
    QVERIFY(staff >= 0);
    QCOMPARE(manifest.databases[0].rows[staff], 3);

    // Checked again as the restore list does: the engine makes databases of
    // it, holding the rows the server had.
    QTemporaryDir work;
    Backup::verify(m_item, work.path(), {}, true);
    QCOMPARE(countIn(QDir(work.path()).filePath(Schema::mainDatabaseFile), QStringLiteral("PRACOWNICY")), 3);
    QCOMPARE(countIn(QDir(work.path()).filePath(Schema::mainDatabaseFile), QStringLiteral("KSIAZKI")), 1);
    QCOMPARE(countIn(QDir(work.path()).filePath(Schema::planDatabaseFile), QStringLiteral("GODZINY")), 1);
    // An empty text from damageOf means no damage was found in the item.
    QCOMPARE(Backup::damageOf(m_item), QString());
    // Nothing of the work is left in the installation.
    QCOMPARE(QDir(m_installation->folder()).entryList({QStringLiteral(".sprawdzanie-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

void TestServerBackup::damagedItemFoundOut_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("offset");
    // A positive offset counts from the start of the file, a negative one from its end.
    QTest::newRow("main database, early") << Schema::mainDatabaseFile << qint64(100);
    QTest::newRow("plan database, late") << Schema::planDatabaseFile << qint64(-100);
}

void TestServerBackup::damagedItemFoundOut()
{
    QFETCH(QString, file);
    QFETCH(qint64, offset);
    QVERIFY(!m_item.isEmpty());
    QTemporaryDir copy;
    // The copy keeps the item's folder name and holds only the two database files and the
    // manifest.
    const QString item = QDir(copy.path()).filePath(QFileInfo(m_item).fileName());
    QVERIFY(QDir().mkpath(item + QStringLiteral("/plany")));
    for (const QString &name : {Schema::mainDatabaseFile, Schema::planDatabaseFile, Backup::manifestFileName})
        QVERIFY(QFile::copy(QDir(m_item).filePath(name), QDir(item).filePath(name)));
    QFile damaged(QDir(item).filePath(file));
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    // With the offset -100 and a file of 8192 bytes, the byte at 8092 is damaged.
    damaged.seek(offset >= 0 ? offset : damaged.size() + offset);
    char byte = 0;
    // peek reads without moving the position, so the write replaces that same byte; XOR with a
    // non-zero value always changes it.
    damaged.peek(&byte, 1);
    damaged.write(QByteArray(1, char(byte ^ 0x5a)));
    damaged.close();

    // Both the damage check and a verification must name the damaged file, so a user can tell
    // which one is broken.
    QVERIFY(Backup::damageOf(item).contains(file));
    QTemporaryDir work;
    const QString message = errorOf([&] { Backup::verify(item, work.path(), {}); });
    QVERIFY2(message.contains(file) && message.contains(QStringLiteral("uszkodzony")), qPrintable(message));
}

void TestServerBackup::restoreOntoTheServerRefused()
{
    QVERIFY(!m_item.isEmpty());
    // Hidden entries are included, so a working folder left behind by the refused restore would
    // also differ from this list.
    const QStringList before = QDir(m_installation->folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QString message = errorOf([&] {
        Backup::restore(m_item, m_installation->folder(), madeAt.addDays(1), Schema::installationVersion(), {});
    });
    QVERIFY2(message.contains(QStringLiteral("na serwerze")) && message.contains(QStringLiteral("Niczego nie zmieniono")),
             qPrintable(message));
    QCOMPARE(QDir(m_installation->folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

void TestServerBackup::withoutLoginRefused()
{
    const QString message = errorOf([&] {
        // The Run is built without a login, and its construction alone has to throw.
        Backup::Run run(m_installation->folder(), backupFolder(), madeAt.addSecs(60), Schema::installationVersion());
    });
    QVERIFY2(!message.isEmpty(), "a backup without a login");
    // Still one item: the refused attempt listed nothing new.
    QCOMPARE(Backup::itemsIn(backupFolder()).size(), 1);
}

void TestServerBackup::onlyTheHeadBacksUp_data()
{
    QTest::addColumn<Role>("role");
    QTest::newRow("sekretariat") << Role::Sekretariat;
    QTest::newRow("biblioteka") << Role::Biblioteka;
}

// The head backs up (backupMadeAndVerified); the server refuses the others,
// and no item is listed.
void TestServerBackup::onlyTheHeadBacksUp()
{
    QFETCH(Role, role);
    const ServerLogin user = m_installation->addUser(role);
    const QString message = errorOf([&] {
        Backup::Run run(m_installation->folder(), backupFolder(), madeAt.addSecs(120), Schema::installationVersion(),
                        user);
        // The refusal may come from the constructor or from finish; errorOf catches either.
        run.finish({});
    });
    QVERIFY2(!message.isEmpty(), "a backup by a user who is not the head");
    // The error text must not carry the user's password.
    QVERIFY2(!message.contains(user.password), qPrintable(message));
    QCOMPARE(Backup::itemsIn(backupFolder()).size(), 1);
}

// A QCoreApplication is enough, since these tests open no windows.
QTEST_GUILESS_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
