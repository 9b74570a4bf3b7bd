#pragma once

#include "recorddialog.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace Ferolin {

class DataSet;
class SummaryPanel;

// What the pages "Dane szkoły" and "Dyrektor" share: the particulars in the
// single row of their table as the user saved them, and below them the bar
// with "Edytuj dane", which opens the table's dialog on that row.
class ParticularsPage : public QWidget
{
    Q_OBJECT

protected:
    // dialog: the table's dialog, reached when "Edytuj dane" opens it (it is
    // made on demand).
    ParticularsPage(const QString &name, const QString &buttonName, DataSet *table,
                    std::function<QDialog *()> dialog, QWidget *parent);

    // Fills the value labels from the table's current record.
    void refreshSummary();

    SummaryPanel *const m_summary;
    QPushButton *const m_editButton; // "Edytuj dane"

private:
    void editData();

    DataSet *const m_table;
    const std::function<QDialog *()> m_dialog;
};

// What the dialogs `szkola` and `dyrek` share: a form bound to the single row
// of their table. "OK" posts the row and refreshes the page that shows it;
// "Anuluj" drops the change.
class ParticularsDialog : public RecordDialog
{
    Q_OBJECT

protected:
    ParticularsDialog(const QString &name, const QString &title, DataSet *table, std::function<void()> refreshPage)
        : RecordDialog(name, title, table, Confirming::Post, Cancelling::Cancel)
        , m_refreshPage(std::move(refreshPage))
    {}

    void stepsAfterConfirming() override { m_refreshPage(); }

private:
    const std::function<void()> m_refreshPage;
};

} // namespace Ferolin
