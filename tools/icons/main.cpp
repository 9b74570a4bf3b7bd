// ferolin-icons SVG FOLDER SIZE...: renders the program's icon into
// FOLDER/NxN/apps/<name>.png for each size, the layout of an icon theme.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

// Renders one SVG at each size given, scaling the whole drawing into a square image with a
// transparent background. Each image is saved as FOLDER/NxN/apps/NAME.png, where NAME is the SVG
// file's name without its extensions. Exit code 2 means bad arguments, including a size that is
// not a positive whole number, and 1 a file that cannot be read or written. Sizes before a bad one
// are already written by then.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3) {
        err << "Usage: ferolin-icons SVG FOLDER SIZE...\n";
        return 2;
    }

    QSvgRenderer renderer(args[0]);
    if (!renderer.isValid()) {
        err << "ferolin-icons: cannot read " << args[0] << '\n';
        return 1;
    }
    const QString name = QFileInfo(args[0]).completeBaseName();
    for (const QString &sizeText : args.mid(2)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size <= 0) {
            err << "ferolin-icons: not a size: " << sizeText << '\n';
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // Cleared first because QImage memory starts uninitialised, and the parts the icon does
        // not cover must stay transparent.
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(size);
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !image.save(file)) {
            err << "ferolin-icons: cannot write " << file << '\n';
            return 1;
        }
    }
    return 0;
}
