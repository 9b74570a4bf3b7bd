/*
 * Logs a user in to a server installation, and keeps or forgets the password in the desktop key
 * store. The constructor fills in the user last remembered in the settings file and asks
 * PasswordStore for that user's password. Each of the three possible answers sets keyStoreChecked
 * and emits keyStoreAnswered. accept sets the login on the data module and connects it. Only after
 * a success does it call rememberLogin, which waits on the asynchronous store before writing the
 * remembered name. keyStoreMissingSaid is shared by every dialog in a run, so the note appears in
 * the first one only.
 */
#include "logindialog.h"

#include "datamodule.h"
#include "dberror.h"
#include "passwordstore.h"
#include "serverdialogparts.h"
#include "settingsfile.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

namespace Ferolin {

namespace {

// Key in the installation's INI settings holding the remembered user's name; an empty value means
// no one is remembered.
const QString rememberedUserKey = QStringLiteral("logowanie/zapamietany_uzytkownik");

// The desktop without a key store is said once in a run of the program.
bool keyStoreMissingSaid = false;

} // namespace

LoginDialog::LoginDialog(DataModule &ndb, const QString &programFolder, const DatabaseLocation &location,
                         QWidget *parent)
    : QDialog(parent)
    , m_ndb(ndb)
    , m_programFolder(programFolder)
    , m_user(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_remember(new QCheckBox(QStringLiteral("Zapamiętaj hasło"), this))
    , m_keyStoreNote(new QLabel(this))
    , m_problem(ServerDialog::problemLine(this))
    , m_store(new PasswordStore(location, this))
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
    m_remember->setObjectName(QStringLiteral("zapamietajHaslo"));
    m_keyStoreNote->setObjectName(QStringLiteral("magazynHasel"));
    m_keyStoreNote->setWordWrap(true);
    m_keyStoreNote->hide();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Użytkownik:"), m_user);
    form->addRow(QStringLiteral("Hasło:"), m_password);
    form->addRow(QString(), m_remember);
    form->addRow(m_keyStoreNote);
    ServerDialog::layOut(this, heading, form, m_problem, QStringLiteral("Zaloguj"), QStringLiteral("zaloguj"), 420);

    // The user remembered last, and the key store's answer: the password,
    // nothing, or that there is no key store on this desktop.
    m_rememberedUser =
        QSettings(DatabaseLocation::settingsFile(programFolder), QSettings::IniFormat).value(rememberedUserKey).toString();
    m_user->setText(m_rememberedUser);
    connect(m_store, &PasswordStore::found, this, [this](const QString &user, const QString &password) {
        // The stored password is used only if the user field still holds the same name (case
        // aside) and no password has been typed yet, since the answer may come after the user has
        // started typing.
        if (m_user->text().compare(user, Qt::CaseInsensitive) == 0 && m_password->text().isEmpty()) {
            m_password->setText(password);
            m_remember->setChecked(true);
        }
        m_keyStoreChecked = true;
        Q_EMIT keyStoreAnswered();
    });
    connect(m_store, &PasswordStore::notFound, this, [this] {
        m_keyStoreChecked = true;
        Q_EMIT keyStoreAnswered();
    });
    connect(m_store, &PasswordStore::unavailable, this, [this] {
        keyStoreMissing();
        m_keyStoreChecked = true;
        Q_EMIT keyStoreAnswered();
    });
    // Asked with the remembered name, which is empty when no one is remembered.
    m_store->read(m_rememberedUser);
}

void LoginDialog::keyStoreMissing()
{
    m_keyStoreMissing = true;
    // Later dialogs in the same run still uncheck and disable the box and carry the tooltip,
    // though only the first shows the note.
    m_remember->setChecked(false);
    m_remember->setEnabled(false);
    m_remember->setToolTip(PasswordStore::unavailableMessage());
    if (!keyStoreMissingSaid) {
        keyStoreMissingSaid = true;
        m_keyStoreNote->setText(PasswordStore::unavailableMessage());
        m_keyStoreNote->show();
        // fitHeight does nothing before the dialog is visible; an earlier answer just lets the
        // layout size the dialog with the note in it.
        ServerDialog::fitHeight(this);
    }
}

void LoginDialog::rememberLogin(const ServerLogin &login)
{
    // Nothing to do when the box is unchecked and no one was remembered; an unchecked box with a
    // remembered user means forgetting that user's password.
    if (m_keyStoreMissing || (!m_remember->isChecked() && m_rememberedUser.isEmpty()))
        return;
    // Waited for: the dialog, and the store with it, goes when it closes.
    QEventLoop answered;
    // The constructor's unavailable handler was connected earlier, so it runs first and sets
    // m_keyStoreMissing before this quit, and the check after exec sees it.
    connect(m_store, &PasswordStore::stored, &answered, &QEventLoop::quit);
    connect(m_store, &PasswordStore::unavailable, &answered, &QEventLoop::quit);
    if (m_remember->isChecked()) {
        m_store->store(login.user, login.password);
    } else {
        // The remembered user's entry is dropped, not the typed one: remembered ANNA, logged in as
        // JAN with the box unchecked, removes ANNA's password and clears the name.
        m_store->forget(m_rememberedUser);
    }
    answered.exec();
    if (m_keyStoreMissing)
        return;
    try {
        writeSettings(DatabaseLocation::settingsFile(m_programFolder),
                      {{rememberedUserKey, m_remember->isChecked() ? login.user : QString()}});
    } catch (const std::runtime_error &) {
        // Only the name to fill in next time is lost; the login stands.
    }
}

void LoginDialog::accept()
{
    const ServerLogin login = ServerDialog::typedLogin(m_user, m_password);
    try {
        // Set before connecting and cleared again on failure, so the module keeps no refused
        // login.
        m_ndb.setServerLogin(login);
        m_ndb.connectDatabases(m_programFolder);
    } catch (const DbError &error) {
        m_ndb.setServerLogin({});
        ServerDialog::showProblem(this, m_problem, error.message());
        // A server out of reach said nothing of the login: it stays as typed
        // for the next try. A refused one is typed again.
        if (!error.status().has(NetworkCode::networkError)) {
            m_password->clear();
            m_password->setFocus();
        }
        return;
    }
    // Remembered only after a successful connection, so a refused password is never stored.
    rememberLogin(login);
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
    // An embedded installation needs no login, so this counts as success.
    if (!location.isServer())
        return true;
    LoginDialog dialog(ndb, programFolder, location, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace Ferolin
