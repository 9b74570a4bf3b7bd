#pragma once

#include "servermove.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace Ferolin {

// "Bazy po przerwanym przenoszeniu": names the databases a move cut short
// may have left on one server and offers to remove them now, as the
// server's administrator (or the login that made them). A refusal is said
// in the window, which stays open naming what is still there; "Nie teraz"
// leaves them named for the next start. The password serves this one
// removal: the field is emptied when it is tried and when the window closes.
class LeftoversDialog : public QDialog
{
    Q_OBJECT

public:
    LeftoversDialog(const QString &programFolder, const UnfinishedMove &move, QWidget *parent = nullptr);

    void accept() override;
    void reject() override;

    // What was removed, for start-up to say; empty until then.
    QString removedNotice() const { return m_removed; }

private:
    QString m_programFolder;
    UnfinishedMove m_move;
    QLabel *m_heading;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLabel *m_problem;
    QString m_removed;
};

// Start-up's offer: one window for each server a cut move left databases
// on. Returns what was removed, in words for the user (empty when nothing).
QString offerLeftoverRemoval(const QString &programFolder, QWidget *parent);

} // namespace Ferolin
