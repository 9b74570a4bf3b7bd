#include "dataedits.h"

#include "controlerrors.h"
#include "dateformat.h"
#include "datetyping.h"

#include "connection.h"
#include "dataset.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QSignalBlocker>
#include <QStyle>

namespace Ferolin {

namespace {

// The empty text is written as such, never as null: the data layer writes a
// null QString as NULL.
QString nonNullText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The day that stands for "no date" in the pickers: the day before the
// first real one.
QDate nullDate()
{
    return earliestDate.addDays(-1);
}

// What the pickers show for a null value; a blank, as the special value text
// must not be empty to be used.
const QString blank = QStringLiteral(" ");

// Over no date the calendar opens on today, not on the placeholder's page.
// Its signals are held back: only what the user then picks is a new value.
void startAtToday(QCalendarWidget *calendar)
{
    const QSignalBlocker quiet(calendar);
    calendar->setSelectedDate(QDate::currentDate());
}

// What a key does to a picker before the picker handles it.
enum class KeyStart { Nothing, FromToday, Clear };

KeyStart keyStart(const QKeyEvent *event, bool isNull, const QLineEdit *line)
{
    if (isNull && !event->text().isEmpty() && event->text().at(0).isDigit())
        return KeyStart::FromToday;
    const bool erase = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (!isNull && erase && line->hasSelectedText() && line->selectedText() == line->text())
        return KeyStart::Clear;
    return KeyStart::Nothing;
}

// Typing goes on from the first field (the day, in a Polish date) onwards.
void selectFirstSection(QDateTimeEdit *picker)
{
    picker->setCurrentSectionIndex(0);
    picker->setSelectedSection(picker->sectionAt(0));
}

} // namespace

// ---------------------------------------------------------------------------

void preparePopupCalendar(QCalendarWidget *calendar)
{
    calendar->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // The popup takes the width the calendar asked for when it was made,
    // before its day names were Polish.
    QFont heading = calendar->font();
    heading.setBold(true);
    const QFontMetrics metrics(heading);
    int widest = 0;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        widest = std::max(widest, metrics.horizontalAdvance(calendar->locale().dayName(day, QLocale::ShortFormat)));
    calendar->setMinimumWidth(std::max(calendar->sizeHint().width(), 7 * (widest + 14)));
}

void preparePicker(QDateTimeEdit *picker)
{
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(picker->displayedSections() & QDateTimeEdit::TimeSections_Mask ? dateTimeFormat()
                                                                                            : dateFormat());
    picker->setDateRange(earliestDate, latestDate);
    preparePopupCalendar(picker->calendarWidget());
    DateTyping::install(picker);
}

int textColumnLength(DataSet *dataSet, const QString &column)
{
    if (!dataSet || !dataSet->isActive() || column.isEmpty())
        return 0;
    try {
        return dataSet->connection()->textLengths(dataSet->writtenTable()).value(Connection::storedName(column), 0);
    } catch (const std::exception &) {
        return 0; // no limit rather than no typing; the database still checks
    }
}

int characterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return int(count);
}

SingleLineValidator::SingleLineValidator(int maxCharacters, QObject *parent)
    : QValidator(parent)
    , m_maxCharacters(maxCharacters)
{}

QValidator::State SingleLineValidator::validate(QString &text, int &cursor) const
{
    // The line as it may be stored, with the cursor moved along.
    QString line;
    line.reserve(text.size());
    int newCursor = 0;
    const auto keepUpTo = [&](qsizetype i) {
        if (i < cursor)
            newCursor = int(line.size());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            continue; // the Windows break's CR; its LF becomes the blank
        } else if (unit == u'\n' || unit == u'\r' || unit == u'\t' || unit == u'\v' || unit == u'\f'
                   || unit == QChar::LineSeparator || unit == QChar::ParagraphSeparator) {
            // A break of any kind, or a tab that a printout or a spreadsheet
            // would take for a column.
            line.append(u' ');
        } else if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            line.append(unit);
            line.append(text.at(++i));
        } else if (unit.isSurrogate()) {
            // Half a character (a cut-off pair) is no character at all.
        } else if (unit.category() == QChar::Other_Control) {
            // A NUL or an escape has no place in a stored line.
        } else {
            line.append(unit);
        }
        keepUpTo(i);
    }
    if (cursor >= text.size())
        newCursor = int(line.size());

    // Too long: the characters just before the cursor (the end of what was
    // typed or pasted) go first, then those at the end.
    int excess = characterCount(line) - m_maxCharacters;
    while (excess > 0 && !line.isEmpty()) {
        qsizetype at = newCursor > 0 ? newCursor : line.size();
        const qsizetype width = at >= 2 && line.at(at - 1).isLowSurrogate() && line.at(at - 2).isHighSurrogate() ? 2 : 1;
        line.remove(at - width, width);
        if (newCursor > 0)
            newCursor -= int(width);
        --excess;
    }
    text = line;
    cursor = newCursor;
    return Acceptable;
}

DataLineEdit::DataLineEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_validator(new SingleLineValidator(32767, this))
{
    setValidator(m_validator);
    m_binding = new DataBinding(this, [this](const QVariant &value) {
        limitToColumn();
        setText(value.toString());
        setCursorPosition(0);
    });
    connect(this, &QLineEdit::textChanged, m_binding,
            [this](const QString &text) { m_binding->write(nonNullText(text)); });
}

void DataLineEdit::setMaxLength(int characters)
{
    m_validator->setMaxCharacters(characters);
    // Room for as many characters outside the basic plane; the validator
    // cuts to the characters themselves.
    QLineEdit::setMaxLength(std::min(2 * characters, 32767));
}

int DataLineEdit::maxLength() const
{
    return m_validator->maxCharacters();
}

void DataLineEdit::limitToColumn()
{
    const int length = textColumnLength(m_binding->dataSet(), m_binding->column());
    // QLineEdit's own default when there is no limit.
    setMaxLength(length > 0 ? length : 32767);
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
{
    m_binding = new DataBinding(this, [this](const QVariant &value) {
        // The same text again (the record posted, another column changed)
        // keeps the cursor and the scrolling of a long text where they are.
        const QString text = value.toString();
        if (text != toPlainText())
            setPlainText(text);
    });
    connect(this, &QPlainTextEdit::textChanged, m_binding,
            [this] { m_binding->write(nonNullText(toPlainText())); });
}

DataMemo::DataMemo(DataSource *source, const QString &column, QWidget *parent)
    : DataMemo(parent)
{
    m_binding->setColumn(column);
    m_binding->setDataSource(source);
}

void DataMemo::keyPressEvent(QKeyEvent *event)
{
    if (m_escapeDropsChanges && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        DataSet *set = m_binding->dataSet();
        if (set && set->isEditing()) {
            ControlErrors::guard(QStringLiteral("Nie udało się wycofać zmian."), [set] { set->cancel(); });
            event->accept();
            return;
        }
    }
    // Tab belongs to the text; with Ctrl it leaves, as in Qt's own editors
    // (and instead of switching the main window's tabs behind the memo).
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier)) {
            QWidget::focusNextPrevChild(true); // the memo's own keeps Tab for the text
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Backtab || (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier))) {
            QWidget::focusNextPrevChild(false);
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DataMemo::setWordWrap(bool wrap)
{
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

bool DataMemo::wordWrap() const
{
    return lineWrapMode() != QPlainTextEdit::NoWrap;
}

void DataMemo::setReadOnlyShown(bool readOnly)
{
    if (isReadOnly() == readOnly)
        return;
    setReadOnly(readOnly);
    style()->unpolish(this);
    style()->polish(this);
}

// ---------------------------------------------------------------------------

DataPicker::DataPicker(QMetaType::Type valueType, Qt::TimeSpec timeSpec, const QString &format, QWidget *parent)
    // Qt's own first day, replaced by no value once the picker is made.
    : QDateTimeEdit(QDate(2000, 1, 1), valueType, parent)
{
    setCalendarPopup(true);
    setTimeSpec(timeSpec);
    setDisplayFormat(format);
    setDateTimeRange(QDateTime(nullDate(), QTime(0, 0), timeSpec), QDateTime(latestDate, QTime(23, 59), timeSpec));
    setSpecialValueText(blank);
    preparePopupCalendar(calendarWidget());
    calendarWidget()->installEventFilter(this);
    DateTyping::install(this);
}

void DataPicker::stepBy(int steps)
{
    // Stepping from no value starts at now, not at the placeholder day.
    if (isNull())
        showNow();
    else
        QDateTimeEdit::stepBy(steps);
}

bool DataPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched == calendarWidget() && isNull())
        startAtToday(calendarWidget());
    return QDateTimeEdit::eventFilter(watched, event);
}

void DataPicker::keyPressEvent(QKeyEvent *event)
{
    switch (keyStart(event, isNull(), lineEdit())) {
    case KeyStart::FromToday:
        showNow();
        selectFirstSection(this);
        break;
    case KeyStart::Clear:
        showNull();
        event->accept();
        return;
    case KeyStart::Nothing:
        break;
    }
    QDateTimeEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

DataDateEdit::DataDateEdit(QWidget *parent)
    : DataPicker(QMetaType::QDate, Qt::LocalTime, dateFormat(), parent)
{
    showNull();
    m_binding = new DataBinding(this, [this](const QVariant &value) {
        const QDate date = value.toDate();
        setDate(date.isValid() ? date : nullDate());
    });
    connect(this, &QDateTimeEdit::dateChanged, m_binding, [this](QDate date) {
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

void DataDateEdit::showNow()
{
    setDate(QDate::currentDate());
}

void DataDateEdit::showNull()
{
    setDate(nullDate());
}

// ---------------------------------------------------------------------------

DataDateTimeEdit::DataDateTimeEdit(QWidget *parent)
    : DataPicker(QMetaType::QDateTime, Qt::UTC, dateTimeFormat(), parent)
{
    showNull();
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

void DataDateTimeEdit::showNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()), Qt::UTC));
}

void DataDateTimeEdit::showNull()
{
    setDateTime(minimumDateTime());
}

void DataDateTimeEdit::load(const QVariant &value)
{
    const QDateTime stored = value.toDateTime();
    if (!stored.isValid()) {
        showNull();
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

} // namespace Ferolin
