/*
 * Reads each pupil who has a class, with that class's symbol, in the engine's name order. It then
 * sorts the list by class symbol with Loans::compareClassSymbols. The result runs class by class,
 * with names kept in the engine's order inside each class.
 */
#include "schoolpupils.h"

#include "connection.h"
#include "loans.h"

#include <QSqlQuery>

#include <algorithm>

namespace Ferolin::SchoolPupils {

QList<Pupil> everyPupil(Connection &db)
{
    QList<Pupil> pupils;
    // The inner join on the class key leaves out pupils whose class key is null.
    db.run(QStringLiteral("select u.nazwisko, k.klasa from uczniowie u join klasy k on k.id = u.idu "
                          "order by u.nazwisko, u.rid"),
           {}, [&](QSqlQuery &query) {
               while (query.next())
                   pupils.append({query.value(0).toString(), query.value(1).toString()});
           });
    // Stable: within a class the engine's order of names stays.
    std::stable_sort(pupils.begin(), pupils.end(), [](const Pupil &a, const Pupil &b) {
        return Loans::compareClassSymbols(a.classSymbol, b.classSymbol) < 0;
    });
    return pupils;
}

} // namespace Ferolin::SchoolPupils
