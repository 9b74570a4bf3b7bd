/*
 * Builds the parts the server dialogs share: the hidden red problem line and the vertical layout
 * with an OK and a cancel button. It also shows a problem, grows the dialog to fit it, and reads a
 * typed login.
 */
#include "serverdialogparts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ferolin::ServerDialog {

QLabel *problemLine(QWidget *parent)
{
    auto *problem = new QLabel(parent);
    problem->setObjectName(QStringLiteral("blad"));
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #b00020"));
    problem->hide();
    return problem;
}

void layOut(QDialog *dialog, QWidget *heading, QFormLayout *form, QLabel *problem, const QString &okText,
            const QString &okName, int minimumWidth, const QString &cancelText, const QString &cancelName)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(okName);
    // Default, so Enter in a field presses this button and reaches the dialog's accept.
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(cancelText, QDialogButtonBox::RejectRole);
    cancel->setObjectName(cancelName);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    auto *layout = new QVBoxLayout(dialog);
    // heading may be null, as UserDialog passes.
    if (heading)
        layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    dialog->setMinimumWidth(minimumWidth);
}

void showProblem(QDialog *dialog, QLabel *problem, const QString &text)
{
    problem->setText(text);
    problem->show();
    fitHeight(dialog);
}

void fitHeight(QDialog *dialog)
{
    // Before it is shown, the dialog takes its size from all it holds then.
    if (!dialog->isVisible())
        return;
    dialog->layout()->activate();
    // The height the layout needs at the current width, wrapped labels included; the dialog only
    // grows here, never shrinks.
    const int wanted = dialog->heightForWidth(dialog->width());
    if (wanted > dialog->height())
        dialog->resize(dialog->width(), wanted);
}

ServerLogin typedLogin(const QLineEdit *user, const QLineEdit *password)
{
    // Example: " anna " becomes "ANNA"; the password is taken exactly as typed, spaces included.
    return {user->text().trimmed().toUpper(), password->text()};
}

} // namespace Ferolin::ServerDialog
