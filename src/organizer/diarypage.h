#pragma once

#include "heldnotes.h"

#include <QDate>
#include <QSet>

#include <QWidget>

class QCalendarWidget;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace Ferolin {

class Windows;
class DataGrid;
class DataMemo;
class DuePanel;
struct DueItem;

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
    // notes; the days of its month that hold notes are marked and what is
    // due soon is read.
    void setCalendarDate(const QDate &day);

    // Marks, in bold, the days of the month shown that hold a note, reading
    // that month's days alone.
    void markDaysWithNotes();
    // Reads "Najbliższe terminy" again.
    void refreshDueItems();
    // A note was added, changed or deleted: the marks and the list of what
    // is due follow.
    void notesChanged();

    // Lists the notes whose title or text holds every word of text (letter
    // case and Polish letters aside), newest first, each with its day. An
    // empty text returns to the calendar day's list.
    void searchNotes(const QString &text);
    bool isSearching() const { return m_searching; }

Q_SIGNALS:
    // A line of "Najbliższe terminy" asks for an employee or a renovation,
    // kept on other pages: the key is the row's RID.
    void employeeRequested(const QVariant &key);
    void renovationRequested(const QVariant &key);
    // A line of books due back asks for the library's loans; overdueOnly for
    // the line of books already overdue.
    void loansRequested(bool overdueOnly);

private:
    void addNote();
    void editNote();
    void deleteNote();
    void showAllNotes();
    void followShownMonth(int year, int month);
    void shownMonthChanged(int year, int month);
    void leaveSearch();
    void setSearchColumns(bool searching);
    void searchTextChanged(const QString &text);
    void followFoundNote();
    // The search as typed, run again after another computer changed the
    // notes; the note current stays current if it is still found.
    void searchAgain();
    // When the list has just read every note, the search holds them.
    void holdNotesOfList();
    void openDueItem(const DueItem &item);
    void setDuePanelShown(bool shown);
    QString settingsFile() const;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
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
    QLineEdit *m_searchEdit; // "Szukaj w notatkach"
    QTimer *m_searchTimer; // waits for a pause in typing
    bool m_searching = false;
    HeldNotes m_heldNotes; // what a search looks through
    QSet<QDate> m_markedDays;
    DuePanel *m_duePanel; // "Najbliższe terminy"
    QPushButton *m_dueButton; // shows or hides it
};

} // namespace Ferolin
