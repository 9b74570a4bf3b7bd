#pragma once

#include "databinding.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace Ferolin {

// The system's short date format, but with the whole year: a two-digit year
// can neither be typed nor shown unambiguously. Every date field uses it.
QString shortDateFormatWithFullYear();

class DataSet;
class DataSource;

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

// One line of text; writes a QString (an empty text, not null, when the user
// clears it).
class DataLineEdit : public QLineEdit, public BoundControl
{
    Q_OBJECT

public:
    explicit DataLineEdit(QWidget *parent = nullptr);
    DataLineEdit(DataSource *source, const QString &column, QWidget *parent = nullptr);
};

// Multi-line text; writes its whole text as a QString.
class DataMemo : public QPlainTextEdit, public BoundControl
{
    Q_OBJECT

public:
    explicit DataMemo(QWidget *parent = nullptr);
    DataMemo(DataSource *source, const QString &column, QWidget *parent = nullptr);

    // Lines wrap at the control's width (the default) or scroll sideways.
    void setWordWrap(bool wrap);
    bool wordWrap() const;
};

// A date with a drop-down calendar; writes a QDate. A null value shows empty,
// not today: it is held as the minimum date, which shows a blank text. Typing
// a digit over no date starts from today's date, all of it selected, so the
// date can be typed whole; deleting the whole text writes null.
class DataDateEdit : public QDateEdit, public BoundControl
{
    Q_OBJECT

public:
    explicit DataDateEdit(QWidget *parent = nullptr);
    DataDateEdit(DataSource *source, const QString &column, QWidget *parent = nullptr);

    // Shows no date.
    bool isNull() const;

    void stepBy(int steps) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Tab leaves the field, as in every other field of a form, instead of
    // stepping through its day, month and year (the arrow keys do that).
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

// A date and time of day; writes a QDateTime. A null value shows empty.
// Date-times are wall-clock readings, as the data layer keeps them: in UTC,
// which no daylight-saving gap or shift can alter.
class DataDateTimeEdit : public QDateTimeEdit, public BoundControl
{
    Q_OBJECT

public:
    explicit DataDateTimeEdit(QWidget *parent = nullptr);
    DataDateTimeEdit(DataSource *source, const QString &column, QWidget *parent = nullptr);

    bool isNull() const;

    void stepBy(int steps) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Tab leaves the field, as in every other field of a form, instead of
    // stepping through its day, month and year (the arrow keys do that).
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

private:
    void load(const QVariant &value);
    void changed(const QDateTime &shown);
};

} // namespace Ferolin
