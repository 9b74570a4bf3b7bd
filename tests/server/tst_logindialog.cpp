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

} // namespace

class TestLoginDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_installation = std::make_unique<ServerInstallation>(); }
    void cleanupTestCase() { m_installation.reset(); }
    void aRefusedLoginStaysOpenForAnotherTry();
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
