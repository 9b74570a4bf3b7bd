#include "inplaceediting.h"

#include "dataedits.h"
#include "dataset.h"
#include "errorbox.h"
#include "servercall.h"
#include "windows.h"

#include <QFocusEvent>
#include <QWidget>

namespace Ferolin {

InPlaceEditing::InPlaceEditing(Windows &windows, DataSet *dataSet, QWidget *page)
    : QObject(page)
    , m_dataSet(dataSet)
    , m_page(page)
{
    if (!windows.inPlaceDataSets.contains(dataSet))
        windows.inPlaceDataSets.append(dataSet);
    page->installEventFilter(this);
}

void InPlaceEditing::watch(DataMemo *memo)
{
    memo->installEventFilter(this);
    memo->setEscapeDropsChanges(true);
}

void InPlaceEditing::settle()
{
    // Stored as a dialog's OK stores: see ServerCall::Offloaded.
    const ServerCall::Offloaded offloaded;
    if (m_dataSet->isEditing())
        m_dataSet->checkBrowseMode();
}

void InPlaceEditing::settleGuarded()
{
    guard(QStringLiteral("Nie udało się zapisać wpisanego tekstu."), [this] { settle(); });
}

bool InPlaceEditing::eventFilter(QObject *watched, QEvent *event)
{
    // Only while the main window is shown: as it closes it stores what is
    // pending itself, and as it is torn down nothing is left to store.
    const bool shown = m_page->window()->isVisible();
    if (watched == m_page) {
        if (event->type() == QEvent::Hide && !event->spontaneous() && shown)
            settleGuarded();
    } else if (event->type() == QEvent::FocusOut && shown) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            settleGuarded();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Ferolin
