#pragma once

#include "databinding.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>

namespace Ferolin {

class DataSet;
class DataSource;

// Prepares the drop-down calendar of a date field: Polish month and day
// names, no week numbers, and wide enough for the longest day name
// ("niedz.") in its heading.
void preparePopupCalendar(QCalendarWidget *calendar);

// The days every date picker offers: no school record lies before 1900 or
// after 2100, and a year typed as "0107" is a slip, not a date.
inline const QDate earliestDate{1900, 1, 1};
inline const QDate latestDate{2100, 12, 31};

// Makes a plain date picker the program's: the date as dateFormat() writes
// it, a drop-down Polish calendar, the days from earliestDate to latestDate,
// and the typing of DateTyping. A caller with a narrower range sets it afterwards.
void preparePicker(QDateTimeEdit *picker);

// Data-aware edits: each shows one column of its data source's current record
// and writes every change the user makes to it, starting the record's edit
// (insert on an empty dataset) on the first change. A null value shows empty.
// The objectName is set by whoever places the control.

// The accessors every bound edit offers, over the binding it owns (a child
// object of the control, made by the control's constructor).
class BoundControl
{
public:
    void setDataSource(DataSource *source) { m_binding->setDataSource(source); }
    DataSource *dataSource() const { return m_binding->dataSource(); }
    void setColumn(const QString &column) { m_binding->setColumn(column); }
    QString column() const { return m_binding->column(); }
    DataBinding *binding() const { return m_binding; }

protected:
    BoundControl() = default;
    ~BoundControl() = default;

    DataBinding *m_binding = nullptr;
};

// The length in characters of a text column as the database defines it, for
// the table the dataset writes to; 0 when it has none (not a text column, a
// long text, no such table), as the connection reads it once per table.
int textColumnLength(DataSet *dataSet, const QString &column);

// What a single line of text may hold: a line break pasted into it (CR, LF,
// the Unicode line and paragraph separators, a form feed) and a tab become a
// blank, other control characters (a NUL, an escape) are dropped, and no more than a number of characters (code points, as the
// database counts them, not QString's UTF-16 units: an emoji is one). What is
// too long loses the end of what was just typed or pasted, as QLineEdit's own
// limit does.
class SingleLineValidator : public QValidator
{
    Q_OBJECT

public:
    explicit SingleLineValidator(int maxCharacters, QObject *parent = nullptr);

    void setMaxCharacters(int maxCharacters) { m_maxCharacters = maxCharacters; }
    int maxCharacters() const { return m_maxCharacters; }

    // Makes the text one that may be stored, keeping the cursor after what
    // it followed; always Acceptable.
    State validate(QString &text, int &cursor) const override;

private:
    int m_maxCharacters;
};

// The number of characters (code points) in a text.
int characterCount(QStringView text);

// One line of text; writes a QString (an empty text, not null, when the user
// clears it). It holds what SingleLineValidator lets through, and no more
// characters than its column holds.
class DataLineEdit : public QLineEdit, public BoundControl
{
    Q_OBJECT

public:
    explicit DataLineEdit(QWidget *parent = nullptr);
    DataLineEdit(DataSource *source, const QString &column, QWidget *parent = nullptr);

    // The limit in characters, not in QLineEdit's UTF-16 units (these hide
    // QLineEdit's own, which would take 250 emoji for a limit of 500).
    void setMaxLength(int characters);
    int maxLength() const;

private:
    void limitToColumn();

    SingleLineValidator *m_validator;
};

// Multi-line text; writes its whole text as a QString. Tab types a tab;
// Ctrl+Tab and Ctrl+Shift+Tab leave the memo for the next or the previous
// field.
class DataMemo : public QPlainTextEdit, public BoundControl
{
    Q_OBJECT

public:
    explicit DataMemo(QWidget *parent = nullptr);
    DataMemo(DataSource *source, const QString &column, QWidget *parent = nullptr);

    // Lines wrap at the control's width (the default) or scroll sideways.
    void setWordWrap(bool wrap);
    bool wordWrap() const;

    // Read-only or writable, restyled at once when that changes: a style
    // sheet that shows the state reads the property only when polishing.
    void setReadOnlyShown(bool readOnly);

    // Typed into in place, with no dialog whose "Anuluj" drops what was
    // typed: Esc drops the record's pending changes instead (the text as
    // stored comes back). Elsewhere Esc goes on to the dialog.
    void setEscapeDropsChanges(bool drops) { m_escapeDropsChanges = drops; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_escapeDropsChanges = false;
};

// What the date and the date-time picker share, each with a drop-down
// calendar. A null value shows empty, not today: it is held as the minimum,
// which shows a blank text. Stepping over no value, or typing a digit there,
// starts from now (today, for a date), the first field selected, so the value
// can be typed whole; deleting the whole text writes null. Over no value the
// calendar opens on today.
class DataPicker : public QDateTimeEdit, public BoundControl
{
    Q_OBJECT

public:
    // The picker shows no value.
    virtual bool isNull() const = 0;

    void stepBy(int steps) override;

protected:
    // valueType is QMetaType::QDate for a date alone, as Qt makes its
    // QDateEdit. Each picker's constructor then shows no value.
    DataPicker(QMetaType::Type valueType, Qt::TimeSpec timeSpec, const QString &format, QWidget *parent);

    // Today, or the current minute.
    virtual void showNow() = 0;
    virtual void showNull() = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Tab leaves the field, as in every other field of a form, instead of
    // stepping through its day, month and year (the arrow keys do that).
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

// A date; writes a QDate.
class DataDateEdit : public DataPicker
{
    Q_OBJECT

public:
    explicit DataDateEdit(QWidget *parent = nullptr);
    DataDateEdit(DataSource *source, const QString &column, QWidget *parent = nullptr);

    bool isNull() const override;

protected:
    void showNow() override;
    void showNull() override;
};

// A date and time of day; writes a QDateTime. Date-times are wall-clock
// readings, as the data layer keeps them: in UTC, which no daylight-saving gap
// or shift can alter.
class DataDateTimeEdit : public DataPicker
{
    Q_OBJECT

public:
    explicit DataDateTimeEdit(QWidget *parent = nullptr);
    DataDateTimeEdit(DataSource *source, const QString &column, QWidget *parent = nullptr);

    bool isNull() const override;

protected:
    void showNow() override;
    void showNull() override;

private:
    void load(const QVariant &value);
    void changed(const QDateTime &shown);
};

} // namespace Ferolin
