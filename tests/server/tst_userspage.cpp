// The program as each role sees it, started on a server installation and
// driven as its users drive it: the tabs and pages a role can use and no
// others; the librarian lends a book; and the head's page "Użytkownicy",
// whose users can then log in (or not) with what it set.

#include "application.h"
#include "backgroundread.h"
#include "datamodule.h"
#include "dberror.h"
#include "lending.h"
#include "loans.h"
#include "modalanswers.h"
#include "privateserver.h"
#include "schoolusers.h"
#include "testhelpers.h"
#include "userspage.h"
#include "errorbox.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace Ferolin;

// Lets a Role be stored in the test data columns and fetched with QFETCH; addColumn<Role> and
// QFETCH(Role, ...) below rely on it.
Q_DECLARE_METATYPE(Ferolin::Role)

namespace {

// Builds the answer for the login dialog, to be queued with then() before the program starts: it
// fills the name and password fields and presses the log-in button, failing the test if the modal
// that opens is not the login dialog.
ModalAnswers::Answer logInAs(const ServerLogin &login)
{
    // The login is captured by value because the answer runs later, when the dialog opens, after
    // logInAs has returned.
    return [=](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("Logowanie"));
        auto *user = dialog->findChild<QLineEdit *>(QStringLiteral("uzytkownik"));
        // Cleared first, so the typed name replaces whatever the field already shows instead of
        // being appended to it.
        user->clear();
        QTest::keyClicks(user, login.user.toLower());
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("haslo")), login.password);
        dialog->findChild<QPushButton *>(QStringLiteral("zaloguj"))->click();
    };
}

// The captions of the visible tabs of a pager, trimmed.
QStringList visibleTabs(QWidget *window, const char *pager)
{
    // The pager is found by object name; count() includes hidden tabs, so only those isTabVisible
    // reports are listed, in tab order, which the test data compares as an ordered list.
    auto *tabs = window->findChild<QTabWidget *>(QString::fromLatin1(pager));
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->isTabVisible(i))
            captions << tabs->tabText(i).trimmed();
    }
    return captions;
}

// Clears before typing so the text replaces what the field holds, as when the repeated password is
// typed again after a refusal.
void typeInto(QWidget *dialog, const char *field, const QString &text)
{
    auto *edit = dialog->findChild<QLineEdit *>(QString::fromLatin1(field));
    edit->clear();
    QTest::keyClicks(edit, text);
}

// The role is looked up by its int value in the box's item data; a role not listed gives -1, which
// leaves the box with nothing chosen.
void chooseRole(QWidget *dialog, Role role)
{
    auto *box = dialog->findChild<QComboBox *>(QStringLiteral("rola"));
    box->setCurrentIndex(box->findData(int(role)));
}

} // namespace

// One server installation serves every test function: it is made in initTestCase and kept until
// cleanupTestCase, so users added by one test still exist in the next. Each test starts a fresh
// program through start().
class TestUsersPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // The installation is torn down once, after the last test function.
    void cleanupTestCase() { m_installation.reset(); }
    void eachRoleSeesItsPages_data();
    void eachRoleSeesItsPages();
    void theLibrarianLends();
    void theHeadManagesUsersOnThePage();
    void aUserIsToldOfAChangedRole();
    void theHeadChangesHerOwnPassword();

private:
    // The program started and logged in as login; its main window.
    QWidget *start(const ServerLogin &login);

    // Held by pointer so it is made in initTestCase, not when the test object is built.
    std::unique_ptr<ServerInstallation> m_installation;
    QMap<Role, ServerLogin> m_users;
    // Replaced at each start(); the answers queued with then() are used in order, one for each
    // modal that opens.
    std::unique_ptr<ModalAnswers> m_answers;
    std::unique_ptr<Application> m_app;
};

// Three logins, one for each role: the installation's own login for the head, plus an office and a
// library user added to the server.
void TestUsersPage::initTestCase()
{
    m_installation = std::make_unique<ServerInstallation>();
    m_users.insert(Role::Dyrektor, m_installation->login());
    m_users.insert(Role::Sekretariat, m_installation->addUser(Role::Sekretariat, QStringLiteral("sek")));
    m_users.insert(Role::Biblioteka, m_installation->addUser(Role::Biblioteka, QStringLiteral("bib")));
    // A school with a class, a pupil and a book on the shelf.
    DataModule ndb;
    // This data module is only for seeding the school's data as the head; it goes out of scope
    // when initTestCase returns.
    ndb.setServerLogin(m_installation->login());
    ndb.connectDatabases(m_installation->folder());
    ndb.ZConnection1->execute(QStringLiteral("update ver set typ2 = ?"), {2});
    ndb.ZConnection1->execute(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
    ndb.ZConnection1->execute(QStringLiteral("insert into uczniowie (idu, nazwisko) values (1, 'Kowalska Ala')"));
    ndb.ZConnection1->execute(QStringLiteral("insert into ksiazki (tytul, nrinw, wypoz) values ('Pan Tadeusz', '1', 0)"));
}

QWidget *TestUsersPage::start(const ServerLogin &login)
{
    // The previous program is dropped before a new one is made, and the new answers are queued
    // before start(), because the login dialog opens during start().
    m_app.reset();
    m_answers = std::make_unique<ModalAnswers>();
    m_answers->then(logInAs(login));
    m_app = std::make_unique<Application>(m_installation->folder());
    m_app->start();
    // Gives null when the login dialog was not answered, when any message box appeared, or when an
    // unexpected modal opened; the caller's QVERIFY then fails.
    if (m_answers->pending() != 0 || !m_answers->messageBoxes().isEmpty() || m_answers->unexpected() != 0)
        return nullptr;
    // The catalogue and the pupils are read in the background; the tests go
    // on as a user does once they are listed.
    const DataModule *ndb = m_app->ndb;
    // qWaitFor keeps processing events while it polls, so the background reads can finish; after
    // 60 seconds start gives up with null.
    if (!QTest::qWaitFor([ndb] { return !ndb->isReadingInBackground(); }, 60000))
        return nullptr;
    // So are the pages of the inner tabs, in the idle moments after the
    // window shows.
    const Application *started = m_app.get();
    if (!QTest::qWaitFor([started] { return started->everyPageMade(); }, 60000))
        return nullptr;
    return m_app->mainWindow;
}

void TestUsersPage::eachRoleSeesItsPages_data()
{
    // Each row gives the role, the visible top tabs, the visible option tabs and the caption of
    // the tab current after login.
    QTest::addColumn<Role>("role");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("shown");

    const QStringList everyTab{"Terminarz", "Szkoła", "Organizacyjne", "Dokumenty", "Moje dokumenty", "Biblioteka", "Opcje"};
    QTest::newRow("head") << Role::Dyrektor << everyTab
                          << QStringList{"Biblioteka", "Zajęcia", "Kopia zapasowa", "Baza danych", "Użytkownicy"}
                          << "Terminarz";
    QTest::newRow("office") << Role::Sekretariat << everyTab
                            << QStringList{"Biblioteka", "Zajęcia", "Baza danych"} << "Terminarz";
    // The library role sees only its own tab, and no option tabs, so the option pager is not
    // checked for it.
    QTest::newRow("library") << Role::Biblioteka << QStringList{"Biblioteka"} << QStringList() << "Biblioteka";
}

void TestUsersPage::eachRoleSeesItsPages()
{
    QFETCH(Role, role);
    QFETCH(QStringList, tabs);
    QFETCH(QStringList, options);
    QFETCH(QString, shown);

    QWidget *window = start(m_users.value(role));
    QVERIFY(window);
    QCOMPARE(m_app->ndb->role(), role);
    // "fdf" is the object name of the top pager and "AdvOfficePager2" that of the options pager.
    QCOMPARE(visibleTabs(window, "fdf"), tabs);
    if (!options.isEmpty())
        QCOMPARE(visibleTabs(window, "AdvOfficePager2"), options);
    auto *pager = window->findChild<QTabWidget *>(QStringLiteral("fdf"));
    QCOMPARE(pager->tabText(pager->currentIndex()).trimmed(), shown);
    // Whatever the role may use works: its lists are open, its buttons on,
    // but for those that wait for the user's own work (a loan to undo, an
    // open stocktake to close, a closed one to print again).
    auto *catalogue = window->findChild<QWidget *>(QStringLiteral("AdvSmoothTabPage3"));
    // Collects the disabled buttons of the page "AdvSmoothTabPage3" by object name; sorting them
    // makes the comparison independent of the order findChildren returns.
    QStringList off;
    for (QPushButton *button : catalogue->findChildren<QPushButton *>()) {
        if (!button->isEnabled())
            off << button->objectName();
    }
    off.sort();
    // The same three buttons are off for every role, since no user work exists yet for them to act
    // on.
    QCOMPARE(off, (QStringList{QStringLiteral("closeStocktakeButton"), QStringLiteral("deskUndoButton"),
                               QStringLiteral("reprintStocktakeButton")}));
    QVERIFY(m_app->ndb->qksiazki->isActive());
    // The qpracow query is open for the head and the office, and not for the library role.
    QCOMPARE(m_app->ndb->qpracow->isActive(), role != Role::Biblioteka);
}

void TestUsersPage::theLibrarianLends()
{
    QVERIFY(start(m_users.value(Role::Biblioteka)));
    DataModule &ndb = *m_app->ndb;
    // The seeded book and class are made current so lending acts on them.
    QVERIFY(ndb.qksiazki->locate(QStringLiteral("tytul"), QStringLiteral("Pan Tadeusz")) >= 0);
    QVERIFY(ndb.tklasy->locate(QStringLiteral("ID"), 1) >= 0);
    // The one pupil seeded in initTestCase.
    QCOMPARE(ndb.quczniowie->recordCount(), 1);
    bool lent = false;
    // The loan is due 14 days from today.
    QVERIFY(guard([&] { lent = lendCurrentBook(*m_app, QDate::currentDate().addDays(14)); }));
    QVERIFY(lent);
    // Read straight from the database, so the loan is known to be stored and not only shown.
    const QList<Loans::Loan> loans = Loans::openLoans(*ndb.ZConnection1);
    QCOMPARE(loans.size(), 1);
    QCOMPARE(loans[0].pupil, QStringLiteral("Kowalska Ala"));
    QCOMPARE(m_answers->unexpected(), 0);
}

void TestUsersPage::theHeadManagesUsersOnThePage()
{
    QWidget *window = start(m_installation->login());
    QVERIFY(window);
    // Goes to the top tab page "AdvSmoothTabPage4", then to the page "Uzytkownicy" inside the
    // options pager.
    auto *pager = window->findChild<QTabWidget *>(QStringLiteral("fdf"));
    pager->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("AdvSmoothTabPage4")));
    auto *options = window->findChild<QTabWidget *>(QStringLiteral("AdvOfficePager2"));
    auto *page = window->findChild<QWidget *>(QStringLiteral("Uzytkownicy"));
    options->setCurrentWidget(page);
    auto *list = page->findChild<QTableWidget *>(QStringLiteral("listaUzytkownikow"));
    // Each row as "name role", from the first two columns.
    const auto listed = [&] {
        QStringList rows;
        for (int row = 0; row < list->rowCount(); ++row)
            rows << list->item(row, 0)->text() + QLatin1Char(' ') + list->item(row, 1)->text();
        return rows;
    };
    QVERIFY2(listed().contains(m_installation->login().user + QStringLiteral(" dyrektor")), qPrintable(listed().join(", ")));
    QVERIFY(listed().contains(m_users.value(Role::Biblioteka).user + QStringLiteral(" biblioteka")));

    // Added: the first try with passwords that differ stays open, all kept.
    const ServerLogin added = m_installation->server.freshLogin(QStringLiteral("nowy"));
    QString refusal;
    QString nameKept;
    // One answer drives both tries in the same dialog: the first click is refused because the
    // repeated password differs, so the dialog stays open with the refusal in "blad" and the name
    // kept; the password is typed again and the second click accepts.
    m_answers->then([&](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("NowyUzytkownik"));
        typeInto(dialog, "nazwa", added.user.toLower());
        typeInto(dialog, "haslo", added.password);
        typeInto(dialog, "hasloPowtorzone", added.password + QStringLiteral("x"));
        chooseRole(dialog, Role::Biblioteka);
        dialog->findChild<QPushButton *>(QStringLiteral("ok"))->click();
        refusal = dialog->findChild<QLabel *>(QStringLiteral("blad"))->text();
        nameKept = dialog->findChild<QLineEdit *>(QStringLiteral("nazwa"))->text();
        typeInto(dialog, "hasloPowtorzone", added.password);
        dialog->findChild<QPushButton *>(QStringLiteral("ok"))->click();
    });
    // click() returns only after the modal is closed, since the answers run inside it; pending()
    // is therefore already 0.
    page->findChild<QPushButton *>(QStringLiteral("dodajUzytkownika"))->click();
    QCOMPARE(m_answers->pending(), 0);
    QVERIFY2(refusal.startsWith(QStringLiteral("Hasła się różnią")), qPrintable(refusal));
    QCOMPARE(nameKept, added.user.toLower());
    QVERIFY(listed().contains(added.user + QStringLiteral(" biblioteka")));
    // The new user's row is left current, which matters because the role change below acts on the
    // current row.
    QCOMPARE(list->item(list->currentRow(), 0)->text(), added.user);
    // roleAtLogin logs in to the server with the given login; a refused login converts to false.
    QVERIFY(roleAtLogin(*m_installation, added) == Role::Biblioteka);

    // Its role changed, on the row chosen.
    m_answers->then([](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("ZmianaRoli"));
        chooseRole(dialog, Role::Sekretariat);
        dialog->findChild<QPushButton *>(QStringLiteral("ok"))->click();
    });
    page->findChild<QPushButton *>(QStringLiteral("zmienRole"))->click();
    QVERIFY(listed().contains(added.user + QStringLiteral(" sekretariat")));
    QVERIFY(roleAtLogin(*m_installation, added) == Role::Sekretariat);

    // A new password: the old one no longer lets the user in.
    const QString newPassword = QStringLiteral("Inne-haslo-7");
    m_answers->then([&](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("NoweHaslo"));
        typeInto(dialog, "haslo", newPassword);
        typeInto(dialog, "hasloPowtorzone", newPassword);
        dialog->findChild<QPushButton *>(QStringLiteral("ok"))->click();
    });
    page->findChild<QPushButton *>(QStringLiteral("noweHaslo"))->click();
    QVERIFY(!roleAtLogin(*m_installation, added));
    // The braced pair makes a login from the user name and the new password.
    QVERIFY(roleAtLogin(*m_installation, {added.user, newPassword}) == Role::Sekretariat);

    // Removed, after the question: the user can no longer log in.
    QString question;
    // The confirmation's caption is kept so the test can check it names the user being removed.
    m_answers->then([&](QWidget *dialog) {
        question = dialog->findChild<QLabel *>(QStringLiteral("confirmCaption"))->text();
        dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    page->findChild<QPushButton *>(QStringLiteral("usunUzytkownika"))->click();
    QVERIFY2(question.contains(added.user), qPrintable(question));
    // Joined, so the name is looked for in every cell of every row.
    QVERIFY(!listed().join(' ').contains(added.user));
    QVERIFY(!roleAtLogin(*m_installation, {added.user, newPassword}));
    QCOMPARE(m_answers->unexpected(), 0);
    // No error or other message box appeared during any of the steps.
    QVERIFY(m_answers->messageBoxes().isEmpty());
}

void TestUsersPage::aUserIsToldOfAChangedRole()
{
    // A clerk of its own, so the office login in m_users keeps its role.
    const ServerLogin clerk = m_installation->addUser(Role::Sekretariat, QStringLiteral("sekr"));
    QVERIFY(start(clerk));
    // Queued before the change, because the message box comes later, when the server's event
    // reaches the running program.
    m_answers->then(ModalAnswers::pressOkInMessageBox());
    // The role is changed from outside the running program, through a separate connection logged
    // in as the installation's head.
    SchoolUsers(m_installation->location(), m_installation->login()).changeRole(clerk.user, Role::Biblioteka);
    // The server's event comes back within about a second.
    QTRY_COMPARE_WITH_TIMEOUT(m_answers->messageBoxes().size(), 1, 5000);
    QVERIFY2(m_answers->messageBoxes()[0].text.contains(QStringLiteral("z „sekretariat” na „biblioteka”")),
             qPrintable(m_answers->messageBoxes()[0].text));
    QCOMPARE(m_answers->unexpected(), 0);
}

// Her own new password: the page goes on working with it (it logs in anew
// for each change), without a restart.
void TestUsersPage::theHeadChangesHerOwnPassword()
{
    // A second head of her own, so that changing her password leaves the installation's login,
    // used by SchoolUsers elsewhere, as it was.
    const ServerLogin head = m_installation->addUser(Role::Dyrektor, QStringLiteral("dyr"));
    QWidget *window = start(head);
    QVERIFY(window);
    window->findChild<QTabWidget *>(QStringLiteral("fdf"))
        ->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("AdvSmoothTabPage4")));
    auto *page = window->findChild<UsersPage *>(QStringLiteral("Uzytkownicy"));
    window->findChild<QTabWidget *>(QStringLiteral("AdvOfficePager2"))->setCurrentWidget(page);
    auto *list = page->findChild<QTableWidget *>(QStringLiteral("listaUzytkownikow"));
    // Row of a user by name, ignoring case; -1 when the name is not listed.
    const auto rowOf = [&](const QString &user) {
        for (int row = 0; row < list->rowCount(); ++row) {
            if (list->item(row, 0)->text().compare(user, Qt::CaseInsensitive) == 0)
                return row;
        }
        return -1;
    };
    QVERIFY(rowOf(head.user) >= 0);
    // Her own row is chosen, so the new password is set for her.
    list->selectRow(rowOf(head.user));

    const QString newPassword = QStringLiteral("Moje-nowe-haslo-3");
    m_answers->then([&](QWidget *dialog) {
        typeInto(dialog, "haslo", newPassword);
        typeInto(dialog, "hasloPowtorzone", newPassword);
        dialog->findChild<QPushButton *>(QStringLiteral("ok"))->click();
    });
    page->findChild<QPushButton *>(QStringLiteral("noweHaslo"))->click();
    QCOMPARE(m_answers->pending(), 0);
    QVERIFY(roleAtLogin(*m_installation, {head.user, newPassword}) == Role::Dyrektor);

    // The page's next change logs in with the new password.
    const ServerLogin added = m_installation->server.freshLogin(QStringLiteral("po"));
    m_answers->then([&](QWidget *dialog) {
        typeInto(dialog, "nazwa", added.user.toLower());
        typeInto(dialog, "haslo", added.password);
        typeInto(dialog, "hasloPowtorzone", added.password);
        chooseRole(dialog, Role::Biblioteka);
        dialog->findChild<QPushButton *>(QStringLiteral("ok"))->click();
        // Refused, the dialog would stay open: closed here, the test goes on.
        if (dialog->isVisible())
            static_cast<QDialog *>(dialog)->reject();
    });
    page->findChild<QPushButton *>(QStringLiteral("dodajUzytkownika"))->click();
    QCOMPARE(m_answers->pending(), 0);
    QVERIFY(rowOf(added.user) >= 0);
    QVERIFY(roleAtLogin(*m_installation, added) == Role::Biblioteka);
    // errorOf gives the error text raised by the call, and an empty string when there is none;
    // refreshing must succeed with the page's new login.
    QCOMPARE(errorOf([&] { page->refresh(); }), QString());
    QCOMPARE(m_answers->unexpected(), 0);
    QVERIFY(m_answers->messageBoxes().isEmpty());
}

QTEST_MAIN(TestUsersPage)
#include "tst_userspage.moc"
