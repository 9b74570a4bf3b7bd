#pragma once

#include <QList>
#include <QString>

namespace Ferolin {

class Connection;

namespace SchoolPupils {

// A pupil of the school with the class he is in.
struct Pupil
{
    QString name;
    QString classSymbol;
};

// Every pupil of the school (leavers are in no class), class by class in the
// order of the classes' list, by name within a class.
QList<Pupil> everyPupil(Connection &db);

} // namespace SchoolPupils
} // namespace Ferolin
