// ferolin-helpdoc INPUT.md OUTPUT.pdf: prints the help text to an A4 PDF.

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: ferolin-helpdoc INPUT.md OUTPUT.pdf\n", stderr);
        return 2;
    }

    QFile input(args.at(1));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ferolin-helpdoc: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }

    QTextDocument document;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet(QStringLiteral("h1 { color: #1d4e74; } h2 { color: #1d4e74; } h3 { color: #2f6b95; }"));
    document.setMarkdown(QString::fromUtf8(input.readAll()));

    QPdfWriter writer(args.at(2));
    writer.setTitle(QStringLiteral("Ferolin — pomoc do programu"));
    writer.setCreator(QStringLiteral("Ferolin"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(6, 4, 6, 4),
                                     QPageLayout::Millimeter));
    // print() adds its own 2 cm margin and numbers the pages while the
    // document has no page size of its own.
    document.print(&writer);
    return QFile::exists(args.at(2)) ? 0 : 1;
}
