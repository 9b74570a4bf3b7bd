#pragma once

#include "windows.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;

namespace Ferolin {

class Application;
class BackupPage;
class ConfirmDialog;
class DataSet;
class DiaryPage;
class DictionaryPage;
class DocumentsPage;
class HeadmasterPage;
class LibraryPage;
class LoansPage;
class MeetingsPage;
class RenovationsPage;
class DatabasePage;
class DeskPage;
class InventoryBookPage;
class LoanOptionsPage;
class PageSlot;
class StocktakePage;
class SubjectsPage;
class WithdrawalsPage;
class StatisticsPage;
class MyDocumentsPage;
class PupilsPage;
class LeaversPage;
class SchoolPage;
class StaffPage;
class UsersPage;

// The main window `Form1`: one tab pager over the whole window, with the pages
// on which every feature places its content. Its widgets carry their design
// names as objectNames, by which the tests and the style sheet find them.
// Start-up runs formCreate right after making it, before it is shown; closing
// it ends the program.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(Application &app);
    ~MainWindow() override;

    // The timetable's tables still waiting for an idle turn, opened now for
    // a page or window that works with them (a failure is shown).
    void openWaitingDataSets();

    // The rest of start-up: the document folders, the databases, the
    // summaries and the institution type. Errors are shown, and the window
    // opens all the same with what was prepared.
    void formCreate();

    // The pages not made yet are made one a turn of the event loop, the
    // window answering in between; a page reached before is made at once.
    void makePagesWhenIdle();
    bool everyPageMade() const { return m_idlePageMakes.isEmpty(); }

    // Every dataset closed and both connections ended, for work on the
    // files; then everything open again as after start-up.
    void closeDatabases();
    void reopenDatabases();

    // Whether the logged-in user's role makes backups (the reminder, the
    // backup at closing).
    bool makesBackups() const;

    // Fills the summary labels of "Dane szkoły" and "Dyrektor".
    void refreshSummaryLabels();

    // Posts what was typed straight into a page (the note details, the
    // pupil notes), as the program ends. A text refused is kept in the
    // installation's recovered-text file (recoveredtext.h) and the refusal,
    // naming the file, handed to reportRefusal; the others are still tried.
    // Returns whether every text was stored or kept.
    bool storeInPlaceEdits(const std::function<void(const QString &refusal)> &reportRefusal);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QTabWidget *m_pager; // `fdf`, the tabs over the whole window

    // The pages of the inner pagers are made when first shown, when asked
    // for, or in the idle moments after the window shows (makePagesWhenIdle);
    // the diary, the document folders and the backup, which start-up itself
    // works with, at once.
    DiaryPage *m_diaryPage; // "Terminarz     "
    QPushButton *m_helpButton; // "Pomoc do programu", at the right of the notes bar

    QWidget *m_schoolTab; // "Szkoła               "
    QTabWidget *m_schoolPager;
    OnDemand<SchoolPage> &m_schoolPage;
    OnDemand<HeadmasterPage> &m_headmasterPage;
    OnDemand<StaffPage> &m_staffPage;
    OnDemand<PupilsPage> m_pupilsPage;
    OnDemand<LeaversPage> m_leaversPage;

    QWidget *m_organisationTab; // "Organizacyjne   "
    QTabWidget *m_organisationPager;
    OnDemand<QWidget> m_statutePage;
    OnDemand<QWidget> m_safetyPage;
    QWidget *m_councilTab;
    QTabWidget *m_councilPager;
    OnDemand<QWidget> m_councilRulesPage;
    OnDemand<MeetingsPage> m_meetingsPage;
    OnDemand<RenovationsPage> m_renovationsPage;

    DocumentsPage *m_documentsPage; // "Dokumenty    "
    MyDocumentsPage *m_myDocumentsPage; // "Moje dokumenty     "

    QWidget *m_libraryTab; // "Biblioteka        "
    QTabWidget *m_libraryPager;
    OnDemand<LibraryPage> &m_libraryPage; // "Katalog"
    OnDemand<DeskPage> m_deskPage; // "Wypożyczalnia"
    OnDemand<LoansPage> m_loansPage; // "Wypożyczenia"
    OnDemand<WithdrawalsPage> m_withdrawalsPage; // "Ubytki"
    OnDemand<InventoryBookPage> m_inventoryBookPage; // "Księga inwentarzowa"
    OnDemand<StocktakePage> m_stocktakePage; // "Skontrum"
    OnDemand<StatisticsPage> m_statisticsPage; // "Statystyka"

    QWidget *m_optionsTab; // "Opcje      "
    QTabWidget *m_optionsPager;
    QWidget *m_libraryOptionsTab;
    QTabWidget *m_libraryOptionsPager;
    OnDemand<DictionaryPage> m_publishersPage;
    OnDemand<DictionaryPage> m_authorsPage;
    OnDemand<LoanOptionsPage> m_loanOptionsPage;
    OnDemand<SubjectsPage> m_subjectsPage;
    BackupPage *m_backupPage; // "Kopia zapasowa"
    OnDemand<DatabasePage> m_databasePage; // "Baza danych"
    OnDemand<UsersPage> m_usersPage; // "Użytkownicy"

    // The tabs still held for pages not made yet, by the page's entry.
    QHash<const void *, QPointer<PageSlot>> m_pageSlots;
    // The pages not made yet, made one a turn once the window shows.
    QList<std::function<void()>> m_idlePageMakes;
    // What start-up did to the pages made then, done to each page made
    // later as well.
    bool m_databasesOpened = false;
    bool m_preschool = false;
    bool m_dataActionsDisabled = false;

    ConfirmDialog *m_confirmDialog; // the deletion question

    void buildPages();
    void buildSchoolPages();
    void buildOrganisationPages();
    void buildLibraryPages();
    void buildOptionsPages();
    // A page of the pager made when first shown (PageSlot); make gets the
    // slot as the page's parent. Returns the tab held for it.
    template<typename Page, typename Make>
    PageSlot *addPageWhenShown(QTabWidget *pager, OnDemand<Page> &entry, const QString &caption, Make make);
    // A page's tab: the page once made, else the slot holding its place.
    template<typename Page>
    QWidget *tabOf(const OnDemand<Page> &entry) const;
    // What start-up did to the pages, done to a page made after it.
    void preparePage(QWidget *page);
    void setFolders(const QString &programFolder);
    // Both databases connected; a file that cannot be opened is named and
    // explained before the engine's words.
    void connectDatabases();
    // Connected, and brought to this version's schema first when an earlier
    // version made the local files (the copies kept are named).
    void connectAndUpgrade(const QString &programFolder);
    // Drops the timetables that a cut left after their records changed
    // (Timetables::finishRemovals), and says so.
    void finishTimetableRemovals(const QString &programFolder);
    // Only the tabs and pages the logged-in user's role can use are shown.
    void applyRole();
    // On a server: the user is told at once when the head changes the
    // user's role or removes the login (SchoolUsers::accountChange).
    void followAccount();
    void tellAccountChange();
    QString m_accountChangeSaid;
    void applyInstitutionType();
    void applyPreschoolWording();
    // After the databases could not be opened: every page that needs them
    // is shown but takes no action; the help button stays.
    void disableDataActions();
    void disableDataActionsIn(QWidget *page);
    void formCanResize();
    void showHelp();
    QList<DataSet *> dataSetsEditedInPlace() const;

    Application &m_app;
};

} // namespace Ferolin
