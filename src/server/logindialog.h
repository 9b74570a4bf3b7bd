#pragma once

#include "databaselocation.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ferolin {

class DataModule;
class PasswordStore;

// "Logowanie": the user name and password for an installation whose
// databases are on a server. OK connects the data module at once; a failure
// is shown in the dialog, which stays open with the user name kept, so that
// the user can try again or give up; the password is kept too when the
// server could not be reached (it was never asked), and emptied when the
// login was refused. The password lives in memory only: it is never written
// to a file, and the field is emptied as the dialog closes.
// "Zapamiętaj hasło" keeps it in the desktop's key store (PasswordStore),
// from which the next login fills it in for the user last remembered (whose
// name, no secret, the installation's settings keep). A desktop without a key
// store is said once, in the dialog, and the box is disabled.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    LoginDialog(DataModule &ndb, const QString &programFolder, const DatabaseLocation &location,
                QWidget *parent = nullptr);

    void accept() override;
    void reject() override;

    // Whether the key store has answered whether it is there.
    bool keyStoreChecked() const { return m_keyStoreChecked; }

Q_SIGNALS:
    // The key store answered the dialog's first question (and filled in the
    // remembered password, if it had one).
    void keyStoreAnswered();

private:
    void keyStoreMissing();
    void rememberLogin(const ServerLogin &login);

    DataModule &m_ndb;
    QString m_programFolder;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QCheckBox *m_remember;
    QLabel *m_keyStoreNote;
    QLabel *m_problem;
    PasswordStore *m_store;
    bool m_keyStoreChecked = false;
    bool m_keyStoreMissing = false;
    QString m_rememberedUser;
};

// Start-up's login: for a server installation in programFolder, asks with
// LoginDialog until the data module is connected or the user gives up;
// for an embedded one, does nothing. Returns false when the user gave up.
// Throws DbError when the installation's settings cannot be read.
bool logIn(DataModule &ndb, const QString &programFolder, QWidget *parent);

} // namespace Ferolin
