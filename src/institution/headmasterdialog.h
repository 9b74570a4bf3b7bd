#pragma once

#include "particulars.h"

namespace Ferolin {

class Windows;

// The headmaster dialog `dyrek`: the headmaster's five particulars, bound to
// the single row of `tdyr`. "OK" posts the row and refreshes the summary on
// "Dyrektor"; "Anuluj" drops the change.
class HeadmasterDialog : public ParticularsDialog
{
    Q_OBJECT

public:
    explicit HeadmasterDialog(Windows &windows);
};

} // namespace Ferolin
