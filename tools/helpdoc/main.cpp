// ferolin-helpdoc INPUT.md OUTPUT.pdf: prints the help text to an A4 PDF.
// Pictures (![text](obrazy/name.png)) are read beside INPUT.md.

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>
#include <utility>

namespace {

// print() lays the document out in pixels of 96 per inch and keeps its own
// 2 cm margin on either side.
constexpr qreal layoutDpi = 96;
constexpr qreal printMarginMm = 20;

// Every picture the text names, shrunk to the text's width when wider. A
// picture that cannot be read is named and the help is not made: a PDF with a
// blank where the picture should be would ship unnoticed.
bool fitPictures(QTextDocument &document, qreal textWidth)
{
    bool allRead = true;
    // Changed once all are found: a new format may merge the fragments walked.
    QList<std::pair<int, QTextImageFormat>> shrunk;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.charFormat().isImageFormat())
                continue;
            QTextImageFormat picture = piece.charFormat().toImageFormat();
            const QImage image = document.resource(QTextDocument::ImageResource, QUrl(picture.name())).value<QImage>();
            if (image.isNull()) {
                std::fprintf(stderr, "ferolin-helpdoc: cannot read the picture %s\n",
                             qPrintable(document.baseUrl().resolved(QUrl(picture.name())).toLocalFile()));
                allRead = false;
                continue;
            }
            // Held by the document under the name the text gives: print()
            // lays out a copy, which keeps the resources but not the folder
            // they were read from.
            document.addResource(QTextDocument::ImageResource, QUrl(picture.name()), image);
            if (image.width() <= textWidth)
                continue;
            picture.setWidth(textWidth);
            picture.setHeight(textWidth * image.height() / image.width());
            // A picture is one character of the text.
            for (int at = piece.position(); at < piece.position() + piece.length(); ++at)
                shrunk.append({at, picture});
        }
    }
    for (const auto &[at, picture] : std::as_const(shrunk)) {
        QTextCursor cursor(&document);
        cursor.setPosition(at);
        cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture);
    }
    return allRead;
}

} // namespace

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
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(args.at(1)).absolutePath() + QLatin1Char('/')));
    document.setMarkdown(QString::fromUtf8(input.readAll()));

    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(6, 4, 6, 4),
                             QPageLayout::Millimeter);
    const qreal textWidthMm = layout.paintRect(QPageLayout::Millimeter).width() - 2 * printMarginMm;
    if (!fitPictures(document, textWidthMm / 25.4 * layoutDpi))
        return 1;

    QPdfWriter writer(args.at(2));
    writer.setTitle(QStringLiteral("Ferolin — pomoc do programu"));
    writer.setCreator(QStringLiteral("Ferolin"));
    writer.setPageLayout(layout);
    // print() adds its own 2 cm margin and numbers the pages while the
    // document has no page size of its own.
    document.print(&writer);
    return QFile::exists(args.at(2)) ? 0 : 1;
}
