// The whole program on a server installation, gone through as a user goes
// through it: every page of every tab shown, each record dialog opened and
// cancelled, each printed list previewed. Nothing may answer with an error
// box, and each button opens its own window, as on an embedded installation.

#include "application.h"
#include "connection.h"
#include "datamodule.h"
#include "modalanswers.h"
#include "privateserver.h"
#include "reportpreview.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace Ferolin;

namespace {

// Object name of the print-preview window. The printing rows expect it, and cancel records it when
// it opens.
const QString previewWindow = QStringLiteral("reportPreview");

// One row of every list the buttons work on, so that each "Edytuj" has a
// record and each printed list a line.
void fillOneOfEach(const ServerInstallation &installation)
{
    const PrivateServer &server = installation.server;
    // Opens its own named connection as the server's sysdba, before Application exists, so the
    // rows are already stored when the program's data sets first read.
    Connection db(QStringLiteral("fill"));
    db.setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
    db.setDatabase(installation.location().mainDatabase());
    db.connect();
    const QDate today = QDate::currentDate();
    db.execute(QStringLiteral("update ver set typ2 = ?"), {2}); // a school: no question at start
    db.execute(QStringLiteral("insert into org (id, data, tytul, opis) values (?, ?, ?, ?)"),
               {1, today, QStringLiteral("Rada pedagogiczna"), QStringLiteral("Sala 12, godz. 15:00")});
    db.execute(QStringLiteral("insert into pracownicy (nazwisko, imie) values (?, ?)"),
               {QStringLiteral("Żmuda"), QStringLiteral("Łucja")});
    db.execute(QStringLiteral("insert into klasy (id, klasa) values (?, ?)"), {1, QStringLiteral("1a")});
    db.execute(QStringLiteral("insert into uczniowie (idu, nazwisko) values (?, ?)"),
               {1, QStringLiteral("Gęślak Jaś")});
    db.execute(QStringLiteral("insert into posiedzenia (data, zagadnienia) values (?, ?)"),
               {QDateTime(today, QTime(15, 0)), QStringLiteral("Klasyfikacja")});
    db.execute(QStringLiteral("insert into remonty (obiekt, planowanytermin) values (?, ?)"),
               {QStringLiteral("Sala gimnastyczna"), today.addMonths(2)});
    db.execute(QStringLiteral("insert into slprzedmioty (nazwa) values (?)"), {QStringLiteral("Język polski")});
    db.execute(QStringLiteral("insert into autorzy (autor) values (?)"), {QStringLiteral("Orzeszkowa Eliza")});
    db.execute(QStringLiteral("insert into wydawnictwa (wydawnictwo) values (?)"), {QStringLiteral("Znak")});
    // One book on the shelf, one out since long ago (an overdue loan).
    db.execute(QStringLiteral("insert into ksiazki (nrinw, tytul, autor, wypoz) values (?, ?, ?, 0)"),
               {QStringLiteral("B-1"), QStringLiteral("Nad Niemnem"), QStringLiteral("Orzeszkowa Eliza")});
    // The second book is marked as lent to the one pupil inserted above, matching the loan row
    // added next.
    db.execute(QStringLiteral("insert into ksiazki (nrinw, tytul, autor, wypoz, wypozyczyl) values (?, ?, ?, 1, ?)"),
               {QStringLiteral("B-2"), QStringLiteral("Lalka"), QStringLiteral("Prus Bolesław"),
                QStringLiteral("Gęślak Jaś")});
    // Takes idk from the B-2 book's rid and iducz from the pupils' table. The scalar subselect
    // works only while exactly one pupil exists. The book was lent 40 days ago and was due 10 days
    // ago, so the overdue printout has one line.
    db.execute(QStringLiteral("insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin) "
                              "select rid, (select rid from uczniowie), ?, ?, ?, ? from ksiazki where nrinw = ?"),
               {QStringLiteral("Gęślak Jaś"), QStringLiteral("1a"), today.addDays(-40), today.addDays(-10),
                QStringLiteral("B-2")});
}

// Answer for the first modal window, which must be "Logowanie". The lambda is run later, when that
// window appears.
ModalAnswers::Answer logIn(const ServerLogin &login)
{
    // Capturing by value copies the login, so the answer does not depend on the object the caller
    // passed in.
    return [=](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("Logowanie"));
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("uzytkownik")), login.user);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("haslo")), login.password);
        dialog->findChild<QPushButton *>(QStringLiteral("zaloguj"))->click();
    };
}

// Closes a window as "Anuluj" or the window's cross would, noting its name.
ModalAnswers::Answer cancel(QString &seen)
{
    // Holds seen by reference, so the string must outlive the queue. Each test declares seen
    // before its ModalAnswers, so the queue is destroyed first.
    return [&seen](QWidget *modal) {
        seen = modal->objectName();
        // A preview must hold at least one page, so a printed list whose rows failed to load fails
        // here.
        if (auto *preview = qobject_cast<Reports::ReportPreview *>(modal))
            QVERIFY(preview->report().pageCount() > 0);
        // Only a QDialog is rejected; any other modal widget is left as it is.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    };
}

// Brings the page that holds a widget to the front, tab by tab, as the user
// would before pressing its button.
void reveal(QWidget *widget)
{
    // Walks from the widget up through its ancestors. At each level, if the parent is the stack
    // inside a QTabWidget, that ancestor is a tab page and is selected. For a button on an inner
    // tab nested in an outer tab, the inner pager is set first and the outer pager later.
    for (QWidget *page = widget; page; page = page->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
        if (auto *pager = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr)
            pager->setCurrentWidget(page);
    }
    // Lets the tab changes be shown and laid out before the caller checks isVisible.
    QCoreApplication::processEvents();
}

// Looked up by object name each time. Returns null if no top-level widget named "Form1" exists.
QWidget *mainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("Form1"))
            return window;
    }
    return nullptr;
}

// A window shown beside the main window (not a menu or a tip), if any.
QWidget *windowBeside()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Takes the first visible top-level QDialog in the application's list that is not the main
        // window.
        if (window->isVisible() && window != mainWindow() && qobject_cast<QDialog *>(window))
            return window;
    }
    return nullptr;
}

} // namespace

// One server installation and one running program serve every test function. Qt Test runs the
// functions in declaration order, so later ones find the state earlier ones left.
class TestServerPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyPageShows();
    void eachButtonOpensItsWindow_data();
    void eachButtonOpensItsWindow();
    void theTimetablePrintsFromItsWindow();

private:
    static void noErrorBox(const ModalAnswers &answers);

    // Explicitly reset in reverse order by cleanupTestCase, so the program is gone before its
    // answers and the server it uses.
    std::unique_ptr<ServerInstallation> m_installation;
    std::unique_ptr<ModalAnswers> m_answers;
    std::unique_ptr<Application> m_app;
};

void TestServerPages::initTestCase()
{
    m_installation = std::make_unique<ServerInstallation>();
    // Filling runs before the program starts, so its lists read these rows at start.
    fillOneOfEach(*m_installation);
    m_answers = std::make_unique<ModalAnswers>();
    // Queued before start, because the login window appears during start.
    m_answers->then(logIn(m_installation->login()));
    m_app = std::make_unique<Application>(m_installation->folder());
    m_app->start();
    // Waits up to 60 seconds for the background reading of the data module to finish.
    QTRY_VERIFY_WITH_TIMEOUT(!m_app->ndb->isReadingInBackground(), 60000);
    // The pages of the inner tabs are made in the idle moments after the
    // window shows, as a user reaching them later finds them.
    QTRY_VERIFY_WITH_TIMEOUT(m_app->everyPageMade(), 60000);
    // The login answer has been used, so the login window did appear.
    QCOMPARE(m_answers->pending(), 0);
    // The program's connection is on the server, as opposed to an embedded database.
    QVERIFY(m_app->ndb->ZConnection1->isOnServer());
    QVERIFY(mainWindow());
    noErrorBox(*m_answers);
}

void TestServerPages::cleanupTestCase()
{
    m_app.reset();
    m_answers.reset();
    m_installation.reset();
}

void TestServerPages::noErrorBox(const ModalAnswers &answers)
{
    // Any message box fails the test, showing its title and text. QFAIL stops at the first one.
    for (const ModalAnswers::Seen &box : answers.messageBoxes())
        QFAIL(qPrintable(QStringLiteral("%1\n%2").arg(box.title, box.text)));
    QCOMPARE(answers.unexpected(), 0);
}

// Every page of every pager, the inner ones too, each shown once.
void TestServerPages::everyPageShows()
{
    QWidget *window = mainWindow();
    QVERIFY(window);
    int shown = 0;
    // findChildren searches recursively, so inner pagers are included. Revealing an inner page
    // also selects its outer pages.
    for (QTabWidget *pager : window->findChildren<QTabWidget *>()) {
        for (int i = 0; i < pager->count(); ++i) {
            reveal(pager->widget(i));
            QVERIFY(pager->widget(i)->isVisible());
            ++shown;
        }
    }
    // A lower bound on the number of pages shown. The failure message gives the actual count.
    QVERIFY2(shown >= 20, qPrintable(QString::number(shown)));
    noErrorBox(*m_answers);
}

void TestServerPages::eachButtonOpensItsWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("modal"); // or a window beside the main window
    QTest::newRow("diary: add note") << "AdvGlowButton7" << "Tnotatka" << true;
    // Unlike adding a note, editing one opens a window beside the main window, not a modal one.
    QTest::newRow("diary: edit note") << "AdvGlowButton9" << "Tnotatka" << false;
    QTest::newRow("staff: add") << "AdvGlowButton2" << "pracow" << true;
    QTest::newRow("staff: edit") << "AdvGlowButton3" << "pracow" << true;
    QTest::newRow("staff: print") << "AdvGlowButton21" << previewWindow << true;
    QTest::newRow("classes: add") << "AdvGlowButton23" << "Form4" << true;
    QTest::newRow("classes: edit") << "AdvGlowButton24" << "Form4" << true;
    QTest::newRow("pupils: add") << "AdvGlowButton27" << "uczn" << true;
    QTest::newRow("pupils: edit") << "AdvGlowButton28" << "uczn" << true;
    QTest::newRow("pupils: loans") << "pupilLoansButton" << "loanHistoryDialog" << true;
    QTest::newRow("pupils: new school year") << "newSchoolYearButton" << "newSchoolYearDialog" << true;
    QTest::newRow("meetings: add") << "AdvGlowButton34" << "posiedz" << true;
    QTest::newRow("meetings: edit") << "AdvGlowButton35" << "posiedz" << true;
    QTest::newRow("renovations: add") << "AdvGlowButton30" << "remont" << true;
    QTest::newRow("renovations: edit") << "AdvGlowButton31" << "remont" << true;
    QTest::newRow("catalogue: new book") << "AdvGlowButton5" << "ksiazka" << true;
    QTest::newRow("catalogue: edit book") << "AdvGlowButton11" << "ksiazka" << true;
    QTest::newRow("catalogue: lend") << "AdvGlowButton6" << "Form18" << false;
    QTest::newRow("catalogue: history") << "bookHistoryButton" << "loanHistoryDialog" << true;
    QTest::newRow("catalogue: print") << "AdvGlowButton17" << previewWindow << true;
    QTest::newRow("loans: extend") << "loanExtendButton" << "extendLoanDialog" << true;
    QTest::newRow("loans: history") << "loanBookHistoryButton" << "loanHistoryDialog" << true;
    QTest::newRow("loans: print overdue") << "printOverdueButton" << previewWindow << true;
    QTest::newRow("publishers: add") << "AdvGlowButton13" << "Dial" << true;
    QTest::newRow("publishers: edit") << "AdvGlowButton14" << "Dial" << true;
    QTest::newRow("authors: add") << "AdvGlowButton15" << "Dial" << true;
    QTest::newRow("authors: edit") << "AdvGlowButton16" << "Dial" << true;
    QTest::newRow("subjects: add") << "addSubjectButton" << "Form16" << true;
    QTest::newRow("subjects: edit") << "editSubjectButton" << "Form16" << true;
}

void TestServerPages::eachButtonOpensItsWindow()
{
    QFETCH(QString, button);
    QFETCH(QString, window);
    QFETCH(bool, modal);
    // Searched recursively through the whole main window by object name.
    auto *pressed = mainWindow()->findChild<QPushButton *>(button);
    QVERIFY(pressed);
    reveal(pressed);
    QVERIFY(pressed->isVisible());
    QVERIFY(pressed->isEnabled());
    QString seen;
    // Each row has its own answer queue. A cancel is queued only for modal windows, before the
    // click that opens them.
    ModalAnswers answers;
    if (modal)
        answers.then(cancel(seen));
    pressed->click();
    if (!modal) {
        QWidget *beside = nullptr;
        // The assignment inside the condition keeps the found window. QTRY_VERIFY retries until
        // one shows or the timeout ends.
        QTRY_VERIFY((beside = windowBeside()));
        seen = beside->objectName();
        if (auto *dialog = qobject_cast<QDialog *>(beside))
            dialog->reject();
        else
            beside->close();
        // Waits until the window beside the main window is hidden before the remaining checks.
        QTRY_VERIFY(!beside->isVisible());
    }
    // A printout's rows are read on a worker first.
    QTRY_COMPARE(answers.pending(), 0);
    // No modal window may be left open after the answers ran.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    noErrorBox(answers);
    // Checked again after noErrorBox, in case a box was answered meanwhile.
    QCOMPARE(answers.pending(), 0);
    // seen holds the name of the window the button actually opened, whether it was modal or
    // beside.
    QCOMPARE(seen, window);
}

// The class's timetable is a window of its own; its list prints from there.
void TestServerPages::theTimetablePrintsFromItsWindow()
{
    // The button that opens the class's timetable window.
    auto *open = mainWindow()->findChild<QPushButton *>(QStringLiteral("AdvGlowButton38"));
    QVERIFY(open);
    reveal(open);
    QString timetable;
    QString preview;
    ModalAnswers answers;
    // The first answer handles the timetable window. Its print button opens the preview, which the
    // second queued answer cancels, and then the timetable window is rejected.
    answers.then([&](QWidget *modal) {
        timetable = modal->objectName();
        // If no print button is found, no preview opens, preview stays empty, and the last
        // comparison fails.
        if (auto *print = modal->findChild<QPushButton *>(QStringLiteral("AdvGlowButton26")))
            print->click();
        static_cast<QDialog *>(modal)->reject();
    });
    answers.then(cancel(preview));
    open->click();
    QTRY_VERIFY(!QApplication::activeModalWidget());
    noErrorBox(answers);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(timetable, QStringLiteral("plan"));
    QCOMPARE(preview, previewWindow);
}

// Generates main, which creates a QApplication and runs the private slots in declaration order.
QTEST_MAIN(TestServerPages)
#include "tst_serverpages.moc"
