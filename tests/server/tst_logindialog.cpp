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
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Ferolin;

namespace {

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
    void initTestCase() { m_installation = std::make_unique<ServerInstallation>(); }
    void cleanupTestCase() { m_installation.reset(); }
    void aRefusedLoginStaysOpenForAnotherTry();
    void eachFailureIsNamedAndKeepsWhatWasTyped_data();
    void eachFailureIsNamedAndKeepsWhatWasTyped();
    void givingUpConnectsNothing();
    void anEmbeddedInstallationIsNotAsked();

private:
    std::unique_ptr<ServerInstallation> m_installation;
};

void TestLoginDialog::aRefusedLoginStaysOpenForAnotherTry()
{
    DataModule ndb;
    const QString password = m_installation->login().password;
    QString shownAfterRefusal;
    bool passwordKept = true;
    QString userKept;
    ModalAnswers answers;
    answers.then([&](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("Logowanie"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Logowanie"));
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("serwer"))->text().contains(QStringLiteral("127.0.0.1")));
        typeLogin(dialog, QStringLiteral("sysdba"), QStringLiteral("zle-haslo"));
        // Still open, saying why, the password field emptied, the user kept.
        QVERIFY(dialog->isVisible());
        shownAfterRefusal = dialog->findChild<QLabel *>(QStringLiteral("blad"))->text();
        passwordKept = !dialog->findChild<QLineEdit *>(QStringLiteral("haslo"))->text().isEmpty();
        userKept = dialog->findChild<QLineEdit *>(QStringLiteral("uzytkownik"))->text();
        typeLogin(dialog, QStringLiteral("sysdba"), password);
    });
    QVERIFY(logIn(ndb, m_installation->folder(), nullptr));
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY2(shownAfterRefusal.contains(QStringLiteral("odrzucił logowanie")), qPrintable(shownAfterRefusal));
    QVERIFY(!passwordKept);
    QCOMPARE(userKept, QStringLiteral("sysdba"));
    QVERIFY(ndb.ZConnection1->isConnected());
    QVERIFY(ndb.ZConnection2->isConnected());
    QCOMPARE(ndb.ZConnection1->sqlDatabase().userName(), QStringLiteral("SYSDBA"));
}

void TestLoginDialog::eachFailureIsNamedAndKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port"); // 0: the run's server; -1: a server stopped
    QTest::addColumn<QString>("password"); // empty: the right one
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("passwordKept");

    const QString right;
    QTest::newRow("host that does not resolve")
        << "nie-ma-takiego-serwera.invalid" << 0 << right << "Nie znaleziono serwera „nie-ma-takiego-serwera.invalid”"
        << true;
    // Port 1 is never a Firebird server's; nothing listens there on loopback.
    QTest::newRow("closed port") << "127.0.0.1" << 1 << right << "Serwer baz danych 127.0.0.1 nie odpowiada na porcie 1"
                                 << true;
    QTest::newRow("server stopped") << "127.0.0.1" << -1 << right << "Serwer baz danych 127.0.0.1 nie odpowiada na porcie"
                                    << true;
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
    if (port < 0) {
        stopped = std::make_unique<OwnServer>();
        stopped->halt();
        port = stopped->server().port();
    }
    const DatabaseLocation right = m_installation->location();
    const QString folder = m_installation->folder();
    DatabaseLocation::onServer(host, port ? port : right.port(), right.mainDatabase(), right.planDatabase())
        .write(folder);
    const QByteArray settingsBefore = fileHash(DatabaseLocation::settingsFile(folder));
    const QString typed = password.isEmpty() ? m_installation->login().password : password;

    DataModule ndb;
    QString shown;
    bool stayedOpen = false;
    QString userAfter;
    QString passwordAfter;
    ModalAnswers answers;
    answers.then([&](QWidget *dialog) {
        typeLogin(dialog, QStringLiteral("SYSDBA"), typed);
        stayedOpen = dialog->isVisible();
        shown = dialog->findChild<QLabel *>(QStringLiteral("blad"))->text();
        userAfter = dialog->findChild<QLineEdit *>(QStringLiteral("uzytkownik"))->text();
        passwordAfter = dialog->findChild<QLineEdit *>(QStringLiteral("haslo"))->text();
        dialog->findChild<QPushButton *>(QStringLiteral("anuluj"))->click();
    });
    const bool loggedIn = logIn(ndb, folder, nullptr);
    const QByteArray settingsAfter = fileHash(DatabaseLocation::settingsFile(folder));
    right.write(folder);

    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(!loggedIn);
    QVERIFY(stayedOpen);
    QVERIFY2(shown.contains(expected), qPrintable(shown));
    QVERIFY2(!shown.contains(typed), "the password is never shown");
    QCOMPARE(userAfter, QStringLiteral("SYSDBA"));
    QCOMPARE(passwordAfter, passwordKept ? typed : QString());
    QVERIFY(!ndb.ZConnection1->isConnected());
    QVERIFY(!ndb.ZConnection2->isConnected());
    QCOMPARE(settingsAfter, settingsBefore);
}

void TestLoginDialog::givingUpConnectsNothing()
{
    DataModule ndb;
    ModalAnswers answers;
    answers.then(ModalAnswers::clickButton(QStringLiteral("anuluj")));
    QVERIFY(!logIn(ndb, m_installation->folder(), nullptr));
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(!ndb.ZConnection1->isConnected());
    QVERIFY(!ndb.ZConnection2->isConnected());
}

void TestLoginDialog::anEmbeddedInstallationIsNotAsked()
{
    TestInstallation installation;
    DataModule ndb;
    ModalAnswers answers;
    QVERIFY(logIn(ndb, installation.folder(), nullptr));
    QCOMPARE(answers.seen().size(), 0);
    QVERIFY(!ndb.ZConnection1->isConnected()); // start-up connects it next, as ever
}

QTEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"
