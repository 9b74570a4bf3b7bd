/*
 * Reads and stores the school's loan period and loan limit in the shared school settings, and
 * shows both on an options page. The getters fall back to a default whenever the stored text is
 * missing, not a number or out of range; the setters clamp before storing. The page writes each
 * spin box's value as soon as it changes. It reads both values again when it is shown, when a
 * store fails, and when the settings table changes while it is visible. Signal blockers keep that
 * re-reading from being written back.
 */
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

// The longest loan period in days. The same bound limits the spin box, the parsing and the clamp
// on store.
constexpr int longestPeriod = 365;
// The largest limit of books a pupil may have out; 0 means no limit.
constexpr int largestLimit = 99;
} // namespace

// A missing setting gives the default. A stored one is read as trimmed text, so " 30 " reads as
// 30.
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
    // The value is clamped, not refused: 0 is stored as 1 and 500 as 365.
    SchoolSettings::setValues(db, {{SchoolSettings::loanPeriodDays, qBound(1, days, longestPeriod)}});
}

// With no stored value the text is empty, the parse fails and the result is 0, which means no
// limit.
int loanLimit(Connection &db)
{
    bool ok = false;
    const int books = SchoolSettings::value(db, SchoolSettings::loanLimit).toString().trimmed().toInt(&ok);
    // "100" or "-1" read as 0, so a stray value turns the limit off.
    return ok && books >= 0 && books <= largestLimit ? books : 0;
}

void setLoanLimit(Connection &db, int books)
{
    // Clamped like the period: 120 is stored as 99 and a negative count as 0.
    SchoolSettings::setValues(db, {{SchoolSettings::loanLimit, qBound(0, books, largestLimit)}});
}

LoanOptionsPage::LoanOptionsPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("loanOptionsPage"));
    m_periodBox = new QSpinBox(this);
    m_periodBox->setObjectName(QStringLiteral("loanPeriodBox"));
    // The box accepts exactly the range the setter stores, so the clamp only matters for other
    // callers.
    m_periodBox->setRange(1, longestPeriod);
    m_periodBox->setMaximumWidth(120);
    m_limitBox = new QSpinBox(this);
    m_limitBox->setObjectName(QStringLiteral("loanLimitBox"));
    m_limitBox->setRange(0, largestLimit);
    // At its minimum of 0 the box shows "bez limitu" instead of the number.
    m_limitBox->setSpecialValueText(QStringLiteral("bez limitu"));
    m_limitBox->setMaximumWidth(120);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Okres wypożyczenia (dni):"), m_periodBox);
    form->addRow(QStringLiteral("Najwięcej książek u ucznia:"), m_limitBox);
    auto *hint = new QLabel(QStringLiteral("Od tylu dni liczony jest termin zwrotu proponowany przy wypożyczaniu. "
                                           "Termin można zmienić przy wypożyczeniu i później przyciskiem "
                                           "„Przedłuż” na stronie „Wypożyczenia”. Gdy uczeń ma już tyle "
                                           "książek, ile wynosi limit, albo przetrzymuje książkę po terminie, "
                                           "wypożyczalnia pyta, czy wypożyczyć mu następną."),
                            this);
    hint->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addStretch();

    // Every step of the box (each arrow click, each accepted keystroke) is stored at once.
    connect(m_periodBox, &QSpinBox::valueChanged, this,
            [this](int days) {
                // A period that cannot be stored does not hold: the box shows the one in force.
                if (!guard(QStringLiteral("Nie udało się zapisać okresu wypożyczenia."),
                           [&] { setLoanPeriodDays(*m_windows.ndb->ZConnection1, days); }))
                    showPeriod();
            });
    // On a failed store, showPeriod puts both boxes back to the stored period and limit.
    connect(m_limitBox, &QSpinBox::valueChanged, this, [this](int books) {
        if (!guard(QStringLiteral("Nie udało się zapisać limitu książek."),
                   [&] { setLoanLimit(*m_windows.ndb->ZConnection1, books); }))
            showPeriod();
    });
    // Another computer set the school's period.
    connect(m_windows.ndb->changeNotifier(), &ChangeNotifier::tableChanged, this,
            [this](Connection *, const QString &table) {
                // A hidden page is not re-read here; showEvent reads it when it next appears.
                if (table == QLatin1String("USTAWIENIA") && isVisible())
                    showPeriod();
            });
}

void LoanOptionsPage::showPeriod()
{
    // While the boxes are set from the database, their valueChanged must not store the same values
    // again.
    const QSignalBlocker quiet(m_periodBox);
    int days = Loans::defaultPeriodDays;
    // Without the databases the program has nothing to show (and says so
    // at start-up).
    if (!m_windows.ndb->ZConnection1->isConnected())
        return;
    int limit = 0;
    const QSignalBlocker quietLimit(m_limitBox);
    // Both values are read before either box is set, so a failed read leaves both boxes unchanged.
    if (guard(QStringLiteral("Nie udało się odczytać okresu wypożyczenia."), [&] {
            days = loanPeriodDays(*m_windows.ndb->ZConnection1);
            limit = loanLimit(*m_windows.ndb->ZConnection1);
        })) {
        m_periodBox->setValue(days);
        m_limitBox->setValue(limit);
    }
}

void LoanOptionsPage::showEvent(QShowEvent *event)
{
    // The values are read before the base class handles the show, so the page appears with them in
    // place.
    showPeriod();
    QWidget::showEvent(event);
}

} // namespace Ferolin
