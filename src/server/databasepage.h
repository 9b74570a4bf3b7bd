#pragma once

#include "databaselocation.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QThread;

namespace Ferolin {

class Windows;

// "Baza danych" on the options tab: where this installation's databases are
// (in its folder, or on which server, port and under which names) and who is
// logged in. An embedded installation moves to a server from here
// ("Przenieś na serwer…").
class DatabasePage : public QWidget
{
    Q_OBJECT

public:
    explicit DatabasePage(Windows &windows, QWidget *parent = nullptr);

    // Reads the installation's settings again.
    void refresh();

    // Asks where to ("Przeniesienie na serwer"), closes the databases and
    // moves them on another thread, the program's window live behind a
    // progress window; then opens the installation again, on the server
    // after a success, on its files after a failure (which is shown).
    void moveToServer();
    bool isBusy() const { return m_worker != nullptr; }

signals:
    // After a move, whether it succeeded; its messages shown.
    void moveFinished(bool moved);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void finishMove(const DatabaseLocation &target, const ServerLogin &login, const QString &error);

    Windows &m_windows;
    QLabel *m_mode;
    QLabel *m_host;
    QLabel *m_port;
    QLabel *m_mainDatabase;
    QLabel *m_planDatabase;
    QLabel *m_user;
    QPushButton *m_moveButton;
    QThread *m_worker = nullptr;
};

} // namespace Ferolin
