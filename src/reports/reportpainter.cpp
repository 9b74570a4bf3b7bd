#include "reportpainter.h"

#include <QSaveFile>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <deque>

namespace Ferolin::Reports {

namespace {

// A thin line, as thin as the device can draw it.
constexpr qreal frameWidth = 0.2;

struct DeviceFont
{
    TextStyle style;
    QFont font;
    QFontMetricsF metrics;
};

} // namespace

void paintPage(QPainter &painter, const Page &page, qreal zoom)
{
    QPaintDevice *device = painter.device();
    const qreal xScale = device->logicalDpiX() / 25.4 * zoom;
    const qreal yScale = device->logicalDpiY() / 25.4 * zoom;
    auto toDots = [&](const QRectF &rect) {
        return QRectF(rect.left() * xScale, rect.top() * yScale, rect.width() * xScale, rect.height() * yScale);
    };

    std::deque<DeviceFont> fonts;   // stays where it is as it grows
    auto fontFor = [&](const TextStyle &style) -> const DeviceFont & {
        for (const DeviceFont &known : fonts) {
            if (known.style == style)
                return known;
        }
        QFont font = reportFont(style);
        // The point size is turned into dots by the device itself.
        font.setPointSizeF(style.pointSize * zoom);
        fonts.push_back({style, font, QFontMetricsF(font, device)});
        return fonts.back();
    };

    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPen framePen(Qt::black);
    framePen.setWidthF(std::max(1.0, frameWidth * xScale));
    framePen.setJoinStyle(Qt::MiterJoin);
    const DeviceFont *current = nullptr;

    for (const PlacedCell &cell : page.cells) {
        const QRectF rect = toDots(cell.rect);
        if (cell.filled)
            painter.fillRect(rect, headingFill);

        if (!cell.lines.isEmpty()) {
            const DeviceFont &font = fontFor(cell.style);
            if (current != &font) {
                painter.setFont(font.font);
                painter.setPen(Qt::black);
                current = &font;
            }
            if (cell.clipped) {
                painter.save();
                painter.setClipRect(rect, Qt::IntersectClip);
            }
            const qreal innerLeft = rect.left() + cell.padding * xScale;
            const qreal innerWidth = rect.width() - 2 * cell.padding * xScale;
            const qreal lineHeight = cell.lineHeight * yScale;
            // The device's line is centred in the line the layout measured.
            const qreal baselineOffset = (lineHeight - font.metrics.height()) / 2 + font.metrics.ascent();
            for (int i = 0; i < cell.lines.size(); ++i) {
                const QString &line = cell.lines.at(i);
                if (line.isEmpty())
                    continue;
                qreal x = innerLeft;
                if (cell.alignment & (Qt::AlignHCenter | Qt::AlignRight)) {
                    const qreal width = font.metrics.horizontalAdvance(line);
                    // A line too long for its cell shows its beginning.
                    if (width < innerWidth)
                        x += cell.alignment & Qt::AlignHCenter ? (innerWidth - width) / 2 : innerWidth - width;
                }
                painter.drawText(QPointF(x, cell.textTop * yScale + i * lineHeight + baselineOffset), line);
            }
            if (cell.clipped)
                painter.restore();
        }

        if (cell.framed) {
            painter.setPen(framePen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect);
            painter.setPen(Qt::black);
        }
    }
    painter.restore();
}

QString writePdf(const LaidOutReport &report, const QString &fileName, const std::function<bool(int page)> &progress)
{
    const QString failed = QStringLiteral("Nie można zapisać pliku „%1”.").arg(fileName);
    // Written beside the chosen name and renamed over it only when whole: a
    // full disk, a failure or a stop never leaves a half-written file there,
    // nor takes away the file that was there before. Without a commit the
    // temporary file is removed.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return failed;
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(report.definition().pageLayout());
        writer.setTitle(report.definition().name);
        writer.setCreator(QStringLiteral("Ferolin"));
        QPainter painter;
        if (!painter.begin(&writer))
            return failed;
        for (int page = 0; page < report.pageCount(); ++page) {
            if (progress && !progress(page)) {
                painter.end();
                file.cancelWriting();
                return {};
            }
            if (page > 0 && !writer.newPage()) {
                painter.end();
                return failed;
            }
            paintPage(painter, report.page(page));
        }
        if (!painter.end())
            return failed;
    }
    if (!file.commit())
        return failed;
    return {};
}

} // namespace Ferolin::Reports
