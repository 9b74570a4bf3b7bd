#pragma once

#include <QWidget>

class QPushButton;

namespace Ferolin {

class DataGrid;
class Windows;

// The page "Zajęcia": the subjects dictionary that the timetable's drop-down
// lists offer, with the buttons that add, edit and delete a subject.
class SubjectsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SubjectsPage(Windows &windows, QWidget *parent = nullptr);

    DataGrid *subjectGrid() const { return m_subjectGrid; }

private:
    void addSubject();
    void editSubject();
    void deleteSubject();

    Windows &m_windows;
    DataGrid *m_subjectGrid;
    QPushButton *m_addButton;
    QPushButton *m_editButton;
    QPushButton *m_deleteButton;
};

} // namespace Ferolin
