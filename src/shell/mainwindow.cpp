#include "mainwindow.h"

#include "application.h"
#include "backup.h"
#include "backuppage.h"
#include "buttonbar.h"
#include "catalogueload.h"
#include "confirmdialog.h"
#include "datagrid.h"
#include "databasefileerror.h"
#include "databasepage.h"
#include "datamodule.h"
#include "dberror.h"
#include "diarypage.h"
#include "dictionarypage.h"
#include "documentspages.h"
#include "errorbox.h"
#include "headmasterpage.h"
#include "institutiontypedialog.h"
#include "meetingspage.h"
#include "librarypage.h"
#include "loanhistory.h"
#include "logindialog.h"
#include "leftoversdialog.h"
#include "lostserverline.h"
#include "loansettings.h"
#include "deskpage.h"
#include "statisticspage.h"
#include "loanspage.h"
#include "recoveredtext.h"
#include "stockpages.h"
#include "stocktakepage.h"
#include "pageslot.h"
#include "pupilspage.h"
#include "leaverspage.h"
#include "recorddialog.h"
#include "renovationspage.h"
#include "schoolpage.h"
#include "staffpage.h"
#include "subjectspage.h"
#include "textspage.h"
#include "timetables.h"
#include "upgrades.h"
#include "userspage.h"
#include "schoolusers.h"
#include "changenotifier.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>

namespace Ferolin {

namespace {

const QString documentsFolder = QStringLiteral("dokumenty");
const QString myDocumentsFolder = QStringLiteral("moje dokumenty");

// A pager of pages with a row of page tabs above them.
QTabWidget *makePager(const QString &name, QWidget *parent)
{
    auto *pager = new QTabWidget(parent);
    pager->setObjectName(name);
    pager->setDocumentMode(true);
    pager->tabBar()->setProperty("role", QStringLiteral("officeTabs"));
    pager->tabBar()->setExpanding(false);
    pager->tabBar()->setFocusPolicy(Qt::NoFocus);
    return pager;
}

QWidget *addPage(QTabWidget *pager, const QString &name, const QString &caption)
{
    auto *page = new QWidget(pager);
    page->setObjectName(name);
    pager->addTab(page, caption);
    return page;
}

template<typename Page>
Page *addPage(QTabWidget *pager, Page *page, const QString &caption)
{
    pager->addTab(page, caption);
    return page;
}

// Lays out a page as a frame around one inner pager.
QTabWidget *addInnerPager(QWidget *page, const QString &name)
{
    QTabWidget *pager = makePager(name, page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pager);
    return pager;
}

// Shows a record on its page: the tab, the page of its pager, and the row of
// the dataset with the key.
void showRecord(QTabWidget *pager, QWidget *tab, QTabWidget *innerPager, QWidget *page, DataSet *dataSet,
                const QVariant &key)
{
    pager->setCurrentWidget(tab);
    innerPager->setCurrentWidget(page);
    if (dataSet->isActive())
        dataSet->locate(QStringLiteral("RID"), key);
}

// A column value holds the given type; a null never does.
bool holdsType(const QVariant &value, InstitutionType type)
{
    return value.isValid() && !value.isNull() && value.toLongLong() == type;
}

} // namespace

MainWindow::MainWindow(Application &app)
    : m_schoolPage(app.schoolPage)
    , m_headmasterPage(app.headmasterPage)
    , m_staffPage(app.staffPage)
    , m_libraryPage(app.libraryPage)
    , m_app(app)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(applicationTitle);
    buildPages();
    // Shown only while the connection to the server is lost.
    new LostServerLine(*m_app.ndb, statusBar());
    m_confirmDialog = new ConfirmDialog(this);
    m_app.AdvSmoothMessageDialog1 = m_confirmDialog;
    connect(m_app.ndb->changeNotifier(), &ChangeNotifier::tableChanged, this,
            [this](Connection *, const QString &table) {
                if (table == SchoolUsers::changeEventTable())
                    tellAccountChange();
            });
    // A refusal met by a statement is shown by whoever ran it; one met by
    // the timer's try in the background, here, once.
    // The timetable's tables open in the turns after the window shows.
    connect(m_app.ndb, &DataModule::waitingOpenFailed, this, [](const QString &message) {
        reportFailure(QStringLiteral("Nie udało się otworzyć baz danych."), message);
    });
    connect(m_app.ndb, &DataModule::reconnectRefused, this, [this](const QString &message, bool toldByStatement) {
        if (!toldByStatement)
            showMessage(message);
    });
}

MainWindow::~MainWindow() = default;

template<typename Page, typename Make>
PageSlot *MainWindow::addPageWhenShown(QTabWidget *pager, OnDemand<Page> &entry, const QString &caption, Make make)
{
    auto *slot = new PageSlot(pager, caption, [&entry] { entry.get(); });
    entry.setMaker([this, slot, make] {
        Page *page = make(static_cast<QWidget *>(slot));
        preparePage(page);
        slot->place(page);
        return page;
    });
    m_pageSlots.insert(&entry, slot);
    m_idlePageMakes.push_back([&entry] { entry.get(); });
    return slot;
}

template<typename Page>
QWidget *MainWindow::tabOf(const OnDemand<Page> &entry) const
{
    if (QWidget *page = entry.made()) {
        // Shown within its slot, the page takes the tab a turn later.
        const QPointer<PageSlot> slot = m_pageSlots.value(&entry);
        return slot && slot->holdsTab() ? static_cast<QWidget *>(slot) : page;
    }
    return m_pageSlots.value(&entry);
}

void MainWindow::makePagesWhenIdle()
{
    // One page a turn of the event loop: the window answers in between.
    QTimer::singleShot(0, this, [this] {
        if (m_idlePageMakes.isEmpty())
            return;
        const std::function<void()> make = m_idlePageMakes.takeFirst();
        guard(QStringLiteral("Nie udało się przygotować strony programu."), make);
        makePagesWhenIdle();
    });
}

void MainWindow::openWaitingDataSets()
{
    guard(QStringLiteral("Nie udało się otworzyć baz danych."), [this] { m_app.ndb->openWaitingDataSets(); });
}

void MainWindow::preparePage(QWidget *page)
{
    if (m_dataActionsDisabled)
        disableDataActionsIn(page);
}

void MainWindow::buildPages()
{
    m_pager = new QTabWidget(this);
    m_pager->setObjectName(QStringLiteral("fdf"));
    m_pager->tabBar()->setObjectName(QStringLiteral("fdfTabs"));
    m_pager->tabBar()->setMovable(false);
    m_pager->tabBar()->setDrawBase(false);
    m_pager->tabBar()->setFocusPolicy(Qt::NoFocus); // Ctrl+Tab still switches tabs
    m_pager->tabBar()->setExpanding(false);
    m_pager->setDocumentMode(true); // the tab strip spans the window
    setCentralWidget(m_pager);

    // "Terminarz     ": the diary; the notes bar ends with the help button.
    m_diaryPage = addPage(m_pager, new DiaryPage(m_app, m_pager), QStringLiteral("Terminarz     "));
    m_app.diaryPage = m_diaryPage;
    m_helpButton = makeButton(QStringLiteral("AdvGlowButton46"), QStringLiteral("Pomoc do programu"), m_diaryPage);
    connectGuarded(m_helpButton, this, &MainWindow::showHelp, QStringLiteral("Nie udało się otworzyć pomocy."));
    m_diaryPage->setHelpButton(m_helpButton);

    buildSchoolPages();
    buildOrganisationPages();

    // "Najbliższe terminy" of the diary leads to an employee or a renovation.
    connect(m_diaryPage, &DiaryPage::employeeRequested, this, [this](const QVariant &key) {
        guard(QStringLiteral("Nie udało się pokazać pracownika."), [&] {
            m_staffPage.get();
            showRecord(m_pager, m_schoolTab, m_schoolPager, tabOf(m_staffPage), m_app.ndb->qpracow, key);
        });
    });
    connect(m_diaryPage, &DiaryPage::renovationRequested, this, [this](const QVariant &key) {
        guard(QStringLiteral("Nie udało się pokazać remontu."), [&] {
            m_renovationsPage.get();
            showRecord(m_pager, m_organisationTab, m_organisationPager, tabOf(m_renovationsPage), m_app.ndb->tremont, key);
        });
    });

    // "Dokumenty    " and "Moje dokumenty     ": the two document folders.
    m_documentsPage = addPage(m_pager, new DocumentsPage(m_pager), QStringLiteral("Dokumenty    "));
    m_myDocumentsPage = addPage(m_pager, new MyDocumentsPage(m_pager), QStringLiteral("Moje dokumenty     "));

    buildLibraryPages();
    buildOptionsPages();

    m_pager->setCurrentWidget(m_diaryPage);
}

void MainWindow::buildSchoolPages()
{
    // "Szkoła               ": the institution, its staff, classes and pupils.
    m_schoolTab = addPage(m_pager, QStringLiteral("AdvSmoothTabPager12"), QStringLiteral("Szkoła               "));
    m_schoolPager = addInnerPager(m_schoolTab, QStringLiteral("AdvOfficePager1"));
    // A summary shown already is shown on a page made later too.
    PageSlot *schoolSlot = addPageWhenShown(m_schoolPager, m_schoolPage, QStringLiteral("Dane szkoły"), [this](QWidget *slot) {
        auto *page = new SchoolPage(m_app, slot);
        if (m_databasesOpened && !Roles::libraryOnly(m_app.ndb->role()))
            guard(QStringLiteral("Nie udało się odczytać danych szkoły."), [page] { page->refreshSchoolSummary(); });
        return page;
    });
    addPageWhenShown(m_schoolPager, m_headmasterPage, QStringLiteral("Dyrektor"), [this](QWidget *slot) {
        auto *page = new HeadmasterPage(m_app, slot);
        if (m_databasesOpened && !Roles::libraryOnly(m_app.ndb->role()))
            guard(QStringLiteral("Nie udało się odczytać danych dyrektora."), [page] { page->refreshHeadmasterSummary(); });
        return page;
    });
    addPageWhenShown(m_schoolPager, m_staffPage, QStringLiteral("Pracownicy"),
                     [this](QWidget *slot) { return new StaffPage(m_app, slot); });
    addPageWhenShown(m_schoolPager, m_pupilsPage, QStringLiteral("Uczniowie"), [this](QWidget *slot) {
        // Its class timetable works with the timetable's tables.
        openWaitingDataSets();
        auto *page = new PupilsPage(m_app, slot);
        connect(page, &PupilsPage::pupilLoansRequested, this, [this](const QVariant &pupilId, const QString &name) {
            guard(QStringLiteral("Nie udało się pokazać historii wypożyczeń ucznia."), [&] { showPupilLoanHistory(m_app, pupilId, name, this); });
        });
        if (m_preschool)
            page->applyPreschoolWording();
        return page;
    });
    addPageWhenShown(m_schoolPager, m_leaversPage, QStringLiteral("Absolwenci"),
                     [this](QWidget *slot) { return new LeaversPage(m_app, slot); });
    m_schoolPager->setCurrentWidget(schoolSlot);
}

void MainWindow::buildOrganisationPages()
{
    // "Organizacyjne   ": statute, safety, the teachers' council, renovations.
    m_organisationTab = addPage(m_pager, QStringLiteral("AdvSmoothTabPager13"), QStringLiteral("Organizacyjne   "));
    m_organisationPager = addInnerPager(m_organisationTab, QStringLiteral("AdvOfficePager4"));
    PageSlot *statuteSlot = addPageWhenShown(m_organisationPager, m_statutePage, QStringLiteral("Statut szkoły"),
                                             [this](QWidget *slot) { return makeStatutePage(m_app, slot); });
    addPageWhenShown(m_organisationPager, m_safetyPage, QStringLiteral("BHP"),
                     [this](QWidget *slot) { return makeSafetyPage(m_app, slot); });
    m_councilTab = addPage(m_organisationPager, QStringLiteral("AdvOfficePager43"), QStringLiteral("Rada Pedagogiczna"));
    m_councilPager = addInnerPager(m_councilTab, QStringLiteral("AdvOfficePager5"));
    addPageWhenShown(m_councilPager, m_councilRulesPage, QStringLiteral("Regulamin Rady"),
                     [this](QWidget *slot) { return makeCouncilRulesPage(m_app, slot); });
    PageSlot *meetingsSlot = addPageWhenShown(m_councilPager, m_meetingsPage, QStringLiteral("Posiedzenia"),
                                              [this](QWidget *slot) { return new MeetingsPage(m_app, slot); });
    m_councilPager->setCurrentWidget(meetingsSlot);
    addPageWhenShown(m_organisationPager, m_renovationsPage, QStringLiteral("Remonty"),
                     [this](QWidget *slot) { return new RenovationsPage(m_app, slot); });
    m_organisationPager->setCurrentWidget(statuteSlot);
}

void MainWindow::buildLibraryPages()
{
    // "Biblioteka        ": the library.
    // The catalogue, the lending desk, the books that are out ("Wypożyczenia")
    // and the year's figures.
    m_libraryTab = addPage(m_pager, QStringLiteral("AdvSmoothTabPage3"), QStringLiteral("Biblioteka        "));
    m_libraryPager = addInnerPager(m_libraryTab, QStringLiteral("libraryPager"));
    // Above both pages: how far the catalogue's read has got, and the
    // pupils' that lending needs (its failure is told by the pupils page).
    auto *pupilsBar = new LoadBar(m_app.ndb->pupilsRead(), QStringLiteral("libraryPupils"),
                                  LoadBar::Failures::ShownOnly, m_libraryTab);
    pupilsBar->setTexts(QStringLiteral("Wczytywanie listy uczniów… %1%"), QStringLiteral("Nie udało się wczytać listy uczniów."));
    static_cast<QVBoxLayout *>(m_libraryTab->layout())->insertWidget(0, pupilsBar);
    static_cast<QVBoxLayout *>(m_libraryTab->layout())
        ->insertWidget(0, new CatalogueLoadBar(m_app.ndb->catalogueRead(), m_libraryTab));
    PageSlot *catalogueSlot = addPageWhenShown(m_libraryPager, m_libraryPage, QStringLiteral("Katalog"), [this](QWidget *slot) {
        auto *page = new LibraryPage(m_app, slot);
        // The search lists, once the databases are open.
        if (m_databasesOpened)
            guard(QStringLiteral("Nie udało się wypełnić list wyszukiwania."), [page] { page->fillSearchLists(); });
        return page;
    });
    addPageWhenShown(m_libraryPager, m_deskPage, QStringLiteral("Wypożyczalnia"),
                     [this](QWidget *slot) { return new DeskPage(m_app, slot); });
    addPageWhenShown(m_libraryPager, m_loansPage, QStringLiteral("Wypożyczenia"),
                     [this](QWidget *slot) { return new LoansPage(m_app, slot); });
    // The stock: what left it, the inventory book, the stocktake.
    addPageWhenShown(m_libraryPager, m_withdrawalsPage, QStringLiteral("Ubytki"),
                     [this](QWidget *slot) { return new WithdrawalsPage(m_app, slot); });
    addPageWhenShown(m_libraryPager, m_inventoryBookPage, QStringLiteral("Księga inwentarzowa"),
                     [this](QWidget *slot) { return new InventoryBookPage(m_app, slot); });
    addPageWhenShown(m_libraryPager, m_stocktakePage, QStringLiteral("Skontrum"),
                     [this](QWidget *slot) { return new StocktakePage(m_app, slot); });
    addPageWhenShown(m_libraryPager, m_statisticsPage, QStringLiteral("Statystyka"),
                     [this](QWidget *slot) { return new StatisticsPage(m_app, slot); });
    m_libraryPager->setCurrentWidget(catalogueSlot);
    connect(m_diaryPage, &DiaryPage::loansRequested, this, [this](bool overdueOnly) {
        guard(QStringLiteral("Nie udało się pokazać wypożyczeń."), [&] {
            LoansPage *loans = m_loansPage;
            m_pager->setCurrentWidget(m_libraryTab);
            m_libraryPager->setCurrentWidget(tabOf(m_loansPage));
            loans->showAllClasses(overdueOnly);
        });
    });
}

void MainWindow::buildOptionsPages()
{
    // "Opcje      ": the library's dictionaries and the subjects.
    m_optionsTab = addPage(m_pager, QStringLiteral("AdvSmoothTabPage4"), QStringLiteral("Opcje      "));
    m_optionsPager = addInnerPager(m_optionsTab, QStringLiteral("AdvOfficePager2"));
    m_libraryOptionsTab = addPage(m_optionsPager, QStringLiteral("AdvOfficePager21"), QStringLiteral("Biblioteka "));
    m_libraryOptionsPager = addInnerPager(m_libraryOptionsTab, QStringLiteral("AdvOfficePager3"));
    addPageWhenShown(m_libraryOptionsPager, m_publishersPage, QStringLiteral("Wydawnictwa"), [this](QWidget *slot) {
        return new DictionaryPage(m_app, DictionaryPage::Kind::Publishers, slot);
    });
    PageSlot *authorsSlot = addPageWhenShown(m_libraryOptionsPager, m_authorsPage, QStringLiteral("Autorzy"), [this](QWidget *slot) {
        return new DictionaryPage(m_app, DictionaryPage::Kind::Authors, slot);
    });
    addPageWhenShown(m_libraryOptionsPager, m_loanOptionsPage, QStringLiteral("Wypożyczenia"),
                     [this](QWidget *slot) { return new LoanOptionsPage(m_app, slot); });
    m_libraryOptionsPager->setCurrentWidget(authorsSlot);
    addPageWhenShown(m_optionsPager, m_subjectsPage, QStringLiteral("Zajęcia"),
                     [this](QWidget *slot) {
                         openWaitingDataSets();
                         return new SubjectsPage(m_app, slot);
                     });
    // Start-up works with the backup's folder and its reminder: made now.
    m_backupPage = addPage(m_optionsPager, new BackupPage(m_app, m_optionsPager), QStringLiteral("Kopia zapasowa"));
    addPageWhenShown(m_optionsPager, m_databasePage, QStringLiteral("Baza danych"),
                     [this](QWidget *slot) { return new DatabasePage(m_app, slot); });
    // Shown to a head logged in to a server (applyRole).
    PageSlot *usersSlot = addPageWhenShown(m_optionsPager, m_usersPage, QStringLiteral("Użytkownicy"),
                                           [this](QWidget *slot) { return new UsersPage(m_app, slot); });
    m_optionsPager->setTabVisible(m_optionsPager->indexOf(usersSlot), false);
    m_app.backupPage = m_backupPage;
    m_optionsPager->setCurrentWidget(m_libraryOptionsTab);
}

void MainWindow::formCreate()
{
    DataModule &ndb = *m_app.ndb;

    // 1. The application title, which the error boxes carry.
    QGuiApplication::setApplicationDisplayName(applicationTitle);

    // 2. The program folder.
    const QString programFolder = m_app.programFolder();

    // 3, 4. The document folders. A missing one is reported and start-up goes
    // on: the databases have nothing to do with it.
    guard(QStringLiteral("Nie udało się odczytać folderów dokumentów."), [&] { setFolders(programFolder); });

    // 5. The heading of "Moje dokumenty     ".
    m_myDocumentsPage->setHeading(QStringLiteral("Pliki znajdujące się w katalogu ") + programFolder + myDocumentsFolder);

    // 6 to 12 stop at the first error; the window still opens with what the
    // steps before it prepared.
    guard(QStringLiteral("Nie udało się otworzyć baz danych."), [&] {
        // 6, 7. Both database files of the program folder, thawed if a
        // backup was cut short by the program's end (what cut work left
        // behind is swept), connected, and brought to this version's schema
        // if an earlier version made them (the copies kept are named; the
        // upgrade names the file it cannot use itself); a file that cannot
        // be opened is named and explained before the engine's words. A
        // file that stays frozen is said and opened all the same: it works.
        if (const QString thawed = Backup::thawInterruptedBackups(programFolder).notice(); !thawed.isEmpty())
            showMessage(thawed);
        Backup::sweepLeftovers(programFolder, m_backupPage->backupFolder());
        // What a move cut short left on a server is named, with the offer
        // to remove it now.
        if (const QString removed = offerLeftoverRemoval(programFolder, this); !removed.isEmpty())
            showMessage(removed);
        // A server installation asks who is working first; its failures
        // name the server, not a file.
        if (!logIn(ndb, programFolder, this))
            throw DbError(QStringLiteral("Nie zalogowano do serwera baz danych: program działa bez danych."));
        connectAndUpgrade(programFolder);
        finishTimetableRemovals(programFolder);
        // 8. Every dataset, in order (all notes in the notes list); on a
        // server those the user's role may read, and its pages alone shown.
        // The catalogue and the pupils are read in the background, and the
        // window is usable meanwhile.
        ndb.openDataSets(DataModule::Opening::LargeInBackground);
        applyRole();
        followAccount();
        if (!Roles::libraryOnly(ndb.role())) {
            // 9. The calendar on today; the list keeps all notes, the
            // heading its first text.
            m_diaryPage->setCalendarDate(QDate::currentDate());
            // 10. The school and headmaster summaries.
            refreshSummaryLabels();
        }
        // 11. The library's search lists (a catalogue page made later fills
        // them as it is made).
        m_databasesOpened = true;
        if (LibraryPage *catalogue = m_libraryPage.made())
            catalogue->fillSearchLists();
        // 12. The institution type, asked for at the first start.
        applyInstitutionType();
    });
    // Without the databases every action on the data would fail, one error
    // box after another: such actions are disabled instead.
    const QList<DataSet *> readable = ndb.readableDataSets();
    if (readable.isEmpty() || !readable.first()->isActive())
        disableDataActions();
}

void MainWindow::connectDatabases()
{
    DataModule &ndb = *m_app.ndb;
    try {
        ndb.connectDatabases(m_app.programFolder());
    } catch (const DbError &error) {
        const Connection *failed = ndb.ZConnection1->isConnected() ? ndb.ZConnection2 : ndb.ZConnection1;
        if (failed->isOnServer() || failed->database().isEmpty())
            throw;
        throw DbError(databaseFileError(failed->database(), error.message(), error.status()), {}, error.status());
    }
}

void MainWindow::connectAndUpgrade(const QString &programFolder)
{
    DataModule &ndb = *m_app.ndb;
    connectDatabases();
    // Local files an earlier version made are told by the connections just
    // made, so that a usual start attaches each file once. Such files are
    // let go again, as the copies and the upgrade need them free, and
    // connected anew after it.
    if (ndb.location().isServer() || !Schema::behind(*ndb.ZConnection1, *ndb.ZConnection2))
        return;
    ndb.ZConnection1->disconnect();
    ndb.ZConnection2->disconnect();
    if (const QStringList copies = Schema::upgradeInstallation(programFolder); !copies.isEmpty())
        showMessage(Schema::upgradeNotice(copies));
    connectDatabases();
}

void MainWindow::finishTimetableRemovals(const QString &programFolder)
{
    DataModule &ndb = *m_app.ndb;
    // The library's role may not drop timetables: another start does.
    if (Roles::libraryOnly(ndb.role()))
        return;
    Timetables::Finished finished;
    try {
        finished = Timetables::finishRemovals(*ndb.ZConnection1, *ndb.ZConnection2, programFolder);
    } catch (const DbError &) {
        return; // the marks stay for a start that can act on them
    }
    if (const QString notice = Timetables::startNotice(finished); !notice.isEmpty())
        showMessage(notice);
}

void MainWindow::applyRole()
{
    const DataModule &ndb = *m_app.ndb;
    const Role role = ndb.role();
    const bool libraryOnly = Roles::libraryOnly(role);
    for (QWidget *tab : {static_cast<QWidget *>(m_diaryPage), m_schoolTab, m_organisationTab,
                         static_cast<QWidget *>(m_documentsPage), static_cast<QWidget *>(m_myDocumentsPage),
                         m_optionsTab})
        m_pager->setTabVisible(m_pager->indexOf(tab), !libraryOnly);
    if (libraryOnly)
        m_pager->setCurrentWidget(m_libraryTab);
    m_optionsPager->setTabVisible(m_optionsPager->indexOf(m_backupPage), Roles::makesBackups(role));
    m_optionsPager->setTabVisible(m_optionsPager->indexOf(tabOf(m_usersPage)),
                                  ndb.location().isServer() && Roles::managesUsers(role));
    // On a computer of a school's server, whose window it is: the login
    // (as the engine knows it, in capitals) and its role.
    if (ndb.location().isServer() && ndb.ZConnection1->isConnected())
        setWindowTitle(QStringLiteral("%1 — %2 (%3)")
                           .arg(applicationTitle, ndb.serverLogin().user.toUpper(), Roles::caption(role)));
}

void MainWindow::followAccount()
{
    // The data module listens for the account event with the lists (again
    // after a reconnection); a new login may be told a change anew.
    m_accountChangeSaid.clear();
}

void MainWindow::tellAccountChange()
{
    DataModule &ndb = *m_app.ndb;
    QString message;
    try {
        message = SchoolUsers::accountChange(*ndb.ZConnection1, ndb.role());
    } catch (const DbError &) {
        return; // the server is out of reach: its own message comes with the next action
    }
    // Said once for each change, not again for every later event.
    if (message.isEmpty() || message == m_accountChangeSaid)
        return;
    m_accountChangeSaid = message;
    showMessage(message);
}

bool MainWindow::makesBackups() const
{
    return Roles::makesBackups(m_app.ndb->role());
}

void MainWindow::disableDataActions()
{
    // Pages made later are disabled as they are made.
    m_dataActionsDisabled = true;
    for (QWidget *page : {static_cast<QWidget *>(m_diaryPage), m_schoolTab, m_organisationTab, m_libraryTab, m_optionsTab})
        disableDataActionsIn(page);
}

void MainWindow::disableDataActionsIn(QWidget *page)
{
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (widget == m_helpButton || qobject_cast<QTabBar *>(widget->parentWidget()))
            continue;
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractItemView *>(widget)
            || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QLineEdit *>(widget)
            || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QTextEdit *>(widget)
            || qobject_cast<QCalendarWidget *>(widget))
            widget->setEnabled(false);
    }
}

void MainWindow::setFolders(const QString &programFolder)
{
    // Both views are pointed at their folders even when one is missing; the
    // process's current directory is left alone.
    QStringList missing;
    const auto point = [&](const QString &name, const std::function<void(const QString &)> &setFolder) {
        const QString folder = programFolder + name;
        try {
            setFolder(folder);
        } catch (const std::runtime_error &) {
            missing << QStringLiteral("„%1”").arg(QDir::toNativeSeparators(folder));
        }
    };
    point(documentsFolder, [this](const QString &folder) { m_documentsPage->setFolder(folder); });
    point(myDocumentsFolder, [this](const QString &folder) { m_myDocumentsPage->setFolder(folder); });
    if (missing.size() == 1)
        throw std::runtime_error(QStringLiteral("Nie można otworzyć katalogu %1").arg(missing[0]).toStdString());
    if (missing.size() == 2)
        throw std::runtime_error(
            QStringLiteral("Nie można otworzyć katalogów %1 i %2").arg(missing[0], missing[1]).toStdString());
}

void MainWindow::closeDatabases()
{
    DataModule &ndb = *m_app.ndb;
    // Every pending record is posted first: a refusal throws while all is
    // still open, not with some datasets closed and others not.
    for (DataSet *dataSet : ndb.dataSets())
        dataSet->checkBrowseMode();
    // The catalogue's reader has an attachment of its own to the files.
    ndb.stopBackgroundReads();
    for (DataSet *dataSet : ndb.dataSets())
        dataSet->close();
    ndb.ZConnection1->disconnect();
    ndb.ZConnection2->disconnect();
}

void MainWindow::reopenDatabases()
{
    // Start-up's database steps, on the files now in place: a backup made by
    // an earlier version is brought to this version's schema first.
    DataModule &ndb = *m_app.ndb;
    Schema::upgradeInstallation(m_app.programFolder());
    ndb.connectDatabases(m_app.programFolder());
    ndb.openDataSets(DataModule::Opening::LargeInBackground);
    // The role is read again with the login: it may have changed meanwhile.
    applyRole();
    followAccount();
    if (!Roles::libraryOnly(ndb.role())) {
        m_diaryPage->setCalendarDate(QDate::currentDate());
        refreshSummaryLabels();
    }
}

void MainWindow::refreshSummaryLabels()
{
    // A page made later reads its summary as it is made.
    if (SchoolPage *school = m_schoolPage.made())
        school->refreshSchoolSummary();
    if (HeadmasterPage *headmaster = m_headmasterPage.made())
        headmaster->refreshHeadmasterSummary();
}

void MainWindow::applyInstitutionType()
{
    DataSet *ttyp = m_app.ndb->ttyp;

    // 1, 2. Not chosen yet: ask now, before the main window shows. A null
    // value, or no row at all, asks nothing; nor does the library's role,
    // which may not store it.
    if (holdsType(ttyp->value(QStringLiteral("typ2")), TypeNotChosen) && !Roles::libraryOnly(m_app.ndb->role()))
        m_app.Form20->exec();

    // 3, 4. A preschool speaks of groups and children.
    if (holdsType(ttyp->value(QStringLiteral("typ2")), TypePreschool))
        applyPreschoolWording();
}

void MainWindow::applyPreschoolWording()
{
    m_pager->setTabText(m_pager->indexOf(m_schoolTab), QStringLiteral("Przedszkole   "));
    m_schoolPager->setTabText(m_schoolPager->indexOf(tabOf(m_schoolPage)), QStringLiteral("Dane przedszkola"));
    m_schoolPager->setTabText(m_schoolPager->indexOf(tabOf(m_pupilsPage)), QStringLiteral("Dzieci"));
    // A pupils page made later takes the wording as it is made.
    m_preschool = true;
    if (PupilsPage *pupils = m_pupilsPage.made())
        pupils->applyPreschoolWording();
    m_libraryTab->findChild<LoadBar *>(QStringLiteral("libraryPupilsLoadBar"))
        ->setTexts(QStringLiteral("Wczytywanie listy dzieci… %1%"), QStringLiteral("Nie udało się wczytać listy dzieci."));
}

void MainWindow::showHelp()
{
    // Whatever the desktop makes of it (no viewer, no file), the program
    // shows nothing of its own.
    const QString help = m_app.programFolder() + QStringLiteral("pomoc.pdf");
    if (QFileInfo::exists(help))
        QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void MainWindow::formCanResize()
{
    // The surname column of the staff list keeps to the grid's width (a
    // staff page made later fits it as it is shown).
    if (StaffPage *staff = m_staffPage.made())
        staff->fitSurnameColumn();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    guard(QStringLiteral("Nie udało się dopasować układu okna."), [this] { formCanResize(); });
}

QList<DataSet *> MainWindow::dataSetsEditedInPlace() const
{
    // Typed into straight on a page, with no dialog whose OK stores them:
    // the note details, the pupil notes and what the features listed.
    const DataModule &ndb = *m_app.ndb;
    return QList<DataSet *>{ndb.qorg, ndb.quczniowie} + m_app.inPlaceDataSets;
}

bool MainWindow::storeInPlaceEdits(const std::function<void(const QString &refusal)> &reportRefusal)
{
    bool kept = true;
    for (DataSet *dataSet : dataSetsEditedInPlace()) {
        try {
            dataSet->checkBrowseMode();
        } catch (const std::exception &error) {
            // The program ends all the same: the text goes where the next
            // start shows it.
            const QString reason = errorMessage(error);
            try {
                const QString file = RecoveredText::keep(m_app.programFolder(), *dataSet, reason);
                reportRefusal(reason
                              + QStringLiteral("\n\nTo, co wpisano, zachowano w pliku „%1”; program pokaże to przy "
                                               "następnym uruchomieniu.")
                                    .arg(QDir::toNativeSeparators(file)));
            } catch (const std::exception &notKept) {
                reportRefusal(reason + QLatin1Char('\n') + errorMessage(notKept));
                kept = false;
            }
        }
    }
    return kept;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // What was typed in place is stored before the program ends; what cannot
    // be (the server gone, someone else's change) is kept in a file that the
    // next start shows, and the program ends. Only a text that cannot be
    // kept either keeps the window open, with the text (Esc drops it).
    const bool settled = storeInPlaceEdits([](const QString &refusal) {
        reportFailure(QStringLiteral("Nie udało się zapisać zmian przed zamknięciem programu."), refusal);
    });
    if (!settled) {
        event->ignore();
        return;
    }
    // The backup asked for at closing, waited for; by those who make them.
    if (makesBackups())
        m_backupPage->backupOnClose();
    QMainWindow::closeEvent(event);
    // Closing the main window ends the program, also while a non-modal
    // dialog is still open.
    QCoreApplication::quit();
}

} // namespace Ferolin
