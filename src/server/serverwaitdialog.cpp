/*
 * Shows a modal waiting window for server calls that take long. showServerWaits starts ServerWatch
 * and gives ServerCall a display function. That function opens a ServerWaitDialog over the active
 * modal widget, or else the active window. The dialog accepts itself on the call's finished
 * signal, or interrupts the call when the user rejects it.
 */
#include "serverwaitdialog.h"

#include "errorbox.h"
#include "servercall.h"
#include "serverwatch.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ferolin {

ServerWaitDialog::ServerWaitDialog(ServerCall &call, QWidget *parent)
    : QDialog(parent)
    , m_call(call)
    , m_interrupt(new QPushButton(QStringLiteral("Przerwij"), this))
{
    setObjectName(QStringLiteral("czekamNaSerwer"));
    setWindowTitle(applicationTitle);
    setModal(true);
    // The server name is escaped because the label shows the bold markup as rich text.
    auto *headline = new QLabel(QStringLiteral("<b>Czekam na serwer %1…</b>").arg(call.server().toHtmlEscaped()), this);
    headline->setObjectName(QStringLiteral("naglowek"));
    auto *text = new QLabel(QStringLiteral("Serwer baz danych nie odpowiada. Możesz zaczekać, aż odpowie, albo "
                                           "przerwać czekanie: to, co wpisano, zostanie w oknie i będzie można "
                                           "zapisać to ponownie."),
                            this);
    text->setWordWrap(true);
    m_interrupt->setObjectName(QStringLiteral("przerwij"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_interrupt, QDialogButtonBox::RejectRole);
    // The button and Esc both go through reject, which interrupts the call before closing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(headline);
    layout->addWidget(text);
    layout->addWidget(buttons);
    setMinimumWidth(420);
    connect(&call, &ServerCall::finished, this, &QDialog::accept);
}

void ServerWaitDialog::reject()
{
    m_call.interrupt();
    QDialog::reject();
}

void showServerWaits()
{
    // A call the window's thread makes where it stands is cut free when its
    // server stops answering.
    ServerWatch::start();
    ServerCall::setDisplay([](ServerCall &call) {
        // Without widgets (a test of the data alone) the call is waited for
        // without a window.
        if (call.isFinished() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        // A modal widget is preferred, so the wait appears over the dialog the call came from.
        ServerWaitDialog dialog(call, QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                        : QApplication::activeWindow());
        dialog.exec();
    });
}

} // namespace Ferolin
