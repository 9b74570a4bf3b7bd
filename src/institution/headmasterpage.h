#pragma once

#include "particulars.h"

namespace Ferolin {

class Windows;

// The page "Dyrektor": the headmaster's particulars as the user saved
// them, and "Edytuj dane", which opens the headmaster dialog on the single row.
class HeadmasterPage : public ParticularsPage
{
    Q_OBJECT

public:
    HeadmasterPage(Windows &windows, QWidget *parent = nullptr);

    // Fills the five value labels from the current record of `tdyr`.
    void refreshHeadmasterSummary() { refreshSummary(); }

};

} // namespace Ferolin
