#pragma once

#include "particulars.h"

class QLabel;

namespace Ferolin {

class Application;

// The page "Dyrektor": the headmaster's particulars as the user saved
// them, and "Edytuj dane", which opens the headmaster dialog on the single row.
class HeadmasterPage : public ParticularsPage
{
    Q_OBJECT

public:
    HeadmasterPage(Application &app, QWidget *parent = nullptr);

    // Fills the five value labels from the current record of `tdyr`.
    void RefreshHeadmasterSummary() { refreshSummary(); }

    QLabel *AdvSmoothLabel30;
    QLabel *AdvSmoothLabel31;
    QLabel *AdvSmoothLabel33;
    QLabel *AdvSmoothLabel32;
    QLabel *AdvSmoothLabel34;
    QPushButton *AdvGlowButton4;
};

} // namespace Ferolin
