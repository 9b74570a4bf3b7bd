/*
 * Shows the due items as a headerless two-column list (when, what) under a caption strip. setItems
 * keeps a copy of the items and builds one line per item, storing the item's index in the line's
 * first column under Qt::UserRole. Activating a line looks that index up in the copy and emits
 * itemOpened with the stored item.
 */
#include "duepanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Ferolin {

DuePanel::DuePanel(QWidget *parent)
    : QFrame(parent)
    , m_heading(new QLabel(QStringLiteral("Najbliższe terminy"), this))
    , m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("duePanel"));
    m_heading->setObjectName(QStringLiteral("dueHeading"));
    m_heading->setProperty("role", QStringLiteral("captionStrip"));
    m_list->setObjectName(QStringLiteral("dueList"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Kiedy"), QStringLiteral("Co")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setStretchLastSection(true);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->setHeaderHidden(true);
    // The stored index ties the line to m_items; the range check turns away the placeholder line's
    // -1, so only real items are ever emitted.
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *line) {
        const int index = line->data(0, Qt::UserRole).toInt();
        if (index >= 0 && index < m_items.size())
            emit itemOpened(m_items.at(index));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_heading);
    layout->addWidget(m_list, 1);
}

void DuePanel::setItems(const QList<DueItem> &items, const QDate &today)
{
    // The copy is replaced before the lines are rebuilt, so every index stored below points into
    // the same list.
    m_items = items;
    m_list->clear();
    // An empty list gets one disabled line with index -1 saying nothing is due within dueDays
    // days.
    if (items.isEmpty()) {
        auto *line = new QTreeWidgetItem(m_list, {QString(), QStringLiteral("Nic w najbliższych %1 dniach").arg(dueDays)});
        line->setData(0, Qt::UserRole, -1);
        line->setFlags(Qt::NoItemFlags);
        return;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        const DueItem &item = items.at(i);
        auto *line = new QTreeWidgetItem(m_list, {dueWhen(item.day, today), item.what});
        line->setData(0, Qt::UserRole, int(i));
        line->setToolTip(1, item.what);
        // Lines due today are bold in both columns.
        if (item.day == today) {
            QFont bold = line->font(0);
            bold.setBold(true);
            line->setFont(0, bold);
            line->setFont(1, bold);
        }
    }
}

} // namespace Ferolin
