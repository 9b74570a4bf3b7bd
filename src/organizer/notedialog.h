#pragma once

#include "recorddialog.h"

class QDateEdit;

namespace Ferolin {

class Windows;
class DataLineEdit;
class DataMemo;

// The note dialog `Tnotatka`, over the note's own row in `torg`: the note's
// day, its title and its text. Shown modally to add a note and beside the
// main window to edit one. "Ok" gives the note the picker's day, posts it and
// shows the notes of the calendar's day; "Anuluj" drops the change.
class NoteDialog : public RecordDialog
{
    Q_OBJECT

public:
    explicit NoteDialog(Windows &windows);

    // The day the note gets: its own until the user picks another.
    QDateEdit *dayPicker() const { return m_dayPicker; }

    // Puts a day in the picker and a caption naming it, as captionStart
    // followed by the day; the caption names the picker's day from then on.
    void showDay(const QString &captionStart, const QDate &day);

protected:
    void stepsBeforeConfirming() override;
    void stepsAfterConfirming() override;

private:
    void showCaption();

    Windows &m_windows;
    // Not bound: set to the note's day when the dialog opens, so that an
    // edited note keeps its day unless the user picks another one.
    QDateEdit *m_dayPicker;
    QString m_captionStart;
    DataLineEdit *m_titleEdit;
    DataMemo *m_textMemo;
};

} // namespace Ferolin
