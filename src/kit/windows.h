#pragma once

#include <QList>
#include <QString>

class QDialog;
class QWidget;

namespace Ferolin {

class ConfirmDialog;
class DataModule;
class DataSet;

// Features' own windows, known here by name only: a feature dereferences the
// pointers of its own windows, and reaches another feature's window through a
// plain Qt type (QDialog) or a signal that the shell connects.
class BackupPage;
class BookDialog;
class ClassDialog;
class DiaryPage;
class DictionaryDialog;
class EmployeeDialog;
class HeadmasterDialog;
class HeadmasterPage;
class LendDialog;
class LibraryPage;
class MeetingDialog;
class NoteDialog;
class PupilDialog;
class RecordDialog;
class RenovationDialog;
class SchoolDialog;
class SchoolPage;
class StaffPage;

// The registry of the windows a feature may reach, filled by the shell as it
// creates them; every pointer carries its window's instance name. Features
// get it by reference at construction and look a window up only when they
// need it, so the order in which the shell creates windows does not matter
// to them.
class Windows
{
public:
    virtual ~Windows() = default;

    // The folder of the program's files, ending with a separator.
    virtual QString programFolder() const = 0;

    // The yes/no question before a deletion: true only for "Ok".
    bool confirm(const QString &question) const;
    // Asks, and on "Ok" deletes the dataset's current record. Returns whether
    // the user agreed; on an empty list it says there is nothing to delete
    // instead of asking, and returns false. The data layer's errors propagate
    // to the caller's guard.
    bool confirmAndDelete(const QString &question, DataSet *dataSet) const;

    // Shows a non-modal window above the main window, which stays usable: a
    // click on the main window does not hide it. Raised and activated.
    void showAboveMainWindow(QWidget *window) const;

    // Work on the database files themselves (restoring a backup): every
    // dataset closed and both connections ended, then connected and opened
    // again as at start-up, the pages refreshed. Closing posts every pending
    // record first: when the engine refuses one it throws with everything
    // still open. Reopening throws the data layer's errors.
    virtual void closeDatabases() {}
    virtual void reopenDatabases() {}

    // Before work that changes much at once (the school year's turn,
    // anonymising): a backup made now, verified, and waited for. Returns
    // its folder; empty when none was made (the reason has been shown), and
    // the work must not start then. backupFolder: where it will go.
    virtual QString makeVerifiedBackup() { return {}; }
    virtual QString backupFolder() const { return {}; }
    // The main database written anew, so that replaced text is gone from
    // its file (after anonymising): the databases closed meanwhile. Whether
    // it was done; a failure has been shown.
    virtual bool compactDatabase() { return false; }

    DataModule *ndb = nullptr;

    // The main window, as the parent of what a feature shows over it.
    QWidget *mainWindow = nullptr;
    ConfirmDialog *AdvSmoothMessageDialog1 = nullptr;

    // The diary.
    NoteDialog *Tnotatka = nullptr;
    DiaryPage *diaryPage = nullptr;

    // The school and the headmaster.
    HeadmasterDialog *dyrek = nullptr;
    SchoolDialog *szkola = nullptr;
    SchoolPage *schoolPage = nullptr;
    HeadmasterPage *headmasterPage = nullptr;

    // Classes and pupils.
    PupilDialog *uczn = nullptr;
    ClassDialog *Form4 = nullptr;

    // The staff register.
    EmployeeDialog *pracow = nullptr;
    StaffPage *staffPage = nullptr;

    // The council's meetings and the renovations.
    MeetingDialog *posiedz = nullptr;
    RenovationDialog *remont = nullptr;

    // Datasets that pages let the user type into in place, with no dialog
    // whose OK stores them; the main window stores what is pending in them
    // before the program ends. Features add theirs as they build their pages.
    QList<DataSet *> inPlaceDataSets;

    // The library.
    DictionaryDialog *Dial = nullptr;
    BookDialog *ksiazka = nullptr;
    LendDialog *Form18 = nullptr;
    LibraryPage *libraryPage = nullptr;

    // The subjects dialog.
    RecordDialog *Form16 = nullptr;

    // Backups, on the options tab.
    BackupPage *backupPage = nullptr;

    // The class timetable window, opened from the pupils page.
    QDialog *plan = nullptr;
};

} // namespace Ferolin
