#include "application.h"

#include "backuppage.h"
#include "bookdialog.h"
#include "classdialog.h"
#include "conflictbox.h"
#include "controlerrors.h"
#include "datamodule.h"
#include "dictionarydialog.h"
#include "employeedialog.h"
#include "errorbox.h"
#include "headmasterdialog.h"
#include "installer.h"
#include "institutiontypedialog.h"
#include "lending.h"
#include "mainwindow.h"
#include "meetingdialog.h"
#include "notedialog.h"
#include "privatefiles.h"
#include "pupildialog.h"
#include "recoveredtext.h"
#include "recorddialog.h"
#include "renovationdialog.h"
#include "schooldialog.h"
#include "subjectdialog.h"
#include "terminationsignals.h"
#include "timetablewindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <iostream>

namespace Ferolin {

using Confirming = RecordDialog::Confirming;
using Cancelling = RecordDialog::Cancelling;

Application::Application(const QString &programFolder)
    : m_programFolder(programFolder)
{
    // What a bound control meets while handling the user's input goes to the
    // same error box as every handler's failure.
    ControlErrors::setHandler(
        [](const QString &headline, const std::exception &error) { showFailure(headline, error); });
    askAboutConflictsInPlace();
}

Application::~Application()
{
    // Windows first, newest first; the data module last. Closing its
    // datasets discards a record still being edited.
    while (!m_ownedWindows.empty())
        m_ownedWindows.pop_back();
    m_dataModule.reset();
    ControlErrors::setHandler({});
    ControlErrors::setConflictHandler({});
}

QString Application::programFolder() const
{
    if (!m_programFolder.isEmpty())
        return m_programFolder;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

void Application::bringToFront()
{
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = Form1;
    // Before start-up shows the main window there is nothing to bring.
    if (!window || !window->isVisible())
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void Application::settleBeforeSignalledEnd()
{
    const auto report = [](const QString &refusal) {
        std::cerr << "Ferolin: " << refusal.toLocal8Bit().constData() << std::endl;
    };
    // Open dialogs first, as their "Anuluj" would: what they were typing is
    // dropped, and no dialog's record is posted with the in-place edits.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<RecordDialog *>(window); dialog && dialog->isVisible())
            dialog->reject();
    }
    // The timetable as its close box leaves it: the cell being edited is
    // committed and written now, while its window and grid still exist.
    if (auto *timetable = static_cast<TimetableWindow *>(plan.made()); timetable && timetable->isVisible())
        timetable->closeAtSignalledEnd(report);
    if (Form1)
        Form1->storeInPlaceEdits(report);
}

void Application::endOnTerminationSignals()
{
    setTerminationHandler([this] {
        settleBeforeSignalledEnd();
        QCoreApplication::exit(0);
    });
}

void Application::closeDatabases()
{
    Form1->closeDatabases();
}

void Application::reopenDatabases()
{
    Form1->reopenDatabases();
}

QString Application::makeVerifiedBackup(const std::function<void(int percent, const QString &step)> &progress)
{
    return backupPage ? backupPage->createBackupAndWait(progress) : QString();
}

void Application::stopBackup()
{
    if (backupPage)
        backupPage->stopBackup();
}

bool Application::compactDatabase()
{
    return backupPage && backupPage->compactAndWait();
}

QString Application::backupFolder() const
{
    return backupPage ? backupPage->backupFolder() : QString();
}

bool Application::everyPageMade() const
{
    return !Form1 || Form1->everyPageMade();
}

QString privateInstallationNotice(const QString &folder)
{
    return QStringLiteral("Pliki programu w folderze „%1” (bazy danych, kopie zapasowe, dokumenty) mogli dotąd "
                          "odczytać inni użytkownicy tego komputera. Odtąd ma do nich dostęp tylko Twoje konto.")
        .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)));
}

template<typename Window>
Window *Application::keep(Window *window)
{
    m_ownedWindows.emplace_back(window);
    return window;
}

template<typename Window, typename Make>
void Application::makeOnDemand(OnDemand<Window> &entry, Make make)
{
    entry.setMaker([this, make] { return keep(make()); });
    m_idleMakes.push_back([&entry] { entry.get(); });
}

void Application::makeDialogsWhenIdle()
{
    // One window a turn of the event loop: the window answers in between.
    QTimer::singleShot(0, this, [this] {
        if (m_idleMakes.empty())
            return;
        const std::function<void()> make = m_idleMakes.front();
        m_idleMakes.erase(m_idleMakes.begin());
        make();
        makeDialogsWhenIdle();
    });
}

void Application::start()
{
    // 1. One taskbar entry, reading "Ferolin".
    QGuiApplication::setApplicationDisplayName(applicationTitle);

    // 2. The data module: nothing connected, nothing open yet.
    m_dataModule = std::make_unique<DataModule>();
    ndb = m_dataModule.get();

    // 3. The dialogs and windows, each made when first reached (opened, or
    // looked up by another window), else in the idle moments after the main
    // window shows, so that a first opening does not wait either.
    makeOnDemand(Tnotatka, [this] { return new NoteDialog(*this); });
    makeOnDemand(dyrek, [this] { return new HeadmasterDialog(*this); });
    makeOnDemand(szkola, [this] { return new SchoolDialog(*this); });
    makeOnDemand(Dial, [this] { return new DictionaryDialog(*ndb); });
    makeOnDemand(ksiazka, [this] { return new BookDialog(*this); });
    makeOnDemand(pracow, [this] { return new EmployeeDialog(*ndb); });
    makeOnDemand(uczn, [this] { return new PupilDialog(*ndb); });
    makeOnDemand(posiedz, [this] { return new MeetingDialog(*ndb); });
    makeOnDemand(remont, [this] { return new RenovationDialog(*ndb); });
    makeOnDemand(plan, [this] {
        // Reached before the timetable's tables opened in the turns after
        // the window showed: they open now.
        Form1->openWaitingDataSets();
        return new TimetableWindow(*this);
    });
    makeOnDemand(Form16, [this] { return new SubjectDialog(*ndb); });
    makeOnDemand(Form18, [this] { return new LendDialog(*this); });
    makeOnDemand(Form20, [this] { return new InstitutionTypeDialog(*this); });
    makeOnDemand(Form4, [this] { return new ClassDialog(*this); });

    // Installations made by earlier versions left their files to every user
    // of the computer; closed before the databases are opened or copied.
    const int madePrivate = PrivateFiles::makeInstallationPrivate(programFolder(), Setup::dataFolders);

    // 4. The main window; its creation handler connects the databases and
    // prepares every page. Other windows reach it as Form1 from the start.
    Form1 = keep(new MainWindow(*this));
    mainWindow = Form1;
    Form1->formCreate();

    // 5. The main window, maximized. The event loop is the caller's. It
    // starts as large as the screen's working area too, for a desktop whose
    // window manager does not honour the request (the pages are laid out for
    // 1366×768 and larger, not for the window's natural size).
    if (const QScreen *screen = Form1->screen())
        Form1->resize(screen->availableGeometry().size());
    Form1->showMaximized();
    if (madePrivate > 0)
        showMessage(privateInstallationNotice(programFolder()));
    // Text the last end could not store, kept for the user.
    if (const QString recovered = RecoveredText::takeStartNotice(programFolder()); !recovered.isEmpty())
        showMessage(recovered);

    Form1->makePagesWhenIdle();
    makeDialogsWhenIdle();

    // Once the window shows: the reminder, when the last backup is old.
    QTimer::singleShot(0, backupPage, [this] {
        if (Form1->makesBackups())
            backupPage->remindIfDue();
    });
}

} // namespace Ferolin
