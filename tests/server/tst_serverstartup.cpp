// The whole program started on a server installation: "Logowanie" comes
// first, and then start-up goes on as on an embedded one; a user who gives up
// gets the program without data and a message that says so, not a word
// about a missing database file.

#include "application.h"
#include "datamodule.h"
#include "mainwindow.h"
#include "modalanswers.h"
#include "privateserver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Ferolin;

namespace {

ModalAnswers::Answer logInAs(const QString &user, const QString &password)
{
    return [=](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("Logowanie"));
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("uzytkownik")), user);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("haslo")), password);
        dialog->findChild<QPushButton *>(QStringLiteral("zaloguj"))->click();
    };
}

} // namespace

class TestServerStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_installation.reset(); }
    void startsAfterTheLogin();
    void givingUpLeavesTheProgramWithoutData();

private:
    std::unique_ptr<ServerInstallation> m_installation;
};

void TestServerStartup::initTestCase()
{
    m_installation = std::make_unique<ServerInstallation>();
    // A school, so that start-up does not ask for the institution type.
    Connection db(QStringLiteral("prepare"));
    const PrivateServer &server = m_installation->server;
    db.setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
    db.setDatabase(m_installation->location().mainDatabase());
    db.connect();
    db.execute(QStringLiteral("update ver set typ2 = ?"), {2});
}

void TestServerStartup::startsAfterTheLogin()
{
    ModalAnswers answers;
    answers.then(logInAs(m_installation->login().user, m_installation->login().password));
    {
        Application app(m_installation->folder());
        app.start();
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.messageBoxes().size(), 0);
        QCOMPARE(answers.unexpected(), 0);
        for (DataSet *dataSet : app.ndb->dataSets())
            QVERIFY2(dataSet->isActive(), qPrintable(dataSet->objectName()));
        QVERIFY(app.ndb->ZConnection1->isOnServer());
    }
}

void TestServerStartup::givingUpLeavesTheProgramWithoutData()
{
    ModalAnswers answers;
    answers.then(ModalAnswers::clickButton(QStringLiteral("anuluj")));
    answers.then(ModalAnswers::pressOkInMessageBox());
    {
        Application app(m_installation->folder());
        app.start();
        QCOMPARE(answers.pending(), 0);
        const QList<ModalAnswers::Seen> boxes = answers.messageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].headline, QStringLiteral("Nie udało się otworzyć baz danych."));
        QVERIFY2(boxes[0].details.startsWith(QStringLiteral("Nie zalogowano do serwera baz danych")), qPrintable(boxes[0].details));
        QVERIFY(!boxes[0].text.contains(QStringLiteral("pliku")));
        QVERIFY(!app.ndb->ZConnection1->isConnected());
        QVERIFY(!app.ndb->tdyr->isActive());
    }
}

QTEST_MAIN(TestServerStartup)
#include "tst_serverstartup.moc"
