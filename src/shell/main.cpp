#include "application.h"
#include "backgroundread.h"
#include "backup.h"
#include "datamodule.h"
#include "errorbox.h"
#include "errorlog.h"
#include "firebirdenv.h"
#include "installationfolder.h"
#include "look.h"
#include "mainwindow.h"
#include "privatefiles.h"
#include "serverwaitdialog.h"
#include "singleinstance.h"
#include "startprobe.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QWindow>

#include <memory>

int main(int argc, char *argv[])
{
    // An installation holds personal data: what the program makes is private
    // whatever the umask.
    Ferolin::PrivateFiles::restrictNewFiles();
    Ferolin::Firebird::restartWithUtf8FileNames(argv);
    Ferolin::quitOnTerminationSignals();
    Ferolin::Firebird::prepareEnvironment();
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferolin"));
    // The task bar matches the window to the menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("pl.ferolin.Ferolin"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/ferolin.svg")));
    Ferolin::installPolishTranslations(qtApp);
    Ferolin::installLook(qtApp);
    // A server that stops answering holds up no window.
    Ferolin::showServerWaits();

    // Started from an installation folder the program works on it; started
    // from the menu (the package) or a build, on the user's ~/Ferolin.
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString programFolder = Ferolin::chooseProgramFolder(programDir, QDir::homePath());

    // Failures shown to the user are also written to ferolin.log in the folder.
    Ferolin::ErrorLog::start(programFolder);

    Ferolin::SingleInstance instance(programFolder);
    if (instance.claim() == Ferolin::SingleInstance::Start::HandedOver)
        return 0;

    // Before anything opens, copies or makes the databases: a restore the
    // program's end cut short is finished or undone, and what was found is
    // said (a folder whose data went missing is never made anew).
    if (const QString recovered = Ferolin::Backup::recoverInterruptedWork(programFolder); !recovered.isEmpty()) {
        Ferolin::showMessage(recovered);
        if (Ferolin::terminationRequested())
            return 0;
    }

    if (!Ferolin::isInstallation(programDir)) {
        // Making the databases takes a few seconds at the first start; say
        // what is going on.
        std::unique_ptr<QProgressDialog> making;
        if (Ferolin::needsNewInstallation(programFolder)) {
            making = std::make_unique<QProgressDialog>(
                QStringLiteral("Zakładanie folderu programu %1…").arg(QDir::toNativeSeparators(QDir::cleanPath(programFolder))),
                QString(), 0, 0);
            making->setWindowTitle(Ferolin::applicationTitle);
            making->setMinimumDuration(0);
            making->show();
            // The window system shows it a moment later; the work that
            // follows blocks, so wait for that moment (briefly).
            QElapsedTimer shown;
            shown.start();
            while (!making->windowHandle()->isExposed() && shown.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            making->repaint();
        }
        // Without its installation the program has nothing to work on.
        const bool ready = Ferolin::guard(QStringLiteral("Nie udało się założyć folderu programu."), [&] {
            const auto closeNotice = qScopeGuard([&] { making.reset(); });
            Ferolin::prepareUserInstallation(programFolder, programDir);
        });
        if (!ready)
            return 1;
        // A request to end that came while the folder was being made found
        // no event loop to end.
        if (Ferolin::terminationRequested())
            return 0;
    }

    Ferolin::Application app(programFolder);
    QObject::connect(&instance, &Ferolin::SingleInstance::activationRequested, &app,
                     &Ferolin::Application::bringToFront);
    // A logout or a shutdown ends the program as its close box does.
    app.endOnTerminationSignals();
    app.start();
    if (Ferolin::terminationRequested())
        return 0;
    if (Ferolin::StartProbe::requested()) {
        const auto readDone = [&app](Ferolin::BackgroundRead *(Ferolin::DataModule::*read)() const) {
            return [&app, read] { return !(app.ndb->*read)()->isReading(); };
        };
        Ferolin::StartProbe::watch(app.Form1, {{QStringLiteral("catalogue"), readDone(&Ferolin::DataModule::catalogueRead)},
                                               {QStringLiteral("pupils"), readDone(&Ferolin::DataModule::pupilsRead)}});
    }
    return qtApp.exec();
}
