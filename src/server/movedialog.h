#pragma once

#include "databaselocation.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace Ferolin {

// "Przeniesienie na serwer": where an embedded installation's databases are
// to go (the server's host[:port] and the two names there) and who makes
// them. Checks what it can before anything goes to the network; a problem
// is said in the window, which stays open with what was typed.
class MoveDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MoveDialog(QWidget *parent = nullptr);

    DatabaseLocation target() const { return m_target; }
    ServerLogin login() const;

    void accept() override;
    void reject() override;

private:
    QLineEdit *m_server;
    QLineEdit *m_mainDatabase;
    QLineEdit *m_planDatabase;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLabel *m_problem;
    DatabaseLocation m_target;
};

} // namespace Ferolin
