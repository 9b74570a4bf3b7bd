#pragma once

#include "sheetimport.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
class QTableWidget;

namespace Ferolin {

class ImportPlanModel;

// Asks for a CSV file (caption: the button's text) and reads it; then
// show(sheet, fileName). A file that cannot be read or is no sheet is
// reported with the file's name and the reason, and show is not called.
void openSheetFile(QWidget *parent, const QString &caption,
                   const std::function<void(const SheetImport::Sheet &, const QString &)> &show);

// The preview of a spreadsheet's rows before they are read in: each column
// of the file mapped to a field (the first row's names proposed), every row
// as it will be stored or skipped with its reason, duplicates skipped
// ("pomiń") or added ("dodaj mimo to"), and for pupils the class of rows that
// name none and whether unknown classes are made. "Importuj" writes all rows
// in one transaction, with a progress window whose cancel keeps nothing, and
// then says how many were added and skipped.
class SheetImportWindow : public QDialog
{
    Q_OBJECT

public:
    SheetImportWindow(Connection &db, SheetImport::People people, const SheetImport::Sheet &sheet,
                      const QString &fileName, QWidget *parent);
    ~SheetImportWindow() override;

    // Pupils: the class proposed for rows that name none.
    void setDefaultClass(const QString &symbol);

    const SheetImport::Plan &plan() const { return m_plan; }
    // The field of each column of the file (`fieldBox<column>`).
    QComboBox *fieldBox(int column) const;
    QTableView *previewTable() const { return m_preview; }

    // Every text the preview shows for a row (record, fields, remark), joined
    // by "|"; for tests and for reading the window in one glance.
    QString previewRow(int row) const;

protected:
    // Called once the rows are committed, before the summary: the feature
    // reads its lists again.
    virtual void imported(const SheetImport::Outcome &outcome) = 0;
    // "Nie udało się zaimportować uczniów."
    virtual QString failureHeadline() const = 0;

private:
    void fieldChosen(int column);
    void showColumns();
    void fitPreviewColumns();
    void replan();
    void importRows();
    SheetImport::Mapping mapping() const;

    Connection &m_db;
    SheetImport::People m_people;
    SheetImport::Sheet m_sheet;
    SheetImport::Existing m_existing;
    SheetImport::Plan m_plan;
    QList<QComboBox *> m_fieldBoxes;
    QLabel *m_fileLabel; // the file, its rows and separator
    QCheckBox *m_headerBox; // "Pierwszy wiersz zawiera nazwy kolumn"
    QTableWidget *m_columnTable; // the file's columns and their fields
    QComboBox *m_defaultClassBox = nullptr; // pupils: "Klasa dla wierszy bez klasy"
    QCheckBox *m_createClassesBox = nullptr; // pupils: "Utwórz nieznane klasy"
    QRadioButton *m_skipDuplicatesButton; // "pomiń"
    QRadioButton *m_addDuplicatesButton; // "dodaj mimo to"
    ImportPlanModel *m_model;
    QTableView *m_preview;
    QLabel *m_summaryLabel; // what "Importuj" will do
    QPushButton *m_importButton; // "Importuj"
    QPushButton *m_cancelButton; // "Anuluj"
};

} // namespace Ferolin
