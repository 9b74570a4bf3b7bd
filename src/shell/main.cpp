#include "application.h"
#include "firebirdenv.h"
#include "look.h"
#include "terminationsignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Ferolin::Firebird::restartWithUtf8FileNames(argv);
    Ferolin::quitOnTerminationSignals();
    Ferolin::Firebird::prepareEnvironment();
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferolin"));
    Ferolin::installPolishTranslations(qtApp);
    Ferolin::installLook(qtApp);

    Ferolin::Application app;
    // A logout or a shutdown ends the program as its close box does.
    Ferolin::setTerminationHandler([&app] {
        app.settleBeforeSignalledEnd();
        QCoreApplication::exit(0);
    });
    app.start();
    if (Ferolin::terminationRequested())
        return 0;
    return qtApp.exec();
}
