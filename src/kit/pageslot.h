#pragma once

#include <QWidget>

#include <functional>

class QTabWidget;
class QVBoxLayout;

namespace Ferolin {

// A page's tab in a pager, held for the page until it is made: a grid of a
// tab nobody opens costs the start nothing. The page is made when the tab is
// first shown, or when something asks for it (reach, through the page's
// registry entry so that whoever waits for the page hears of it); the page
// then takes the slot's place in the pager (caption, visibility, being the
// pager's current page) and the slot goes.
class PageSlot : public QWidget
{
    Q_OBJECT

public:
    // Adds the slot to the pager as a tab with the caption. reach makes the
    // page, which ends in place().
    PageSlot(QTabWidget *pager, const QString &caption, std::function<void()> reach);

    // Puts the page made for this slot in its place. While the pager shows
    // the slot the page is shown within it at once and takes the tab a turn
    // later, once the pager is done showing.
    void place(QWidget *page);

    // Whether the slot still holds the tab (no page took it yet).
    bool holdsTab() const { return !m_placed; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void takeTab(QWidget *page);

    QTabWidget *m_pager;
    std::function<void()> m_reach;
    QVBoxLayout *m_layout;
    bool m_showing = false;
    bool m_placed = false;
};

} // namespace Ferolin
