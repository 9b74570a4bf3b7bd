#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

class QDateTimeEdit;
class QKeyEvent;

namespace Ferolin {

// A day (and a time of day, when the text has one) as the user types or
// pastes it: "01.09.2020", "1.9.2020", "01092020", the dots also as '-', '/'
// or ',', or "2020-09-01"; blanks around it are ignored, a time may follow
// ("01.09.2020 08:05"). Invalid when the text is none of these or names no
// day (31.02.2020); the time is invalid when there is none.
struct TypedMoment
{
    QDate date;
    QTime time;
};
TypedMoment typedMoment(const QString &text);

// The keyboard rules of every date field, one object per picker (its child):
// a separator typed ('.', '-', '/', ',', ' ', ':') goes on to the next part
// of the date, or does nothing after the last part or right after a part
// typed whole moved on by itself, so that "01.09.2020" and "1.9.2020" land
// in the day, month and year alike and never in the next field; a pasted
// date replaces the whole value, or nothing when it is not a date. While a
// date is typed, a picker with a narrower range than the program's days (a
// due date from today on) takes every day: its first part typed alone may
// lie outside ("01" of a date in September, typed in March), which would
// undo it; its range is back when the picker loses the keyboard.
class DateTyping : public QObject
{
    Q_OBJECT

public:
    static void install(QDateTimeEdit *picker);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DateTyping(QDateTimeEdit *picker);

    bool separator(QKeyEvent *event);
    void paste();
    void widenRange();
    void restoreRange();

    QDateTimeEdit *m_picker;
    // The last key was a digit: when the part it finished moved on by itself,
    // the separator the user types next has been typed already.
    bool m_afterDigit = false;
    // The picker's own range while typing has widened it.
    QDate m_minimum;
    QDate m_maximum;
    bool m_widened = false;
};

} // namespace Ferolin
