#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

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

// A window of the registry made the first time it is reached, by the maker
// the shell gives it: a dialog nobody opens costs the start nothing. It reads
// as the window's pointer.
template<typename Window>
class OnDemand
{
public:
    void setMaker(std::function<Window *()> maker) { m_maker = std::move(maker); }
    // The window, made now if it was not yet (null with no maker).
    Window *get() const
    {
        if (!m_window && m_maker) {
            m_window = m_maker();
            for (const auto &then : std::exchange(m_whenMade, {}))
                then(m_window);
        }
        return m_window;
    }
    // Runs then with the window once it is made (now, if it is), without
    // making it: for what follows the window's signals.
    void whenMade(std::function<void(Window *)> then) const
    {
        if (m_window)
            then(m_window);
        else
            m_whenMade.push_back(std::move(then));
    }
    Window *operator->() const { return get(); }
    operator Window *() const { return get(); }
    // As the window's own type, where the registry knows it by a base.
    template<typename Derived>
    explicit operator Derived *() const
    {
        return static_cast<Derived *>(get());
    }
    // The window if it was made, without making it.
    Window *made() const { return m_window; }

private:
    mutable Window *m_window = nullptr;
    std::function<Window *()> m_maker;
    mutable QList<std::function<void(Window *)>> m_whenMade;
};

// The registry of the windows a feature may reach, filled by the shell as it
// creates them (the dialogs when first reached); every pointer carries its
// window's instance name. Features get it by reference at construction and
// look a window up only when they need it, so the order in which the shell
// creates windows does not matter to them.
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
    // anonymising): a backup made now, verified, and waited for, the
    // window's events going on (the user's input only once its first step,
    // which counts the rows, is done). Returns its folder; empty when none
    // was made (the reason has been shown unless stopBackup() ended it), and
    // the work must not start then. progress hears how far it has got.
    // backupFolder: where it will go.
    virtual QString makeVerifiedBackup(const std::function<void(int percent, const QString &step)> &progress = {})
    {
        (void)progress;
        return {};
    }
    // Ends the backup makeVerifiedBackup waits for; nothing of it is left.
    virtual void stopBackup() {}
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
    OnDemand<NoteDialog> Tnotatka;
    DiaryPage *diaryPage = nullptr;

    // The school and the headmaster. The pages of the inner tabs are made
    // when first reached, as the dialogs are.
    OnDemand<HeadmasterDialog> dyrek;
    OnDemand<SchoolDialog> szkola;
    OnDemand<SchoolPage> schoolPage;
    OnDemand<HeadmasterPage> headmasterPage;

    // Classes and pupils.
    OnDemand<PupilDialog> uczn;
    OnDemand<ClassDialog> Form4;

    // The staff register.
    OnDemand<EmployeeDialog> pracow;
    OnDemand<StaffPage> staffPage;

    // The council's meetings and the renovations.
    OnDemand<MeetingDialog> posiedz;
    OnDemand<RenovationDialog> remont;

    // Datasets that pages let the user type into in place, with no dialog
    // whose OK stores them; the main window stores what is pending in them
    // before the program ends. Features add theirs as they build their pages.
    QList<DataSet *> inPlaceDataSets;

    // The library.
    OnDemand<DictionaryDialog> Dial;
    OnDemand<BookDialog> ksiazka;
    OnDemand<LendDialog> Form18;
    OnDemand<LibraryPage> libraryPage;

    // The subjects dialog.
    OnDemand<RecordDialog> Form16;

    // Backups, on the options tab.
    BackupPage *backupPage = nullptr;

    // The class timetable window, opened from the pupils page.
    OnDemand<QDialog> plan;
};

} // namespace Ferolin
