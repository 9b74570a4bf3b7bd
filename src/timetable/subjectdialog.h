#pragma once

#include "recorddialog.h"

namespace Ferolin {

class DataModule;
class DataLineEdit;

// The subject dialog `Form16`: the subject's name, bound to the current record
// of `qslprzedm`. "OK" applies the update; "Anuluj" (and Esc) drops the new or
// edited record and closes.
class SubjectDialog : public RecordDialog
{
    Q_OBJECT

public:
    explicit SubjectDialog(DataModule &ndb);

    DataLineEdit *nameEdit() const { return m_nameEdit; }

private:
    DataLineEdit *m_nameEdit;
};

} // namespace Ferolin
