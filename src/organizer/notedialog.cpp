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
    setSaveFailure(QStringLiteral("Nie udało się zapisać notatki."));
    setFixedSize(643, 473);
    DataSource *source = windows.ndb->DataSource4;

    m_dayPicker = new DayPicker(QDate::currentDate(), body());
    m_dayPicker->setObjectName(QStringLiteral("AdvSmoothDatePicker1"));
    preparePicker(m_dayPicker);
    m_dayPicker->setMinimumWidth(160);
    connect(m_dayPicker, &QDateEdit::dateChanged, this, &NoteDialog::showCaption);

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

void NoteDialog::showDay(const QString &captionStart, const QDate &day)
{
    m_captionStart = captionStart;
    m_dayPicker->setDate(day);
    showCaption();
}

void NoteDialog::showCaption()
{
    if (!m_captionStart.isEmpty())
        setTitle(m_captionStart + dateText(m_dayPicker->date()));
}

void NoteDialog::stepsBeforeConfirming()
{
    // The picker opened on the note's own day: a day that differs is one the
    // user picked (or the first day of a new note).
    DataSet *torg = m_windows.ndb->torg;
    const QVariant stored = torg->value(QStringLiteral("data"));
    if (torg->isEditing() && (stored.isNull() || stored.toDate() != m_dayPicker->date()))
        torg->setValue(QStringLiteral("data"), m_dayPicker->date());
}

void NoteDialog::stepsAfterConfirming()
{
    // The note is stored by now, so the dialog closes even if the list cannot
    // be read again (a change typed into the details memo that the database
    // refuses); that error is shown on its own.
    guard(QStringLiteral("Nie udało się odczytać notatek dnia."), [this] { m_windows.diaryPage->showDayNotes(); });
    m_windows.diaryPage->notesChanged();
}

} // namespace Ferolin
