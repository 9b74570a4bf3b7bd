#pragma once

#include <QWidget>

class QPushButton;

namespace Ferolin {

class DataGrid;
class DataMemo;
class InPlaceEditing;
class Windows;

// The page "Posiedzenia": the council's meetings, and under the list the
// motions and resolutions of the selected meeting, typed in place and
// stored when the user leaves them (InPlaceEditing). The date and agenda of
// a meeting are added and edited in the meeting dialog `posiedz`.
class MeetingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit MeetingsPage(Windows &windows, QWidget *parent = nullptr);

private:
    void addMeeting();
    void editMeeting();
    void deleteMeeting();
    // The memos take no typing while there is no meeting to hold it.
    void updateMemosEditable();

    Windows &m_windows;
    InPlaceEditing *m_editing;
    DataGrid *m_meetingGrid; // the meetings of `tposiedz`
    DataMemo *m_motionsMemo; // "  Wnioski"
    DataMemo *m_resolutionsMemo; // "  Uchwały"
    QPushButton *m_addButton; // "Dodaj posiedzenie"
    QPushButton *m_editButton; // "Edytuj "
    QPushButton *m_deleteButton; // "Usuń posiedzenie"
};

} // namespace Ferolin
