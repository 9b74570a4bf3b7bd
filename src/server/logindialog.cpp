#include "logindialog.h"

#include "datamodule.h"
#include "dberror.h"
#include "serverdialogparts.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace Ferolin {

LoginDialog::LoginDialog(DataModule &ndb, const QString &programFolder, const DatabaseLocation &location,
                         QWidget *parent)
    : QDialog(parent)
    , m_ndb(ndb)
    , m_programFolder(programFolder)
    , m_user(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_problem(ServerDialog::problemLine(this))
{
    setObjectName(QStringLiteral("Logowanie"));
    setWindowTitle(QStringLiteral("Logowanie"));
    setModal(true);

    auto *heading = new QLabel(QStringLiteral("Bazy danych tej instalacji są na serwerze %1 (port %2).\n"
                                              "Podaj swoją nazwę użytkownika i hasło.")
                                   .arg(location.host())
                                   .arg(location.port()),
                               this);
    heading->setObjectName(QStringLiteral("serwer"));
    m_user->setObjectName(QStringLiteral("uzytkownik"));
    m_user->setMaxLength(31);
    m_password->setObjectName(QStringLiteral("haslo"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Użytkownik:"), m_user);
    form->addRow(QStringLiteral("Hasło:"), m_password);
    ServerDialog::layOut(this, heading, form, m_problem, QStringLiteral("Zaloguj"), QStringLiteral("zaloguj"), 420);
}

void LoginDialog::accept()
{
    const ServerLogin login = ServerDialog::typedLogin(m_user, m_password);
    try {
        m_ndb.setServerLogin(login);
        m_ndb.connectDatabases(m_programFolder);
    } catch (const DbError &error) {
        m_ndb.setServerLogin({});
        m_problem->setText(error.message());
        m_problem->show();
        // A server out of reach said nothing of the login: it stays as typed
        // for the next try. A refused one is typed again.
        if (!error.status().has(NetworkCode::networkError)) {
            m_password->clear();
            m_password->setFocus();
        }
        return;
    }
    m_password->clear();
    QDialog::accept();
}

void LoginDialog::reject()
{
    m_password->clear();
    QDialog::reject();
}

bool logIn(DataModule &ndb, const QString &programFolder, QWidget *parent)
{
    const DatabaseLocation location = DatabaseLocation::read(programFolder);
    if (!location.isServer())
        return true;
    LoginDialog dialog(ndb, programFolder, location, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace Ferolin
