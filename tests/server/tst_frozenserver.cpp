// A server that stops answering without closing its connections (its
// process stopped, a cable pulled): the system still acknowledges what the
// program sends, so no error ever comes. The window must not stop with it:
// it goes on painting and its timers firing, "Czekam na serwer…" shows with
// "Przerwij", which leaves the dialog open with what was typed, and once
// the server goes on the save is stored once, or was not made at all.
//
// Each test runs its own server (OwnServer) and stops it with SIGSTOP.

#include "backgroundwork.h"
#include "conflictbox.h"
#include "datamodule.h"
#include "dataedits.h"
#include "errorbox.h"
#include "firebirdenv.h"
#include "lostserverline.h"
#include "modalanswers.h"
#include "privateserver.h"
#include "recorddialog.h"
#include "servercall.h"
#include "testinstallation.h"
#include "serverprobe.h"
#include "serverwaitdialog.h"
#include "serverwatch.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace Ferolin;

using ServerWork = std::function<void(DataModule &)>;
Q_DECLARE_METATYPE(ServerWork)

namespace {

// A timer that never fires within a test: only the user's action reconnects.
constexpr int never = 24 * 3600 * 1000;

int storedRows(const ServerInstallation &installation, const QString &name)
{
    std::unique_ptr<Connection> other = installation.administration(installation.location().mainDatabase());
    int rows = 0;
    other->run(QStringLiteral("select count(*) from pracownicy where nazwisko = ?"), {name}, [&](QSqlQuery &query) {
        if (query.next())
            rows = query.value(0).toInt();
    });
    return rows;
}

// A staff member's dialog over the main window, the name typed, not saved.
struct TypedDialog
{
    explicit TypedDialog(DataModule &ndb)
        : line(new LostServerLine(ndb, window.statusBar()))
        , dialog(QStringLiteral("pracownik"), QStringLiteral("Pracownik"), ndb.qpracow, RecordDialog::Confirming::Post,
                 RecordDialog::Cancelling::Cancel)
        , name(new DataLineEdit(ndb.DataSource9, QStringLiteral("NAZWISKO"), dialog.body()))
    {
        dialog.setSaveFailure(QStringLiteral("Nie udało się zapisać pracownika."));
        (new QVBoxLayout(dialog.body()))->addWidget(name);
        window.show();
        ndb.qpracow->append();
        dialog.show();
        QTest::keyClicks(name, QStringLiteral("Kowalska"));
    }

    QMainWindow window;
    LostServerLine *line;
    RecordDialog dialog;
    DataLineEdit *name;
};

// Counts a timer's ticks: the window's thread going on while a call waits.
struct Ticks
{
    Ticks()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
        timer.start(50);
    }
    QTimer timer;
    int count = 0;
};

// Lets a stopped server go on after a long while unless the test is done
// first: a window that stays stuck on it then fails the test instead of
// holding it up for good.
class ThawIfStuck
{
public:
    explicit ThawIfStuck(OwnServer &own)
        : m_thread([this, &own] {
            std::unique_lock locked(m_lock);
            if (!m_ended.wait_for(locked, std::chrono::seconds(90), [this] { return m_done; })) {
                own.thaw();
                m_thawed = true;
            }
        })
    {
    }
    ~ThawIfStuck() { done(); }

    // True when the server had to be let go for the wait to end.
    bool done()
    {
        {
            const std::lock_guard locked(m_lock);
            m_done = true;
        }
        m_ended.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_thawed;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
    bool m_thawed = false;
    std::thread m_thread;
};

} // namespace

class TestFrozenServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void givingUpOnASaveKeepsTheDialogAndItsValues();
    void aServerThatGoesOnFinishesTheSave();
    void givingUpOnAMemoKeepsItsText();
    void nothingElseCallsTheServerDuringAWait();
    void givingUpAtTheCommitSavesOnceAtMost();
    void connectingToAStoppedServerGivesUp();
    void theClientWaitsNoLongerThanTheProgramSays();
    void aCallWhereTheWindowStandsIsCutFree_data();
    void aCallWhereTheWindowStandsIsCutFree();
    void theProgramsEndEnds();
    void aSlowCallOnAnAnsweringServerIsLeftToFinish();
    void anIdleComputerNoticesAStoppedServer_data();
    void anIdleComputerNoticesAStoppedServer();
};

void TestFrozenServer::initTestCase()
{
    showServerWaits();
}

// OK with the server stopped: the window goes on, the wait shows after a
// moment, "Przerwij" leaves the dialog open with its values and the foot
// line up; with the server going on again, OK stores the pupil once.
void TestFrozenServer::givingUpOnASaveKeepsTheDialogAndItsValues()
{
    OwnServer own;
    ServerInstallation installation(own.server());
    std::unique_ptr<DataModule> module = openedDataModule(installation);
    DataModule &ndb = *module;
    ndb.setRetryInterval(never);
    // Before anything that talks to the server ends: a stopped server would
    // keep it waiting.
    const auto thawFirst = qScopeGuard([&] { own.thaw(); });
    TypedDialog typed(ndb);

    own.freeze();
    Ticks ticks;
    int ticksWhenShown = -1;
    QString headline;
    QElapsedTimer clock;
    {
        ModalAnswers answers;
        answers.then([&](QWidget *modal) {
            ticksWhenShown = ticks.count;
            headline = modal->findChild<QLabel *>(QStringLiteral("naglowek"))->text();
            modal->findChild<QPushButton *>(QStringLiteral("przerwij"))->click();
        });
        answers.then(ModalAnswers::pressOkInMessageBox());
        clock.start();
        typed.dialog.confirmButton()->click();
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(answers.seen().value(0).objectName, QStringLiteral("czekamNaSerwer"));
        const ModalAnswers::Seen box = answers.messageBoxes().value(0);
        QCOMPARE(box.headline, lostConnectionHeadline);
        QVERIFY2(box.details.contains(QStringLiteral("Przerwano czekanie na serwer 127.0.0.1")), qPrintable(box.details));
        QVERIFY2(box.details.contains(QStringLiteral("Nie udało się zapisać pracownika.")), qPrintable(box.details));
    }
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    // Shown after the moment the program lets a call take, the window's
    // timers firing all along.
    QVERIFY2(ticksWhenShown >= 3, qPrintable(QString::number(ticksWhenShown)));
    QCOMPARE(headline, QStringLiteral("<b>Czekam na serwer 127.0.0.1…</b>"));
    QVERIFY(typed.dialog.isVisible());
    QCOMPARE(typed.name->text(), QStringLiteral("Kowalska"));
    QCOMPARE(ndb.qpracow->state(), DataSet::State::Insert);
    QVERIFY(ndb.isServerLost());
    QVERIFY(typed.window.statusBar()->isVisible());

    own.thaw();
    {
        ModalAnswers answers;
        typed.dialog.confirmButton()->click();
        QCOMPARE(answers.seen().size(), 0);
    }
    QVERIFY(!typed.dialog.isVisible());
    QCOMPARE(typed.dialog.result(), int(ResultYes));
    QVERIFY(!ndb.isServerLost());
    QVERIFY(typed.window.statusBar()->isHidden());
    // The save given up on left nothing behind: one row, not two.
    QCOMPARE(storedRows(installation, QStringLiteral("Kowalska")), 1);
}

// The server goes on while the wait shows: the save ends by itself, the
// wait closes, and what was stored is what the dialog said.
void TestFrozenServer::aServerThatGoesOnFinishesTheSave()
{
    OwnServer own;
    ServerInstallation installation(own.server());
    std::unique_ptr<DataModule> module = openedDataModule(installation);
    DataModule &ndb = *module;
    ndb.setRetryInterval(never);
    const auto thawFirst = qScopeGuard([&] { own.thaw(); });
    TypedDialog typed(ndb);

    own.freeze();
    {
        ModalAnswers answers;
        answers.then([&](QWidget *) { own.thaw(); });
        typed.dialog.confirmButton()->click();
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.seen().value(0).objectName, QStringLiteral("czekamNaSerwer"));
    }
    QVERIFY(!typed.dialog.isVisible());
    QCOMPARE(typed.dialog.result(), int(ResultYes));
    QVERIFY(!ndb.isServerLost());
    QVERIFY(typed.window.statusBar()->isHidden());
    QCOMPARE(storedRows(installation, QStringLiteral("Kowalska")), 1);
}

// Text typed in place, stored when the page is left: given up on, it stays
// in the memo, pending, and the next leave stores it.
void TestFrozenServer::givingUpOnAMemoKeepsItsText()
{
    OwnServer own;
    ServerInstallation installation(own.server());
    std::unique_ptr<DataModule> module = openedDataModule(installation);
    DataModule &ndb = *module;
    ndb.setRetryInterval(never);
    const auto thawFirst = qScopeGuard([&] { own.thaw(); });
    QWidget window;
    auto *memo = new DataMemo(ndb.DataSource12, QStringLiteral("STATUT"), &window);
    (new QVBoxLayout(&window))->addWidget(memo);
    window.show();
    QTest::keyClicks(memo, QStringLiteral("Statut szkoly"));
    // As the page's in-place editing stores it.
    const auto leave = [&] {
        const ServerCall::Offloaded offloaded;
        guard(QStringLiteral("Nie udało się zapisać wpisanego tekstu."), [&] { ndb.tbhp->checkBrowseMode(); });
    };

    own.freeze();
    {
        ModalAnswers answers;
        answers.then(ModalAnswers::clickButton(QStringLiteral("przerwij")));
        answers.then(ModalAnswers::pressOkInMessageBox());
        leave();
        QCOMPARE(answers.seen().value(0).objectName, QStringLiteral("czekamNaSerwer"));
        QCOMPARE(answers.messageBoxes().value(0).headline, lostConnectionHeadline);
    }
    QCOMPARE(memo->toPlainText(), QStringLiteral("Statut szkoly"));
    QVERIFY(ndb.tbhp->isEditing());

    own.thaw();
    {
        ModalAnswers answers;
        leave();
        QCOMPARE(answers.seen().size(), 0);
    }
    QVERIFY(!ndb.tbhp->isEditing());
    std::unique_ptr<Connection> other = installation.administration(installation.location().mainDatabase());
    int stored = 0;
    other->run(QStringLiteral("select count(*) from bhp where statut = ?"), {QStringLiteral("Statut szkoly")},
               [&](QSqlQuery &query) { stored = query.next() ? query.value(0).toInt() : -1; });
    QCOMPARE(stored, 1);
}

// While a save waits for a stopped server the window's thread goes on, and
// what comes to it meanwhile does not touch the server or the lists: a
// timer's read of a list is refused at once instead of waiting behind the
// save (or nesting in it), and work finished on another thread is handed
// over only after the wait.
void TestFrozenServer::nothingElseCallsTheServerDuringAWait()
{
    OwnServer own;
    ServerInstallation installation(own.server());
    std::unique_ptr<DataModule> module = openedDataModule(installation);
    DataModule &ndb = *module;
    ndb.setRetryInterval(never);
    const auto thawFirst = qScopeGuard([&] { own.thaw(); });
    TypedDialog typed(ndb);

    // Work of a page on a database of its own, let go during the wait.
    TestInstallation local;
    Connection here(QStringLiteral("tutaj"));
    here.setDatabase(local.filePath(QStringLiteral("dyrdb.gdb")));
    here.connect();
    const auto gate = std::make_shared<BackgroundWork::Gate>();
    BackgroundWork::setGate(gate);
    const auto noGate = qScopeGuard([] { BackgroundWork::setGate({}); });
    std::atomic_bool worked = false;
    int handedOver = 0;
    int handedOverWaiting = 0;
    BackgroundWork work;
    work.start(here, [&](Connection &db, const std::atomic_bool &) -> std::function<void()> {
        db.run(QStringLiteral("select count(*) from rdb$database"), {}, [](QSqlQuery &) {});
        worked = true;
        return [&] {
            ++handedOver;
            handedOverWaiting += ServerCall::isWaiting() ? 1 : 0;
        };
    });
    QTRY_COMPARE(gate->waiting(), 1);

    own.freeze();
    Ticks ticks;
    QString refusal;
    QElapsedTimer refusedIn;
    {
        ModalAnswers answers;
        answers.then([&](QWidget *modal) {
            // Given up on at the end, whatever the checks below found.
            const auto giveUp = qScopeGuard([modal] {
                modal->findChild<QPushButton *>(QStringLiteral("przerwij"))->click();
            });
            // A list read again by a timer, as after another computer's change.
            refusedIn.start();
            try {
                ndb.tklasy->refresh();
            } catch (const DbError &error) {
                refusal = error.message();
            }
            const qint64 refused = refusedIn.elapsed();
            gate->open();
            QTRY_VERIFY(worked);
            const int seen = ticks.count;
            QTRY_VERIFY(ticks.count >= seen + 4);
            QCOMPARE(handedOver, 0);
            QVERIFY(work.isRunning());
            QVERIFY2(refused < 1000, qPrintable(QString::number(refused)));
        });
        answers.then(ModalAnswers::pressOkInMessageBox());
        typed.dialog.confirmButton()->click();
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.unexpected(), 0);
    }
    QVERIFY2(refusal.startsWith(QStringLiteral("Program czeka jeszcze na odpowiedź serwera 127.0.0.1")),
             qPrintable(refusal));
    QTRY_COMPARE(handedOver, 1);
    QCOMPARE(handedOverWaiting, 0);
    QVERIFY(!work.isRunning());
    QCOMPARE(typed.name->text(), QStringLiteral("Kowalska"));
}

// The server stopped after the row was sent, just before the commit: given
// up on, it is not known whether the server will carry the commit out when
// it goes on, and the message says so. Whichever it did, a second OK once it
// answers does not store the pupil twice.
void TestFrozenServer::givingUpAtTheCommitSavesOnceAtMost()
{
    OwnServer own;
    ServerInstallation installation(own.server());
    std::unique_ptr<DataModule> module = openedDataModule(installation);
    DataModule &ndb = *module;
    ndb.setRetryInterval(never);
    const auto thawFirst = qScopeGuard([&] { own.thaw(); });
    TypedDialog typed(ndb);

    ServerCall::setCommitGate([&](const QString &statement) {
        if (statement.startsWith(QStringLiteral("INSERT INTO")))
            own.freeze();
    });
    const auto noGate = qScopeGuard([] { ServerCall::setCommitGate({}); });
    {
        ModalAnswers answers;
        answers.then(ModalAnswers::clickButton(QStringLiteral("przerwij")));
        answers.then(ModalAnswers::pressOkInMessageBox());
        typed.dialog.confirmButton()->click();
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.unexpected(), 0);
        const ModalAnswers::Seen box = answers.messageBoxes().value(0);
        QVERIFY2(box.details.contains(QStringLiteral("Nie wiadomo, czy zmiana została zapisana")), qPrintable(box.details));
        QVERIFY2(!box.details.contains(QStringLiteral("Niczego nie zapisano")), qPrintable(box.details));
    }
    ServerCall::setCommitGate({});
    QVERIFY(typed.dialog.isVisible());
    QCOMPARE(typed.name->text(), QStringLiteral("Kowalska"));

    // The server mostly reads the commit waiting for it when it goes on, but
    // need not: either way the second OK leaves one row.
    own.thaw();
    int stored = -1;
    QTRY_VERIFY((stored = storedRows(installation, QStringLiteral("Kowalska"))) >= 0);
    {
        ModalAnswers answers;
        answers.then(ModalAnswers::clickButton(QStringLiteral("dropMineButton")));
        typed.dialog.confirmButton()->click();
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(answers.pending(), stored == 1 ? 0 : 1);
        if (stored == 1) {
            QCOMPARE(answers.seen().value(0).objectName, QStringLiteral("conflictBox"));
            QCOMPARE(answers.seen().value(0).headline, maybeStoredHeadline);
        }
    }
    QCOMPARE(storedRows(installation, QStringLiteral("Kowalska")), 1);
    QVERIFY(!typed.dialog.isVisible());
    QVERIFY(!ndb.qpracow->isEditing());
    QVERIFY(ndb.qpracow->locate(QStringLiteral("NAZWISKO"), QStringLiteral("Kowalska")) >= 0);
    QVERIFY(!ndb.isServerLost());

    // "Zapisz ponownie": the user's word that it is another one.
    ndb.qpracow->append();
    ndb.qpracow->setValue(QStringLiteral("NAZWISKO"), QStringLiteral("Kowalska"));
    ServerCall::setCommitGate([&](const QString &statement) {
        if (statement.startsWith(QStringLiteral("INSERT INTO")))
            own.freeze();
    });
    {
        ModalAnswers answers;
        answers.then(ModalAnswers::clickButton(QStringLiteral("przerwij")));
        answers.then(ModalAnswers::pressOkInMessageBox());
        const ServerCall::Offloaded offloaded;
        guardWrite(QStringLiteral("Nie udało się zapisać pracownika."), [&] { ndb.qpracow->post(); });
        QCOMPARE(answers.pending(), 0);
    }
    ServerCall::setCommitGate({});
    own.thaw();
    // Stored or not this time (the server need not carry a cut-off commit
    // out), a row like it is there: the question comes, and the answer adds
    // one row.
    QTRY_VERIFY(storedRows(installation, QStringLiteral("Kowalska")) >= 1);
    const int before = storedRows(installation, QStringLiteral("Kowalska"));
    {
        ModalAnswers answers;
        answers.then(ModalAnswers::clickButton(QStringLiteral("writeMineButton")));
        const ServerCall::Offloaded offloaded;
        guardWrite(QStringLiteral("Nie udało się zapisać pracownika."), [&] { ndb.qpracow->post(); });
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.seen().value(0).headline, maybeStoredHeadline);
    }
    QCOMPARE(storedRows(installation, QStringLiteral("Kowalska")), before + 1);
}

// Logging in while the server is stopped: its port takes the connection,
// nothing answers. The program gives up within seconds, says so in Polish,
// and the window went on meanwhile.
void TestFrozenServer::connectingToAStoppedServerGivesUp()
{
    OwnServer own;
    ServerInstallation installation(own.server());
    const auto thawFirst = qScopeGuard([&] { own.thaw(); });
    own.freeze();
    Ticks ticks;
    QElapsedTimer clock;
    clock.start();
    DataModule ndb;
    ndb.setServerLogin(installation.login());
    QString message;
    try {
        ndb.connectDatabases(installation.folder());
    } catch (const DbError &error) {
        message = error.message();
    }
    const qint64 took = clock.elapsed();
    QVERIFY2(message.startsWith(QStringLiteral("Serwer baz danych 127.0.0.1 nie odpowiada (port %1)")
                                    .arg(installation.location().port())),
             qPrintable(message));
    QVERIFY2(took >= serverAnswerWait - 500 && took < serverAnswerWait + 10000, qPrintable(QString::number(took)));
    QVERIFY2(ticks.count >= 10, qPrintable(QString::number(ticks.count)));
    QVERIFY(!ndb.ZConnection1->isConnected());
}

// The program's client configuration takes in the one it was started with
// (here the tests'), so that its wait is added, not put in its place.
void TestFrozenServer::theClientWaitsNoLongerThanTheProgramSays()
{
    Firebird::prepareEnvironment();
    const QString folder = Firebird::clientConfiguration();
    QVERIFY(!folder.isEmpty());
    QCOMPARE(qEnvironmentVariable("FIREBIRD"), folder);
    QFile settings(folder + QStringLiteral("/firebird.conf"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    QVERIFY2(text.contains("include " + QFile::encodeName(testClientConfiguration()) + "/firebird.conf\n"), text.constData());
    QVERIFY2(text.contains("ConnectTimeout = 5\n"), text.constData());
}

void TestFrozenServer::aCallWhereTheWindowStandsIsCutFree_data()
{
    QTest::addColumn<ServerWork>("call");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("saying");
    const QString stopped = QStringLiteral("Serwer baz danych 127.0.0.1 przestał odpowiadać");
    QTest::newRow("a list read again") << ServerWork([](DataModule &ndb) { ndb.tklasy->refresh(); })
                                       << lostConnectionHeadline << stopped;
    QTest::newRow("a list of the plans' database opened")
        << ServerWork([](DataModule &ndb) {
               ndb.tgodz->close();
               ndb.tgodz->open();
           })
        << lostConnectionHeadline << stopped;
    QTest::newRow("another table's changes followed")
        << ServerWork([](DataModule &ndb) {
               ndb.changeNotifier()->watch(ndb.ZConnection1, QStringLiteral("zmiany_nowej_tabeli"));
           })
        << QStringLiteral("Nie udało się odczytać.")
        << QStringLiteral("Nie udało się zapisać na powiadomienia o zmianach tabeli zmiany_nowej_tabeli");
}

// A call the window's thread makes where it stands, without the wait's
// display (a list read, a subscription): with the server stopped it returns
// after a few seconds, the message says what happened, the foot line shows
// and the window goes on.
void TestFrozenServer::aCallWhereTheWindowStandsIsCutFree()
{
    QFETCH(ServerWork, call);
    QFETCH(QString, headline);
    QFETCH(QString, saying);
    OwnServer own;
    ServerInstallation installation(own.server());
    std::unique_ptr<DataModule> module = openedDataModule(installation);
    DataModule &ndb = *module;
    ndb.setRetryInterval(never);
    const auto thawFirst = qScopeGuard([&] { own.thaw(); });
    QMainWindow window;
    new LostServerLine(ndb, window.statusBar());
    window.show();
    QVERIFY(window.statusBar()->isHidden());

    own.freeze();
    ModalAnswers answers;
    answers.then(ModalAnswers::pressOkInMessageBox());
    {
        ThawIfStuck stuck(own);
        guard(QStringLiteral("Nie udało się odczytać."), [&] { call(ndb); });
        QVERIFY2(!stuck.done(), "the call waited until the server went on");
    }
    QCOMPARE(answers.pending(), 0);
    const ModalAnswers::Seen box = answers.messageBoxes().value(0);
    QCOMPARE(box.headline, headline);
    QVERIFY2(box.details.contains(saying), qPrintable(box.details));
    QTRY_VERIFY_WITH_TIMEOUT(ndb.isServerLost(), liveChangeWait);
    QVERIFY(window.statusBar()->isVisible());
    Ticks ticks;
    QTRY_VERIFY(ticks.count >= 3);
}

// Closing the program with the server stopped: the data module's end (the
// subscriptions cancelled, both databases detached) ends.
void TestFrozenServer::theProgramsEndEnds()
{
    OwnServer own;
    ServerInstallation installation(own.server());
    std::unique_ptr<DataModule> module = openedDataModule(installation);
    module->setRetryInterval(never);
    const auto thawFirst = qScopeGuard([&] { own.thaw(); });

    own.freeze();
    ThawIfStuck stuck(own);
    module.reset();
    QVERIFY2(!stuck.done(), "the end waited until the server went on");
}

// A server that answers is never cut, however long the call: here a write
// waits for another computer's lock while the window's thread stands, past
// the time the watch allows it, and the server is asked meanwhile; once the
// other computer lets go, the write is done.
void TestFrozenServer::aSlowCallOnAnAnsweringServerIsLeftToFinish()
{
    OwnServer own;
    ServerInstallation installation(own.server());
    std::unique_ptr<DataModule> module = openedDataModule(installation);
    DataModule &ndb = *module;
    ndb.setRetryInterval(never);
    ndb.ZConnection1->execute(QStringLiteral("insert into pracownicy (nazwisko) values ('Nowak')"));

    // Another computer holds the row, on a thread of its own, until the
    // watch has looked at the server at least once since.
    const int answersBefore = ServerWatch::answersSeen();
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false;
    std::thread other([&] {
        std::unique_ptr<Connection> db = installation.administration(installation.location().mainDatabase());
        QSqlDatabase sql = db->sqlDatabase();
        sql.transaction();
        QSqlQuery hold(sql);
        hold.exec(QStringLiteral("update pracownicy set imie = 'Anna' where nazwisko = 'Nowak'"));
        {
            const std::lock_guard locked(lock);
            holding = true;
        }
        changed.notify_all();
        const QDeadlineTimer atMost(120000);
        while (ServerWatch::answersSeen() == answersBefore && !atMost.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        hold.clear();
        sql.rollback();
    });
    {
        std::unique_lock locked(lock);
        changed.wait(locked, [&] { return holding; });
    }
    int changedRows = 0;
    ModalAnswers answers;
    const bool done = guard(QStringLiteral("Nie udało się zapisać."), [&] {
        changedRows = ndb.ZConnection1->execute(QStringLiteral("update pracownicy set imie = 'Ewa' where nazwisko = 'Nowak'"));
    });
    other.join();
    QCOMPARE(answers.seen().size(), 0);
    QVERIFY(done);
    QCOMPARE(changedRows, 1);
    QVERIFY(ServerWatch::answersSeen() > answersBefore);
    QVERIFY(!ndb.isServerLost());
    QVERIFY(ndb.ZConnection1->checkConnection());
}

void TestFrozenServer::anIdleComputerNoticesAStoppedServer_data()
{
    QTest::addColumn<bool>("following");
    // The driver takes each notice up again on the window's thread, and
    // waits there behind the heartbeat's unanswered question.
    QTest::newRow("lists following the other computers") << true;
    // The event port closed by a firewall: nothing waits on the window's
    // thread, and only the heartbeat can tell.
    QTest::newRow("lists not following") << false;
}

// Nobody at the computer when the server stops: its heartbeat's question is
// never answered, and the foot line shows all the same; the next action
// then says so at once, and once the server goes on, works.
void TestFrozenServer::anIdleComputerNoticesAStoppedServer()
{
    QFETCH(bool, following);
    OwnServer own;
    ServerInstallation installation(own.server());
    std::unique_ptr<DataModule> module = openedDataModule(installation);
    DataModule &ndb = *module;
    ndb.setRetryInterval(never);
    ndb.setHeartbeatInterval(500);
    if (!following)
        ndb.changeNotifier()->stop();
    const auto thawFirst = qScopeGuard([&] { own.thaw(); });
    QMainWindow window;
    new LostServerLine(ndb, window.statusBar());
    window.show();

    own.freeze();
    {
        ThawIfStuck stuck(own);
        QTRY_VERIFY_WITH_TIMEOUT(ndb.isServerLost(), liveChangeWait);
        QVERIFY2(!stuck.done(), "the window waited until the server went on");
    }
    QVERIFY(window.statusBar()->isVisible());
    {
        ModalAnswers answers;
        answers.then(ModalAnswers::pressOkInMessageBox());
        ThawIfStuck stuck(own);
        guard(QStringLiteral("Nie udało się odczytać."), [&] { ndb.tklasy->refresh(); });
        QVERIFY2(!stuck.done(), "the action waited until the server went on");
        QCOMPARE(answers.messageBoxes().value(0).headline, lostConnectionHeadline);
    }

    own.thaw();
    {
        ModalAnswers answers;
        QVERIFY(guard(QStringLiteral("Nie udało się odczytać."), [&] { ndb.tklasy->refresh(); }));
        QCOMPARE(answers.seen().size(), 0);
    }
    QVERIFY(!ndb.isServerLost());
    QVERIFY(window.statusBar()->isHidden());
}

QTEST_MAIN(TestFrozenServer)
#include "tst_frozenserver.moc"
