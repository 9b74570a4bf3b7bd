/*
 * Sets up the database client environment before the QApplication exists, then shows an empty
 * maximized window named Form1 and runs the event loop.
 */
#include "firebirdenv.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    Ferolin::Firebird::prepareEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferolin"));
    QMainWindow window;
    window.setObjectName(QStringLiteral("Form1"));
    window.setWindowTitle(QStringLiteral("Ferolin"));
    window.showMaximized();
    return app.exec();
}
