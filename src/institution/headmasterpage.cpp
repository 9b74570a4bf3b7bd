#include "headmasterpage.h"

#include "application.h"
#include "buttonbar.h"
#include "datamodule.h"
#include "errorbox.h"
#include "headmasterdialog.h"
#include "summarypanel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ferolin {

HeadmasterPage::HeadmasterPage(Application &app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_summary(new SummaryPanel(this))
{
    setObjectName(QStringLiteral("AdvOfficePager13"));

    AdvSmoothLabel30 = m_summary->addWide(QStringLiteral("Imię"), QStringLiteral("imie"),
                                          QStringLiteral("AdvSmoothLabel30"));
    AdvSmoothLabel31 = m_summary->addWide(QStringLiteral("Nazwisko"), QStringLiteral("nazwisko"),
                                          QStringLiteral("AdvSmoothLabel31"));
    AdvSmoothLabel33 = m_summary->addWide(QStringLiteral("Adres zamieszkania"), QStringLiteral("adres"),
                                          QStringLiteral("AdvSmoothLabel33"));
    AdvSmoothLabel32 = m_summary->addWide(QStringLiteral("Telefon"), QStringLiteral("telefon"),
                                          QStringLiteral("AdvSmoothLabel32"));
    AdvSmoothLabel34 = m_summary->addWide(QStringLiteral("Email"), QStringLiteral("email"),
                                          QStringLiteral("AdvSmoothLabel34"));

    AdvGlowButton4 = makeButton(QStringLiteral("AdvGlowButton4"), QStringLiteral("Edytuj dane"), this);
    connect(AdvGlowButton4, &QPushButton::clicked, this, &HeadmasterPage::editData);

    QWidget *bar = makeButtonBar({AdvGlowButton4}, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *content = new QVBoxLayout;
    content->setContentsMargins(16, 16, 16, 16);
    content->addWidget(m_summary);
    content->addStretch();
    layout->addLayout(content, 1);
    layout->addWidget(bar);
}

void HeadmasterPage::RefreshHeadmasterSummary()
{
    m_summary->refresh(*m_app.ndb->tdyr);
}

void HeadmasterPage::editData()
{
    guard([this] {
        // On an empty table this starts the single row; an edit already
        // under way is left as it is.
        m_app.ndb->tdyr->edit();
        // "OK" posts and refreshes the summary, "Anuluj" cancels.
        m_app.dyrek->exec();
    });
}

} // namespace Ferolin
