#include "loansettings.h"

#include "errorbox.h"
#include "loans.h"
#include "settingsfile.h"
#include "windows.h"

#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Ferolin {

namespace {

constexpr int longestPeriod = 365;
const QString periodKey = QStringLiteral("okresWypozyczeniaDni");

QString settingsFile(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("ustawienia-biblioteki.ini"));
}

} // namespace

int loanPeriodDays(const QString &programFolder)
{
    const QSettings ini(settingsFile(programFolder), QSettings::IniFormat);
    bool ok = false;
    const int days = ini.value(periodKey, Loans::defaultPeriodDays).toInt(&ok);
    // A value typed into the file by hand that makes no sense is not a period.
    return ok && days >= 1 && days <= longestPeriod ? days : Loans::defaultPeriodDays;
}

void setLoanPeriodDays(const QString &programFolder, int days)
{
    writeSettings(settingsFile(programFolder), {{periodKey, qBound(1, days, longestPeriod)}});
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
                if (!guard(QStringLiteral("Nie udało się zapisać okresu wypożyczenia."), [&] { setLoanPeriodDays(m_windows.programFolder(), days); })) {
                    const QSignalBlocker quiet(m_periodBox);
                    m_periodBox->setValue(loanPeriodDays(m_windows.programFolder()));
                }
            });
}

void LoanOptionsPage::showEvent(QShowEvent *event)
{
    const QSignalBlocker blocker(m_periodBox);
    m_periodBox->setValue(loanPeriodDays(m_windows.programFolder()));
    QWidget::showEvent(event);
}

} // namespace Ferolin
