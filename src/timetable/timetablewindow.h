#pragma once

#include "classtimetable.h"

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;

namespace Ferolin {

class DataGrid;
class DataLineEdit;
class SubjectDelegate;
class TimetableModel;
class TimetableView;
class Windows;

// The class timetable window `plan`: the classes on the left, the lesson
// start hours of the current class, and its weekly timetable, whose cells
// offer the subjects. Choosing a class here makes it the current class
// everywhere.
//
// Nothing the user sees in a cell is lost: the class's file is written when
// a cell's text is committed, before another class is loaded and when the
// window closes; a grid that could not be written stays in memory and is
// written at the next chance. A start hour still being typed is posted when
// the class changes and when the window closes.
class TimetableWindow : public QDialog
{
    Q_OBJECT

public:
    explicit TimetableWindow(Windows &windows);
    ~TimetableWindow() override;

    ClassTimetable &timetable() { return m_timetable; }
    DataGrid *classGrid() const { return m_classGrid; }
    TimetableView *timetableGrid() const { return m_timetableGrid; }
    QList<DataLineEdit *> hourEdits() const { return m_hourEdits; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *exportButton() const { return m_exportButton; }
    QPushButton *importButton() const { return m_importButton; }

    // Loads the current class's timetable and hours into the window.
    void showClassTimetable();
    // The subjects, sorted, duplicates kept, read without moving the
    // subjects page's current row.
    QStringList fillSubjectList() const;
    // Writes the grid to its class's file if it holds changes; an error is
    // shown once per opening of the window. Returns whether all is written.
    // A timetable another computer saved meanwhile is not written over: the
    // user is asked whether to save over it or read it (at once, or once
    // the cell's commit is over when askLater).
    bool saveClassTimetable(bool askLater = false);
    // The printout of the timetable shown.
    void printTimetable();
    // The timetable shown to a timetable grid file, and a file into it (to
    // be saved as any change is); the file's name asked for unless given.
    void exportTimetable(QString path = QString());
    void importTimetable(QString path = QString());

    // Closes the window as its close box does, when the program is ending on
    // a signal: what is being typed in a cell and in the hours is written,
    // and a refusal goes to reportRefusal instead of a message box.
    void closeAtSignalledEnd(const std::function<void(const QString &refusal)> &reportRefusal);

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int openingWidth() const;
    QWidget *makeHoursBlock();
    void classChanged();
    void updateSaveStatus();
    // Another computer saved a timetable: the class shown is read again
    // unless a cell is being edited or changes wait to be saved here.
    void storedTimetableChanged();
    // The class shown again after a save took cells another computer saved.
    void showMergedCells();
    // Asks what becomes of this computer's changes to the timetables another
    // computer saved meanwhile; conflict is what the save was told.
    void askAboutConflicts(const QString &conflict);
    QString className(qlonglong classId) const;

    Windows &m_windows;
    ClassTimetable m_timetable;
    TimetableModel *m_model;
    SubjectDelegate *m_delegate;

    QTabWidget *m_pager;
    DataGrid *m_classGrid;
    QList<DataLineEdit *> m_hourEdits;
    TimetableView *m_timetableGrid;
    QLabel *m_saveStatus;
    QPushButton *m_printButton;
    QPushButton *m_exportButton;
    QPushButton *m_importButton;

    bool m_loading = false;
    // Set while the program ends on a signal: no message box then.
    std::function<void(const QString &)> m_reportRefusal;
    // A failed save is shown once per opening of the window.
    bool m_saveErrorShown = false;
    // The stored timetable changed while a cell was being edited.
    bool m_storedChanged = false;
    // A question about a conflict is waiting for the cell's commit to end,
    // or being asked.
    bool m_conflictAsked = false;
};

} // namespace Ferolin
