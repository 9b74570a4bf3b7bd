// "Baza danych" on the options tab shows where the installation's databases
// are: the folder's files for an embedded installation; the server, port,
// database names and the logged-in user for a server one.

#include "databasepage.h"
#include "datamodule.h"
#include "privateserver.h"
#include "testinstallation.h"
#include "windows.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace Ferolin;

namespace {

struct FolderWindows : Windows
{
    QString folder;
    QString programFolder() const override { return folder; }
};

QString shown(const QWidget &page, const char *name)
{
    return page.findChild<QLabel *>(QString::fromLatin1(name))->text();
}

} // namespace

class TestDatabasePage : public QObject
{
    Q_OBJECT

private slots:
    void embedded();
    void onServer();
    void damagedSettings();
};

void TestDatabasePage::embedded()
{
    TestInstallation installation;
    FolderWindows windows;
    windows.folder = installation.folder();
    DatabasePage page(windows);
    page.show();
    QCOMPARE(page.objectName(), QStringLiteral("BazaDanych"));
    QVERIFY(shown(page, "tryb").contains(QStringLiteral("w folderze instalacji")));
    QVERIFY(shown(page, "bazaGlowna").endsWith(QStringLiteral("dyrdb.gdb")));
    QCOMPARE(shown(page, "serwer"), QStringLiteral("—"));
}

void TestDatabasePage::onServer()
{
    ServerInstallation installation;
    {
        DataModule ndb;
        FolderWindows windows;
        windows.folder = installation.folder();
        windows.ndb = &ndb;
        DatabasePage page(windows);
        page.show();
        QVERIFY(shown(page, "tryb").contains(QStringLiteral("na serwerze Firebird")));
        QCOMPARE(shown(page, "serwer"), QStringLiteral("127.0.0.1"));
        QCOMPARE(shown(page, "port"), QString::number(installation.server.port()));
        QCOMPARE(shown(page, "bazaGlowna"), installation.location().mainDatabase());
        QCOMPARE(shown(page, "bazaPlanow"), installation.location().planDatabase());
        QCOMPARE(shown(page, "uzytkownik"), QStringLiteral("nie zalogowano"));

        ndb.setServerLogin(installation.login());
        ndb.connectDatabases(installation.folder());
        page.hide();
        page.show();
        QCOMPARE(shown(page, "uzytkownik"), installation.login().user + QStringLiteral(" (rola: dyrektor)"));
    }
}

void TestDatabasePage::damagedSettings()
{
    TestInstallation installation;
    DatabaseLocation::onServer(QStringLiteral("serwer szkoły"), 3050, QStringLiteral("a"), QStringLiteral("b"))
        .write(installation.folder());
    FolderWindows windows;
    windows.folder = installation.folder();
    DatabasePage page(windows);
    page.show();
    QVERIFY2(shown(page, "tryb").contains(QStringLiteral("nie wskazuje poprawnie serwera")), qPrintable(shown(page, "tryb")));
}

QTEST_MAIN(TestDatabasePage)
#include "tst_databasepage.moc"
