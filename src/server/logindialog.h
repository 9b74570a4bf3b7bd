#pragma once

#include "databaselocation.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ferolin {

class DataModule;

// "Logowanie": the user name and password for an installation whose
// databases are on a server. OK connects the data module at once; a failure
// is shown in the dialog, which stays open with the user name kept, so that
// the user can try again or give up; the password is kept too when the
// server could not be reached (it was never asked), and emptied when the
// login was refused. The password lives in memory only: it is never written
// to a file, and the field is emptied as the dialog closes.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    LoginDialog(DataModule &ndb, const QString &programFolder, const DatabaseLocation &location,
                QWidget *parent = nullptr);

    void accept() override;
    void reject() override;

private:
    DataModule &m_ndb;
    QString m_programFolder;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLabel *m_problem;
};

// Start-up's login: for a server installation in programFolder, asks with
// LoginDialog until the data module is connected or the user gives up;
// for an embedded one, does nothing. Returns false when the user gave up.
// Throws DbError when the installation's settings cannot be read.
bool logIn(DataModule &ndb, const QString &programFolder, QWidget *parent);

} // namespace Ferolin
