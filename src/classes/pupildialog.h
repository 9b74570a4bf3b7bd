#pragma once

#include "recorddialog.h"

namespace Ferolin {

class DataModule;

// The pupil dialog `uczn`: the pupil's surname and first name, in one text,
// bound to the current record of `quczniowie`. "OK" applies the update,
// "Anuluj" cancels it.
class PupilDialog : public RecordDialog
{
    Q_OBJECT

public:
    explicit PupilDialog(DataModule &ndb);
};

} // namespace Ferolin
