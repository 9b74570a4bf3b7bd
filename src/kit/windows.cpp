/*
 * Shared window helpers: the deletion question asked through the confirm dialog, and showing a
 * window tied above the main window.
 */
#include "windows.h"

#include "confirmdialog.h"
#include "dataset.h"
#include "emptylist.h"
#include "recorddialog.h"

#include <QWidget>
#include <QWindow>

namespace Ferolin {

bool Windows::confirm(const QString &question) const
{
    AdvSmoothMessageDialog1->setCaption(question);
    return AdvSmoothMessageDialog1->execute() == ResultYes;
}

bool Windows::confirmAndDelete(const QString &question, DataSet *dataSet) const
{
    // Checked first, so on an empty list no question is asked; the record is removed only after a
    // yes.
    if (refusedOnEmptyList(dataSet, ListAction::Delete) || !confirm(question))
        return false;
    dataSet->remove();
    return true;
}

void Windows::showAboveMainWindow(QWidget *window) const
{
    // winId creates the native windows, so windowHandle is not null when the transient parent is
    // set. Without a main window, the window is just shown.
    window->winId();
    if (mainWindow) {
        mainWindow->winId();
        window->windowHandle()->setTransientParent(mainWindow->windowHandle());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace Ferolin
