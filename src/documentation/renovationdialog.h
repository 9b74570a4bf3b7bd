#pragma once

#include "recorddialog.h"

namespace Ferolin {

class DataModule;

// The renovation dialog `remont`: the object, the planned date and cost, and
// the final date and cost of the current renovation of `tremont`. "OK"
// applies the update, "Anuluj" cancels it. Nothing typed is checked here:
// what a column cannot hold the database refuses.
class RenovationDialog : public RecordDialog
{
    Q_OBJECT

public:
    explicit RenovationDialog(DataModule &ndb);
};

} // namespace Ferolin
