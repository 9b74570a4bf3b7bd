/*
 * Refuses an edit or delete when the list is null, closed or empty. It shows a message naming the
 * action and returns true.
 */
#include "emptylist.h"

#include "dataset.h"
#include "errorbox.h"

namespace Ferolin {

bool refusedOnEmptyList(const DataSet *list, ListAction action)
{
    if (list && list->isActive() && !list->isEmpty())
        return false;
    showMessage(action == ListAction::Edit ? QStringLiteral("Lista jest pusta: nie ma czego edytować.")
                                           : QStringLiteral("Lista jest pusta: nie ma czego usunąć."));
    return true;
}

} // namespace Ferolin
