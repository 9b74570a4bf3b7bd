/*
 * Shows a LaidOutReport in a scroll area as a column of white sheets on a dark background, scaled
 * by a zoom factor. The page size in pixels comes from the definition's millimetres and the
 * logical DPI. pageStep, one page plus a gap, drives the scroll ranges, page navigation and
 * painting alike. Pages are laid out on demand and kept in m_pages, only exposed sheets are
 * painted, and scrolling emits currentPageChanged when the page in view changes.
 */
#include "pageview.h"

#include "reportpainter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace Ferolin::Reports {

namespace {

// Space around and between the pages, in pixels.
constexpr int gap = 16;

} // namespace

PageView::PageView(const LaidOutReport *report, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_report(report)
{
    setObjectName(QStringLiteral("pageView"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    updateScrollBars();
}

QSizeF PageView::pageSizeAt(qreal zoom) const
{
    const QSizeF millimetres = m_report->definition().pageSize();
    // Millimetres to pixels: 297 mm at 96 dpi and zoom 1 gives 297 × 96 / 25.4 ≈ 1122.5 px, which
    // pageSizeInView rounds up to 1123, making pageStep 1139.
    return QSizeF(millimetres.width() * logicalDpiX() / 25.4 * zoom, millimetres.height() * logicalDpiY() / 25.4 * zoom);
}

QSize PageView::pageSizeInView() const
{
    const QSizeF size = pageSizeAt(m_zoom);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

int PageView::pageStep() const
{
    return pageSizeInView().height() + gap;
}

void PageView::setZoom(qreal zoom)
{
    zoom = std::clamp(zoom, 0.1, 5.0);
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    // Keep the same place of the same page in sight.
    const qreal position = (verticalScrollBar()->value() + 0.0) / pageStep();
    m_zoom = zoom;
    updateScrollBars();
    verticalScrollBar()->setValue(int(position * pageStep()));
    viewport()->update();
}

qreal PageView::fitWidthZoom() const
{
    const qreal width = pageSizeAt(1.0).width();
    // When the vertical bar is hidden, its width is subtracted as well, so the page still fits if
    // the new zoom brings the bar up; with no room yet, the current zoom is kept.
    const int room = viewport()->width() - 2 * gap - (verticalScrollBar()->isVisible() ? 0 : verticalScrollBar()->sizeHint().width());
    return room > 0 ? room / width : m_zoom;
}

qreal PageView::fitPageZoom() const
{
    const QSizeF size = pageSizeAt(1.0);
    const int roomX = viewport()->width() - 2 * gap;
    const int roomY = viewport()->height() - 2 * gap;
    if (roomX <= 0 || roomY <= 0)
        return m_zoom;
    return std::min(roomX / size.width(), roomY / size.height());
}

int PageView::currentPage() const
{
    // A page counts as current once its top is within a third of a step below the view's top: with
    // step 1139, value 760 gives (760 + 379) / 1139 = 1.
    const int page = (verticalScrollBar()->value() + pageStep() / 3) / pageStep();
    return std::clamp(page, 0, m_report->pageCount() - 1);
}

void PageView::showPage(int page)
{
    page = std::clamp(page, 0, m_report->pageCount() - 1);
    verticalScrollBar()->setValue(page * pageStep());
}

void PageView::updateScrollBars()
{
    const QSize page = pageSizeInView();
    // Each page plus one gap, plus the gap above the first page. The sum is taken in 64 bits and
    // capped at INT_MAX, because the scroll bar range is an int.
    const qint64 height = qint64(m_report->pageCount()) * pageStep() + gap;
    const int visibleHeight = viewport()->height();
    verticalScrollBar()->setRange(0, int(std::min<qint64>(std::max<qint64>(0, height - visibleHeight), INT_MAX)));
    verticalScrollBar()->setPageStep(visibleHeight);
    verticalScrollBar()->setSingleStep(std::max(1, page.height() / 20));
    const int width = page.width() + 2 * gap;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, page.width() / 20));
}

const Page &PageView::page(int index) const
{
    // The report lays out a page only when m_pages does not already hold it; m_pagesMade counts
    // each such layout.
    if (Page *made = m_pages.object(index))
        return *made;
    auto *made = new Page(m_report->page(index));
    ++m_pagesMade;
    m_pages.insert(index, made);
    return *made;
}

void PageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QSize size = pageSizeInView();
    const int left = std::max(gap, (viewport()->width() - size.width()) / 2) - horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    const QRect exposed = event->rect();

    // Painting starts at the first page that can reach the exposed area and stops at the first
    // sheet that starts below it.
    const int first = std::max(0, (top + exposed.top() - gap) / pageStep());
    for (int index = first; index < m_report->pageCount(); ++index) {
        const QRect sheet(left, gap + index * pageStep() - top, size.width(), size.height());
        if (sheet.top() > exposed.bottom())
            break;
        if (!sheet.intersects(exposed))
            continue;
        painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 60));
        painter.fillRect(sheet, Qt::white);
        // The clip and translation let paintPage draw in page coordinates without spilling onto
        // neighbouring sheets; restore clears them for the next sheet.
        painter.save();
        painter.setClipRect(sheet);
        painter.translate(sheet.topLeft());
        paintPage(painter, page(index), m_zoom);
        painter.restore();
    }
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void PageView::scrollContentsBy(int dx, int dy)
{
    QAbstractScrollArea::scrollContentsBy(dx, dy);
    // Repaints the whole viewport, because paintEvent places the sheets from the scroll bar
    // values.
    viewport()->update();
    const int page = currentPage();
    if (page != m_lastReportedPage) {
        m_lastReportedPage = page;
        Q_EMIT currentPageChanged(page);
    }
}

} // namespace Ferolin::Reports
