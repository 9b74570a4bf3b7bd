#include "databasepage.h"

#include "databaselocation.h"
#include "datamodule.h"
#include "dberror.h"
#include "windows.h"

#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Ferolin {

namespace {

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
{
    setObjectName(QStringLiteral("BazaDanych"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Sposób pracy:"), m_mode);
    form->addRow(QStringLiteral("Serwer:"), m_host);
    form->addRow(QStringLiteral("Port:"), m_port);
    form->addRow(QStringLiteral("Główna baza danych:"), m_mainDatabase);
    form->addRow(QStringLiteral("Baza planów lekcji:"), m_planDatabase);
    form->addRow(QStringLiteral("Zalogowany użytkownik:"), m_user);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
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
        m_mode->setText(error.message());
        for (QLabel *label : {m_host, m_port, m_mainDatabase, m_planDatabase, m_user})
            label->setText(dash);
        return;
    }
    if (!location.isServer()) {
        m_mode->setText(QStringLiteral("bazy danych w folderze instalacji (jeden komputer)"));
        m_host->setText(dash);
        m_port->setText(dash);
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
    const bool connected = m_windows.ndb && m_windows.ndb->ZConnection1->isConnected();
    m_user->setText(connected ? QStringLiteral("%1 (rola: %2)")
                                    .arg(m_windows.ndb->ZConnection1->sqlDatabase().userName(),
                                         Roles::caption(m_windows.ndb->role()))
                              : QStringLiteral("nie zalogowano"));
}

} // namespace Ferolin
