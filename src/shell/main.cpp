#include "application.h"
#include "firebirdenv.h"
#include "look.h"
#include "terminationsignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Ferolin::quitOnTerminationSignals();
    Ferolin::Firebird::prepareEnvironment();
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferolin"));
    Ferolin::installPolishTranslations(qtApp);
    Ferolin::installLook(qtApp);

    Ferolin::Application app;
    app.start();
    if (Ferolin::terminationRequested())
        return 0;
    return qtApp.exec();
}
