#pragma once

#include "particulars.h"

class QLabel;

namespace Ferolin {

class Application;

// The page "Dane szkoły": the institution's particulars as the user saved
// them, and "Edytuj dane", which opens the school dialog on the single row.
class SchoolPage : public ParticularsPage
{
    Q_OBJECT

public:
    SchoolPage(Application &app, QWidget *parent = nullptr);

    // Fills the twelve value labels from the current record of `tszkola`.
    void RefreshSchoolSummary() { refreshSummary(); }

    QLabel *AdvSmoothLabel6;
    QLabel *AdvSmoothLabel7;
    QLabel *AdvSmoothLabel2;
    QLabel *AdvSmoothLabel4;
    QLabel *AdvSmoothLabel17;
    QLabel *AdvSmoothLabel18;
    QLabel *AdvSmoothLabel19;
    QLabel *AdvSmoothLabel20;
    QLabel *AdvSmoothLabel21;
    QLabel *AdvSmoothLabel22;
    QLabel *AdvSmoothLabel23;
    QLabel *AdvSmoothLabel24;
    QPushButton *AdvGlowButton1;
};

} // namespace Ferolin
