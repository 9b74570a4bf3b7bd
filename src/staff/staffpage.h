#pragma once

#include <QWidget>

class QPushButton;

namespace Ferolin {

class DataGrid;
class Windows;

// The page "Pracownicy": the employees in surname order, and the buttons
// that add, edit, delete and print them. Employees are added and edited in
// the employee dialog `pracow`.
class StaffPage : public QWidget
{
    Q_OBJECT

public:
    explicit StaffPage(Windows &windows, QWidget *parent = nullptr);

    DataGrid *staffGrid() const { return m_staffGrid; }

    // The window's resize rule: the surname column takes the grid's width
    // less 40 pixels and less what the first name and the position need, so
    // that those stay in view.
    void fitSurnameColumn();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addEmployee();
    void editEmployee();
    void deleteEmployee();
    void printStaffList();
    void importStaff();

    Windows &m_windows;
    DataGrid *m_staffGrid; // the employees of `qpracow`
    QPushButton *m_addButton; // "Dodaj pracownika"
    QPushButton *m_editButton; // "Edytuj "
    QPushButton *m_deleteButton; // "Usuń pracownika"
    QPushButton *m_printButton; // "Drukuj listę"
    QPushButton *m_importButton; // "Importuj pracowników"
};

} // namespace Ferolin
