#pragma once

#include <QWidget>

class QLabel;

namespace Ferolin {

class Windows;

// "Baza danych" on the options tab: where this installation's databases are
// (in its folder, or on which server, port and under which names) and who is
// logged in. Read-only for now; moving an installation to a server will
// start here.
class DatabasePage : public QWidget
{
    Q_OBJECT

public:
    explicit DatabasePage(Windows &windows, QWidget *parent = nullptr);

    // Reads the installation's settings again.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Windows &m_windows;
    QLabel *m_mode;
    QLabel *m_host;
    QLabel *m_port;
    QLabel *m_mainDatabase;
    QLabel *m_planDatabase;
    QLabel *m_user;
};

} // namespace Ferolin
