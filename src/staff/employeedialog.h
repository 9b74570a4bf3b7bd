#pragma once

#include "recorddialog.h"

class QTabWidget;

namespace Ferolin {

class DataModule;

// The employee dialog `pracow`: the employee's particulars, the dates and
// basis of employment and the six pages of notes, all bound to the current
// record of `qpracow`. "OK" applies the update, "Anuluj" cancels it, the
// notes of every page with the rest.
class EmployeeDialog : public RecordDialog
{
    Q_OBJECT

public:
    explicit EmployeeDialog(DataModule &ndb);

    // The pager of the six notes pages.
    QTabWidget *notesPager() const { return m_notesPager; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The height of a page of notes that shows lines whole.
    int memoHeight(int lines) const;

    QTabWidget *m_notesPager;
};

} // namespace Ferolin
