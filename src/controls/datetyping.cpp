/*
 * Turns typed or pasted text into a day and an optional time, and filters a date picker's events
 * to give it the program's keyboard rules. install makes the filter a child of its picker, so it
 * lives and dies with it. eventFilter passes separators to separator and pastes to paste. A digit
 * widens the picker's range; Enter or losing focus narrows it back to the range that widenRange
 * saved.
 */
#include "datetyping.h"

#include "dataedits.h"

#include <QClipboard>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace Ferolin {

namespace {

bool isSeparator(QChar ch)
{
    return QStringView(u".-/, :").contains(ch);
}

QTime typedTime(const QString &text)
{
    // The hour has one or two digits, then ':' or '.', then two-digit minutes. An hour or minute
    // out of range, such as "25:00", still matches but gives an invalid QTime.
    static const QRegularExpression time(QStringLiteral(R"(^(\d{1,2})[:.](\d{2})$)"));
    const QRegularExpressionMatch match = time.match(text);
    return match.hasMatch() ? QTime(match.captured(1).toInt(), match.captured(2).toInt()) : QTime();
}

} // namespace

TypedMoment typedMoment(const QString &text)
{
    static const QRegularExpression dayFirst(QStringLiteral(R"(^(\d{1,2})[.\-/,](\d{1,2})[.\-/,](\d{4})(?:\s+(\S+))?$)"));
    static const QRegularExpression digits(QStringLiteral(R"(^(\d{2})(\d{2})(\d{4})(?:\s+(\S+))?$)"));
    static const QRegularExpression yearFirst(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[\sT]+(\d{1,2}:\d{2})(?::\d{2})?)?$)"));
    const QString trimmed = text.trimmed();
    // The day-first forms are tried before the ISO one. The eight-digit form reads day, month and
    // year in that order, so "01092020" gives 1 September 2020.
    for (const QRegularExpression *form : {&dayFirst, &digits}) {
        const QRegularExpressionMatch match = form->match(trimmed);
        if (match.hasMatch()) {
            const QTime time = !match.captured(4).isEmpty() ? typedTime(match.captured(4)) : QTime();
            // A time part that is not a time makes the whole text unreadable: "1.9.2020 8h" gives
            // an invalid date, not the day alone.
            if (!match.captured(4).isEmpty() && !time.isValid())
                return {};
            return {QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt()), time};
        }
    }
    const QRegularExpressionMatch match = yearFirst.match(trimmed);
    if (!match.hasMatch())
        return {};
    return {QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()),
            !match.captured(4).isEmpty() ? typedTime(match.captured(4)) : QTime()};
}

// ---------------------------------------------------------------------------

DateTyping::DateTyping(QDateTimeEdit *picker)
    : QObject(picker)
    , m_picker(picker)
{
}

void DateTyping::install(QDateTimeEdit *picker)
{
    // A picker that already has a filter as a direct child is left as it is, so installing twice
    // never doubles the key handling.
    if (picker->findChild<DateTyping *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    picker->installEventFilter(new DateTyping(picker));
}

bool DateTyping::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_picker)
        return false;
    if (event->type() == QEvent::FocusOut)
        restoreRange();
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->matches(QKeySequence::Paste)) {
        m_afterDigit = false;
        paste();
        return true;
    }
    // Shift and the keypad modifier are allowed, so a keypad '.' or a shifted ':' still counts as
    // a plain separator. Combinations with Ctrl or Alt pass through untouched.
    const bool plain = !(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (plain && key->text().size() == 1 && isSeparator(key->text().at(0)))
        return separator(key);
    m_afterDigit = plain && key->text().size() == 1 && key->text().at(0).isDigit();
    if (m_afterDigit)
        widenRange();
    else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        restoreRange();
    return false;
}

void DateTyping::widenRange()
{
    // The range is widened once per typing session, and only when the picker's range is narrower
    // than earliestDate..latestDate. The saved range is what restoreRange puts back.
    if (m_widened || (m_picker->minimumDate() <= earliestDate && m_picker->maximumDate() >= latestDate))
        return;
    m_minimum = m_picker->minimumDate();
    m_maximum = m_picker->maximumDate();
    m_widened = true;
    m_picker->setDateRange(std::min(m_minimum, earliestDate), std::max(m_maximum, latestDate));
}

void DateTyping::restoreRange()
{
    if (!m_widened)
        return;
    m_widened = false;
    // A day typed outside is brought to the nearest one allowed, as the
    // picker's arrows would.
    m_picker->setDateRange(m_minimum, m_maximum);
}

bool DateTyping::separator(QKeyEvent *event)
{
    // Qt would take a separator for Tab, which leaves the field after its
    // last part: the rest of a date would then be typed into the next field.
    event->accept();
    const bool finishedPart = m_afterDigit;
    m_afterDigit = false;
    // While the picker shows its special-value text (its value sits at the minimum), there are no
    // visible parts to move between, so the separator is swallowed.
    const bool shown = m_picker->specialValueText().isEmpty() || m_picker->dateTime() != m_picker->minimumDateTime();
    const auto *line = m_picker->findChild<QLineEdit *>();
    // A digit that completed a part leaves Qt on the next part with its text selected. Moving
    // again would skip a part, so "01." would land in the year.
    if (!shown || (finishedPart && line && line->hasSelectedText()))
        return true;
    const int next = m_picker->currentSectionIndex() + 1;
    if (next < m_picker->sectionCount()) {
        m_picker->setCurrentSectionIndex(next);
        m_picker->setSelectedSection(m_picker->sectionAt(next));
    }
    return true;
}

void DateTyping::paste()
{
    const TypedMoment typed = typedMoment(QGuiApplication::clipboard()->text());
    if (!typed.date.isValid() || typed.date < m_picker->minimumDate() || typed.date > m_picker->maximumDate())
        return;
    // The pasted time is used only when the picker shows time parts and the text had a time;
    // otherwise only the date is set.
    const bool withTime = m_picker->displayedSections() & QDateTimeEdit::TimeSections_Mask;
    if (withTime && typed.time.isValid())
        m_picker->setDateTime(QDateTime(typed.date, typed.time, m_picker->timeSpec()));
    else
        m_picker->setDate(typed.date);
    m_picker->setCurrentSectionIndex(0);
    m_picker->setSelectedSection(m_picker->sectionAt(0));
}

} // namespace Ferolin
