// "Logowanie" at the start of a server installation: a refused login is
// shown in the dialog, which stays open for another try; the right one
// connects the data module; giving up connects nothing; an embedded
// installation is never asked.

#include "datamodule.h"
#include "logindialog.h"
#include "modalanswers.h"
#include "privateserver.h"
#include "testinstallation.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Ferolin;

namespace {

// Clears each field before typing, so a second try in the same dialog replaces the first try's
// text instead of adding to it. The fields and the button are found by object name, so renaming
// them in the dialog breaks every test here. The callers read the dialog's state right after this
// returns, so the attempt is expected to be handled within the click.
void typeLogin(QWidget *dialog, const QString &user, const QString &password)
{
    auto *userEdit = dialog->findChild<QLineEdit *>(QStringLiteral("uzytkownik"));
    auto *passwordEdit = dialog->findChild<QLineEdit *>(QStringLiteral("haslo"));
    userEdit->clear();
    QTest::keyClicks(userEdit, user);
    passwordEdit->clear();
    QTest::keyClicks(passwordEdit, password);
    dialog->findChild<QPushButton *>(QStringLiteral("zaloguj"))->click();
}

// SHA-256 of the whole file, used to show that the settings file is byte-for-byte unchanged. A
// file that cannot be opened reads as empty, so two unreadable files compare equal.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestLoginDialog : public QObject
{
    Q_OBJECT

private slots:
    // One server installation is shared by every test function of the class. A test that rewrites
    // its settings must write them back before its first assertion can return early.
    void initTestCase() { m_installation = std::make_unique<ServerInstallation>(); }
    void cleanupTestCase() { m_installation.reset(); }
    // First: the missing key store is said once in a run of the program,
    // that is, in the first dialog of this test process.
    void withoutAKeyStoreThePasswordIsKeptNowhere();
    void aRefusedLoginStaysOpenForAnotherTry();
    // Feeds one row per kind of failure into the test below. The test runs once for each row.
    void eachFailureIsNamedAndKeepsWhatWasTyped_data();
    void eachFailureIsNamedAndKeepsWhatWasTyped();
    void givingUpConnectsNothing();
    void anEmbeddedInstallationIsNotAsked();
    void sysdbaIsRefused();

private:
    std::unique_ptr<ServerInstallation> m_installation;
};

// The user is typed in lower case, yet the last check expects the connection to carry the
// installation's own spelling. Both tries, the wrong one and the right one, happen within a single
// appearance of the dialog.
void TestLoginDialog::aRefusedLoginStaysOpenForAnotherTry()
{
    DataModule ndb;
    const QString password = m_installation->login().password;
    const QString head = m_installation->login().user;
    QString shownAfterRefusal;
    bool passwordKept = true;
    QString userKept;
    ModalAnswers answers;
    // The handler is queued for the next modal dialog. It runs inside logIn below, so it only
    // records what it sees, and the checks come after logIn returns.
    answers.then([&](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("Logowanie"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Logowanie"));
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("serwer"))->text().contains(QStringLiteral("127.0.0.1")));
        typeLogin(dialog, head.toLower(), QStringLiteral("zle-haslo"));
        // Still open, saying why, the password field emptied, the user kept.
        QVERIFY(dialog->isVisible());
        shownAfterRefusal = dialog->findChild<QLabel *>(QStringLiteral("blad"))->text();
        // This starts out true, so if the handler never ran, the check that the password field was
        // emptied fails instead of passing.
        passwordKept = !dialog->findChild<QLineEdit *>(QStringLiteral("haslo"))->text().isEmpty();
        userKept = dialog->findChild<QLineEdit *>(QStringLiteral("uzytkownik"))->text();
        typeLogin(dialog, head.toLower(), password);
    });
    // The dialog shows here. pending() of 0 afterwards means the one queued answer was used, and
    // unexpected() of 0 means no other dialog appeared.
    QVERIFY(logIn(ndb, m_installation->folder(), nullptr));
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY2(shownAfterRefusal.contains(QStringLiteral("odrzucił logowanie")), qPrintable(shownAfterRefusal));
    QVERIFY(!passwordKept);
    QCOMPARE(userKept, head.toLower());
    QVERIFY(ndb.ZConnection1->isConnected());
    QVERIFY(ndb.ZConnection2->isConnected());
    QCOMPARE(ndb.ZConnection1->sqlDatabase().userName(), head);
}

void TestLoginDialog::eachFailureIsNamedAndKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port"); // 0: the run's server; -1: a server stopped
    QTest::addColumn<QString>("password"); // empty: the right one
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("passwordKept");

    // An empty password in a row means that the installation's right password is typed. Then only
    // the server's location is wrong, and the password field is expected to keep its text.
    const QString right;
    QTest::newRow("host that does not resolve")
        << "nie-ma-takiego-serwera.invalid" << 0 << right << "Nie znaleziono serwera „nie-ma-takiego-serwera.invalid”"
        << true;
    // Port 1 is never a Firebird server's; nothing listens there on loopback.
    QTest::newRow("closed port") << "127.0.0.1" << 1 << right << "Serwer baz danych 127.0.0.1 nie odpowiada na porcie 1"
                                 << true;
    // For a stopped server the row cannot know the port yet: one is started and halted in the
    // test. That is why the expected text ends before the port number.
    QTest::newRow("server stopped") << "127.0.0.1" << -1 << right << "Serwer baz danych 127.0.0.1 nie odpowiada na porcie"
                                    << true;
    // This is the only row where the server itself refuses. It is also the only one expecting the
    // password field to be emptied, as in the test above.
    QTest::newRow("wrong password") << "127.0.0.1" << 0 << "zle-haslo"
                                    << "odrzucił logowanie: nieprawidłowa nazwa użytkownika lub hasło" << false;
}

// Whatever went wrong, the window names it in Polish and stays with what
// was typed; the installation's settings are only read.
void TestLoginDialog::eachFailureIsNamedAndKeepsWhatWasTyped()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QFETCH(bool, passwordKept);

    std::unique_ptr<OwnServer> stopped;
    // Port -1 starts a private server and halts it at once. Its port becomes one where a server
    // was but no longer answers.
    if (port < 0) {
        stopped = std::make_unique<OwnServer>();
        stopped->halt();
        port = stopped->server().port();
    }
    const DatabaseLocation right = m_installation->location();
    const QString folder = m_installation->folder();
    DatabaseLocation::onServer(host, port ? port : right.port(), right.mainDatabase(), right.planDatabase())
        .write(folder);
    // The hash is taken after the rewritten settings are in place, so the comparison only catches
    // writes made by logIn itself.
    const QByteArray settingsBefore = fileHash(DatabaseLocation::settingsFile(folder));
    const QString typed = password.isEmpty() ? m_installation->login().password : password;
    const QString user = m_installation->login().user;

    DataModule ndb;
    QString shown;
    bool stayedOpen = false;
    QString userAfter;
    QString passwordAfter;
    ModalAnswers answers;
    answers.then([&](QWidget *dialog) {
        typeLogin(dialog, user, typed);
        stayedOpen = dialog->isVisible();
        shown = dialog->findChild<QLabel *>(QStringLiteral("blad"))->text();
        userAfter = dialog->findChild<QLineEdit *>(QStringLiteral("uzytkownik"))->text();
        passwordAfter = dialog->findChild<QLineEdit *>(QStringLiteral("haslo"))->text();
        // Giving up is the only way the modal dialog closes after a failure, so logIn returns
        // false here.
        dialog->findChild<QPushButton *>(QStringLiteral("anuluj"))->click();
    });
    const bool loggedIn = logIn(ndb, folder, nullptr);
    const QByteArray settingsAfter = fileHash(DatabaseLocation::settingsFile(folder));
    // The right location is written back before any assertion. A failing QCOMPARE returns at once
    // and would otherwise leave the shared installation pointing at a wrong server for the tests
    // after it.
    right.write(folder);

    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(!loggedIn);
    QVERIFY(stayedOpen);
    QVERIFY2(shown.contains(expected), qPrintable(shown));
    // In the rows that use the right password, this checks that the real password is never echoed
    // in the error.
    QVERIFY2(!shown.contains(typed), "the password is never shown");
    QCOMPARE(userAfter, user);
    QCOMPARE(passwordAfter, passwordKept ? typed : QString());
    QVERIFY(!ndb.ZConnection1->isConnected());
    QVERIFY(!ndb.ZConnection2->isConnected());
    QCOMPARE(settingsAfter, settingsBefore);
}

void TestLoginDialog::givingUpConnectsNothing()
{
    DataModule ndb;
    ModalAnswers answers;
    // Cancels the dialog at its first appearance, before anything is typed.
    answers.then(ModalAnswers::clickButton(QStringLiteral("anuluj")));
    QVERIFY(!logIn(ndb, m_installation->folder(), nullptr));
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(!ndb.ZConnection1->isConnected());
    QVERIFY(!ndb.ZConnection2->isConnected());
}

// No answers are queued, so seen() of 0 proves that no dialog appeared at all for this
// installation.
void TestLoginDialog::anEmbeddedInstallationIsNotAsked()
{
    TestInstallation installation;
    DataModule ndb;
    ModalAnswers answers;
    QVERIFY(logIn(ndb, installation.folder(), nullptr));
    QCOMPARE(answers.seen().size(), 0);
    QVERIFY(!ndb.ZConnection1->isConnected()); // start-up connects it next, as ever
}

// The password is the server administrator's own, so the expected words are the dialog's refusal
// of that account, not a wrong password.
void TestLoginDialog::sysdbaIsRefused()
{
    DataModule ndb;
    QString shown;
    ModalAnswers answers;
    answers.then([&](QWidget *dialog) {
        typeLogin(dialog, QStringLiteral("SYSDBA"), m_installation->server.sysdba().password);
        shown = dialog->findChild<QLabel *>(QStringLiteral("blad"))->text();
        dialog->findChild<QPushButton *>(QStringLiteral("anuluj"))->click();
    });
    QVERIFY(!logIn(ndb, m_installation->folder(), nullptr));
    QVERIFY2(shown.contains(QStringLiteral("nie loguje się administrator serwera (SYSDBA)")), qPrintable(shown));
    QVERIFY(!ndb.ZConnection1->isConnected());
}

// Every file under folder that holds the text, in UTF-8 or UTF-16.
QStringList filesHolding(const QString &folder, const QString &text)
{
    // Every match is returned, so a failing comparison lists exactly which files hold the
    // password.
    QStringList found;
    // Hidden and system files and every subfolder are included, so dot-folders of saved settings
    // are scanned too.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened is skipped without a note.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        // The text's UTF-16 code units are in the machine's byte order. On a little-endian machine
        // "ab" gives the four bytes a, 0, b, 0.
        const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        if (content.contains(text.toUtf8()) || content.contains(utf16))
            found << file.fileName();
    }
    return found;
}

void TestLoginDialog::withoutAKeyStoreThePasswordIsKeptNowhere()
{
    // No desktop session here: no key store to reach. Whatever could keep
    // settings of its own is pointed into a folder the test scans too.
    QTemporaryDir home;
    // Every place a key store or settings library could write is redirected into the temporary
    // folder. The bus address names a socket path that nothing creates there.
    const QList<std::pair<const char *, QByteArray>> pointed{
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(home.filePath(QStringLiteral("brak-szyny")))},
        {"XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config")))},
        {"XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data")))},
        {"HOME", QFile::encodeName(home.path())}};
    // An optional is stored so that a variable unset before the test is unset again, not set to an
    // empty value.
    QList<std::pair<const char *, std::optional<QByteArray>>> saved;
    for (const auto &[name, value] : pointed) {
        saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qputenv(name, value);
    }
    // The other tests run in the usual environment again.
    const auto restore = qScopeGuard([&] {
        // The guard runs on every exit, including an assertion that returns early.
        for (const auto &[name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    });
    // The login is read once, before the dialogs, so both starts type the same name and password.
    const ServerLogin login = m_installation->login();

    QList<QString> notes;
    QList<bool> boxEnabled;
    const auto logInRemembering = [&](QWidget *widget) {
        auto *dialog = qobject_cast<LoginDialog *>(widget);
        QVERIFY(dialog);
        // Ticked at once, before the key store can answer, as a quick user would.
        auto *remember = dialog->findChild<QCheckBox *>(QStringLiteral("zapamietajHaslo"));
        // The box is ticked only if it is offered at that instant. A disabled box stays unticked.
        remember->setChecked(remember->isEnabled());
        // If the dialog has not yet heard from the key store, the test waits up to patientWait for
        // the answer. The note and the box are only read after that answer.
        if (!dialog->keyStoreChecked())
            QVERIFY(QSignalSpy(dialog, &LoginDialog::keyStoreAnswered).wait(patientWait));
        auto *note = dialog->findChild<QLabel *>(QStringLiteral("magazynHasel"));
        // An empty entry stands for a note not shown, so the second start is expected to record an
        // empty string.
        notes << (note->isVisibleTo(dialog) ? note->text() : QString());
        boxEnabled << remember->isEnabled();
        typeLogin(dialog, login.user, login.password);
    };
    // Two starts in one process: only the first dialog tells about the missing key store.
    for (int start = 0; start < 2; ++start) {
        DataModule ndb;
        ModalAnswers answers;
        answers.then(logInRemembering);
        QVERIFY(logIn(ndb, m_installation->folder(), nullptr));
        QCOMPARE(answers.unexpected(), 0);
        QVERIFY(ndb.ZConnection1->isConnected());
    }
    // Said once, in Polish, and the box no longer offered.
    QCOMPARE(notes.size(), 2);
    QVERIFY2(notes[0].startsWith(QStringLiteral("Hasła nie można zapamiętać")), qPrintable(notes.join('|')));
    QCOMPARE(notes[1], QString());
    // The box is expected disabled on both starts, since no key store ever answers.
    QCOMPARE(boxEnabled, (QList<bool>{false, false}));
    // Neither the installation's folder nor the redirected home may hold the password in either
    // encoding.
    QCOMPARE(filesHolding(m_installation->folder(), login.password), QStringList());
    QCOMPARE(filesHolding(home.path(), login.password), QStringList());
}

QTEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"
