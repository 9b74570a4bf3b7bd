/*
 * Holds a pager tab until its page is made, then hands the tab to that page. showEvent runs reach,
 * which is expected to end in place(). place swaps at once, unless it is called from within that
 * showEvent; then the page is shown inside the slot and takes the tab a turn later.
 */
#include "pageslot.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace Ferolin {

PageSlot::PageSlot(QTabWidget *pager, const QString &caption, std::function<void()> reach)
    : QWidget(pager)
    , m_pager(pager)
    , m_reach(std::move(reach))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    pager->addTab(this, caption);
}

void PageSlot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    // Set back to false when reach returns or throws, so only a place() reached from this show
    // waits a turn.
    const QScopedValueRollback showing(m_showing, true);
    m_reach();
}

void PageSlot::place(QWidget *page)
{
    if (!m_showing) {
        takeTab(page);
        return;
    }
    // The pager is in the middle of showing this slot: changing its tabs now
    // would pull the widget it is showing away under it.
    m_layout->addWidget(page);
    page->show();
    // The QPointer skips the swap if the page was deleted before the timer fired.
    QTimer::singleShot(0, this, [this, kept = QPointer<QWidget>(page)] {
        if (kept)
            takeTab(kept);
    });
}

void PageSlot::takeTab(QWidget *page)
{
    if (m_placed)
        return;
    m_placed = true;
    const int index = m_pager->indexOf(this);
    const bool current = m_pager->currentWidget() == this;
    const bool visible = m_pager->isTabVisible(index);
    // Inserting at the slot's index pushes the slot to index + 1, which is the tab removed below.
    m_pager->insertTab(index, page, m_pager->tabText(index));
    m_pager->setTabVisible(index, visible);
    if (current)
        m_pager->setCurrentIndex(index);
    m_pager->removeTab(index + 1);
    hide();
    deleteLater();
}

} // namespace Ferolin
