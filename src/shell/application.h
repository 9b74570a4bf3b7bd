#pragma once

#include "windows.h"

#include <QDialog>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Ferolin {

class InstitutionTypeDialog;
class MainWindow;

// The application object: it runs start-up and owns every window of the
// program, each created once and kept until the end. As the window registry
// it gives the features the windows and the data module under their
// instance names.
class Application : public QObject, public Windows
{
    Q_OBJECT

public:
    // programFolder: the installation to work on, ending with a separator
    // (main passes the one chooseProgramFolder picks); empty for the folder
    // of the running executable.
    explicit Application(const QString &programFolder = {});
    ~Application() override;

    // Start-up up to the event loop: the data module, the dialogs' makers
    // (each dialog, and each page of the main window's inner tabs, is made
    // when first reached, or when the event loop is idle), the main window
    // (whose creation runs the databases' start), shown maximized.
    void start();
    // The dialogs not reached yet have all been made in the idle moments
    // after the main window showed.
    bool everyDialogMade() const { return m_idleMakes.empty(); }
    // Likewise the pages of the main window's inner tabs.
    bool everyPageMade() const;

    // The folder of the program's files, ending with a separator.
    QString programFolder() const override;

    void closeDatabases() override;
    void reopenDatabases() override;
    QString makeVerifiedBackup(const std::function<void(int percent, const QString &step)> &progress = {}) override;
    void stopBackup() override;
    bool compactDatabase() override;
    QString backupFolder() const override;

    // Brings the program to the user's eyes when it is started again: the
    // main window restored and raised, or the modal dialog in front of it.
    void bringToFront();

    // Before a termination signal (a logout, a shutdown) ends the event
    // loops, the close box's steps: an open dialog is cancelled, the
    // timetable window closed with its cell being edited kept, and what was
    // typed in place is stored (a refusal is written to stderr).
    void settleBeforeSignalledEnd();

    // From now on a termination signal settles as above and then ends the
    // event loops.
    void endOnTerminationSignals();

    // The windows the features reach live in the registry (Windows); these
    // two only the shell uses.
    OnDemand<InstitutionTypeDialog> Form20;
    MainWindow *Form1 = nullptr;

private:
    QString m_programFolder;
    // Every window, in the order of creation; destroyed in reverse, before
    // the data module their controls are bound to.
    std::vector<std::unique_ptr<QWidget>> m_ownedWindows;
    std::unique_ptr<DataModule> m_dataModule;

    // The dialogs not reached yet, made one a turn once the window shows.
    std::vector<std::function<void()>> m_idleMakes;

    template<typename Window>
    Window *keep(Window *window);
    template<typename Window, typename Make>
    void makeOnDemand(OnDemand<Window> &entry, Make make);
    void makeDialogsWhenIdle();
};

// Said once, at the start that took the other users' rights from the files of
// an installation made by an earlier version.
QString privateInstallationNotice(const QString &folder);

} // namespace Ferolin
