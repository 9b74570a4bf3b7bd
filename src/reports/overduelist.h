#pragma once

#include "loans.h"
#include "reportdefinition.h"

#include <QDate>

class QWidget;

namespace Ferolin {
class DataModule;
}

namespace Ferolin::Reports {

// The list of overdue books for the form tutors: by class, then pupil, then
// due date; each class under a header of its own ("Klasa 2b"), the leavers
// of every year last under "Absolwenci", each group on a page of its own
// when pagePerClass. Fields of a row: class, pupil (a leaver's with his
// school year), title, inventory number, due date, days overdue, the day the
// list counts from, and the group's header.
ReportDefinition overdueListDefinition(bool pagePerClass);

// The loans overdue on day, by class (as compareClassSymbols), then pupil,
// then due date.
QList<Loans::Loan> overdueForTutors(const QList<Loans::Loan> &loans, const QDate &day);

// The rows of the loans overdue on day (others are left out), under a title
// naming the day and, when given, the one class printed. A pupil or title too
// long for its column is cut at a word and ends in "…".
ReportData overdueListData(const QList<Loans::Loan> &loans, const QDate &day, const QString &classSymbol = {});

// Reads the loans overdue on day (of one class, or of all for an empty
// symbol) and shows their list in the preview. DbError is thrown before any
// preview shows.
void printOverdueList(const DataModule &ndb, const QString &classSymbol, const QDate &day, bool pagePerClass,
                      QWidget *parent);
// The same from the loans read already (Loans::openLoans of the class and day).
void showOverdueList(const QList<Loans::Loan> &loans, const QString &classSymbol, const QDate &day,
                     bool pagePerClass, QWidget *parent);

} // namespace Ferolin::Reports
