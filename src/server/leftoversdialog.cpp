/*
 * Offers to remove, for each server where an interrupted move left databases, those databases with
 * a login typed just for that. offerLeftoverRemoval runs one modal LeftoversDialog for each entry
 * of unfinishedMoves, one after another. accept tries removeUnfinishedMove. On success it closes
 * with a notice of what went. On failure it stays open, its heading rebuilt from a fresh
 * unfinishedMoves list. The accepted notices come back joined by line breaks.
 */
#include "leftoversdialog.h"

#include "dberror.h"
#include "serverdialogparts.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace Ferolin {

namespace {

QString headingText(const UnfinishedMove &move)
{
    // The heading is the move's notice followed by the instruction; it is built both in the
    // constructor and after a failed removal, so both read alike.
    return unfinishedMoveNotice(move)
           + QStringLiteral("\n\nMożesz usunąć je teraz: podaj login administratora serwera (np. SYSDBA) albo konta, "
                            "które przenosiło instalację. Hasło posłuży tylko do tego i nie zostanie zapamiętane.");
}

} // namespace

LeftoversDialog::LeftoversDialog(const QString &programFolder, const UnfinishedMove &move, QWidget *parent)
    : QDialog(parent)
    , m_programFolder(programFolder)
    , m_move(move)
    , m_heading(new QLabel(headingText(move), this))
    , m_user(new QLineEdit(QStringLiteral("SYSDBA"), this))
    , m_password(new QLineEdit(this))
    , m_problem(ServerDialog::problemLine(this))
{
    setObjectName(QStringLiteral("PozostalosciPrzenoszenia"));
    setWindowTitle(QStringLiteral("Bazy po przerwanym przenoszeniu"));
    setModal(true);
    m_heading->setObjectName(QStringLiteral("opis"));
    m_heading->setWordWrap(true);
    m_user->setObjectName(QStringLiteral("uzytkownik"));
    // The same 31-character limit as the user fields of the other server dialogs.
    m_user->setMaxLength(31);
    m_password->setObjectName(QStringLiteral("haslo"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Użytkownik serwera:"), m_user);
    form->addRow(QStringLiteral("Hasło:"), m_password);
    ServerDialog::layOut(this, m_heading, form, m_problem, QStringLiteral("Usuń bazy"), QStringLiteral("usun"), 520,
                         QStringLiteral("Nie teraz"), QStringLiteral("nieTeraz"));
    m_password->setFocus();
}

void LeftoversDialog::accept()
{
    const ServerLogin login = ServerDialog::typedLogin(m_user, m_password);
    // Emptied before the attempt, so the field loses the password whether the removal succeeds or
    // throws; login holds the only copy for the call.
    m_password->clear();
    try {
        removeUnfinishedMove(m_programFolder, m_move, login);
    } catch (const DbError &error) {
        // What the server keeps is named again, with why.
        for (const UnfinishedMove &move : unfinishedMoves(m_programFolder)) {
            // Matched on host and port only; when no entry matches, the heading keeps its old
            // text.
            if (move.host == m_move.host && move.port == m_move.port)
                m_heading->setText(headingText(move));
        }
        ServerDialog::showProblem(this, m_problem, error.message());
        m_password->setFocus();
        return;
    }
    QStringList names;
    // Example: databases "a" and "b" give „a”, „b” in the notice.
    for (const QString &name : std::as_const(m_move.databases))
        names << QStringLiteral("„%1”").arg(name);
    m_removed = QStringLiteral("Z serwera %1 (port %2) usunięto bazy danych pozostawione przez przerwane przenoszenie "
                               "instalacji: %3.")
                    .arg(m_move.host)
                    .arg(m_move.port)
                    .arg(names.join(QStringLiteral(", ")));
    QDialog::accept();
}

void LeftoversDialog::reject()
{
    m_password->clear();
    QDialog::reject();
}

QString offerLeftoverRemoval(const QString &programFolder, QWidget *parent)
{
    QStringList removed;
    for (const UnfinishedMove &move : unfinishedMoves(programFolder)) {
        // Each dialog runs to its end before the next opens; a rejected one adds nothing to the
        // result.
        LeftoversDialog dialog(programFolder, move, parent);
        if (dialog.exec() == QDialog::Accepted)
            removed << dialog.removedNotice();
    }
    // With no accepted dialog the list is empty and join gives an empty string, which the caller
    // reads as nothing removed.
    return removed.join(QLatin1Char('\n'));
}

} // namespace Ferolin
