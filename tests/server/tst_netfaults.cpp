// The server stopped and started again while the user works: a save that
// fails because the connection is gone says so in Polish, nothing typed is
// lost (the dialog stays open with its values, a memo keeps its text), and
// once the server is back the program connects again by itself, both
// databases, the lists following the other computers again, and the user's
// next try is stored.
//
// Each test runs its own server (OwnServer): stopping the run's would cut
// off the tests running beside it.

#include "changenotifier.h"
#include "datamodule.h"
#include "dataedits.h"
#include "errorbox.h"
#include "lostserverline.h"
#include "modalanswers.h"
#include "privateserver.h"
#include "recorddialog.h"
#include "roles.h"
#include "schoolusers.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Ferolin;

namespace {

// A timer that never fires within a test: only the user's action reconnects.
constexpr int never = 24 * 3600 * 1000;

// Another computer of the school, connected after the server is back: to
// the main database, or the plan database.
std::unique_ptr<Connection> otherComputer(const ServerInstallation &installation, bool plans = false)
{
    auto connection = std::make_unique<Connection>(QStringLiteral("drugi"));
    const PrivateServer &server = installation.server;
    connection->setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
    connection->setDatabase(plans ? installation.location().planDatabase() : installation.location().mainDatabase());
    connection->connect();
    return connection;
}

int storedRows(Connection &connection, const QString &sql, const QVariantList &values)
{
    int rows = 0;
    connection.run(sql, values, [&](QSqlQuery &query) {
        if (query.next())
            rows = query.value(0).toInt();
    });
    return rows;
}

} // namespace

class TestNetFaults : public QObject
{
    Q_OBJECT

private slots:
    void recordDialogKeepsItsValuesUntilTheServerIsBack_data();
    void recordDialogKeepsItsValuesUntilTheServerIsBack();
    void memoInPlaceKeepsItsText();
    void anIdleComputerNoticesARestartedServer();
    void aStatementOnAHealthyConnectionIsNoLoss();
    void aLoginRefusedOnReconnectingEndsTheTries_data();
    void aLoginRefusedOnReconnectingEndsTheTries();
};

void TestNetFaults::recordDialogKeepsItsValuesUntilTheServerIsBack_data()
{
    QTest::addColumn<bool>("byTimer");
    QTest::newRow("the next OK connects again") << false;
    QTest::newRow("the timer connects again") << true;
}

void TestNetFaults::recordDialogKeepsItsValuesUntilTheServerIsBack()
{
    QFETCH(bool, byTimer);
    OwnServer own;
    ServerInstallation installation(own.server());
    std::unique_ptr<DataModule> module = openedDataModule(installation);
    DataModule &ndb = *module;
    ndb.setRetryInterval(byTimer ? 100 : never);
    QSignalSpy lostChanged(&ndb, &DataModule::serverLostChanged);
    // The main window's foot says so while the server is away.
    QMainWindow window;
    auto *line = new LostServerLine(ndb, window.statusBar());
    window.show();
    QVERIFY(window.statusBar()->isHidden());

    RecordDialog dialog(QStringLiteral("pracownik"), QStringLiteral("Pracownik"), ndb.qpracow,
                        RecordDialog::Confirming::Post, RecordDialog::Cancelling::Cancel);
    dialog.setSaveFailure(QStringLiteral("Nie udało się zapisać pracownika."));
    auto *name = new DataLineEdit(ndb.DataSource9, QStringLiteral("NAZWISKO"), dialog.body());
    auto *layout = new QVBoxLayout(dialog.body());
    layout->addWidget(name);
    ndb.qpracow->append();
    dialog.show();
    QTest::keyClicks(name, QStringLiteral("Kowalska"));

    own.halt();
    {
        ModalAnswers answers;
        answers.then(ModalAnswers::pressOkInMessageBox());
        dialog.confirmButton()->click();
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.unexpected(), 0);
        const ModalAnswers::Seen box = answers.messageBoxes().value(0);
        QCOMPARE(box.headline, lostConnectionHeadline);
        QVERIFY2(box.details.contains(QStringLiteral("Nie udało się zapisać pracownika.")), qPrintable(box.details));
        QVERIFY2(box.details.contains(QStringLiteral("Komunikat serwera: ")), qPrintable(box.details));
    }
    QVERIFY(dialog.isVisible());
    QCOMPARE(name->text(), QStringLiteral("Kowalska"));
    QCOMPARE(ndb.qpracow->state(), DataSet::State::Insert);
    QCOMPARE(ndb.qpracow->value(QStringLiteral("NAZWISKO")).toString(), QStringLiteral("Kowalska"));
    QVERIFY(ndb.isServerLost());
    QCOMPARE(lostChanged.count(), 1);
    QCOMPARE(lostChanged.at(0).at(0).toBool(), true);
    QVERIFY(window.statusBar()->isVisible());
    QCOMPARE(line->text(), QStringLiteral("Brak połączenia z serwerem — ponawiam…"));

    // Still away: OK again fails the same way, the values still there.
    {
        ModalAnswers answers;
        answers.then(ModalAnswers::pressOkInMessageBox());
        dialog.confirmButton()->click();
        QCOMPARE(answers.messageBoxes().value(0).headline, lostConnectionHeadline);
    }
    QVERIFY(dialog.isVisible());
    QCOMPARE(name->text(), QStringLiteral("Kowalska"));

    own.resume();
    // Another computer, back first, adds a name and a class: no event of
    // them can reach this one, whose connections are still the lost ones.
    std::unique_ptr<Connection> other = otherComputer(installation);
    other->execute(QStringLiteral("insert into pracownicy (nazwisko) values (?)"), {QStringLiteral("Adamski")});
    other->execute(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
    if (byTimer) {
        QTRY_VERIFY_WITH_TIMEOUT(!ndb.isServerLost(), 10000);
        QVERIFY(ndb.ZConnection1->isConnected() && !ndb.ZConnection1->isLost());
        QVERIFY(ndb.ZConnection2->isConnected() && !ndb.ZConnection2->isLost());
    }
    {
        ModalAnswers answers;
        dialog.confirmButton()->click();
        QCOMPARE(answers.seen().size(), 0);
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(ResultYes));
    QVERIFY(!ndb.isServerLost());
    QCOMPARE(lostChanged.count(), 2);
    QCOMPARE(lostChanged.at(1).at(0).toBool(), false);
    QVERIFY(window.statusBar()->isHidden());

    QCOMPARE(storedRows(*other, QStringLiteral("select count(*) from pracownicy where nazwisko = ?"),
                        {QStringLiteral("Kowalska")}),
             1);
    // The lists are read again, each on its current record; the classes,
    // which no one touched since, too.
    QTRY_COMPARE_WITH_TIMEOUT(ndb.qpracow->recordCount(), 2, liveChangeWait);
    QCOMPARE(ndb.qpracow->value(QStringLiteral("NAZWISKO")).toString(), QStringLiteral("Kowalska"));
    QTRY_COMPARE_WITH_TIMEOUT(ndb.tklasy->recordCount(), 1, liveChangeWait);
    // And follow the other computers again: both databases.
    QVERIFY(ndb.changeNotifier()->isListening());
    other->execute(QStringLiteral("insert into pracownicy (nazwisko) values (?)"), {QStringLiteral("Zielinski")});
    QTRY_COMPARE_WITH_TIMEOUT(ndb.qpracow->recordCount(), 3, liveChangeWait);
    QCOMPARE(ndb.qpracow->value(QStringLiteral("NAZWISKO")).toString(), QStringLiteral("Kowalska"));
    std::unique_ptr<Connection> plans = otherComputer(installation, true);
    other->execute(QStringLiteral("insert into klasy (id, klasa) values (2, '2a')"));
    QTRY_COMPARE_WITH_TIMEOUT(ndb.tklasy->recordCount(), 2, liveChangeWait);
    ndb.tklasy->first();
    plans->execute(QStringLiteral("insert into godziny (id, pon) values (1, '8:00')"));
    QTRY_COMPARE_WITH_TIMEOUT(ndb.tgodz->recordCount(), 1, liveChangeWait);
}

// Text typed in place, with no dialog: stored when the page is left. The
// server away, the text stays in the memo, pending; back, the next leave
// stores it.
void TestNetFaults::memoInPlaceKeepsItsText()
{
    OwnServer own;
    ServerInstallation installation(own.server());
    std::unique_ptr<DataModule> module = openedDataModule(installation);
    DataModule &ndb = *module;
    ndb.setRetryInterval(never);

    QWidget window;
    auto *memo = new DataMemo(ndb.DataSource12, QStringLiteral("STATUT"), &window);
    (new QVBoxLayout(&window))->addWidget(memo);
    window.show();
    QTest::keyClicks(memo, QStringLiteral("Statut szkoly"));
    QVERIFY(ndb.tbhp->isEditing());
    const auto leave = [&] {
        guard(QStringLiteral("Nie udało się zapisać wpisanego tekstu."), [&] { ndb.tbhp->checkBrowseMode(); });
    };

    own.halt();
    {
        ModalAnswers answers;
        answers.then(ModalAnswers::pressOkInMessageBox());
        leave();
        QCOMPARE(answers.messageBoxes().value(0).headline, lostConnectionHeadline);
    }
    QCOMPARE(memo->toPlainText(), QStringLiteral("Statut szkoly"));
    QVERIFY(ndb.tbhp->isEditing());

    own.resume();
    {
        ModalAnswers answers;
        leave();
        QCOMPARE(answers.seen().size(), 0);
    }
    QVERIFY(!ndb.tbhp->isEditing());
    QCOMPARE(memo->toPlainText(), QStringLiteral("Statut szkoly"));
    std::unique_ptr<Connection> other = otherComputer(installation);
    QCOMPARE(storedRows(*other, QStringLiteral("select count(*) from bhp where statut = ?"),
                        {QStringLiteral("Statut szkoly")}),
             1);
}

// Nobody acts while the server is restarted: the foot line shows that the
// server is away, and once it is back the program connects again, follows
// the other computers again and reads what they changed meanwhile, before
// the user does anything. The program's own intervals, not a test's.
void TestNetFaults::anIdleComputerNoticesARestartedServer()
{
    OwnServer own;
    ServerInstallation installation(own.server());
    std::unique_ptr<DataModule> module = openedDataModule(installation);
    DataModule &ndb = *module;
    QSignalSpy lostChanged(&ndb, &DataModule::serverLostChanged);
    QMainWindow window;
    new LostServerLine(ndb, window.statusBar());
    window.show();

    own.halt();
    QTRY_VERIFY_WITH_TIMEOUT(window.statusBar()->isVisible(), 15000);
    QVERIFY(ndb.isServerLost());
    own.resume();
    std::unique_ptr<Connection> other = otherComputer(installation);
    other->execute(QStringLiteral("insert into pracownicy (nazwisko) values (?)"), {QStringLiteral("Adamski")});
    QTRY_VERIFY_WITH_TIMEOUT(!ndb.isServerLost(), 15000);
    QVERIFY(window.statusBar()->isHidden());
    QCOMPARE(lostChanged.count(), 2);
    // What was changed while nothing could be heard is read; what is
    // changed now is heard.
    QTRY_COMPARE_WITH_TIMEOUT(ndb.qpracow->recordCount(), 1, liveChangeWait);
    other->execute(QStringLiteral("insert into pracownicy (nazwisko) values (?)"), {QStringLiteral("Zielinski")});
    QTRY_COMPARE_WITH_TIMEOUT(ndb.qpracow->recordCount(), 2, liveChangeWait);
}

// A statement the server refuses over a sound connection is a refusal, not a
// lost connection: no reconnecting, no "lost" message.
void TestNetFaults::aStatementOnAHealthyConnectionIsNoLoss()
{
    ServerInstallation installation;
    std::unique_ptr<DataModule> module = openedDataModule(installation);
    DataModule &ndb = *module;
    QSignalSpy lostChanged(&ndb, &DataModule::serverLostChanged);
    try {
        ndb.ZConnection1->execute(QStringLiteral("insert into nie_ma_takiej_tabeli (a) values (1)"));
        QFAIL("the statement was refused");
    } catch (const DbError &error) {
        QVERIFY(!error.connectionLost());
    }
    QVERIFY(!ndb.ZConnection1->isLost());
    QVERIFY(!ndb.isServerLost());
    QCOMPARE(lostChanged.count(), 0);
}

void TestNetFaults::aLoginRefusedOnReconnectingEndsTheTries_data()
{
    QTest::addColumn<QString>("change"); // what the head does meanwhile
    QTest::addColumn<QString>("expected"); // empty: connected again
    QTest::newRow("nothing: the same role again") << "" << "";
    QTest::newRow("account removed") << "remove" << "nie przyjął ponownego logowania";
    QTest::newRow("role changed") << "role" << "nie ma już roli „sekretariat”";
}

// A clerk's computer cut off from the server is connected again in the
// clerk's own role. When the head has meanwhile removed the clerk's account,
// or changed its role, the timer's try once the server is back is refused:
// said once, in Polish, and not tried again every two seconds; a statement
// gets the same words without asking the server.
void TestNetFaults::aLoginRefusedOnReconnectingEndsTheTries()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    OwnServer own;
    ServerInstallation installation(own.server());
    const ServerLogin clerk = installation.addUser(Role::Sekretariat, QStringLiteral("sekr"));
    std::unique_ptr<DataModule> module = openedDataModule(installation, clerk);
    DataModule &ndb = *module;
    QCOMPARE(ndb.ZConnection1->role(), QStringLiteral("SEKRETARIAT"));
    ndb.setRetryInterval(100);
    QStatusBar bar;
    auto *line = new LostServerLine(ndb, &bar);
    QSignalSpy refused(&ndb, &DataModule::reconnectRefused);
    QSignalSpy lostChanged(&ndb, &DataModule::serverLostChanged);
    if (!change.isEmpty()) {
        SchoolUsers users(installation.location(), installation.login());
        if (change == QLatin1String("remove"))
            users.remove(clerk.user);
        else
            users.changeRole(clerk.user, Role::Biblioteka);
    }
    const auto countStaff = [&] {
        return storedRows(*ndb.ZConnection1, QStringLiteral("select count(*) from pracownicy"), {});
    };
    QCOMPARE(countStaff(), 0); // the rights of the login still hold

    own.halt();
    try {
        countStaff();
        QFAIL("the server is away");
    } catch (const DbError &error) {
        QVERIFY(error.connectionLost());
    }
    QVERIFY(ndb.isRetrying());
    own.resume();

    if (expected.isEmpty()) {
        QVERIFY(lostChanged.wait(30000) && !lostChanged.last().at(0).toBool());
        QCOMPARE(refused.count(), 0);
        for (Connection *connection : {ndb.ZConnection1, ndb.ZConnection2})
            QCOMPARE(Roles::current(*connection), QStringLiteral("SEKRETARIAT"));
        QCOMPARE(countStaff(), 0);
        return;
    }
    QVERIFY(refused.wait(30000));
    QCOMPARE(refused.count(), 1);
    const QString message = refused.at(0).at(0).toString();
    QVERIFY2(message.contains(expected), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("zaloguj się ponownie")), qPrintable(message));
    QVERIFY2(!message.contains(clerk.password), "the password is never shown");
    QCOMPARE(refused.at(0).at(1).toBool(), false); // no statement said it: the window does
    QVERIFY(!ndb.isRetrying());
    QVERIFY(ndb.isServerLost());
    QVERIFY(line->text().contains(QStringLiteral("nie przyjął ponownego logowania")));
    QCOMPARE(ndb.reconnectRefusal(), message);
    // No connection works on without the user's rights meanwhile.
    QVERIFY(!ndb.ZConnection1->isConnected());
    QVERIFY(!ndb.ZConnection2->isConnected());
    try {
        countStaff();
        QFAIL("the refusal stands");
    } catch (const DbError &error) {
        QCOMPARE(error.message(), message);
        QVERIFY(!error.connectionLost());
    }
    QCOMPARE(refused.count(), 1);
    QVERIFY(!ndb.isRetrying());
}

QTEST_MAIN(TestNetFaults)
#include "tst_netfaults.moc"
