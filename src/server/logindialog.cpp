#include "logindialog.h"

#include "datamodule.h"
#include "dberror.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ferolin {

LoginDialog::LoginDialog(DataModule &ndb, const QString &programFolder, const DatabaseLocation &location,
                         QWidget *parent)
    : QDialog(parent)
    , m_ndb(ndb)
    , m_programFolder(programFolder)
    , m_user(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_problem(new QLabel(this))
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
    m_problem->setObjectName(QStringLiteral("blad"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #b00020"));
    m_problem->hide();

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Zaloguj"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("zaloguj"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &LoginDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LoginDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Użytkownik:"), m_user);
    form->addRow(QStringLiteral("Hasło:"), m_password);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

void LoginDialog::accept()
{
    // The engine stores user names in capitals; the user types as they like.
    const ServerLogin login{m_user->text().trimmed().toUpper(), m_password->text()};
    try {
        m_ndb.setServerLogin(login);
        m_ndb.connectDatabases(m_programFolder);
    } catch (const DbError &error) {
        m_ndb.setServerLogin({});
        m_problem->setText(error.message());
        m_problem->show();
        m_password->clear();
        m_password->setFocus();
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
