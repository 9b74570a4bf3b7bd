/*
 * Collects the target server, the two database names and the login for moving an embedded
 * installation. accept runs three checks in turn: the server text and names, then the login, then
 * whether this login may make the move. It stops at the first problem and shows it while the
 * dialog stays open. Only when all three pass does the dialog close; the caller then reads target
 * and login.
 */
#include "movedialog.h"

#include "serverdialogparts.h"
#include "servermove.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace Ferolin {

namespace {

// Every field is owned by the dialog and named so it can be found by object name.
QLineEdit *field(const char *name, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

MoveDialog::MoveDialog(QWidget *parent)
    : QDialog(parent)
    , m_server(field("serwer", {}, this))
    , m_mainDatabase(field("bazaGlowna", QStringLiteral("ferolin_glowna"), this))
    , m_planDatabase(field("bazaPlanow", QStringLiteral("ferolin_plany"), this))
    , m_user(field("uzytkownik", {}, this))
    , m_password(field("haslo", {}, this))
    , m_problem(ServerDialog::problemLine(this))
{
    setObjectName(QStringLiteral("PrzeniesienieNaSerwer"));
    setWindowTitle(QStringLiteral("Przeniesienie na serwer"));
    setModal(true);

    auto *heading = new QLabel(
        QStringLiteral("Obie bazy danych tej instalacji zostaną skopiowane na serwer Firebird i porównane z "
                       "oryginałami; dopiero wtedy instalacja zacznie korzystać z serwera. Bazy na serwerze nie "
                       "mogą jeszcze istnieć. Pliki baz danych w folderze instalacji pozostaną bez zmian. Podany "
                       "użytkownik serwera zostanie dyrektorem szkoły i to on loguje się potem do programu."),
        this);
    heading->setWordWrap(true);
    m_server->setPlaceholderText(QStringLiteral("nazwa lub adres serwera, np. serwer.szkola.local:3050"));
    m_user->setMaxLength(31);
    m_password->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Serwer[:port]:"), m_server);
    form->addRow(QStringLiteral("Główna baza danych na serwerze:"), m_mainDatabase);
    form->addRow(QStringLiteral("Baza planów lekcji na serwerze:"), m_planDatabase);
    form->addRow(QStringLiteral("Użytkownik serwera:"), m_user);
    form->addRow(QStringLiteral("Hasło:"), m_password);
    ServerDialog::layOut(this, heading, form, m_problem, QStringLiteral("Przenieś"), QStringLiteral("przenies"), 480);
}

ServerLogin MoveDialog::login() const
{
    return ServerDialog::typedLogin(m_user, m_password);
}

void MoveDialog::accept()
{
    QString host;
    // Set to the default before parseServer runs, so port keeps that value if parseServer sets no
    // other.
    int port = DatabaseLocation::defaultPort;
    QString problem;
    if (DatabaseLocation::parseServer(m_server->text(), host, port, problem)) {
        // m_target is replaced only when the server text parses; names are trimmed so stray spaces
        // do not become part of them.
        m_target = DatabaseLocation::onServer(host, port, m_mainDatabase->text().trimmed(),
                                              m_planDatabase->text().trimmed());
        problem = m_target.problem();
    }
    // Each later check runs only when the earlier ones found nothing, so only the first problem is
    // shown.
    if (problem.isEmpty())
        problem = loginProblem(login());
    if (problem.isEmpty())
        problem = moverProblem(login());
    if (!problem.isEmpty()) {
        ServerDialog::showProblem(this, m_problem, problem);
        return;
    }
    QDialog::accept();
}

void MoveDialog::reject()
{
    // accept leaves the password in place, since the caller still reads login() after the dialog
    // closes.
    m_password->clear();
    QDialog::reject();
}

} // namespace Ferolin
