#pragma once

#include "particulars.h"

namespace Ferolin {

class Windows;

// The page "Dane szkoły": the institution's particulars as the user saved
// them, and "Edytuj dane", which opens the school dialog on the single row.
class SchoolPage : public ParticularsPage
{
    Q_OBJECT

public:
    SchoolPage(Windows &windows, QWidget *parent = nullptr);

    // Fills the twelve value labels from the current record of `tszkola`.
    void refreshSchoolSummary() { refreshSummary(); }

};

} // namespace Ferolin
