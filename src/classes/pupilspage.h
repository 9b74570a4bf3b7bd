#pragma once

#include <QWidget>

class QPushButton;

namespace Ferolin {

class DataGrid;
class DataModule;

// The page "Uczniowie": the classes beside the pupils of the selected class,
// and the buttons that manage them.
class PupilsPage : public QWidget
{
    Q_OBJECT

public:
    PupilsPage(DataModule &ndb, QWidget *parent = nullptr);

    // The header of the class column of `DBAdvGrid8` and of the pupil column
    // of `DBAdvGrid2`.
    void setColumnHeaders(const QString &classHeader, const QString &pupilHeader);

    QPushButton *AdvGlowButton38; // "Plan zajęć"
    DataGrid *DBAdvGrid8;         // classes
    DataGrid *DBAdvGrid2;         // pupils of the current class
    QPushButton *AdvGlowButton23;
    QPushButton *AdvGlowButton24;
    QPushButton *AdvGlowButton25;
    QPushButton *AdvGlowButton27;
    QPushButton *AdvGlowButton28;
    QPushButton *AdvGlowButton29;

private:
    QPushButton *addButton(const QString &name, const QString &caption);
};

} // namespace Ferolin
