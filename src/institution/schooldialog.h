#pragma once

#include "particulars.h"

namespace Ferolin {

class Windows;

// The school dialog `szkola`: the twelve particulars of the institution, bound
// to the single row of `tszkola`. "OK" posts the row and refreshes the
// summary on "Dane szkoły"; "Anuluj" drops the change.
class SchoolDialog : public ParticularsDialog
{
    Q_OBJECT

public:
    explicit SchoolDialog(Windows &windows);
};

} // namespace Ferolin
