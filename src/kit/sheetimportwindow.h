#pragma once

#include "sheetimport.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
class QTableWidget;
class QThread;
class QTimer;

namespace Ferolin {

class BackgroundWork;
class ImportPlanModel;
class LateSign;
class ProgressWindow;

// Asks for a CSV file (caption: the button's text) and reads it; then
// show(sheet, fileName). A file that cannot be read or is no sheet is
// reported with the file's name and the reason, and show is not called.
void openSheetFile(QWidget *parent, const QString &caption,
                   const std::function<void(const SheetImport::Sheet &, const QString &)> &show);
// The same once the path is chosen.
void openSheetPath(const QString &path, const std::function<void(const SheetImport::Sheet &, const QString &)> &show);

// The preview of a spreadsheet's rows before they are read in: each column
// of the file mapped to a field (the first row's names proposed), every row
// as it will be stored or skipped with its reason, duplicates skipped
// ("pomiń") or added ("dodaj mimo to"), and for pupils the class of rows that
// name none and whether unknown classes are made. "Importuj" writes all rows
// in one transaction on a worker with a connection of its own, the window
// answering meanwhile; a progress window comes when it takes a while, and
// its "Przerwij" (or closing this window) keeps nothing. Then it says how
// many were added and skipped.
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

    // A large file's rows are being planned anew off the window's thread;
    // the preview shows the plan when they are in.
    bool isPlanning() const { return m_shownPlan != m_planGeneration; }
    // "Importuj" is under way on its worker.
    bool isImporting() const;
    // "Przerwij": the import under way ends with nothing written.
    void stopImport();
    // Closing the window while rows are written stops the import instead.
    void reject() override;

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
    void planInBackground();
    void planReady(quint64 generation, SheetImport::Plan plan);
    void showPlan();
    void prepareImportWork();
    void importRows();
    void importDone(SheetImport::Existing existing, SheetImport::Plan plan,
                    const std::optional<SheetImport::Outcome> &outcome);
    void showImportProgress();
    void endImportProgress();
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
    QLabel *m_planningText; // "Przygotowuję podgląd…", while a large file is planned
    LateSign *m_planningSign;
    QList<QThread *> m_planners; // running; the newest one's plan is shown
    quint64 m_planGeneration = 0;
    quint64 m_shownPlan = 0;
    QWidget *m_body; // everything the user may change, shut while rows are written
    BackgroundWork *m_import;
    ProgressWindow *m_progress; // "Przerwij"
    LateSign *m_progressSign;
    QTimer *m_progressTimer;
    struct Count;
    std::shared_ptr<Count> m_count; // rows written so far by the worker
};

} // namespace Ferolin
