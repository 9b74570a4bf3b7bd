#pragma once

#include <QMainWindow>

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
class DeskPage;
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

    // The rest of start-up: the document folders, the databases, the
    // summaries and the institution type. Errors are shown, and the window
    // opens all the same with what was prepared.
    void formCreate();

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

    DiaryPage *m_diaryPage; // "Terminarz     "
    QPushButton *m_helpButton; // "Pomoc do programu", at the right of the notes bar

    QWidget *m_schoolTab; // "Szkoła               "
    QTabWidget *m_schoolPager;
    SchoolPage *m_schoolPage;
    HeadmasterPage *m_headmasterPage;
    StaffPage *m_staffPage;
    PupilsPage *m_pupilsPage;
    LeaversPage *m_leaversPage;

    QWidget *m_organisationTab; // "Organizacyjne   "
    QTabWidget *m_organisationPager;
    QWidget *m_statutePage;
    QWidget *m_safetyPage;
    QWidget *m_councilTab;
    QTabWidget *m_councilPager;
    QWidget *m_councilRulesPage;
    QWidget *m_meetingsPage;
    QWidget *m_renovationsPage;

    DocumentsPage *m_documentsPage; // "Dokumenty    "
    MyDocumentsPage *m_myDocumentsPage; // "Moje dokumenty     "

    QWidget *m_libraryTab; // "Biblioteka        "
    QTabWidget *m_libraryPager;
    LibraryPage *m_libraryPage; // "Katalog"
    DeskPage *m_deskPage; // "Wypożyczalnia"
    LoansPage *m_loansPage; // "Wypożyczenia"
    StatisticsPage *m_statisticsPage; // "Statystyka"

    QWidget *m_optionsTab; // "Opcje      "
    QTabWidget *m_optionsPager;
    QWidget *m_libraryOptionsTab;
    QTabWidget *m_libraryOptionsPager;
    DictionaryPage *m_publishersPage;
    DictionaryPage *m_authorsPage;
    QWidget *m_subjectsPage;
    BackupPage *m_backupPage; // "Kopia zapasowa"
    UsersPage *m_usersPage; // "Użytkownicy"

    ConfirmDialog *m_confirmDialog; // the deletion question

    void buildPages();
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
    void formCanResize();
    // After the databases could not be opened: every page that needs them
    // is shown but takes no action; the help button stays.
    void disableDataActions();
    void showHelp();
    QList<DataSet *> dataSetsEditedInPlace() const;

    Application &m_app;
};

} // namespace Ferolin
