#pragma once

#include "duedates.h"

#include <QFrame>

class QLabel;
class QTreeWidget;

namespace Ferolin {

// "Najbliższe terminy": what falls due in the coming two weeks, a line each,
// saying when and what. A double click (or Enter) on a line asks to go to it.
class DuePanel : public QFrame
{
    Q_OBJECT

public:
    explicit DuePanel(QWidget *parent = nullptr);

    void setItems(const QList<DueItem> &items, const QDate &today);
    QList<DueItem> items() const { return m_items; }

Q_SIGNALS:
    void itemOpened(const Ferolin::DueItem &item);

private:
    QLabel *m_heading;
    QTreeWidget *m_list;
    QList<DueItem> m_items;
};

} // namespace Ferolin
