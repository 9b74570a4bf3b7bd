#pragma once

#include "recorddialog.h"

class QDateEdit;

namespace Ferolin {

class Windows;
class DataLineEdit;
class DataMemo;

// The note dialog `Tnotatka`, over the note's own row in `torg`: the day for a
// new note, its title and its text. Shown modally to add a note and beside
// the main window to edit one. "Ok" gives a new note the picker's day, posts
// it and shows the notes of the calendar's day; "Anuluj" drops the change.
class NoteDialog : public RecordDialog
{
    Q_OBJECT

public:
    explicit NoteDialog(Windows &windows);

    // The day a new note gets.
    QDateEdit *dayPicker() const { return m_dayPicker; }

protected:
    void stepsBeforeConfirming() override;
    void stepsAfterConfirming() override;

private:
    Windows &m_windows;
    // Not bound: it only gives a new note its day. An edited note keeps its
    // own, whatever the picker shows.
    QDateEdit *m_dayPicker;
    DataLineEdit *m_titleEdit;
    DataMemo *m_textMemo;
};

} // namespace Ferolin
