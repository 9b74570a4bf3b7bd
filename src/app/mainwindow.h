#pragma once

#include <QMainWindow>

class QLabel;
class QPushButton;
class QTabWidget;

namespace Ferolin {

class Application;
class ConfirmDialog;
class DataSet;
class DiaryPage;
class HeadmasterPage;
class PupilsPage;
class SchoolPage;

// The main window `Form1`: one tab pager over the whole window, with the pages
// on which every feature places its content. Start-up runs FormCreate right
// after making it, before it is shown; closing it ends the program.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(Application &app);
    ~MainWindow() override;

    // The rest of start-up: the document folders, the databases, the
    // summaries and the institution type. Errors are shown, and the window
    // opens all the same with what was prepared.
    void FormCreate();

    // The yes/no question before a deletion: true only for "Ok".
    bool Confirm(const QString &question);
    // Asks, and on "Ok" deletes the dataset's current record. Returns whether
    // the user agreed. The data layer's errors (nothing to delete) propagate
    // to the caller's guard.
    bool ConfirmAndDelete(const QString &question, DataSet *dataSet);

    // Fills the summary labels of "Dane szkoły" and "Dyrektor".
    void RefreshSummaryLabels();

    QTabWidget *fdf;

    DiaryPage *AdvSmoothTabPager11; // "Terminarz     "
    QWidget *notesBar;              // its bar of note buttons, with the help button at the right
    QPushButton *AdvGlowButton46; // "Pomoc do programu"

    QWidget *AdvSmoothTabPager12; // "Szkoła               "
    QTabWidget *AdvOfficePager1;
    SchoolPage *AdvOfficePager12;
    HeadmasterPage *AdvOfficePager13;
    QWidget *AdvOfficePage1;
    PupilsPage *AdvOfficePage2;

    QWidget *AdvSmoothTabPager13; // "Organizacyjne   "
    QTabWidget *AdvOfficePager4;
    QWidget *AdvOfficePager41;
    QWidget *AdvOfficePager42;
    QWidget *AdvOfficePager43;
    QTabWidget *AdvOfficePager5;
    QWidget *AdvOfficePager51;
    QWidget *AdvOfficePager52;
    QWidget *AdvOfficePage4;

    QWidget *AdvSmoothTabPage1; // "Dokumenty    "
    QWidget *AdvSmoothTabPage2; // "Moje dokumenty     "
    QLabel *Label16;

    QWidget *AdvSmoothTabPage3; // "Biblioteka        "

    QWidget *AdvSmoothTabPage4; // "Opcje      "
    QTabWidget *AdvOfficePager2;
    QWidget *AdvOfficePager21;
    QTabWidget *AdvOfficePager3;
    QWidget *AdvOfficePager32;
    QWidget *AdvOfficePager31;
    QWidget *AdvOfficePage5;

    ConfirmDialog *AdvSmoothMessageDialog1;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildPages();
    void SetFolders(const QString &programFolder);
    void ApplyInstitutionType();
    void applyPreschoolWording();
    void FormCanResize();
    void showHelp();
    QList<DataSet *> dataSetsEditedInPlace() const;

    Application &m_app;
};

} // namespace Ferolin
