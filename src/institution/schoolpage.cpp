#include "schoolpage.h"

#include "application.h"
#include "buttonbar.h"
#include "datamodule.h"
#include "errorbox.h"
#include "schooldialog.h"
#include "summarypanel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ferolin {

SchoolPage::SchoolPage(Application &app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_summary(new SummaryPanel(this))
{
    setObjectName(QStringLiteral("AdvOfficePager12"));

    AdvSmoothLabel6 = m_summary->addWide(QStringLiteral("Nazwa"), QStringLiteral("nazwa"),
                                         QStringLiteral("AdvSmoothLabel6"));
    AdvSmoothLabel7 = m_summary->addWide(QStringLiteral("Typ szkoły"), QStringLiteral("typ"),
                                         QStringLiteral("AdvSmoothLabel7"));
    AdvSmoothLabel2 = m_summary->addWide(QStringLiteral("Adres"), QStringLiteral("adres"),
                                         QStringLiteral("AdvSmoothLabel2"));
    auto row = m_summary->addThree(
        {QStringLiteral("Liczba sal lekcyjnych"), QStringLiteral("liczbasal"), QStringLiteral("AdvSmoothLabel4")},
        {QStringLiteral("Liczba pracowni"), QStringLiteral("liczbapracowni"), QStringLiteral("AdvSmoothLabel17")},
        {QStringLiteral("Liczba uczniów"), QStringLiteral("liczbauczn"), QStringLiteral("AdvSmoothLabel18")});
    AdvSmoothLabel4 = row[0];
    AdvSmoothLabel17 = row[1];
    AdvSmoothLabel18 = row[2];
    row = m_summary->addThree(
        {QStringLiteral("Liczba pracowników"), QStringLiteral("liczbaprac"), QStringLiteral("AdvSmoothLabel19")},
        {QStringLiteral("Liczba nauczycieli"), QStringLiteral("liczbanau"), QStringLiteral("AdvSmoothLabel20")},
        {QStringLiteral("Liczba zespołów klasowych"), QStringLiteral("liczbazesp"),
         QStringLiteral("AdvSmoothLabel21")});
    AdvSmoothLabel19 = row[0];
    AdvSmoothLabel20 = row[1];
    AdvSmoothLabel21 = row[2];
    row = m_summary->addThree({QStringLiteral("Telefon"), QStringLiteral("telefon"), QStringLiteral("AdvSmoothLabel22")},
                              {QStringLiteral("Fax"), QStringLiteral("fax"), QStringLiteral("AdvSmoothLabel23")},
                              {QStringLiteral("Email"), QStringLiteral("email"), QStringLiteral("AdvSmoothLabel24")});
    AdvSmoothLabel22 = row[0];
    AdvSmoothLabel23 = row[1];
    AdvSmoothLabel24 = row[2];

    AdvGlowButton1 = makeButton(QStringLiteral("AdvGlowButton1"), QStringLiteral("Edytuj dane"), this);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &SchoolPage::editData);

    QWidget *bar = makeButtonBar({AdvGlowButton1}, this);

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

void SchoolPage::RefreshSchoolSummary()
{
    m_summary->refresh(*m_app.ndb->tszkola);
}

void SchoolPage::editData()
{
    guard([this] {
        // On an empty table this starts the single row; an edit already
        // under way is left as it is.
        m_app.ndb->tszkola->edit();
        // "OK" posts and refreshes the summary, "Anuluj" cancels.
        m_app.szkola->exec();
    });
}

} // namespace Ferolin
