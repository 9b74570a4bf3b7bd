#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class QLabel;
class QPushButton;

namespace Ferolin {

class Application;
class DataGrid;
class DataMemo;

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
    PupilsPage(Application &app, QWidget *parent = nullptr);

    // The header of the class column of `DBAdvGrid8` and of the pupil column
    // of `DBAdvGrid2`.
    void setColumnHeaders(const QString &classHeader, const QString &pupilHeader);

    QPushButton *AdvGlowButton38; // "Plan zajęć"
    DataGrid *DBAdvGrid8;         // classes
    DataGrid *DBAdvGrid2;         // pupils of the current class
    QLabel *notesLabel;           // "Notatki dotyczące ucznia"
    DataMemo *DBAdvMemo2;         // the current pupil's notes, edited in place
    QPushButton *AdvGlowButton23; // "Dodaj klasę"
    QPushButton *AdvGlowButton24; // "Edytuj klasę"
    QPushButton *AdvGlowButton25; // "Usuń klasę"
    QPushButton *AdvGlowButton27; // "Dodaj ucznia"
    QPushButton *AdvGlowButton28; // "Edytuj ucznia"
    QPushButton *AdvGlowButton29; // "Usuń ucznia"

private:
    QWidget *makeNotesPanel();

    void addClass();
    void editClass();
    void deleteClass();
    void addPupil();
    void editPupil();
    void deletePupil();
    void showTimetable();

    // Shows addClassFirst and answers false when there is no class.
    bool requireClass();
    int pupilCount(const QVariant &classId);
    void deleteClassTimetable(const QVariant &classId);
    void updateNotesEditable();

    Application &m_app;
};

} // namespace Ferolin
