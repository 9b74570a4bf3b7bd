#pragma once

#include "reminderletters.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace Ferolin {

// "Upomnienia": the pupils with books overdue, each ticked, to choose whom
// the letters go to before they are printed.
class ReminderDialog : public QDialog
{
    Q_OBJECT

public:
    ReminderDialog(const QList<Reports::OverduePupil> &pupils, QWidget *parent = nullptr);

    // The keys (Reports::pupilKey) of the pupils ticked.
    QStringList chosenKeys() const;

    QListWidget *pupilList() const { return m_pupilList; }
    QPushButton *printButton() const { return m_printButton; }

private:
    void tickAll(bool ticked);
    void showChosen();

    QListWidget *m_pupilList;
    QPushButton *m_printButton; // "Drukuj"
};

} // namespace Ferolin
