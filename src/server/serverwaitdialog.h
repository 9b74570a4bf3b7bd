#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace Ferolin {

class ServerCall;

// "Czekam na serwer…": shown over the window while a call to the server
// takes long, until the call ends or the user presses "Przerwij" (or Esc),
// which gives up on it. What the user typed stays in the window behind.
class ServerWaitDialog : public QDialog
{
    Q_OBJECT

public:
    ServerWaitDialog(ServerCall &call, QWidget *parent);

    QPushButton *interruptButton() const { return m_interrupt; }

    void reject() override;

private:
    ServerCall &m_call;
    QPushButton *m_interrupt;
};

// Every call to the server from the window's thread that runs as a
// ServerCall shows the dialog above once it has taken a moment; any other
// is watched (ServerWatch). The program's windows call this at start.
void showServerWaits();

} // namespace Ferolin
