#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace Ferolin {

class Connection;

// The turn of the school year and the leavers' archive.
//
// Leavers stay rows of UCZNIOWIE, without a class (IDU null) and with the
// school year they left in (ABSOLWENT_ROK, "2025/2026") and the symbol of the
// class they left from (ABSOLWENT_KLASA). So a leaver keeps the key that his
// loans (WYPOZYCZENIA.IDUCZ) and his notes hang on: a book still out follows
// him into the archive, and bringing him back is one update. Every list of
// pupils is a list of a class's pupils, which leavers are not. A leaver whose
// data were anonymised carries his number within his year (ABSOLWENT_NR).
namespace SchoolYear {

// The school year that ends in the calendar year of day: "2025/2026" for any
// day of 2026 (a turn made in June or in September alike closes it).
QString endingSchoolYear(const QDate &day);
// The calendar year a school year such as "2025/2026" ends in; nullopt when
// the text is not two consecutive years.
std::optional<int> schoolYearEnd(const QString &schoolYear);

// A school year that a turn closed. closedAt is invalid for a year known
// only from the leavers' archive (closed by an earlier version); closedBy is
// empty when the login says nothing (an embedded installation's).
struct ClosedYear
{
    QString schoolYear;
    QDateTime closedAt;
    QString closedBy;
};
// The years closed so far, oldest first.
QList<ClosedYear> closedYears(Connection &db);
// The year a turn on day should close: the one ending in day's calendar
// year, or the one after the last closed when that is later.
QString proposedSchoolYear(Connection &db, const QDate &day);
// Why schoolYear cannot be closed (closed already, saying when, or earlier
// than one closed); empty when it can.
QString closingRefusal(Connection &db, const QString &schoolYear);

// The symbol a class is promoted to: its leading number raised by one ("1a"
// -> "2a", "VII b" -> "VIII b" in Roman numerals). A symbol the rule cannot
// read ("Grupa 3-latków", an empty one) is kept as it is, with readable
// false. year: the class's year of study read from the symbol, 0 when none.
struct Promotion
{
    QString symbol;
    bool readable = false;
    int year = 0;
};
Promotion promote(const QString &symbol);

// What a turn does with one existing class.
struct ClassChange
{
    QVariant id;
    QString symbol; // as listed, for messages
    QString newSymbol; // ignored for a class whose pupils leave
    bool leaves = false;
};

struct YearTurn
{
    QList<ClassChange> classes;
    QStringList newClasses; // symbols of new, empty classes
    QString schoolYear; // the one ending, as leavers keep it
    bool clearTimetables = false; // of the classes that stay
};

// Why the turn cannot be made, in Polish; empty when it can. Two classes that
// would carry the same symbol (promoted, or new) are named both.
QString refusal(const YearTurn &turn);

struct TurnOutcome
{
    int promoted = 0;
    int leavers = 0;
    int removedClasses = 0;
    int addedClasses = 0;
    // Timetable files that could not be removed after the records changed,
    // each with the reason (the next start tries again).
    QStringList filesLeft;
    // Why the removed classes' hours stayed in bazadyrplan.fdb (its commit
    // failed after dyrdb.gdb's); empty when they went.
    QString hoursLeft;
};

// Makes the turn: in one transaction of main (dyrdb.gdb) the school year is
// recorded as closed (refused when it was, closingRefusal), the leaving
// classes' pupils go to the archive with the school year, those classes go
// with their timetable rows, the staying classes are renamed (keys kept, so
// their timetable files, hours and loans stay theirs) and, when asked, their
// timetables cleared, and the new classes are added with their timetable rows.
// Loans need nothing: they follow the pupil's key. The hours (and a server's
// timetables) of the removed classes go in plan's (bazadyrplan.fdb)
// transaction, committed after main's. The timetables of removed and cleared
// classes are dropped last, once both are committed (Timetables). Throws
// DbError (the refusal, or the engine's error) with both files as they
// were; once main is committed the turn is made, and what could not follow
// it is in filesLeft and hoursLeft.
TurnOutcome turnYear(Connection &main, Connection &plan, const QString &programFolder, const YearTurn &turn);

// A book still out with a pupil of a class, for the turn's question.
struct BookOut
{
    QString pupil;
    QString classSymbol;
    QString title;
};

// The books still out with the pupils of those classes, by class, pupil and
// title.
QList<BookOut> booksOutInClasses(Connection &db, const QVariantList &classIds);

// One leaver of the archive.
struct Leaver
{
    qint64 id = 0;
    QString name;
    QString classSymbol; // left from
    QString schoolYear;
    QString notes;
    bool anonymised = false;
    int booksOut = 0;
};

// The leavers, newest year first, then by name; only those whose name holds
// `search` (as foldedForSearch compares: without regard to case or to the
// marks of letters) when it is not empty.
QList<Leaver> leavers(Connection &db, const QString &search = {});

// Brings a leaver back into a class (moved to the archive in error). Throws
// DbError when the leaver is gone, was anonymised, or the class is gone.
void bringBack(Connection &db, qint64 leaverId, const QVariant &classId);

// How many years leavers' data are kept ("Dane absolwentów przechowuj przez N
// lat"), and the last year of study, whose classes leave at the turn (0:
// none, as a preschool's groups). Both school-wide, stored with the
// institution type.
inline constexpr int defaultKeepYears = 5;
inline constexpr int schoolLastYear = 8;
int keepYears(Connection &db);
void setKeepYears(Connection &db, int years);
int lastYear(Connection &db);
void setLastYear(Connection &db, int year);

// Whether the data of those who left in schoolYear are kept no longer on
// day: the year ended (31 August) more than `years` years before it.
bool keepingEnded(const QString &schoolYear, const QDate &day, int years);

// The leavers not yet anonymised whose keeping ended before day: those who
// left in a school year ending more than `years` years before it (a year ends
// on 31 August). Leavers with books still out are left out: their loan is
// still a matter of the library's.
QList<Leaver> pastKeeping(Connection &db, const QDate &day, int years);

// Replaces each leaver's name by "Absolwent <school year> nr <n>" (n counting
// on within the year), clears the notes, and puts the same name in place of
// theirs in their returned loans and in the withdrawal register (a book they
// lost). One transaction. Returns how many.
int anonymise(Connection &db, const QList<qint64> &leaverIds);

} // namespace SchoolYear
} // namespace Ferolin
