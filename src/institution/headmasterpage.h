#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace Ferolin {

class Application;
class SummaryPanel;

// The page "Dyrektor": the headmaster's particulars as the user saved
// them, and "Edytuj dane", which opens the headmaster dialog on the single row.
class HeadmasterPage : public QWidget
{
    Q_OBJECT

public:
    HeadmasterPage(Application &app, QWidget *parent = nullptr);

    // Fills the five value labels from the current record of `tdyr`.
    void RefreshHeadmasterSummary();

    QLabel *AdvSmoothLabel30;
    QLabel *AdvSmoothLabel31;
    QLabel *AdvSmoothLabel33;
    QLabel *AdvSmoothLabel32;
    QLabel *AdvSmoothLabel34;
    QPushButton *AdvGlowButton4;

private:
    void editData();

    Application &m_app;
    SummaryPanel *m_summary;
};

} // namespace Ferolin
