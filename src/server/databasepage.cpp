/*
 * Shows where the installation's two databases live, either as files in the program folder or on a
 * Firebird server, and offers to move them to a server. refresh() reads the location again on
 * every show and fills read-only labels. moveToServer() closes the databases and runs the move on
 * a QThread that feeds a progress window through queued calls. When the thread finishes,
 * finishMove() runs on the page's thread to reopen the databases, report the outcome, refresh and
 * emit moveFinished. m_worker is non-null only while a move runs.
 */
#include "databasepage.h"

#include "databaselocation.h"
#include "datamodule.h"
#include "dberror.h"
#include "errorbox.h"
#include "movedialog.h"
#include "progresswindow.h"
#include "servermove.h"
#include "windows.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace Ferolin {

namespace {

// Values can be selected for copying and wrap, so long paths and error texts stay within the page.
QLabel *value(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

DatabasePage::DatabasePage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
    , m_mode(value("tryb", this))
    , m_host(value("serwer", this))
    , m_port(value("port", this))
    , m_mainDatabase(value("bazaGlowna", this))
    , m_planDatabase(value("bazaPlanow", this))
    , m_user(value("uzytkownik", this))
    , m_moveButton(new QPushButton(QStringLiteral("Przenieś na serwer…"), this))
{
    setObjectName(QStringLiteral("BazaDanych"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Sposób pracy:"), m_mode);
    form->addRow(QStringLiteral("Serwer:"), m_host);
    form->addRow(QStringLiteral("Port:"), m_port);
    form->addRow(QStringLiteral("Główna baza danych:"), m_mainDatabase);
    form->addRow(QStringLiteral("Baza planów lekcji:"), m_planDatabase);
    form->addRow(QStringLiteral("Zalogowany użytkownik:"), m_user);
    m_moveButton->setObjectName(QStringLiteral("przeniesNaSerwer"));
    m_moveButton->setToolTip(QStringLiteral("Przenosi obie bazy danych tej instalacji na serwer Firebird, aby "
                                            "mogło z nich korzystać kilka komputerów."));
    connect(m_moveButton, &QPushButton::clicked, this, &DatabasePage::moveToServer);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_moveButton);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addStretch();
}

void DatabasePage::showEvent(QShowEvent *event)
{
    refresh();
    QWidget::showEvent(event);
}

void DatabasePage::refresh()
{
    const QString folder = m_windows.programFolder();
    const QString dash = QStringLiteral("—");
    DatabaseLocation location;
    try {
        location = DatabaseLocation::read(folder);
    } catch (const DbError &error) {
        // An unreadable location leaves nothing to move: the button is hidden, the error takes the
        // mode row and the other rows show dashes.
        m_moveButton->hide();
        m_mode->setText(error.message());
        for (QLabel *label : {m_host, m_port, m_mainDatabase, m_planDatabase, m_user})
            label->setText(dash);
        return;
    }
    // The button appears only for a local installation and stays disabled while a move runs.
    m_moveButton->setVisible(!location.isServer());
    m_moveButton->setEnabled(!m_worker);
    if (!location.isServer()) {
        m_mode->setText(QStringLiteral("bazy danych w folderze instalacji (jeden komputer)"));
        m_host->setText(dash);
        m_port->setText(dash);
        // The folder is joined to the file name without adding a separator, so these paths are
        // right only when the folder ends in one.
        m_mainDatabase->setText(QDir::toNativeSeparators(folder + QStringLiteral("dyrdb.gdb")));
        m_planDatabase->setText(QDir::toNativeSeparators(folder + QStringLiteral("bazadyrplan.fdb")));
        m_user->setText(dash);
        return;
    }
    m_mode->setText(QStringLiteral("bazy danych na serwerze Firebird (wiele komputerów)"));
    m_host->setText(location.host());
    m_port->setText(QString::number(location.port()));
    m_mainDatabase->setText(location.mainDatabase());
    m_planDatabase->setText(location.planDatabase());
    // Without the data module, or with it disconnected, the user row reads nie zalogowano.
    const bool connected = m_windows.ndb && m_windows.ndb->ZConnection1->isConnected();
    m_user->setText(connected ? QStringLiteral("%1 (rola: %2)")
                                    .arg(m_windows.ndb->ZConnection1->sqlDatabase().userName(),
                                         Roles::caption(m_windows.ndb->role()))
                              : QStringLiteral("nie zalogowano"));
}

void DatabasePage::moveToServer()
{
    if (m_worker)
        return;
    QWidget *parent = m_windows.mainWindow ? m_windows.mainWindow : this;
    MoveDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Copied out of the dialog, because the thread and the finish handler outlive it.
    const DatabaseLocation target = dialog.target();
    const ServerLogin login = dialog.login();
    const QString headline = QStringLiteral("Nie udało się przenieść instalacji na serwer.");
    // The files are copied closed: nothing written meanwhile is left
    // behind, and a record being edited is posted first (or the move stops
    // here, with everything open as it was).
    if (!guard(headline, [this] { m_windows.closeDatabases(); }))
        return;

    auto *progress = new ProgressWindow(QStringLiteral("Przeniesienie na serwer"),
                                        QStringLiteral("Przenoszenie baz danych na serwer %1…").arg(target.host()),
                                        parent);
    progress->setObjectName(QStringLiteral("przenoszenie"));
    progress->show();
    // The QPointer turns null if the window is deleted, so later updates skip a window that is
    // gone.
    QPointer<ProgressWindow> shown(progress);
    // Runs on the worker thread: it posts the update to the window's thread and checks the pointer
    // again there, since the window may go between posting and running.
    const auto report = [shown](int percent, const QString &step) {
        QMetaObject::invokeMethod(
            shown, [shown, percent, step] { if (shown) shown->setProgress(percent, step); }, Qt::QueuedConnection);
    };
    // Shared by the worker and the finish handler. The worker writes it before the thread ends and
    // the handler reads it after finished, so the two never touch it at once.
    auto error = std::make_shared<QString>();
    const QString folder = m_windows.programFolder();
    m_worker = QThread::create([folder, target, login, report, error] {
        try {
            Ferolin::moveToServer(folder, target, login, report);
        } catch (const DbError &failure) {
            *error = failure.message();
        } catch (const std::exception &failure) {
            *error = QString::fromLocal8Bit(failure.what());
        }
    });
    m_moveButton->setEnabled(false);
    // finished comes from the worker thread, so with this page as receiver the handler is queued
    // to the page's thread. Deleting a window that is already gone does nothing.
    connect(m_worker, &QThread::finished, this, [this, shown, target, login, error] {
        m_worker->deleteLater();
        m_worker = nullptr;
        delete shown.data();
        finishMove(target, login, *error);
    });
    // Started only after finished is connected, so even a very short move reaches finishMove.
    m_worker->start();
}

void DatabasePage::finishMove(const DatabaseLocation &target, const ServerLogin &login, const QString &error)
{
    m_moveButton->setEnabled(true);
    const bool moved = error.isEmpty();
    // The server login is stored only after a successful move, and only when the data module
    // exists.
    if (moved && m_windows.ndb)
        m_windows.ndb->setServerLogin(login);
    // Opened again where the settings now point: the server after a move,
    // the folder's files otherwise.
    const bool reopened =
        guard(QStringLiteral("Nie udało się ponownie otworzyć baz danych."), [this] { m_windows.reopenDatabases(); });
    if (!moved) {
        showError(QStringLiteral("Nie udało się przenieść instalacji na serwer."), error);
    } else {
        // The text says whether the program already works on the server or needs a restart,
        // depending on whether reopening succeeded.
        showMessage(QStringLiteral("Instalację przeniesiono na serwer %1: bazy danych „%2” i „%3” mają te same tabele "
                                   "i tyle samo wierszy co pliki w folderze instalacji. %4\n\nPliki %5 i %6 w "
                                   "folderze instalacji pozostały bez zmian, ale program już z nich nie korzysta; "
                                   "usuń je, gdy upewnisz się, że praca na serwerze przebiega poprawnie.")
                        .arg(target.host(), target.mainDatabase(), target.planDatabase(),
                             reopened ? QStringLiteral("Program pracuje już na serwerze.")
                                      : QStringLiteral("Uruchom program ponownie, aby pracować na serwerze."),
                             QStringLiteral("dyrdb.gdb"), QStringLiteral("bazadyrplan.fdb")));
    }
    // Refreshed before the signal, so the page already shows the new location when listeners
    // react.
    refresh();
    emit moveFinished(moved);
}

} // namespace Ferolin
