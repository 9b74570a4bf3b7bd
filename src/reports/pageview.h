#pragma once

#include "reportlayout.h"

#include <QAbstractScrollArea>
#include <QCache>

namespace Ferolin::Reports {

// The pages of a laid-out report one below the other, on a grey desk. Only
// the pages in sight are made and painted, so that the first of thousands
// shows at once.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit PageView(const LaidOutReport *report, QWidget *parent = nullptr);

    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    // The zoom at which a whole page's width, or the whole page, fits in sight.
    qreal fitWidthZoom() const;
    qreal fitPageZoom() const;

    // The page at the top of the view, counted from 0.
    int currentPage() const;
    void showPage(int page);

    // Painted page counter, for the tests that check pages are made lazily.
    int pagesMade() const { return m_pagesMade; }

Q_SIGNALS:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF pageSizeAt(qreal zoom) const;
    QSize pageSizeInView() const;
    int pageStep() const;
    void updateScrollBars();
    const Page &page(int index) const;

    const LaidOutReport *m_report;
    qreal m_zoom = 1.0;
    int m_lastReportedPage = -1;
    mutable QCache<int, Page> m_pages{32};
    mutable int m_pagesMade = 0;
};

} // namespace Ferolin::Reports
