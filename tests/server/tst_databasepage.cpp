// "Baza danych" on the options tab shows where the installation's databases
// are: the folder's files for an embedded installation; the server, port,
// database names and the logged-in user for a server one.

#include "databasepage.h"
#include "datamodule.h"
#include "firebirdservices.h"
#include "modalanswers.h"
#include "privateserver.h"
#include "testinstallation.h"
#include "typing.h"
#include "windows.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace Ferolin;

namespace {

// Stands in for the program's windows: programFolder returns whatever folder the test sets, and
// the close and reopen requests the page makes are recorded in calls, in the order they arrive.
struct FolderWindows : Windows
{
    QString folder;
    // What the page asked of the program around a move.
    QStringList calls;
    QString programFolder() const override { return folder; }
    // The move tests compare calls against exactly close then reopen. A move refused inside the
    // dialog must leave calls empty.
    void closeDatabases() override { const_cast<QStringList &>(calls) << QStringLiteral("close"); }
    void reopenDatabases() override { const_cast<QStringList &>(calls) << QStringLiteral("reopen"); }
};

// Finds the line edit in the dialog by its object name and replaces its whole text through
// replaceText.
void type(QWidget *dialog, const char *name, const QString &text)
{
    replaceText(dialog->findChild<QLineEdit *>(QString::fromLatin1(name)), text);
}

// Fills "Przeniesienie na serwer" and presses "Przenieś".
ModalAnswers::Answer moveTo(const QString &server, const QString &main, const QString &plan, const QString &user,
                            const QString &password)
{
    // The answer captures the typed values by copy, so it can run after moveTo has returned. The
    // object name is checked first, so if some other modal window comes up, the test fails before
    // anything is typed into it.
    return [=](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("PrzeniesienieNaSerwer"));
        type(dialog, "serwer", server);
        type(dialog, "bazaGlowna", main);
        type(dialog, "bazaPlanow", plan);
        type(dialog, "uzytkownik", user);
        type(dialog, "haslo", password);
        // Pressing "Przenieś" does not always close the dialog. In the cases refused in the
        // window, the dialog stays open and shows its error label.
        dialog->findChild<QPushButton *>(QStringLiteral("przenies"))->click();
    };
}

// The progress window stays until the work ends; nothing to answer.
void progressShown(QWidget *window)
{
    // Only checks which window this is and leaves it open. ModalAnswers then hands the next answer
    // in the chain to the next modal window, which is the closing message box.
    QCOMPARE(window->objectName(), QStringLiteral("przenoszenie"));
}

QByteArray bytesOf(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<none>");
}

QString shown(const QWidget &page, const char *name)
{
    // Reads the text of the page's label with that object name. Every name the tests pass here
    // must exist on the page.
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
    void movesToTheServer();
    void refusedMoveChangesNothing_data();
    void refusedMoveChangesNothing();
};

// With no server settings in the installation folder, the page shows folder mode, a main database
// path ending in dyrdb.gdb, and a dash for the server.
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

// The inner scope destroys the page, the windows and the data module before the server
// installation they point at.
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
        // Before the data module logs in, the user label says no one is logged in.
        QCOMPARE(shown(page, "uzytkownik"), QStringLiteral("nie zalogowano"));

        ndb.setServerLogin(installation.login());
        ndb.connectDatabases(installation.folder());
        // Hiding and showing the page again is what brings the new login into the user label. The
        // label is checked only after this.
        page.hide();
        page.show();
        QCOMPARE(shown(page, "uzytkownik"), installation.login().user + QStringLiteral(" (rola: dyrektor)"));
    }
}

void TestDatabasePage::damagedSettings()
{
    TestInstallation installation;
    // The written settings name a host containing a blank and a Polish letter. The page must
    // report that the settings do not point to a server correctly, and it must not fail.
    DatabaseLocation::onServer(QStringLiteral("serwer szkoły"), 3050, QStringLiteral("a"), QStringLiteral("b"))
        .write(installation.folder());
    FolderWindows windows;
    windows.folder = installation.folder();
    DatabasePage page(windows);
    page.show();
    QVERIFY2(shown(page, "tryb").contains(QStringLiteral("nie wskazuje poprawnie serwera")), qPrintable(shown(page, "tryb")));
}

void TestDatabasePage::movesToTheServer()
{
    PrivateServer server;
    TestInstallation installation;
    FolderWindows windows;
    windows.folder = installation.folder();
    DatabasePage page(windows);
    page.show();
    auto *button = page.findChild<QPushButton *>(QStringLiteral("przeniesNaSerwer"));
    QVERIFY(button->isVisible());

    // freshLocation gives database names that do not yet exist on the private server. They are
    // dropped at the end, so no copy is left behind after the test.
    const DatabaseLocation target = server.freshLocation();
    const Firebird::Services services(server.host(), server.port(), server.sysdba());
    // A default ServerMover supplies a login that is allowed to move. Its user name is lowercased
    // to check that the dialog accepts it regardless of case.
    const ServerMover mover;
    QSignalSpy finished(&page, &DatabasePage::moveFinished);
    ModalAnswers answers;
    // The user name as typed; the engine's is in capitals.
    answers.then(moveTo(QStringLiteral("127.0.0.1:%1").arg(server.port()), target.mainDatabase(), target.planDatabase(),
                        mover.login.user.toLower(), mover.login.password))
        .then(progressShown)
        .then(ModalAnswers::pressOkInMessageBox());
    // The click starts the whole chain: the move dialog, the progress window and the final message
    // box, each answered in that order.
    button->click();
    QVERIFY(finished.wait(120000));
    // The first argument of moveFinished is true only when the move succeeded.
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected(), 0);
    const QList<ModalAnswers::Seen> boxes = answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.startsWith(QStringLiteral("Instalację przeniesiono na serwer 127.0.0.1"))
                 && boxes[0].text.contains(QStringLiteral("Program pracuje już na serwerze")),
             qPrintable(boxes[0].text));
    // Around the copy, the databases are closed once and reopened once, in that order.
    QCOMPARE(windows.calls, QStringList({QStringLiteral("close"), QStringLiteral("reopen")}));
    // After the move, the settings file in the installation folder reads back as the target
    // location.
    QCOMPARE(DatabaseLocation::read(installation.folder()), target);
    QVERIFY(shown(page, "tryb").contains(QStringLiteral("na serwerze Firebird")));
    // Once the installation is on the server, the move button is hidden.
    QVERIFY(!button->isVisible());
    for (const QString &name : {target.mainDatabase(), target.planDatabase()}) {
        QVERIFY(services.exists(name));
        services.drop(name);
    }
}

// An empty server, main database or user in a row means the test fills in a working value. This
// way each row breaks only the one field it names, and said is the fragment the explanation must
// contain.
void TestDatabasePage::refusedMoveChangesNothing_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("reachesServer");
    QTest::addColumn<QString>("said");
    // Refused in the window, before anything goes to the network.
    QTest::newRow("host with Polish letters") << QStringLiteral("serwer-szkoły") << QStringLiteral("glowna.fdb")
                                              << QStringLiteral("SYSDBA") << QStringLiteral("x") << false
                                              << QStringLiteral("polskie litery");
    QTest::newRow("database name with a blank") << QString() << QStringLiteral("moja baza") << QStringLiteral("SYSDBA")
                                                << QStringLiteral("x") << false << QStringLiteral("odstęp");
    QTest::newRow("user name with a quote") << QString() << QStringLiteral("glowna.fdb") << QStringLiteral("o'hara")
                                            << QStringLiteral("x") << false << QStringLiteral("apostrof");
    QTest::newRow("password of 300 characters") << QString() << QStringLiteral("glowna.fdb") << QStringLiteral("SYSDBA")
                                                << QString(300, QLatin1Char('a')) << false << QStringLiteral("za długie");
    // The program never logs in as the server's administrator afterwards.
    QTest::newRow("server's administrator") << QString() << QStringLiteral("glowna.fdb") << QStringLiteral("sysdba")
                                            << QStringLiteral("x") << false << QStringLiteral("(SYSDBA)");
    // Refused by the server: the files were closed, and are opened again.
    // No user: a login that may move, with this password.
    QTest::newRow("wrong password") << QString() << QString() << QString() << QStringLiteral("zle-haslo")
                                    << true << QStringLiteral("odrzucił logowanie");
}

void TestDatabasePage::refusedMoveChangesNothing()
{
    QFETCH(QString, server);
    QFETCH(QString, main);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, reachesServer);
    QFETCH(QString, said);
    PrivateServer privateServer;
    TestInstallation installation;
    const QString settings = DatabaseLocation::settingsFile(installation.folder());
    FolderWindows windows;
    windows.folder = installation.folder();
    DatabasePage page(windows);
    page.show();
    const DatabaseLocation target = privateServer.freshLocation();
    // An empty server becomes the private server's address with its port. An empty main becomes
    // the fresh main database. An empty user becomes the mover's login user.
    if (server.isEmpty())
        server = QStringLiteral("127.0.0.1:%1").arg(privateServer.port());
    if (main.isEmpty())
        main = target.mainDatabase();
    std::optional<ServerMover> mover;
    if (user.isEmpty()) {
        mover.emplace();
        user = mover->login.user;
    }

    QSignalSpy finished(&page, &DatabasePage::moveFinished);
    ModalAnswers answers;
    QString problem;
    // For rows refused in the window, the error label's text is read while the dialog is still
    // open. A hidden label gives an empty problem, so the later check against said fails. Cancel
    // then closes the dialog without moving anything.
    answers.then([&](QWidget *dialog) {
        moveTo(server, main, target.planDatabase(), user, password)(dialog);
        if (reachesServer)
            return;
        // The window stays open, saying why.
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("blad"));
        problem = label->isVisible() ? label->text() : QString();
        QVERIFY(dialog->isVisible());
        dialog->findChild<QPushButton *>(QStringLiteral("anuluj"))->click();
    });
    // Only a row that reaches the server gets the progress window and a failure message box.
    if (reachesServer)
        answers.then(progressShown).then(ModalAnswers::pressOkInMessageBox());
    page.findChild<QPushButton *>(QStringLiteral("przeniesNaSerwer"))->click();
    if (reachesServer) {
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.first().first().toBool(), false);
        const QList<ModalAnswers::Seen> boxes = answers.messageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].headline, QStringLiteral("Nie udało się przenieść instalacji na serwer."));
        problem = boxes[0].details;
        // The failure details shown to the user must not contain the server administrator's
        // password.
        QVERIFY2(!problem.contains(privateServer.sysdba().password), qPrintable(problem));
    }
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY2(problem.contains(said), qPrintable(problem));
    // Closing and reopening the databases happen only when the server was actually contacted. A
    // refusal in the window asks nothing of the program.
    QCOMPARE(windows.calls, reachesServer ? QStringList({QStringLiteral("close"), QStringLiteral("reopen")}) : QStringList());
    // No refusal writes a settings file, so the installation stays in folder mode.
    QCOMPARE(bytesOf(settings), QByteArray("<none>"));
    QVERIFY(shown(page, "tryb").contains(QStringLiteral("w folderze instalacji")));
    const Firebird::Services services(privateServer.host(), privateServer.port(), privateServer.sysdba());
    // Neither database may have been created on the server, even after a refused login.
    QVERIFY(!services.exists(target.mainDatabase()));
    QVERIFY(!services.exists(target.planDatabase()));
}

QTEST_MAIN(TestDatabasePage)
#include "tst_databasepage.moc"
