#include "notedialog.h"

#include "windows.h"
#include "dataedits.h"
#include "dateformat.h"
#include "datamodule.h"
#include "diarypage.h"
#include "errorbox.h"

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

NoteDialog::NoteDialog(Windows &windows)
    : RecordDialog(QStringLiteral("Tnotatka"), QStringLiteral("  Notatka"), windows.ndb->torg, Confirming::Post,
                   Cancelling::Cancel, QStringLiteral("Ok"))
    , m_windows(windows)
{
    setFixedSize(643, 473);
    DataSource *source = windows.ndb->DataSource4;

    m_dayPicker = new DayPicker(QDate::currentDate(), body());
    m_dayPicker->setObjectName(QStringLiteral("AdvSmoothDatePicker1"));
    preparePicker(m_dayPicker);
    m_dayPicker->setMinimumWidth(160);

    m_titleEdit = new DataLineEdit(source, QStringLiteral("tytul"), body());
    m_titleEdit->setObjectName(QStringLiteral("tytul"));
    m_textMemo = new DataMemo(source, QStringLiteral("opis"), body());
    m_textMemo->setObjectName(QStringLiteral("opis"));

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 12, 16, 4);
    layout->setSpacing(4);
    layout->addWidget(caption(QStringLiteral("Notatka na dzień"), m_dayPicker, body()));
    layout->addWidget(m_dayPicker, 0, Qt::AlignLeft);
    layout->addSpacing(8);
    layout->addWidget(caption(QStringLiteral("Tytul"), m_titleEdit, body()));
    layout->addWidget(m_titleEdit);
    layout->addSpacing(8);
    layout->addWidget(caption(QStringLiteral("Treść notatki"), m_textMemo, body()));
    layout->addWidget(m_textMemo, 1);
}

void NoteDialog::stepsBeforeConfirming()
{
    // Only a note without a day takes the picker's: an edit never moves a
    // note to another day.
    DataSet *torg = m_windows.ndb->torg;
    if (torg->isEditing() && torg->value(QStringLiteral("data")).isNull())
        torg->setValue(QStringLiteral("data"), m_dayPicker->date());
}

void NoteDialog::stepsAfterConfirming()
{
    // The note is stored by now, so the dialog closes even if the list cannot
    // be read again (a change typed into the details memo that the database
    // refuses); that error is shown on its own.
    guard([this] { m_windows.diaryPage->showDayNotes(); });
    m_windows.diaryPage->notesChanged();
}

} // namespace Ferolin
