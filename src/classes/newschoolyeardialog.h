#pragma once

#include "schoolyear.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace Ferolin {

class Windows;

// "Nowy rok szkolny": every class with the symbol it is promoted to
// (editable) and whether its pupils leave ("kończy naukę", proposed for the
// institution's last year), new empty classes, and whether the timetables of
// the classes that stay are kept or cleared. "Zmień rok szkolny" checks the
// table, makes a verified backup, then turns the year in one transaction
// (SchoolYear::turnYear) and reads the classes and pupils again.
class NewSchoolYearDialog : public QDialog
{
    Q_OBJECT

public:
    // A preschool's window speaks of groups and children, and keeps their
    // names without a warning.
    NewSchoolYearDialog(Windows &windows, QWidget *parent, bool preschool = false);

    // The columns of the class table.
    enum Column { SymbolColumn, PupilsColumn, NewSymbolColumn, LeavesColumn, RemarkColumn };

    // The turn as the window stands now.
    SchoolYear::YearTurn turn() const;

    QTableWidget *classTable() const { return m_classTable; }
    QTableWidget *newClassTable() const { return m_newClassTable; }

private:
    void fitToScreen();
    void fillClasses();
    void proposeLeaving();
    void addNewClass();
    void removeNewClass();
    void turnYear();

    Windows &m_windows;
    bool m_preschool;
    QLineEdit *m_schoolYearEdit; // the school year that ends
    QSpinBox *m_lastYearBox; // the institution's last year of study; 0: none
    QTableWidget *m_classTable;
    QTableWidget *m_newClassTable;
    QRadioButton *m_keepTimetables;
    QRadioButton *m_clearTimetables;
    QLabel *m_backupLabel;
    QPushButton *m_turnButton; // "Zmień rok szkolny"
};

} // namespace Ferolin
