#include "reportpainter.h"

#include "diskspace.h"

#include <QSaveFile>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cerrno>
#include <deque>

#include <unistd.h>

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
    // The glyphs were placed when the layout measured them, at its own
    // resolution: they are drawn from there, scaled to the device's.
    const qreal glyphX = xScale * 25.4 / TextMeasure::referenceDpi;
    const qreal glyphY = yScale * 25.4 / TextMeasure::referenceDpi;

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
    // The one black pen colours the text and draws the frames: the device
    // keeps one state for the whole page.
    painter.setPen(framePen);
    painter.setBrush(Qt::NoBrush);
    const QTransform sheet = painter.worldTransform();
    const QTransform glyphs = QTransform::fromScale(glyphX, glyphY) * sheet;

    // Fills, then texts, then frames: cells do not overlap, and a frame is
    // drawn after every fill and text as when each cell was drawn whole in
    // turn, so the page looks the same.
    for (const PlacedCell &cell : page.cells) {
        if (cell.filled)
            painter.fillRect(toDots(cell.rect), headingFill);
    }

    painter.setWorldTransform(glyphs);
    for (const PlacedCell &cell : page.cells) {
        if (cell.shaped.isEmpty())
            continue;
        const DeviceFont &font = fontFor(cell.style);
        const QRectF rect = toDots(cell.rect);
        if (cell.clipped) {
            painter.save();
            painter.setClipRect(QRectF(rect.left() / glyphX, rect.top() / glyphY, rect.width() / glyphX,
                                       rect.height() / glyphY),
                                Qt::IntersectClip);
        }
        const qreal innerLeft = rect.left() + cell.padding * xScale;
        const qreal innerWidth = rect.width() - 2 * cell.padding * xScale;
        const qreal lineHeight = cell.lineHeight * yScale;
        // The device's line is centred in the line the layout measured.
        const qreal baselineOffset = (lineHeight - font.metrics.height()) / 2 + font.metrics.ascent();
        for (int i = 0; i < cell.shaped.size(); ++i) {
            const ShapedLine &line = cell.shaped.at(i);
            if (!line.layout && line.glyphs.isEmpty())
                continue;
            qreal x = innerLeft;
            if (cell.alignment & (Qt::AlignHCenter | Qt::AlignRight)) {
                const qreal width = line.width * xScale;
                // A line too long for its cell shows its beginning.
                // A right-aligned line keeps a padding more where it has room: a
                // last glyph reaching past its advance ("ł" of "zł") would
                // otherwise touch the frame.
                if (width < innerWidth)
                    x += cell.alignment & Qt::AlignHCenter ? (innerWidth - width) / 2
                                                           : std::max(qreal(0), innerWidth - width - cell.padding * xScale);
            }
            const qreal baseline = cell.textTop * yScale + i * lineHeight + baselineOffset;
            if (line.layout) {
                const QTextLine shapedLine = line.layout->lineAt(0);
                shapedLine.draw(&painter, QPointF(x / glyphX, baseline / glyphY - shapedLine.ascent()));
            } else {
                painter.drawGlyphRun(QPointF(x / glyphX, baseline / glyphY), line.glyphs);
            }
        }
        if (cell.clipped)
            painter.restore();
    }
    painter.setWorldTransform(sheet);

    for (const PlacedCell &cell : page.cells) {
        if (cell.framed)
            painter.drawRect(toDots(cell.rect));
    }
    painter.restore();
}

namespace {

// The PDF's bytes straight to the file being saved, each write checked: the
// PDF writer itself goes on after a failed write, so the first failure's
// system error is kept and every later write refused.
class CheckedOutput : public QIODevice
{
public:
    explicit CheckedOutput(int handle)
        : m_handle(handle)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    int failure() const { return m_failure; }

    // Makes what was written reach the medium: a full disk may tell only now.
    bool sync()
    {
        if (m_failure == 0 && ::fsync(m_handle) != 0)
            m_failure = errno;
        return m_failure == 0;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 length) override
    {
        if (m_failure != 0)
            return -1;
        for (qint64 done = 0; done < length;) {
            const ssize_t written = ::write(m_handle, data + done, size_t(length - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                m_failure = written < 0 ? errno : ENOSPC;
                return -1;
            }
            done += written;
        }
        return length;
    }

private:
    int m_handle;
    int m_failure = 0;
};

} // namespace

QString writePdf(const LaidOutReport &report, const QString &fileName, const std::function<bool(int page)> &progress)
{
    const QString failed = QStringLiteral("Nie można zapisać pliku „%1”.").arg(fileName);
    // Written beside the chosen name and renamed over it only when whole: a
    // full disk, a failure or a stop never leaves a half-written file there,
    // nor takes away the file that was there before. Without a commit the
    // temporary file is removed.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed;
    CheckedOutput output(file.handle());
    const auto refused = [&]() {
        file.cancelWriting();
        if (!DiskSpace::isFullError(output.failure()))
            return failed;
        // Said once the unfinished file is gone, with the room it took back;
        // how big the whole file would have been is not known.
        file.commit();
        return failed + QLatin1Char(' ') + DiskSpace::fullMessage(fileName, 0);
    };
    {
        QPdfWriter writer(&output);
        writer.setPageLayout(report.definition().pageLayout());
        writer.setTitle(report.definition().name);
        writer.setCreator(QStringLiteral("Ferolin"));
        QPainter painter;
        if (!painter.begin(&writer))
            return refused();
        // A measure of this call's own: pages may be written on another
        // thread while the preview makes its pages.
        TextMeasure measure;
        for (int page = 0; page < report.pageCount(); ++page) {
            if (progress && !progress(page)) {
                painter.end();
                file.cancelWriting();
                return {};
            }
            if ((page > 0 && !writer.newPage()) || output.failure() != 0) {
                painter.end();
                return refused();
            }
            paintPage(painter, report.page(page, measure));
        }
        if (!painter.end() || output.failure() != 0)
            return refused();
    }
    if (!output.sync())
        return refused();
    if (!file.commit())
        return failed;
    return {};
}

} // namespace Ferolin::Reports
