#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace Ferolin {

class Application;
class DataGrid;
class DataMemo;

// The page "Terminarz     ": the month calendar, the notes of the chosen day
// (or of all days) in `qorg`, and the text of the selected note, which can be
// typed into in place. Notes are added and edited in the note dialog.
class DiaryPage : public QWidget
{
    Q_OBJECT

public:
    explicit DiaryPage(Application &app, QWidget *parent = nullptr);

    // Puts the main window's help button at the right end of the notes bar.
    void setHelpButton(QPushButton *button);

    // The day chosen in the calendar.
    QDate calendarDate() const;
    // The calendar's day as the user reads it: the system's short format.
    QString calendarDateText() const;

    // The notes of the calendar's day in the list, with the heading naming
    // the day. A change typed into the details memo is posted first; if it
    // cannot be, the error is thrown and the list stays as it is.
    void ShowDayNotes();

    QCalendarWidget *MonthCalendar1;
    QWidget *notesBar;
    QLabel *AdvSmoothLabel36;     // the notes heading
    QPushButton *AdvGlowButton7;  // "Dodaj notatkę"
    QPushButton *AdvGlowButton9;  // "Edytuj notatkę"
    QPushButton *AdvGlowButton8;  // "Usuń notatkę"
    QPushButton *AdvGlowButton22; // "Pokaż wszystkie"
    DataGrid *DBAdvGrid3;         // the notes of `qorg`
    QWidget *detailsBar;
    QLabel *detailsLabel;         // "Szczegóły"
    DataMemo *DBAdvMemo1;         // the selected note's text

private:
    void addNote();
    void editNote();
    void deleteNote();
    void showAllNotes();
    void requeryNotes(const QStringList &lines, const QDate &day = {});
    // When the note edit dialog is open: brings it to the front, beeps and
    // returns true, so that no other note is started over it.
    bool bringOpenEditDialogForward() const;
    void updateMemoAccess();

    Application &m_app;
    QHBoxLayout *m_notesBarLayout;
};

} // namespace Ferolin
