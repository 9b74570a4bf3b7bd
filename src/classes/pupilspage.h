#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class QLabel;
class QPushButton;

namespace Ferolin {

class Windows;
class DataGrid;
class DataMemo;
class LoadBar;

// What the pupils page says when an action needs a class and there is none;
// the same for a preschool.
inline const QString addClassFirst = QStringLiteral("Dodaj najpierw klasę");

// The page "Uczniowie": the classes beside the pupils of the selected class,
// the notes on the selected pupil, and the buttons that manage them.
//
// No pupil is ever left without a class the program can show: adding or
// editing a pupil needs a class, the notes cannot be typed while there is
// none, and a class is deleted only once it has no pupils, together with its
// timetable rows, its lesson hours and its timetable file.
class PupilsPage : public QWidget
{
    Q_OBJECT

public:
    PupilsPage(Windows &windows, QWidget *parent = nullptr);

    // The header of the class column of `m_classGrid` and of the pupil column
    // of `m_pupilGrid`.
    void setColumnHeaders(const QString &classHeader, const QString &pupilHeader);

    // A preschool speaks of groups and children.
    void applyPreschoolWording();

Q_SIGNALS:
    // "Wypożyczenia ucznia": the loans of the current pupil are wanted.
    void pupilLoansRequested(const QVariant &pupilId, const QString &name);

private:
    QWidget *makeNotesPanel();
    // The button's handler runs once the pupils are in.
    void connectNeedingPupils(QPushButton *button, void (PupilsPage::*handler)(), const QString &headline);
    void setLoadTexts();

    void addClass();
    void editClass();
    void deleteClass();
    void addPupil();
    void editPupil();
    void deletePupil();
    void showTimetable();
    void showNewSchoolYear();
    void importPupils();
    // "Eksportuj wszystkich uczniów": every class's pupils in one sheet, with
    // a class column.
    void exportAllPupils();
    void showPupilLoans();

    // Shows addClassFirst and answers false when there is no class.
    bool requireClass();
    int pupilCount(const QVariant &classId);
    void updateNotesEditable();

    Windows &m_windows;
    QPushButton *m_timetableButton; // "Plan zajęć"
    QPushButton *m_loansButton; // "Wypożyczenia ucznia"
    QPushButton *m_newYearButton; // "Nowy rok szkolny"
    QPushButton *m_importButton; // "Importuj uczniów"
    QPushButton *m_exportAllButton; // "Eksportuj wszystkich uczniów"
    QString m_classHeader; // the grids' headers, for the exported sheet
    QString m_pupilHeader;
    DataGrid *m_classGrid; // classes
    DataGrid *m_pupilGrid; // pupils of the current class
    QLabel *m_notesLabel; // "Notatki dotyczące ucznia"
    DataMemo *m_notesMemo; // the current pupil's notes, edited in place
    QPushButton *m_addClassButton; // "Dodaj klasę"
    QPushButton *m_editClassButton; // "Edytuj klasę"
    QPushButton *m_deleteClassButton; // "Usuń klasę"
    QPushButton *m_addPupilButton; // "Dodaj ucznia"
    QPushButton *m_editPupilButton; // "Edytuj ucznia"
    QPushButton *m_deletePupilButton; // "Usuń ucznia"
    LoadBar *m_loadBar; // the pupils' read, while it runs
    bool m_preschool = false; // groups and children instead of classes and pupils
};

} // namespace Ferolin
