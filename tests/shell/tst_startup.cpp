// Start-up: the order in which windows come up, the institution type asked
// for at the first start, the main window's pages and their wording, and the
// one error box that start-up errors go through.

#include "application.h"
#include "bookdialog.h"
#include "classdialog.h"
#include "databasefileerror.h"
#include "datagrid.h"
#include "datamodule.h"
#include "dberror.h"
#include "dictionarydialog.h"
#include "employeedialog.h"
#include "errorbox.h"
#include "firebirdtools.h"
#include "headmasterdialog.h"
#include "institutiontypedialog.h"
#include "lending.h"
#include "look.h"
#include "mainwindow.h"
#include "meetingdialog.h"
#include "notedialog.h"
#include "librarypage.h"
#include "pageslot.h"
#include "schoolpage.h"
#include "sqlhelpers.h"
#include "staffpage.h"
#include "pupildialog.h"
#include "recorddialog.h"
#include "renovationdialog.h"
#include "schooldialog.h"
#include "programhelpers.h"
#include "startedprogram.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

using namespace Ferolin;

namespace {

// The windows that exist, hidden, before the main window, in their order.
// The dialogs made so far, without making the others.
QList<QWidget *> madeDialogsOf(const Application &app)
{
    // Reads each slot through made(), which yields null for a dialog not yet made, and keeps only
    // the non-null ones. The fourteen slots listed are why dialogsAreMadeWhenFirstReached waits
    // for a count of 14.
    QList<QWidget *> made;
    for (QWidget *dialog : std::initializer_list<QWidget *>{
             app.Tnotatka.made(), app.dyrek.made(), app.szkola.made(), app.Dial.made(), app.ksiazka.made(),
             app.pracow.made(), app.uczn.made(), app.posiedz.made(), app.remont.made(), app.plan.made(),
             app.Form16.made(), app.Form18.made(), app.Form20.made(), app.Form4.made()})
        if (dialog)
            made << dialog;
    return made;
}

// Unlike madeDialogsOf, this reads each slot as a widget pointer, not through made(). It leaves
// out Form4, which institutionTypeAtStart checks on its own.
QList<QWidget *> dialogsOf(const Application &app)
{
    return {app.Tnotatka, app.dyrek, app.szkola, app.Dial, app.ksiazka, app.pracow, app.uczn,
            app.posiedz, app.remont, app.plan, app.Form16, app.Form18, app.Form20};
}

// What the user reads on a control: a button's text, a page's tab, a grid's
// first column header after the indicator.
QString captionOf(QWidget *control)
{
    // Buttons are tried first, then grids, then tab pages. For a grid the caption is the header of
    // the column just after the indicator column, the first one holding data.
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (auto *grid = qobject_cast<DataGrid *>(control))
        return grid->model()->headerData(DataGridModel::IndicatorColumn + 1, Qt::Horizontal).toString();
    // A page of a QTabWidget sits in the tab widget's internal QStackedWidget, so its tab caption
    // is found two parents up. Any other widget gets a placeholder, which fails the comparison
    // visibly instead of crashing.
    auto *stack = qobject_cast<QStackedWidget *>(control->parentWidget());
    auto *pager = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    if (pager)
        return pager->tabText(pager->indexOf(control));
    return QStringLiteral("<no caption>");
}

int positionOf(QWidget *page)
{
    // Uses the same two-step climb as captionOf. A widget not held by a tab widget gives -1,
    // matching the rows that carry no position.
    auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
    auto *pager = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return pager ? pager->indexOf(page) : -1;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void institutionTypeAtStart_data();
    void institutionTypeAtStart();
    void captionsAndWording_data();
    void captionsAndWording();
    void pagesFirstShown();
    void dialogsAreMadeWhenFirstReached();
    void pagesAreMadeWhenFirstReached();
    void timetableTablesOpenAfterTheWindowShows();
    void startupError_data();
    void startupError();
    void olderInstallationIsUpgradedAtStart_data();
    void olderInstallationIsUpgradedAtStart();
    void freezeCutShortIsEndedAtStart();

    void databaseFileExplained_data();
    void databaseFileExplained();
    void signalStoresWhatWasTypedInPlace();
    void fullStopRule_data();
    void fullStopRule();
    void guardShowsTheErrorAndGoesOn();
    void qtTextsArePolish();
    void olderInstallationIsClosedAndSaysSoOnce();

private:
    // Both programs are started once in initTestCase and shared by the tests that only read their
    // windows. pagesFirstShown uses only the school one.
    std::unique_ptr<StartedProgram> m_school;
    std::unique_ptr<StartedProgram> m_preschool;
};

void TestStartup::initTestCase()
{
    m_school = std::make_unique<StartedProgram>();
    // The type is set before start(), so neither program shows the chooser; the zero counts below
    // confirm no modal appeared.
    m_school->setType(TypeSchool);
    m_school->start();
    m_preschool = std::make_unique<StartedProgram>();
    m_preschool->setType(TypePreschool);
    m_preschool->start();
    QCOMPARE(m_school->answers.seen().size(), 0);
    QCOMPARE(m_preschool->answers.seen().size(), 0);
}

void TestStartup::institutionTypeAtStart_data()
{
    QTest::addColumn<QVariant>("typ2");     // invalid: null; "empty": no row in ver
    QTest::addColumn<QString>("choice");    // the option chosen in the chooser; empty: none shown
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("preschool");

    // typ2 0 means not chosen yet, so the chooser appears. Preschool stores 1 and language school
    // stores 3. Confirming with no option changed stores 2, since the school option is checked
    // when the chooser opens.
    QTest::newRow("first start, preschool") << QVariant(0) << "optionPreschool" << QVariant(1) << true;
    QTest::newRow("first start, Ok as it opens") << QVariant(0) << "" << QVariant(2) << false;
    QTest::newRow("first start, language school") << QVariant(0) << "optionLanguageSchool" << QVariant(3) << false;
    // "-" marks rows where no chooser may appear; the stored type must then stay as it was.
    QTest::newRow("preschool chosen before") << QVariant(1) << "-" << QVariant(1) << true;
    QTest::newRow("language school chosen before") << QVariant(3) << "-" << QVariant(3) << false;
    // A null typ2 and a missing ver row both start without asking and are left untouched. The
    // wording then is the school one, since preschool is false.
    QTest::newRow("null") << QVariant() << "-" << QVariant() << false;
    QTest::newRow("no row in ver") << QVariant("empty") << "-" << QVariant("empty") << false;
}

void TestStartup::institutionTypeAtStart()
{
    QFETCH(QVariant, typ2);
    QFETCH(QString, choice);
    QFETCH(QVariant, stored);
    QFETCH(bool, preschool);
    // asks is false only for "-"; an empty choice still expects the chooser, answered by
    // confirming as it opens.
    const bool asks = choice != QLatin1String("-");

    StartedProgram program;
    // The "empty" sentinel deletes the ver row instead of storing a type.
    if (typ2 == QVariant("empty"))
        QSqlQuery(program.db()).exec("delete from ver");
    else
        program.setType(typ2);

    bool checkedWhileAsking = false;
    if (asks) {
        // The handler runs on the next modal window shown during start(), while start-up is still
        // under way.
        program.answers.then([&](QWidget *modal) {
            // The chooser comes alone: the main window exists but is not
            // shown, and no other dialog is made yet (each is made when
            // first reached, or once the window shows).
            const Application &app = *program.app;
            QCOMPARE(modal, app.Form20.made());
            QVERIFY(app.Form1 && !app.Form1->isVisible());
            QCOMPARE(madeDialogsOf(app), QList<QWidget *>{app.Form20.made()});
            QVERIFY(app.Form20->optionSchool()->isChecked());
            if (!choice.isEmpty())
                modal->findChild<QRadioButton *>(choice)->setChecked(true);
            checkedWhileAsking = true;
            // Confirming closes the chooser, which lets start() go on to show the main window.
            ModalAnswers::clickButton("confirmButton")(modal);
        });
    }
    program.start();

    // The flag is set only inside the handler, so this proves the chooser appeared exactly when a
    // choice was expected.
    QCOMPARE(checkedWhileAsking, asks);
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    QCOMPARE(program.answers.messageBoxes().size(), 0);

    const Application &app = *program.app;
    QVERIFY(app.Form1->isVisible());
    // The main window must come up maximized, with every dialog made so far hidden.
    QVERIFY(app.Form1->windowState() & Qt::WindowMaximized);
    QCOMPARE(app.Form1->windowTitle(), QStringLiteral("Ferolin"));
    QVERIFY(app.Form4 && !app.Form4->isVisible());
    for (QWidget *dialog : dialogsOf(app))
        QVERIFY(!dialog->isVisible());

    // The stored type is checked in one of three ways: no ver row, a null typ2, or the expected
    // number.
    if (stored == QVariant("empty"))
        QCOMPARE(program.scalar("select count(*) from ver").toInt(), 0);
    else if (!stored.isValid())
        QVERIFY(program.scalar("select typ2 from ver").isNull());
    else
        QCOMPARE(program.scalar("select typ2 from ver").toInt(), stored.toInt());
    // The expected captions keep their trailing spaces and are compared exactly, so the padding is
    // part of what is checked.
    QCOMPARE(captionOf(app.Form1->findChild<QWidget *>("AdvSmoothTabPager12")),
             preschool ? QStringLiteral("Przedszkole   ") : QStringLiteral("Szkoła               "));
    QCOMPARE(captionOf(app.Form1->findChild<QWidget *>("AdvGlowButton27")),
             preschool ? QStringLiteral("Dodaj dziecko") : QStringLiteral("Dodaj ucznia"));
}

void TestStartup::captionsAndWording_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("position"); // among its pager's pages; -1 for others
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("preschool");

    // The preschool caption defaults to the design one. The test for a null string tells an
    // omitted argument apart from any caption given.
    const auto row = [](const char *name, int position, const QString &design, const QString &preschool = {}) {
        QTest::newRow(name) << QString::fromLatin1(name) << position << design
                            << (preschool.isNull() ? design : preschool);
    };
    row("AdvSmoothTabPager11", 0, "Terminarz     ");
    row("AdvSmoothTabPager12", 1, "Szkoła               ", "Przedszkole   ");
    row("AdvSmoothTabPager13", 2, "Organizacyjne   ");
    row("AdvSmoothTabPage1", 3, "Dokumenty    ");
    row("AdvSmoothTabPage2", 4, "Moje dokumenty     ");
    row("AdvSmoothTabPage3", 5, "Biblioteka        ");
    row("AdvSmoothTabPage4", 6, "Opcje      ");

    row("AdvOfficePager12", 0, "Dane szkoły", "Dane przedszkola");
    row("AdvOfficePager13", 1, "Dyrektor");
    row("AdvOfficePage1", 2, "Pracownicy");
    row("AdvOfficePage2", 3, "Uczniowie", "Dzieci");

    row("AdvOfficePager41", 0, "Statut szkoły");
    row("AdvOfficePager42", 1, "BHP");
    row("AdvOfficePager43", 2, "Rada Pedagogiczna");
    row("AdvOfficePage4", 3, "Remonty");
    row("AdvOfficePager51", 0, "Regulamin Rady");
    row("AdvOfficePager52", 1, "Posiedzenia");

    row("AdvOfficePager21", 0, "Biblioteka ");
    row("AdvOfficePage5", 1, "Zajęcia");
    row("AdvOfficePager32", 0, "Wydawnictwa");
    row("AdvOfficePager31", 1, "Autorzy");

    row("AdvGlowButton46", -1, "Pomoc do programu");
    row("AdvGlowButton1", -1, "Edytuj dane");
    row("AdvGlowButton4", -1, "Edytuj dane");
    row("AdvGlowButton38", -1, "Plan zajęć");
    row("AdvGlowButton23", -1, "Dodaj klasę", "Dodaj grupę");
    row("AdvGlowButton24", -1, "Edytuj klasę", "Edytuj grupę");
    row("AdvGlowButton25", -1, "Usuń klasę", "Usuń grupę");
    row("AdvGlowButton27", -1, "Dodaj ucznia", "Dodaj dziecko");
    row("AdvGlowButton28", -1, "Edytuj ucznia", "Edytuj dziecko");
    row("AdvGlowButton29", -1, "Usuń ucznia", "Usuń dziecko");
    row("DBAdvGrid8", -1, "Klasa", "Grupa");
    row("DBAdvGrid2", -1, "Uczeń", "Dziecko");
}

void TestStartup::captionsAndWording()
{
    QFETCH(QString, name);
    QFETCH(int, position);
    QFETCH(QString, design);
    QFETCH(QString, preschool);

    // Each row is checked in both shared programs. The size of 1 also proves the object name is
    // unique inside the main window.
    for (const auto &[program, expected] : {std::pair{m_school.get(), design}, std::pair{m_preschool.get(), preschool}}) {
        const QList<QWidget *> found = program->app->Form1->findChildren<QWidget *>(name);
        QCOMPARE(found.size(), 1);
        QCOMPARE(captionOf(found[0]), expected);
        // A position of -1 marks a control outside any pager, so only captions are compared for
        // it.
        if (position >= 0)
            QCOMPARE(positionOf(found[0]), position);
    }
}

void TestStartup::pagesFirstShown()
{
    MainWindow &form = *m_school->app->Form1;
    auto *pager = form.findChild<QTabWidget *>("fdf");
    // The outer pager opens on the diary, and its seven pages match positions 0 to 6 of
    // captionsAndWording.
    QCOMPARE(pager->currentWidget()->objectName(), QStringLiteral("AdvSmoothTabPager11"));
    QCOMPARE(pager->count(), 7);
    // Most sub-pagers open on their first page, but AdvOfficePager5 opens on AdvOfficePager52, its
    // second.
    const QList<std::pair<const char *, const char *>> firstShown = {
        {"AdvOfficePager1", "AdvOfficePager12"}, {"AdvOfficePager4", "AdvOfficePager41"},
        {"AdvOfficePager5", "AdvOfficePager52"}, {"AdvOfficePager2", "AdvOfficePager21"},
        {"AdvOfficePager3", "AdvOfficePager31"},
    };
    for (const auto &[pager, page] : firstShown)
        QCOMPARE(form.findChild<QTabWidget *>(pager)->currentWidget()->objectName(), QString::fromLatin1(page));
    // The confirmation dialog belongs to the main window.
    QVERIFY(form.findChild<QWidget *>("AdvSmoothMessageDialog1"));
}

void TestStartup::dialogsAreMadeWhenFirstReached()
{
    // The window shows before any dialog is made. One reached before the
    // idle moments after it opens all the same; the rest are made in those
    // moments, before the user reaches them.
    StartedProgram program;
    program.setType(TypeSchool);
    // startWithoutWaiting returns once the window shows, before the idle-time making described
    // above has run.
    program.startWithoutWaiting();
    Application &app = *program.app;
    QVERIFY(app.Form1->isVisible());
    QCOMPARE(madeDialogsOf(app).size(), 0);
    bool opened = false;
    // The handler checks that the modal opened by the click below is the staff dialog, which must
    // be made on the spot.
    program.answers.then(inDialog("cancel", [&] {
        opened = QApplication::activeModalWidget() == app.pracow.made();
        QCOMPARE(QApplication::activeModalWidget()->objectName(), QStringLiteral("pracow"));
    }));
    // The staff page, made as the user reaches it.
    clickTab(program.named<QTabWidget>("fdf"), QStringLiteral("Szkoła"));
    clickTab(program.named<QTabWidget>("AdvOfficePager1"), QStringLiteral("Pracownicy"));
    // The click opens the modal synchronously, so opened is already set when click() returns.
    program.named<QPushButton>("AdvGlowButton2")->click(); // "Dodaj pracownika"
    QVERIFY(opened);
    QCOMPARE(program.answers.pending(), 0);
    // QTRY lets the event loop run until the idle moments have made all fourteen dialogs.
    QTRY_COMPARE(madeDialogsOf(app).size(), 14);
    QVERIFY(program.named<LendDialog>("Form18"));
    program.waitForCatalogue();
    QCOMPARE(program.answers.unexpected(), 0);
}

void TestStartup::pagesAreMadeWhenFirstReached()
{
    // The window shows with the diary alone made. A page reached before the
    // idle moments after it is made at once, as start-up would have left it
    // (the school's summary read); the rest are made in those moments and
    // then sit in their pagers as if made at the start.
    StartedProgram program;
    program.setType(TypeSchool);
    // The row is inserted and the test's connection closed before start-up. The school page must
    // read this name when it is made on demand.
    exec(program.db(), "insert into szkola (nazwa) values ('Szkoła Podstawowa nr 7')");
    program.closeDb();
    program.startWithoutWaiting();
    Application &app = *program.app;
    QVERIFY(app.Form1->isVisible());
    // Before any idle work, only the diary exists among the pages.
    QVERIFY(!app.everyPageMade());
    QVERIFY(!app.schoolPage.made());
    QVERIFY(!app.staffPage.made());
    QVERIFY(!app.libraryPage.made());
    QVERIFY(program.named("AdvSmoothTabPager11")->isVisible()); // the diary

    // Reaching the tab makes the school page at once and visible, with its summary label already
    // read from the database.
    clickTab(program.named<QTabWidget>("fdf"), QStringLiteral("Szkoła"));
    QVERIFY(app.schoolPage.made());
    QVERIFY(app.schoolPage.made()->isVisible());
    QVERIFY2(program.named<QLabel>("AdvSmoothLabel6")->text().contains(QStringLiteral("Szkoła Podstawowa nr 7")),
             qPrintable(program.named<QLabel>("AdvSmoothLabel6")->text()));
    clickTab(program.named<QTabWidget>("AdvOfficePager1"), QStringLiteral("Pracownicy"));
    QVERIFY(app.staffPage.made());
    auto *add = program.named<QPushButton>("AdvGlowButton2"); // "Dodaj pracownika"
    QVERIFY(add->isVisible());
    QVERIFY(add->isEnabled());

    // The remaining pages are made during idle time. waitForCatalogue then lets the background
    // reading finish before the final checks.
    QTRY_VERIFY(app.everyPageMade());
    program.waitForCatalogue();
    // Every page is its pager's own tab, under the caption it had, and the
    // tab shown before stays shown.
    auto *schoolPager = program.named<QTabWidget>("AdvOfficePager1");
    // Once every page is made, no PageSlot placeholder may remain, and the staff tab chosen
    // earlier must still be the current one.
    QTRY_COMPARE(app.Form1->findChildren<PageSlot *>().size(), 0);
    QCOMPARE(schoolPager->currentWidget(), static_cast<QWidget *>(app.staffPage.made()));
    QCOMPARE(schoolPager->tabText(schoolPager->indexOf(app.schoolPage.made())), QStringLiteral("Dane szkoły"));
    // The library page is the first tab of libraryPager.
    QCOMPARE(program.named<QTabWidget>("libraryPager")->indexOf(app.libraryPage.made()), 0);
    QVERIFY(program.named("libraryCataloguePage"));
    QCOMPARE(program.answers.unexpected(), 0);
    QCOMPARE(program.answers.messageBoxes().size(), 0);
}

void TestStartup::timetableTablesOpenAfterTheWindowShows()
{
    // Nothing the window shows first needs the timetable's tables: they open
    // in the turns after it shows. A page that works with them, reached
    // before, opens them at once and lists their rows.
    StartedProgram program;
    program.setType(TypeSchool);
    exec(program.db(), "insert into slprzedmioty (nazwa) values ('Matematyka')");
    program.closeDb();
    program.startWithoutWaiting();
    const DataModule &ndb = *program.app->ndb;
    QVERIFY(program.app->Form1->isVisible());
    // At the moment the window shows, the timetable data sets are still closed and the data module
    // reports reading in the background.
    QVERIFY(!ndb.qslprzedm->isActive());
    QVERIFY(!ndb.tplandyr->isActive());
    QVERIFY(ndb.isReadingInBackground());

    // The Zajęcia page under Opcje works with the subjects table. Reaching it must open qslprzedm
    // at once and list the single inserted row.
    clickTab(program.named<QTabWidget>("fdf"), QStringLiteral("Opcje"));
    clickTab(program.named<QTabWidget>("AdvOfficePager2"), QStringLiteral("Zajęcia"));
    QVERIFY(ndb.qslprzedm->isActive());
    QCOMPARE(gridTexts(program.named<DataGrid>("DBAdvGrid12")), QStringList{QStringLiteral("Matematyka")});

    program.waitForCatalogue();
    // After the background reading every data set is open. The failure message names the one that
    // is not.
    for (DataSet *dataSet : ndb.dataSets())
        QVERIFY2(dataSet->isActive(), qPrintable(dataSet->objectName()));
    QCOMPARE(program.answers.unexpected(), 0);
    QCOMPARE(program.answers.messageBoxes().size(), 0);
}

void TestStartup::startupError_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("damage");        // "removed", or "damaged" (a file of no database)
    QTest::addColumn<QString>("message");       // the beginning of the error box's text
    QTest::addColumn<bool>("databasesOpen");

    // A missing document folder is reported, and the databases still open.
    QTest::newRow("dokumenty") << "dokumenty" << "removed" << "Nie można otworzyć katalogu" << true;
    QTest::newRow("moje dokumenty") << "moje dokumenty" << "removed" << "Nie można otworzyć katalogu" << true;
    // A database file that cannot be opened ends start-up there, explained in
    // Polish before the engine's words.
    QTest::newRow("dyrdb.gdb missing") << "dyrdb.gdb" << "removed" << "Brak pliku bazy danych „" << false;
    QTest::newRow("bazadyrplan.fdb missing") << "bazadyrplan.fdb" << "removed" << "Brak pliku bazy danych „"
                                             << false;
    // A damaged file is removed, then written anew with 2048 'x' bytes, so it exists but holds no
    // database.
    QTest::newRow("dyrdb.gdb damaged") << "dyrdb.gdb" << "damaged" << "Plik bazy danych „" << false;
}

void TestStartup::startupError()
{
    QFETCH(QString, missing);
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QFETCH(bool, databasesOpen);

    StartedProgram program;
    // TypeNotChosen makes a start that gets past the databases ask for the type. Enter confirms
    // the default, stored below as TypeSchool.
    program.setType(TypeNotChosen);
    program.closeDb(); // an open file would still be found by the engine
    const QString path = program.installation.filePath(missing);
    // Folders are removed with their contents, files with QFile::remove; both must succeed before
    // the start.
    if (QFileInfo(path).isDir())
        QVERIFY(QDir(path).removeRecursively());
    else
        QVERIFY(QFile::remove(path));
    if (damage == "damaged") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
    }

    // The first modal is the single error box, answered with OK.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    if (databasesOpen) {
        // Start-up goes on to ask for the institution type, which has the
        // keyboard although an error box came before it: Enter confirms.
        program.answers.then([](QWidget *modal) {
            // Focus is checked on the chooser itself, not just that it is shown. Enter goes to the
            // focused widget, which must lie inside the chooser.
            QTRY_VERIFY(modal->isActiveWindow());
            QVERIFY(modal->isAncestorOf(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
    }
    // The current directory is recorded so the end of the test can prove the folder views never
    // change it.
    const QString currentBefore = QDir::currentPath();
    program.start();

    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("Ferolin"));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The box keeps the explanation in its details and the full path in its text. On failure the
    // text is printed.
    QVERIFY2(boxes[0].details.startsWith(message), qPrintable(boxes[0].text));
    QVERIFY2(boxes[0].text.contains(QDir::toNativeSeparators(path)), qPrintable(boxes[0].text));
    // The box text ends with a full stop, as withFullStop gives.
    QVERIFY(boxes[0].text.endsWith(QLatin1Char('.')));
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);

    const Application &app = *program.app;
    QVERIFY(app.Form1->isVisible());
    QVERIFY(app.Form4);
    // The data sets are open only when the databases opened.
    for (DataSet *dataSet : app.ndb->dataSets())
        QCOMPARE(dataSet->isActive(), databasesOpen);
    if (databasesOpen)
        QCOMPARE(program.scalar("select typ2 from ver").toInt(), int(TypeSchool));
    // Without the databases the pages take no action, rather than failing
    // at every one; the help stays.
    for (const char *action : {"AdvGlowButton7", "AdvGlowButton9", "DBAdvGrid3", "DBAdvMemo1", "MonthCalendar1",
                               "AdvGlowButton1", "AdvGlowButton4", "AdvGlowButton23", "DBAdvMemo2"})
        QVERIFY2(app.Form1->findChild<QWidget *>(action)->isEnabled() == databasesOpen, action);
    QVERIFY(app.Form1->findChild<QWidget *>("AdvGlowButton46")->isEnabled());

    // The heading names the folder whatever became of it.
    QCOMPARE(app.Form1->findChild<QLabel *>("Label16")->text(),
             QStringLiteral("Pliki znajdujące się w katalogu ") + program.installation.folder() + "moje dokumenty");
    // The folder views leave the process's current directory alone.
    QCOMPARE(QDir::currentPath(), currentBefore);
}

void TestStartup::olderInstallationIsUpgradedAtStart_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("upgraded") << false;
    QTest::newRow("the upgrade fails") << true;
}

void TestStartup::olderInstallationIsUpgradedAtStart()
{
    QFETCH(bool, refused);
    StartedProgram program;
    program.setType(TypeSchool);
    // Back to the first schema, with a class short of timetable rows, which
    // the first upgrade step completes.
    QSqlQuery query(program.db());
    QVERIFY(query.exec("drop table wersja_schematu"));
    // What the later steps add goes too, or those steps could not add it again:
    // the roles' view and procedures first, which depend on the tables.
    for (const char *statement :
         {"drop view uczniowie_bez_notatek", "drop procedure zapisz_ustawienie_biblioteki",
          "drop procedure usun_stare_zmiany", "drop procedure zmiany_numer", "drop exception ustawienie_dyrektora",
          "drop table zamkniete_lata", "drop table plany_do_usuniecia"})
        QVERIFY2(query.exec(QLatin1String(statement)), qPrintable(query.lastError().text()));
    QVERIFY(query.exec("drop table wypozyczenia"));
    QVERIFY(query.exec("drop table ustawienia"));
    QVERIFY(query.exec("drop table ubytki"));
    QVERIFY(query.exec("drop table skontra"));
    QVERIFY(query.exec("drop table skontrum_skany"));
    QVERIFY(query.exec("drop trigger zmiany_ksiazki"));
    QVERIFY(query.exec("drop table zmiany"));
    QVERIFY(query.exec("drop sequence gen_zmiany_id"));
    QVERIFY(query.exec("alter table ksiazki drop wycofana, drop data_wpisu, drop zrodlo"));
    // The ZMIANA_ trigger names are read into a list before any is dropped, because each drop
    // reuses the same query and would discard the pending result set.
    QVERIFY(query.exec("select trim(rdb$trigger_name) from rdb$triggers where rdb$trigger_name starting with 'ZMIANA_'"));
    QStringList changeTriggers;
    while (query.next())
        changeTriggers << query.value(0).toString();
    // The list must not be empty, or the dropping loop would silently check nothing.
    QVERIFY(!changeTriggers.isEmpty());
    for (const QString &trigger : std::as_const(changeTriggers))
        QVERIFY2(query.exec("drop trigger " + trigger), qPrintable(trigger + ": " + query.lastError().text()));
    QVERIFY(query.exec("drop trigger org_do_szukania"));
    QVERIFY(query.exec("alter table org drop do_szukania"));
    QVERIFY(query.exec("alter table uczniowie drop absolwent_rok, drop absolwent_klasa, drop absolwent_nr"));
    QVERIFY(query.exec("alter table ver drop absolwenci_lat, drop ostatni_rok"));
    QVERIFY(query.exec("drop index ix_ksiazki_nrinw_klucz"));
    for (const char *role : {"dyrektor", "sekretariat", "biblioteka"})
        QVERIFY(query.exec(QStringLiteral("drop role ") + QLatin1String(role)));
    // Class 1 gets 5 timetable rows. A successful upgrade completes them to 16, as checked below.
    QVERIFY(query.exec("insert into klasy (id, klasa) values (1, '1a')"));
    for (int row = 0; row < 5; ++row)
        QVERIFY(query.exec("insert into planl (idp) values (1)"));
    // For the failing case, a trigger raises an exception on every insert into planl, so the
    // upgrade step that adds rows fails with that exception's message.
    if (refused)
        QVERIFY(query.exec("create exception e_planl 'Plan zablokowany'")
                && query.exec("create trigger t_planl for planl before insert as begin exception e_planl; end"));
    // The query is cleared before the connection closes, so no open statement remains when the
    // program opens the file.
    query.clear();
    program.closeDb();

    // The failure, or the copies kept, named.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.start();

    QCOMPARE(program.answers.pending(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    // A failed upgrade must report the engine's message and say the files were restored. The full
    // stop ends the text.
    if (refused) {
        QVERIFY2(boxes[0].text.contains("Plan zablokowany") && boxes[0].text.contains("przywrócono"),
                 qPrintable(boxes[0].text));
        QVERIFY(boxes[0].text.endsWith(QLatin1Char('.')));
    } else {
        // A successful upgrade names the backup copy of each of the two database files.
        QVERIFY2(boxes[0].text.startsWith("Bazy danych zaktualizowano") && boxes[0].text.contains("dyrdb.gdb.kopia-")
                     && boxes[0].text.contains("bazadyrplan.fdb.kopia-"),
                 qPrintable(boxes[0].text));
    }
    for (DataSet *dataSet : program.app->ndb->dataSets())
        QCOMPARE(dataSet->isActive(), !refused);
    // 16 rows after a successful upgrade; the original 5 after a failed one, since the restored
    // files hold the pre-upgrade data.
    QCOMPARE(program.scalar("select count(*) from planl where idp = 1").toInt(), refused ? 5 : 16);
    // The copies stay beside the files after an upgrade, as a backup.
    const QStringList copies = QDir(program.installation.folder()).entryList({"*.kopia-*"}, QDir::Files);
    // A failure leaves no copies beside the files; a success leaves one for each database.
    QCOMPARE(copies.size(), refused ? 0 : 2);
}

void TestStartup::freezeCutShortIsEndedAtStart()
{
    // A backup's freeze killed at its delta file's second page write: the
    // engine reads the database as frozen and refuses to end it. The start
    // mends it, says so once, and opens the data.
    StartedProgram program;
    program.setType(TypeSchool);
    QVERIFY(QSqlQuery(program.db()).exec("insert into org (id, tytul) values (1, 'Rada pedagogiczna')"));
    program.closeDb();
    const QString main = program.installation.filePath("dyrdb.gdb");
    // The cutter runs as a separate process with a preloaded library. The environment variable is
    // set to 2 for the cut the comment above describes, and the process must end in a crash.
    QProcess cutter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", DELTA_CUT_PATH);
    environment.insert("FEROLIN_CUT_DELTA_WRITE", "2");
    cutter.setProcessEnvironment(environment);
    cutter.start(QStringLiteral(CUTTER_PATH), {"freeze", main});
    QVERIFY(cutter.waitForFinished(60000));
    QCOMPARE(cutter.exitStatus(), QProcess::CrashExit);
    // value_or(-1) makes an unreadable state fail the comparison instead of passing by accident.
    QCOMPARE(Firebird::backupState(main).value_or(-1), 1);

    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.start();
    QCOMPARE(program.answers.pending(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.contains(QDir::toNativeSeparators(main)) && boxes[0].text.contains("zwykłej pracy"),
             qPrintable(boxes[0].text));
    for (DataSet *dataSet : program.app->ndb->dataSets())
        QVERIFY2(dataSet->isActive(), qPrintable(dataSet->objectName()));
    // The row inserted before the freeze is still there once the start has mended the file.
    QCOMPARE(program.app->ndb->torg->recordCount(), 1);
    QCOMPARE(Firebird::backupState(main).value_or(-1), 0);
    QVERIFY(!QFileInfo::exists(main + ".delta"));
}

void TestStartup::databaseFileExplained_data()
{
    // What the engine says is kept below the explanation; whether the file
    // is there is looked at, not guessed from the words. Only a damaged file
    // is sent to a backup: put over a sound one it drops the latest work.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("explanation");
    // Only the read-only and lock time-out rows, where the file itself is sound, end with this
    // warning against restoring a backup.
    const QString keep = QStringLiteral(" Nie przywracaj kopii zapasowej: zastąpiłaby dane zapisane od jej utworzenia.");
    // The missing row pairs a file that is absent with an I/O error, while the other rows create
    // the file, so the choice follows whether the file exists.
    QTest::newRow("missing") << false << "I/O error during \"open\" operation for file"
                             << "Brak pliku bazy danych „%1”. Bez niego programu nie można używać: "
                                "przywróć ten plik z kopii zapasowej do katalogu programu.";
    QTest::newRow("read-only") << true << "no permission for read-write access to database"
                               << "Program nie ma prawa odczytać albo zapisać pliku bazy danych „%1”: plik jest "
                                  "tylko do odczytu albo należy do innego użytkownika. Uruchom program jako "
                                  "właściciel pliku albo nadaj sobie prawo zapisu." + keep;
    QTest::newRow("too short") << true << "File size is less than expected"
                               << "Plik bazy danych „%1” jest uszkodzony albo nie jest bazą danych programu. "
                                  "Przywróć go z kopii zapasowej.";
    QTest::newRow("not a database") << true << "file is not a valid database"
                                    << "Plik bazy danych „%1” jest uszkodzony albo nie jest bazą danych programu. "
                                       "Przywróć go z kopii zapasowej.";
    QTest::newRow("lock time-out") << true << "lock time-out on wait transaction"
                                   << "Plik bazy danych „%1” jest używany przez inny program albo innego "
                                      "użytkownika (może Ferolin działa już na innym koncie). Zamknij tamten "
                                      "program i uruchom Ferolin ponownie." + keep;
    QTest::newRow("anything else") << true << "internal gds software consistency check"
                                   << "Nie można otworzyć pliku bazy danych „%1”. Sprawdź, czy nie używa go inny "
                                      "program albo inny użytkownik i czy program ma prawo go zapisywać. Kopię "
                                      "zapasową przywracaj tylko wtedy, gdy plik jest uszkodzony: zastąpi ona dane "
                                      "zapisane od jej utworzenia.";
}

void TestStartup::databaseFileExplained()
{
    QFETCH(bool, exists);
    QFETCH(QString, engine);
    QFETCH(QString, explanation);
    QTemporaryDir folder;
    const QString file = folder.filePath("dyrdb.gdb");
    // The file is created empty and closed at the end of the block. Only its presence matters, not
    // its contents.
    if (exists) {
        QFile touched(file);
        QVERIFY(touched.open(QIODevice::WriteOnly));
    }
    // The expected text is the explanation with the native path in place of %1, a blank line, the
    // label "Komunikat bazy danych: ", then the engine's words unchanged.
    QCOMPARE(databaseFileError(file, engine),
             explanation.arg(QDir::toNativeSeparators(file)) + "\n\nKomunikat bazy danych: " + engine);
}

void TestStartup::signalStoresWhatWasTypedInPlace()
{
    // A logout ends the program as the close box does: what was typed
    // straight into a page is stored, a dialog's typing is dropped.
    StartedProgram program;
    {
        QSqlQuery query(program.db());
        // One org row with the text "Plan" and one pupil in class 1. The typing below adds to
        // these.
        query.exec("insert into org (id, data, tytul, opis) values (gen_id(GEN_ORG_ID, 1), current_date, 'Rada', 'Plan')");
        query.exec("insert into klasy (id, klasa) values (1, '1a')");
        query.exec("insert into uczniowie (nazwisko, idu) values ('Adamski Jan', 1)");
    }
    program.startSchool();
    Application &app = *program.app;

    // This program's own widgets: windows of earlier tests may linger.
    MainWindow &form = *app.Form1;
    // " pracy" is typed at the end of the org row's text, so the stored value must become "Plan
    // pracy".
    auto *details = form.findChild<QPlainTextEdit *>("DBAdvMemo1");
    details->moveCursor(QTextCursor::End);
    typeText(details, " pracy");
    // Index 1 is the Szkoła page; AdvOfficePage2 under it holds the pupils' notes.
    form.findChild<QTabWidget *>("fdf")->setCurrentIndex(1);
    form.findChild<QTabWidget *>("AdvOfficePager1")->setCurrentWidget(form.findChild<QWidget *>("AdvOfficePage2"));
    auto *pupilNotes = form.findChild<QPlainTextEdit *>("DBAdvMemo2");
    typeText(pupilNotes, "Alergia");

    // The signal comes while a new note is being typed.
    program.answers.then([&](QWidget *modal) {
        typeText(modal->findChild<QLineEdit *>("tytul"), "Nowa");
        app.settleBeforeSignalledEnd();
    });
    // The click opens the note dialog, so the handler above runs inside it.
    form.findChild<QPushButton *>("AdvGlowButton7")->click();
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    QVERIFY(!app.Tnotatka->isVisible());
    // Both page edits are stored, the dialog is gone, and the org count stays at 1, so the
    // dialog's note was dropped.
    QCOMPARE(program.scalar("select opis from org").toString(), QStringLiteral("Plan pracy"));
    QCOMPARE(program.scalar("select notatki from uczniowie").toString(), QStringLiteral("Alergia"));
    QCOMPARE(program.scalar("select count(*) from org").toInt(), 1);
}

void TestStartup::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // The rows show that a full stop is added only when the last character's code is above that of
    // '.'. '/' and '?' get one; '-', ')', '!', a space, a line break and '.' itself do not. An
    // empty string stays empty.
    QTest::newRow("letter") << "Brak pliku" << "Brak pliku.";
    QTest::newRow("Polish letter") << "Nie można zapisać: żółć" << "Nie można zapisać: żółć.";
    QTest::newRow("digit") << "Błąd 42" << "Błąd 42.";
    QTest::newRow("slash, just above") << "C:/" << "C:/.";
    QTest::newRow("full stop itself") << "Gotowe." << "Gotowe.";
    QTest::newRow("hyphen, just below") << "a -" << "a -";
    QTest::newRow("closing bracket") << "Błąd (3)" << "Błąd (3)";
    QTest::newRow("exclamation mark") << "Uwaga!" << "Uwaga!";
    QTest::newRow("question mark is above") << "Dlaczego?" << "Dlaczego?.";
    QTest::newRow("line break") << "Błąd\n" << "Błąd\n";
    QTest::newRow("blank") << "Błąd " << "Błąd ";
    QTest::newRow("empty") << "" << "";
}

void TestStartup::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(withFullStop(message), shown);
}

void TestStartup::guardShowsTheErrorAndGoesOn()
{
    ModalAnswers answers;
    // Two answers are queued, one for each failing call below.
    answers.then(ModalAnswers::pressOkInMessageBox()).then(ModalAnswers::pressOkInMessageBox());
    QStringList steps;

    // guard runs the lambda, shows any thrown error in a box, and returns false. The step after
    // the throw never runs, and the next guard call still runs normally.
    QVERIFY(!guard([&] {
        steps << "first";
        throw DbError(QStringLiteral("Nie można wykonać tej operacji na pustym zbiorze danych"));
        steps << "after the failing step";
    }));
    // A standard exception is shown the same way as a DbError.
    QVERIFY(!guard([&] { throw std::runtime_error("Nie można otworzyć katalogu „x”"); }));
    QVERIFY(guard([&] { steps << "next handler"; }));

    QCOMPARE(steps, QStringList({"first", "next handler"}));
    const QList<ModalAnswers::Seen> boxes = answers.messageBoxes();
    QCOMPARE(boxes.size(), 2);
    // A handler that names no action gets the general headline.
    QCOMPARE(boxes[0].headline, defaultFailureHeadline);
    // The details are the exception's message with a full stop added.
    QCOMPARE(boxes[0].details, QStringLiteral("Nie można wykonać tej operacji na pustym zbiorze danych."));
    QCOMPARE(boxes[1].details, QStringLiteral("Nie można otworzyć katalogu „x”."));
    QCOMPARE(answers.unexpected(), 0);
}

void TestStartup::qtTextsArePolish()
{
    // Installing the translations makes Qt's own dialog texts, looked up in the QPlatformTheme
    // context, come out in Polish.
    installPolishTranslations(*qApp);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Tak"));
}

void TestStartup::olderInstallationIsClosedAndSaysSoOnce()
{
    // An earlier version left the folder and a database open to every user.
    StartedProgram program;
    program.setType(2);
    program.closeDb();
    const QString folder = program.installation.folder();
    // open is the read and execute bits for group and others; after the start none of them may
    // remain.
    const auto open = QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // The folder is given rwx for its owner plus the open bits, and the database file gets read
    // access for others, as an installation open to every user.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | open));
    QVERIFY(QFile::setPermissions(program.installation.filePath("dyrdb.gdb"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.start();

    QCOMPARE(program.answers.pending(), 0);
    QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    // The single box shows exactly the notice privateInstallationNotice gives for this folder.
    QCOMPARE(boxes[0].text, privateInstallationNotice(folder));
    QCOMPARE(QFileInfo(folder).permissions() & open, QFileDevice::Permissions());
    QCOMPARE(QFileInfo(program.installation.filePath("dyrdb.gdb")).permissions() & open, QFileDevice::Permissions());

    // The next start has nothing to say.
    program.app.reset();
    program.start();
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    QCOMPARE(program.answers.unexpected(), 0);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
