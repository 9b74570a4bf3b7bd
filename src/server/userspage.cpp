/*
 * Lists a school's server users with their roles, and adds, re-roles, re-passwords and removes
 * them. Each action opens a UserDialog with only the fields it needs and a task that runs on OK. A
 * DbError from the task is shown in the dialog, which stays open; success closes it and the page
 * reloads. Each operation makes a fresh SchoolUsers from the data module's location and current
 * login, so a changed own password is used at once. m_users holds the last list, row for row with
 * the table.
 */
#include "userspage.h"

#include "buttonbar.h"
#include "datamodule.h"
#include "dberror.h"
#include "passwordstore.h"
#include "serverdialogparts.h"
#include "windows.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Ferolin {

namespace {

// A masked field named so it can be found by object name.
QLineEdit *passwordEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

// fields is a bit mask of Name, Password and RoleField; a field left out stays null, and accept
// and setValues skip it.
UserDialog::UserDialog(const QString &name, const QString &title, int fields,
                       const std::function<void(const Values &)> &task, QWidget *parent)
    : QDialog(parent)
    , m_task(task)
    , m_problem(ServerDialog::problemLine(this))
{
    setObjectName(name);
    setWindowTitle(title);
    setModal(true);
    auto *form = new QFormLayout;
    if (fields & Name) {
        m_name = new QLineEdit(this);
        m_name->setObjectName(QStringLiteral("nazwa"));
        m_name->setMaxLength(31);
        form->addRow(QStringLiteral("Nazwa użytkownika:"), m_name);
    }
    if (fields & Password) {
        m_password = passwordEdit("haslo", this);
        m_repeated = passwordEdit("hasloPowtorzone", this);
        form->addRow(QStringLiteral("Hasło:"), m_password);
        form->addRow(QStringLiteral("Hasło jeszcze raz:"), m_repeated);
    }
    if (fields & RoleField) {
        m_role = new QComboBox(this);
        m_role->setObjectName(QStringLiteral("rola"));
        for (Role role : Roles::all())
            m_role->addItem(Roles::caption(role), int(role));
        // A new user starts with the Sekretariat role selected.
        m_role->setCurrentIndex(m_role->findData(int(Role::Sekretariat)));
        form->addRow(QStringLiteral("Rola:"), m_role);
    }
    ServerDialog::layOut(this, nullptr, form, m_problem, QStringLiteral("OK"), QStringLiteral("ok"), 420);
}

void UserDialog::setValues(const QString &name, Role role)
{
    // Each value is set only if the dialog has that field; the role dialog, for one, has no name
    // field.
    if (m_name)
        m_name->setText(name);
    if (m_role)
        m_role->setCurrentIndex(m_role->findData(int(role)));
}

void UserDialog::accept()
{
    Values values;
    // The name is trimmed here; its case is left to the task.
    if (m_name)
        values.name = m_name->text().trimmed();
    if (m_password) {
        values.password = m_password->text();
        values.repeated = m_repeated->text();
    }
    if (m_role)
        values.role = Role(m_role->currentData().toInt());
    try {
        // Only a DbError is caught here, and it keeps the dialog open with its message; the tasks
        // throw their own checks as DbError for that reason.
        m_task(values);
    } catch (const DbError &error) {
        ServerDialog::showProblem(this, m_problem, error.message());
        return;
    }
    QDialog::accept();
}

UsersPage::UsersPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
    , m_list(new QTableWidget(0, 2, this))
{
    setObjectName(QStringLiteral("Uzytkownicy"));
    m_list->setObjectName(QStringLiteral("listaUzytkownikow"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Użytkownik"), QStringLiteral("Rola")});
    // Names run to 31 letters; the role is one short word.
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    QPushButton *add = makeButton(QStringLiteral("dodajUzytkownika"), QStringLiteral("Dodaj użytkownika"), this);
    QPushButton *role = makeButton(QStringLiteral("zmienRole"), QStringLiteral("Zmień rolę"), this);
    QPushButton *password = makeButton(QStringLiteral("noweHaslo"), QStringLiteral("Nowe hasło"), this);
    QPushButton *remove = makeButton(QStringLiteral("usunUzytkownika"), QStringLiteral("Usuń"), this);
    connectGuarded(add, this, &UsersPage::addUser, QStringLiteral("Nie udało się dodać użytkownika."));
    connectGuarded(role, this, &UsersPage::changeRole, QStringLiteral("Nie udało się zmienić roli."));
    connectGuarded(password, this, &UsersPage::setPassword, QStringLiteral("Nie udało się ustawić hasła."));
    connectGuarded(remove, this, &UsersPage::removeUser, QStringLiteral("Nie udało się usunąć użytkownika."));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeButtonBar({add, role, password, remove}, this));
    layout->addWidget(m_list);
}

void UsersPage::showEvent(QShowEvent *event)
{
    // Reloaded each time the page is shown; a failure is reported with this text through guard.
    guard(QStringLiteral("Nie udało się odczytać listy użytkowników."), [this] { refresh(); });
    QWidget::showEvent(event);
}

std::unique_ptr<SchoolUsers> UsersPage::users() const
{
    const DataModule &ndb = *m_windows.ndb;
    // A new SchoolUsers for each call, using the login as it stands now.
    return std::make_unique<SchoolUsers>(ndb.location(), ndb.serverLogin());
}

void UsersPage::refresh()
{
    // The selection is kept by name, since rows may shift when the list is reloaded.
    const QString kept = selected() ? selected()->name : QString();
    m_users = users()->list();
    m_list->setRowCount(int(m_users.size()));
    for (int row = 0; row < m_users.size(); ++row) {
        m_list->setItem(row, 0, new QTableWidgetItem(m_users[row].name));
        m_list->setItem(row, 1, new QTableWidgetItem(Roles::caption(m_users[row].role)));
    }
    select(kept);
}

void UsersPage::select(const QString &name)
{
    for (int row = 0; row < m_users.size(); ++row) {
        if (m_users[row].name == name) {
            m_list->selectRow(row);
            return;
        }
    }
    // When the name is gone (a removed user, or nothing kept), the first row is selected; an empty
    // list selects nothing.
    if (!m_users.isEmpty())
        m_list->selectRow(0);
}

std::optional<SchoolUser> UsersPage::selected() const
{
    const int row = m_list->currentRow();
    // currentRow is -1 when there is no current row; the upper bound also covers a table out of
    // step with m_users.
    if (row < 0 || row >= m_users.size())
        return std::nullopt;
    // Returned by value, so it stays valid after refresh replaces m_users.
    return m_users[row];
}

void UsersPage::addUser()
{
    QString added;
    UserDialog dialog(QStringLiteral("NowyUzytkownik"), QStringLiteral("Nowy użytkownik"),
                      UserDialog::Name | UserDialog::Password | UserDialog::RoleField,
                      [&](const UserDialog::Values &values) {
                          if (const QString problem =
                                  SchoolUsers::newUserProblem(values.name, values.password, values.repeated);
                              !problem.isEmpty())
                              throw DbError(problem);
                          users()->add(values.name, values.password, values.role);
                          // Upper-cased to match the listed name, as the engine keeps user names
                          // in capitals.
                          added = values.name.toUpper();
                      },
                      window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    refresh();
    // refresh keeps the old selection; this then moves it to the new user.
    select(added);
}

void UsersPage::changeRole()
{
    const std::optional<SchoolUser> user = selected();
    if (!user)
        return;
    UserDialog dialog(QStringLiteral("ZmianaRoli"), QStringLiteral("Zmiana roli użytkownika %1").arg(user->name),
                      UserDialog::RoleField,
                      [&](const UserDialog::Values &values) { users()->changeRole(user->name, values.role); }, window());
    dialog.setValues(user->name, user->role);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void UsersPage::setPassword()
{
    const std::optional<SchoolUser> user = selected();
    if (!user)
        return;
    UserDialog dialog(QStringLiteral("NoweHaslo"), QStringLiteral("Nowe hasło użytkownika %1").arg(user->name),
                      UserDialog::Password,
                      [&](const UserDialog::Values &values) {
                          if (const QString problem = SchoolUsers::newPasswordProblem(values.password, values.repeated);
                              !problem.isEmpty())
                              throw DbError(problem);
                          users()->setPassword(user->name, values.password);
                          // Compared without case, since the listed name and the login's name may
                          // differ in case; only the user's own account touches the module's
                          // login.
                          if (user->name.compare(m_windows.ndb->serverLogin().user, Qt::CaseInsensitive) == 0)
                              takeOwnNewPassword(values.password);
                      },
                      window());
    // No refresh: the list shows no passwords.
    dialog.exec();
}

// The logged-in user's own password changed: this page (and a reconnection
// after the server was away) logs in with the new one from now on, and the
// key store keeps it in place of the old, if it kept that.
void UsersPage::takeOwnNewPassword(const QString &password)
{
    DataModule &ndb = *m_windows.ndb;
    ServerLogin login = ndb.serverLogin();
    login.password = password;
    ndb.setServerLogin(login);
    // Owned by the page and deleted after its answer. A found entry is overwritten with the new
    // password and the store is deleted on stored. notFound or unavailable delete it without
    // writing, so only a password already kept is replaced.
    auto *store = new PasswordStore(ndb.location(), this);
    connect(store, &PasswordStore::found, store,
            [store, login](const QString &, const QString &) { store->store(login.user, login.password); });
    for (auto answer : {&PasswordStore::notFound, &PasswordStore::unavailable})
        connect(store, answer, store, &QObject::deleteLater);
    connect(store, &PasswordStore::stored, store, &QObject::deleteLater);
    store->read(login.user);
}

void UsersPage::removeUser()
{
    const std::optional<SchoolUser> user = selected();
    if (!user)
        return;
    if (!m_windows.confirm(QStringLiteral("Czy na pewno usunąć użytkownika %1? Nie będzie mógł się już zalogować.")
                               .arg(user->name)))
        return;
    // After a confirmed removal, refresh finds the name gone and selects the first row.
    users()->remove(user->name);
    refresh();
}

} // namespace Ferolin
