#include "notedialog.h"

#include "application.h"
#include "dataedits.h"
#include "datamodule.h"
#include "diarypage.h"
#include "errorbox.h"
#include "mainwindow.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace Ferolin {

namespace {

// Tab leaves the picker for the next field, as in every other field of the
// dialog, instead of stepping through its day, month and year (the arrow
// keys do that), where a title typed after one Tab would land.
class DayPicker : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

NoteDialog::NoteDialog(Application &app)
    : RecordDialog(QStringLiteral("Tnotatka"), QStringLiteral("  Notatka"), app.ndb->torg, Confirming::Post,
                   Cancelling::Cancel, QStringLiteral("Ok"))
    , m_app(app)
{
    setFixedSize(643, 473);
    DataSource *source = app.ndb->DataSource4;

    AdvSmoothDatePicker1 = new DayPicker(QDate::currentDate(), body());
    AdvSmoothDatePicker1->setObjectName(QStringLiteral("AdvSmoothDatePicker1"));
    AdvSmoothDatePicker1->setCalendarPopup(true);
    AdvSmoothDatePicker1->setDisplayFormat(shortDateFormatWithFullYear());
    AdvSmoothDatePicker1->calendarWidget()->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    AdvSmoothDatePicker1->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    AdvSmoothDatePicker1->setMinimumWidth(160);

    titleEdit = new DataLineEdit(source, QStringLiteral("tytul"), body());
    titleEdit->setObjectName(QStringLiteral("tytul"));
    textMemo = new DataMemo(source, QStringLiteral("opis"), body());
    textMemo->setObjectName(QStringLiteral("opis"));

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 12, 16, 4);
    layout->setSpacing(4);
    layout->addWidget(caption(QStringLiteral("Notatka na dzień"), AdvSmoothDatePicker1, body()));
    layout->addWidget(AdvSmoothDatePicker1, 0, Qt::AlignLeft);
    layout->addSpacing(8);
    layout->addWidget(caption(QStringLiteral("Tytul"), titleEdit, body()));
    layout->addWidget(titleEdit);
    layout->addSpacing(8);
    layout->addWidget(caption(QStringLiteral("Treść notatki"), textMemo, body()));
    layout->addWidget(textMemo, 1);
}

void NoteDialog::stepsBeforeConfirming()
{
    // Only a note without a day takes the picker's: an edit never moves a
    // note to another day.
    DataSet *torg = m_app.ndb->torg;
    if (torg->isEditing() && torg->value(QStringLiteral("data")).isNull())
        torg->setValue(QStringLiteral("data"), AdvSmoothDatePicker1->date());
}

void NoteDialog::stepsAfterConfirming()
{
    // The note is stored by now, so the dialog closes even if the list cannot
    // be read again (a change typed into the details memo that the database
    // refuses); that error is shown on its own.
    guard([this] { m_app.Form1->AdvSmoothTabPager11->ShowDayNotes(); });
}

} // namespace Ferolin
