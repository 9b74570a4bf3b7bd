#pragma once

#include "loans.h"
#include "reportdefinition.h"

#include <QDate>

class QWidget;

namespace Ferolin {
class Connection;
class DataModule;
}

namespace Ferolin::Reports {

// The school as its letters name it: from its particulars (SZKOLA).
struct SchoolParticulars
{
    QString name;
    QString address;
};

// The first row of the school's particulars; empty texts when there is none.
// Throws DbError.
SchoolParticulars schoolParticulars(Connection &db);

// A pupil with books overdue, as the choice before printing lists him.
struct OverduePupil
{
    QString key; // pupilKey of his loans
    QString pupil;
    QString classSymbol;
    int books = 0;
};

// What tells one borrower's loans from another's: the pupil's key, or for a
// loan from before the register his name and class of that day.
QString pupilKey(const Loans::Loan &loan);

// The pupils with loans overdue on day, by class, then name.
QList<OverduePupil> overduePupils(const QList<Loans::Loan> &loans, const QDate &day);

// The reminder letters: one a pupil, each on a page of its own for the form
// tutor to hand out: the school's name and address, "UPOMNIENIE", the pupil
// and his class, each overdue book with its due date, and a place for the
// date and the librarian's signature.
ReportDefinition reminderLetterDefinition();

// The rows of the letters to the pupils of keys (pupilKey), each of the
// loans overdue on day, pupils by class and name, books by due date.
ReportData reminderLetterData(const QList<Loans::Loan> &loans, const QStringList &keys,
                              const SchoolParticulars &school, const QDate &day);

// Reads the overdue loans and the school's particulars and shows the letters
// to the pupils of keys in the preview. DbError is thrown before any preview
// shows.
void printReminderLetters(const DataModule &ndb, const QStringList &keys, const QDate &day, QWidget *parent);
// The same from the loans (Loans::openLoans of every class) and particulars read already.
void showReminderLetters(const QList<Loans::Loan> &loans, const SchoolParticulars &school, const QStringList &keys,
                         const QDate &day, QWidget *parent);

} // namespace Ferolin::Reports
