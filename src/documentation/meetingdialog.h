#pragma once

#include "recorddialog.h"

namespace Ferolin {

class DataModule;

// The meeting dialog `posiedz`: the date and time of the current meeting of
// `tposiedz` and the matters on its agenda. "OK" applies the update,
// "Anuluj" cancels it.
class MeetingDialog : public RecordDialog
{
    Q_OBJECT

public:
    explicit MeetingDialog(DataModule &ndb);
};

} // namespace Ferolin
