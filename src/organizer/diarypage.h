#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace Ferolin {

class Windows;
class DataGrid;
class DataMemo;

// The page "Terminarz     ": the month calendar, the notes of the chosen day
// (or of all days) in `qorg`, and the text of the selected note, which can be
// typed into in place. Notes are added and edited in the note dialog.
class DiaryPage : public QWidget
{
    Q_OBJECT

public:
    explicit DiaryPage(Windows &windows, QWidget *parent = nullptr);

    // Puts the main window's help button at the right end of the notes bar.
    void setHelpButton(QPushButton *button);

    // The day chosen in the calendar.
    QDate calendarDate() const;
    // The calendar's day as the user reads it: the system's short format.
    QString calendarDateText() const;

    // The notes of the calendar's day in the list, with the heading naming
    // the day. A change typed into the details memo is posted first; if it
    // cannot be, the error is thrown and the list stays as it is.
    void showDayNotes();

    // Chooses a day in the calendar, as a click would without showing its
    // notes.
    void setCalendarDate(const QDate &day);

private:
    void addNote();
    void editNote();
    void deleteNote();
    void showAllNotes();
    void followShownMonth(int year, int month);
    void requeryNotes(const QStringList &lines, const QDate &day = {});
    // When the note edit dialog is open: brings it to the front, beeps and
    // returns true, so that no other note is started over it.
    bool bringOpenEditDialogForward() const;
    // The note the list shows is open in the note dialog for editing.
    bool isEditedInDialog() const;
    void updateMemoAccess();

    Windows &m_windows;
    QCalendarWidget *m_calendar;
    QWidget *m_notesBar;
    QLabel *m_notesHeading; // the notes heading
    QPushButton *m_addNoteButton; // "Dodaj notatkę"
    QPushButton *m_editNoteButton; // "Edytuj notatkę"
    QPushButton *m_deleteNoteButton; // "Usuń notatkę"
    QPushButton *m_showAllButton; // "Pokaż wszystkie"
    DataGrid *m_notesGrid; // the notes of `qorg`
    QWidget *m_detailsBar;
    QLabel *m_detailsLabel; // "Szczegóły"
    DataMemo *m_detailsMemo; // the selected note's text
    QHBoxLayout *m_notesBarLayout;
};

} // namespace Ferolin
