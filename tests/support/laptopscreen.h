#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryFile>

#include <memory>

// The usual laptop screen, 1366×768 at 96 dpi, for the offscreen platform:
// made before the QApplication, kept for as long as it lives. Null when the
// screen's description could not be written.
inline std::unique_ptr<QTemporaryFile> useLaptopScreen()
{
    auto screens = std::make_unique<QTemporaryFile>();
    if (!screens->open())
        return nullptr;
    screens->write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96}]})");
    screens->flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens->fileName()));
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    return screens;
}
