#include "loansettings.h"

#include "datamodule.h"
#include "errorbox.h"
#include "loans.h"
#include "schoolsettings.h"
#include "windows.h"

#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Ferolin {

namespace {

constexpr int longestPeriod = 365;
} // namespace

int loanPeriodDays(Connection &db)
{
    const QVariant stored = SchoolSettings::value(db, SchoolSettings::loanPeriodDays);
    if (!stored.isValid())
        return Loans::defaultPeriodDays;
    bool ok = false;
    const int days = stored.toString().trimmed().toInt(&ok);
    // A value that makes no sense (typed into a former settings file by
    // hand, say) is not a period.
    return ok && days >= 1 && days <= longestPeriod ? days : Loans::defaultPeriodDays;
}

void setLoanPeriodDays(Connection &db, int days)
{
    SchoolSettings::setValues(db, {{SchoolSettings::loanPeriodDays, qBound(1, days, longestPeriod)}});
}

LoanOptionsPage::LoanOptionsPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("loanOptionsPage"));
    m_periodBox = new QSpinBox(this);
    m_periodBox->setObjectName(QStringLiteral("loanPeriodBox"));
    m_periodBox->setRange(1, longestPeriod);
    m_periodBox->setMaximumWidth(120);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Okres wypożyczenia (dni):"), m_periodBox);
    auto *hint = new QLabel(QStringLiteral("Od tylu dni liczony jest termin zwrotu proponowany przy wypożyczaniu. "
                                           "Termin można zmienić przy wypożyczeniu i później przyciskiem "
                                           "„Przedłuż” na stronie „Wypożyczenia”."),
                            this);
    hint->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addStretch();

    connect(m_periodBox, &QSpinBox::valueChanged, this,
            [this](int days) {
                // A period that cannot be stored does not hold: the box shows the one in force.
                if (!guard(QStringLiteral("Nie udało się zapisać okresu wypożyczenia."),
                           [&] { setLoanPeriodDays(*m_windows.ndb->ZConnection1, days); }))
                    showPeriod();
            });
    // Another computer set the school's period.
    connect(m_windows.ndb->changeNotifier(), &ChangeNotifier::tableChanged, this,
            [this](Connection *, const QString &table) {
                if (table == QLatin1String("USTAWIENIA") && isVisible())
                    showPeriod();
            });
}

void LoanOptionsPage::showPeriod()
{
    const QSignalBlocker quiet(m_periodBox);
    int days = Loans::defaultPeriodDays;
    // Without the databases the program has nothing to show (and says so
    // at start-up).
    if (!m_windows.ndb->ZConnection1->isConnected())
        return;
    if (guard(QStringLiteral("Nie udało się odczytać okresu wypożyczenia."),
              [&] { days = loanPeriodDays(*m_windows.ndb->ZConnection1); }))
        m_periodBox->setValue(days);
}

void LoanOptionsPage::showEvent(QShowEvent *event)
{
    showPeriod();
    QWidget::showEvent(event);
}

} // namespace Ferolin
