#pragma once

#include "schoolusers.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace Ferolin {

class Windows;

// The window in which a user is added ("Nowy użytkownik"), gets another role
// ("Zmiana roli") or a new password ("Nowe hasło"): only the fields the task
// needs. OK hands what was typed to the task; a refusal (the program's check
// or the server's) is shown in the window, which stays open with what was
// typed, passwords included, so that the user can correct it or give up.
class UserDialog : public QDialog
{
    Q_OBJECT

public:
    enum Field { Name = 1, Password = 2, RoleField = 4 };

    struct Values
    {
        QString name;
        QString password;
        QString repeated;
        Role role = Role::Biblioteka;
    };

    UserDialog(const QString &name, const QString &title, int fields, const std::function<void(const Values &)> &task,
               QWidget *parent = nullptr);

    void setValues(const QString &name, Role role);
    void accept() override;

private:
    std::function<void(const Values &)> m_task;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_repeated = nullptr;
    QComboBox *m_role = nullptr;
    QLabel *m_problem;
};

// "Użytkownicy" on the options tab, shown only to a DYREKTOR of a server
// installation: the school's users with their roles; adding one, changing a
// role, setting a new password, removing one (after the deletion question).
// Each change goes to the server at once (SchoolUsers), and the list is read
// again from it.
class UsersPage : public QWidget
{
    Q_OBJECT

public:
    explicit UsersPage(Windows &windows, QWidget *parent = nullptr);

    // Reads the list again from the server.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addUser();
    void changeRole();
    void setPassword();
    void removeUser();
    void takeOwnNewPassword(const QString &password);
    std::optional<SchoolUser> selected() const;
    // The school's users, managed with the logged-in user's login.
    std::unique_ptr<SchoolUsers> users() const;
    void select(const QString &name);

    Windows &m_windows;
    QTableWidget *m_list;
    QList<SchoolUser> m_users;
};

} // namespace Ferolin
