#include "windows.h"

#include "confirmdialog.h"
#include "dataset.h"
#include "emptylist.h"
#include "recorddialog.h"

namespace Ferolin {

bool Windows::confirm(const QString &question) const
{
    AdvSmoothMessageDialog1->setCaption(question);
    return AdvSmoothMessageDialog1->execute() == ResultYes;
}

bool Windows::confirmAndDelete(const QString &question, DataSet *dataSet) const
{
    if (refusedOnEmptyList(dataSet, ListAction::Delete) || !confirm(question))
        return false;
    dataSet->remove();
    return true;
}

} // namespace Ferolin
