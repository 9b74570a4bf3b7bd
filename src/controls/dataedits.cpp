#include "dataedits.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QLocale>
#include <QRegularExpression>

namespace Ferolin {

namespace {

// The empty text is written as such, never as null: the data layer writes a
// null QString as NULL.
QString nonNullText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The day that stands for "no date" in the pickers: before any real one.
QDate nullDate()
{
    return QDate(100, 1, 1);
}

// The system's short format, but with the whole year: a two-digit year can
// neither be typed nor shown unambiguously.
QString withFullYear(QString format)
{
    static const QRegularExpression years(QStringLiteral("y+"));
    return format.replace(years, QStringLiteral("yyyy"));
}

// What the pickers show for a null value; a blank, as the special value text
// must not be empty to be used.
const QString blank = QStringLiteral(" ");

void showTodaysPage(QCalendarWidget *calendar)
{
    const QDate today = QDate::currentDate();
    calendar->setCurrentPage(today.year(), today.month());
}

} // namespace

// ---------------------------------------------------------------------------

DataLineEdit::DataLineEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_binding(new DataBinding(this, [this](const QVariant &value) {
        setText(value.toString());
        setCursorPosition(0);
    }))
{
    connect(this, &QLineEdit::textChanged, m_binding,
            [this](const QString &text) { m_binding->write(nonNullText(text)); });
}

DataLineEdit::DataLineEdit(DataSource *source, const QString &column, QWidget *parent)
    : DataLineEdit(parent)
{
    m_binding->setColumn(column);
    m_binding->setDataSource(source);
}

// ---------------------------------------------------------------------------

DataMemo::DataMemo(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_binding(new DataBinding(this, [this](const QVariant &value) { setPlainText(value.toString()); }))
{
    connect(this, &QPlainTextEdit::textChanged, m_binding,
            [this] { m_binding->write(nonNullText(toPlainText())); });
}

DataMemo::DataMemo(DataSource *source, const QString &column, QWidget *parent)
    : DataMemo(parent)
{
    m_binding->setColumn(column);
    m_binding->setDataSource(source);
}

void DataMemo::setWordWrap(bool wrap)
{
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

bool DataMemo::wordWrap() const
{
    return lineWrapMode() != QPlainTextEdit::NoWrap;
}

// ---------------------------------------------------------------------------

DataDateEdit::DataDateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(withFullYear(QLocale().dateFormat(QLocale::ShortFormat)));
    setMinimumDate(nullDate());
    setSpecialValueText(blank);
    setDate(nullDate());
    calendarWidget()->installEventFilter(this);

    m_binding = new DataBinding(this, [this](const QVariant &value) {
        const QDate date = value.toDate();
        setDate(date.isValid() ? date : nullDate());
    });
    connect(this, &QDateEdit::dateChanged, m_binding, [this](QDate date) {
        m_binding->write(date == nullDate() ? QVariant() : QVariant(date));
    });
}

DataDateEdit::DataDateEdit(DataSource *source, const QString &column, QWidget *parent)
    : DataDateEdit(parent)
{
    m_binding->setColumn(column);
    m_binding->setDataSource(source);
}

bool DataDateEdit::isNull() const
{
    return date() == nullDate();
}

void DataDateEdit::stepBy(int steps)
{
    // Stepping from no date starts at today, not at the placeholder day.
    if (isNull())
        setDate(QDate::currentDate());
    else
        QDateEdit::stepBy(steps);
}

bool DataDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched == calendarWidget() && isNull())
        showTodaysPage(calendarWidget());
    return QDateEdit::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

DataDateTimeEdit::DataDateTimeEdit(QWidget *parent)
    : QDateTimeEdit(parent)
{
    setCalendarPopup(true);
    setTimeSpec(Qt::UTC);
    setDisplayFormat(withFullYear(QLocale().dateTimeFormat(QLocale::ShortFormat)));
    setMinimumDateTime(QDateTime(nullDate(), QTime(0, 0), Qt::UTC));
    setSpecialValueText(blank);
    setDateTime(minimumDateTime());
    calendarWidget()->installEventFilter(this);

    m_binding = new DataBinding(this, [this](const QVariant &value) { load(value); });
    connect(this, &QDateTimeEdit::dateTimeChanged, m_binding, [this](const QDateTime &shown) { changed(shown); });
}

DataDateTimeEdit::DataDateTimeEdit(DataSource *source, const QString &column, QWidget *parent)
    : DataDateTimeEdit(parent)
{
    m_binding->setColumn(column);
    m_binding->setDataSource(source);
}

bool DataDateTimeEdit::isNull() const
{
    return dateTime() == minimumDateTime();
}

void DataDateTimeEdit::load(const QVariant &value)
{
    const QDateTime stored = value.toDateTime();
    if (!stored.isValid()) {
        setDateTime(minimumDateTime());
        return;
    }
    setDateTime(QDateTime(stored.date(), stored.time(), Qt::UTC));
}

void DataDateTimeEdit::changed(const QDateTime &shown)
{
    if (shown == minimumDateTime())
        m_binding->write(QVariant());
    else
        m_binding->write(QDateTime(shown.date(), shown.time(), Qt::UTC));
}

void DataDateTimeEdit::stepBy(int steps)
{
    if (isNull()) {
        const QDateTime now = QDateTime::currentDateTime();
        setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()), Qt::UTC));
    } else {
        QDateTimeEdit::stepBy(steps);
    }
}

bool DataDateTimeEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched == calendarWidget() && isNull())
        showTodaysPage(calendarWidget());
    return QDateTimeEdit::eventFilter(watched, event);
}

} // namespace Ferolin
