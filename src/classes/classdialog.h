#pragma once

#include "recorddialog.h"
#include "timetables.h"

namespace Ferolin {

class Windows;
class DataLineEdit;

// The class dialog `Form4`: the symbol of a class, bound to the current record
// of `tklasy`. It either adds a class, whose "OK" writes the class and then
// its empty timetable rows in `planl`, or edits the current class's symbol,
// whose "OK" writes the symbol alone. "Anuluj" drops what was typed.
class ClassDialog : public RecordDialog
{
    Q_OBJECT

public:
    // Every class gets this many placeholder rows when it is created; the
    // timetable window builds the class's first grid from them.
    static constexpr int timetableRows = Timetables::rowsPerClass;

    explicit ClassDialog(Windows &windows);

    // Starts a new record in `tklasy` and shows the dialog modally.
    int addClass();
    // Shows the dialog modally on the current class, without changing the
    // dataset's state: the first keystroke starts the edit.
    int editClass();

    bool isAdding() const { return m_adding; }


protected:
    // A new class and its timetable rows are written in one transaction.
    void confirm() override;
    void stepsAfterConfirming() override;

private:
    Windows &m_windows;
    DataLineEdit *m_classEdit;
    bool m_adding = false;
};

} // namespace Ferolin
