/*
 * Turns the school year and keeps the archive of leavers in the main database. turnYear first
 * checks the turn against refusal and closingRefusal. It then moves the leaving classes' pupils
 * into the archive, deletes those classes with their timetables, renames the staying classes, adds
 * new ones and records the year as closed, in one transaction on each database. Archived pupils
 * are the uczniowie rows with absolwent_rok set. leavers, bringBack, pastKeeping and anonymise
 * reach them through readLeavers. The keeping period and the last year are read from the first row
 * of ver.
 */
#include "schoolyear.h"

#include "connection.h"
#include "dberror.h"
#include "timetables.h"
#include "textfold.h"
#include "transaction.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace Ferolin::SchoolYear {

namespace {

// Roman numerals are read up to this: no school counts further.
constexpr int romanLimit = 39;

// Writes value greedily from X down to I: 14 takes X, then IV, giving XIV. With no L in the table,
// 40 would come out as XXXX.
QString roman(int value)
{
    static const std::pair<int, const char *> digits[] = {{10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    QString text;
    for (const auto &[worth, letters] : digits) {
        while (value >= worth) {
            text += QLatin1String(letters);
            value -= worth;
        }
    }
    return text;
}

// The value of a numeral written the usual way ("IV", never "IIII"); 0 otherwise.
int romanValue(const QString &text)
{
    // Tries each value from 1 to romanLimit against text, so IIII, lower case or anything past
    // XXXIX gives 0.
    for (int value = 1; value <= romanLimit; ++value)
        if (roman(value) == text)
            return value;
    return 0;
}

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// First column of the first row as an int, or 0 when the query returns no row.
int scalar(Connection &db, const QString &sql, const QVariantList &values = {})
{
    int result = 0;
    db.run(sql, values, [&](QSqlQuery &query) {
        if (query.next())
            result = query.value(0).toInt();
    });
    return result;
}

// Symbols are compared without surrounding spaces or case: " 4A" and "4a" share the key 4a.
QString key(const QString &symbol)
{
    return symbol.trimmed().toLower();
}

// Ends inside the where clause, so readLeavers can append conditions that start with and. The
// subquery counts the pupil's loans that have no return date.
const QString leaverColumns = QStringLiteral(
    "u.rid, u.nazwisko, u.absolwent_klasa, u.absolwent_rok, u.notatki, u.absolwent_nr, "
    "(select count(*) from wypozyczenia w where w.iducz = u.rid and w.data_zwr is null) "
    "from uczniowie u where u.absolwent_rok is not null");

QList<Leaver> readLeavers(Connection &db, const QString &where, const QVariantList &values)
{
    QList<Leaver> result;
    db.run(QStringLiteral("select ") + leaverColumns + where
               + QStringLiteral(" order by u.absolwent_rok desc, u.nazwisko, u.rid"),
           values, [&](QSqlQuery &query) {
               while (query.next()) {
                   Leaver leaver;
                   leaver.id = query.value(0).toLongLong();
                   leaver.name = text(query.value(1));
                   leaver.classSymbol = text(query.value(2));
                   leaver.schoolYear = text(query.value(3));
                   leaver.notes = text(query.value(4));
                   leaver.anonymised = !query.value(5).isNull();
                   leaver.booksOut = query.value(6).toInt();
                   result.append(leaver);
               }
           });
    return result;
}

} // namespace

// The year that ends in day's calendar year: any day of 2026 gives 2025/2026.
QString endingSchoolYear(const QDate &day)
{
    return QStringLiteral("%1/%2").arg(day.year() - 1).arg(day.year());
}

std::optional<int> schoolYearEnd(const QString &schoolYear)
{
    // Accepts two four-digit years a slash apart after trimming, the second exactly one more.
    // 2025/2026 gives 2026, while 2025/2027 or 25/26 give nothing.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})/(\\d{4})$"));
    const QRegularExpressionMatch match = pattern.match(schoolYear.trimmed());
    if (!match.hasMatch() || match.captured(2).toInt() != match.captured(1).toInt() + 1)
        return std::nullopt;
    return match.captured(2).toInt();
}

// Tries an Arabic number of up to three digits at the start, then a Roman numeral, keeping the
// spaces before and the text after it. 3a gives 4a with year 3, and VIIb gives VIIIb with year 7.
// A fourth digit fails the Arabic pattern, and anything unmatched comes back unchanged with false
// and 0.
Promotion promote(const QString &symbol)
{
    static const QRegularExpression arabic(QStringLiteral("^(\\s*)(\\d{1,3})(?!\\d)(.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    // The numeral, then nothing, a non-letter, or one letter standing alone
    // ("VIIb"): "Czerwone" is a name, not class C.
    static const QRegularExpression romanNumeral(
        QStringLiteral("^(\\s*)([IVX]+)($|[^\\p{L}].*|\\p{L}($|[^\\p{L}].*))$"),
        QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch match = arabic.match(symbol); match.hasMatch()) {
        const int year = match.captured(2).toInt();
        return {match.captured(1) + QString::number(year + 1) + match.captured(3), true, year};
    }
    if (const QRegularExpressionMatch match = romanNumeral.match(symbol); match.hasMatch()) {
        const int year = romanValue(match.captured(2));
        // year is 0 for a non-canonical numeral such as IIII. Staying below romanLimit keeps the
        // next numeral readable by romanValue, so XXXIX is left as it is.
        if (year > 0 && year < romanLimit)
            return {match.captured(1) + roman(year + 1) + match.captured(3), true, year};
    }
    return {symbol, false, 0};
}

// Checks the year's form, then that every symbol of the new year is non-empty and unique by key.
// Leaving classes are skipped, so a staying class may take a leaver's symbol. Returns the first
// problem as the user's message, or empty when there is none.
QString refusal(const YearTurn &turn)
{
    if (!schoolYearEnd(turn.schoolYear))
        return QStringLiteral("Rok szkolny „%1” nie ma postaci „2025/2026”.").arg(turn.schoolYear);
    // Each symbol the new year would have, with what gives it.
    QHash<QString, QString> givenBy;
    // Records the symbol's key with what gives it, or says why it cannot: class 3a promoted to 4a
    // and a new class 4A would clash.
    const auto take = [&](const QString &symbol, const QString &what) -> QString {
        if (symbol.trimmed().isEmpty())
            return what + QStringLiteral(" nie ma symbolu.");
        const QString other = givenBy.value(key(symbol));
        if (!other.isEmpty())
            return QStringLiteral("%1 i %2 miałyby ten sam symbol „%3”. Zmień jeden z nich.")
                .arg(other, what.left(1).toLower() + what.mid(1), symbol.trimmed());
        givenBy.insert(key(symbol), what);
        return {};
    };
    for (const ClassChange &change : turn.classes) {
        if (change.leaves)
            continue;
        if (QString why = take(change.newSymbol, QStringLiteral("Klasa „%1”").arg(change.symbol)); !why.isEmpty())
            return why;
    }
    for (const QString &symbol : turn.newClasses) {
        if (QString why = take(symbol, QStringLiteral("Nowa klasa „%1”").arg(symbol.trimmed())); !why.isEmpty())
            return why;
    }
    return {};
}

namespace {

// The year as recorded, in the turn's transaction; refused when closed.
void recordClosing(Connection &main, const QString &schoolYear)
{
    // Refused when the year is already closed or is earlier than the last closed one.
    if (const QString why = closingRefusal(main, schoolYear); !why.isEmpty())
        throw DbError(why);
    // The key refuses a second computer closing the same year meanwhile.
    main.execute(QStringLiteral("insert into zamkniete_lata (rok, zamknieto, zamknal) "
                                "values (?, current_timestamp, current_user)"),
                 {schoolYear});
}

} // namespace

// Throws refusal's message whatever the caller checked before. The steps below run in this order
// because each relies on what the earlier ones left.
TurnOutcome turnYear(Connection &main, Connection &plan, const QString &programFolder, const YearTurn &turn)
{
    if (const QString why = refusal(turn); !why.isEmpty())
        throw DbError(why);
    TurnOutcome outcome;
    {
        Transaction records(&main);
        Transaction hours(&plan);
        // Recorded first and inside the transaction, so a refused or failed turn leaves no record
        // of the closing.
        recordClosing(main, turn.schoolYear.trimmed());
        // Leavers go first: their statement reads the class symbol from klasy and clears idu
        // before the next loop deletes the class. outcome.leavers counts the changed rows.
        for (const ClassChange &change : turn.classes) {
            if (!change.leaves)
                continue;
            // The symbol as stored, before any class is renamed.
            outcome.leavers += main.execute(
                QStringLiteral("update uczniowie set absolwent_rok = ?, "
                               "absolwent_klasa = (select klasa from klasy where id = ?), idu = null where idu = ?"),
                {turn.schoolYear.trimmed(), change.id, change.id});
        }
        for (const ClassChange &change : turn.classes) {
            if (!change.leaves)
                continue;
            // As deleting a class does: its timetable with it.
            Timetables::removeClass(main, plan, change.id);
            outcome.removedClasses += main.execute(QStringLiteral("delete from klasy where id = ?"), {change.id});
        }
        // Renaming comes after the leaving classes are gone, so a symbol a leaving class held can
        // pass to a staying one, as refusal allows.
        for (const ClassChange &change : turn.classes) {
            if (change.leaves)
                continue;
            outcome.promoted += main.execute(QStringLiteral("update klasy set klasa = ? where id = ?"),
                                             {change.newSymbol.trimmed(), change.id});
            if (turn.clearTimetables)
                Timetables::clearClass(main, plan, change.id);
        }
        QList<QVariant> added;
        for (const QString &symbol : turn.newClasses) {
            // Each new class takes its key from GEN_KLASY_ID, and the keys are gathered for one
            // call to Timetables::addClassRows.
            const qint64 id = main.nextValue(QStringLiteral("GEN_KLASY_ID"));
            main.execute(QStringLiteral("insert into klasy (id, klasa) values (?, ?)"), {id, symbol.trimmed()});
            added << id;
        }
        Timetables::addClassRows(main, added);
        outcome.addedClasses = int(added.size());
        records.commit();
        // Should this second commit fail, the classes are gone and only their
        // hours rows stay behind, where nothing shows them: a class key is
        // never given again (their timetables are marked in main and go
        // below). The other way round, a failure would lose the hours of
        // classes that stay. The turn is made either way.
        try {
            hours.commit();
        } catch (const DbError &error) {
            outcome.hoursLeft = error.message();
        }
    }
    // The turn is made: a failure now only leaves the timetables for the
    // next start to drop.
    try {
        // Runs after both transactions are closed; what it reports as left, or its error, goes
        // into filesLeft.
        outcome.filesLeft = Timetables::finishRemovals(main, plan, programFolder).left;
    } catch (const DbError &error) {
        outcome.filesLeft << error.message();
    }
    return outcome;
}

// Joins the years recorded in zamkniete_lata with years found only on archived pupils, sorted by
// end year. A year closed as SYSDBA gets no name.
QList<ClosedYear> closedYears(Connection &db)
{
    QList<ClosedYear> years;
    db.run(QStringLiteral("select rok, zamknieto, zamknal from zamkniete_lata"), {}, [&](QSqlQuery &query) {
        while (query.next()) {
            const QString by = text(query.value(2)).trimmed();
            years.append({text(query.value(0)).trimmed(), query.value(1).toDateTime(),
                          by.compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) == 0 ? QString() : by});
        }
    });
    // Turns of earlier versions left their year only with the leavers.
    db.run(QStringLiteral("select distinct trim(absolwent_rok) from uczniowie u where absolwent_rok is not null "
                          "and not exists (select 1 from zamkniete_lata z where z.rok = trim(u.absolwent_rok))"),
           {}, [&](QSqlQuery &query) {
               while (query.next()) {
                   if (schoolYearEnd(text(query.value(0))))
                       years.append({text(query.value(0)), {}, {}});
               }
           });
    // A recorded year of another form sorts as 0, ahead of the rest.
    std::sort(years.begin(), years.end(), [](const ClosedYear &a, const ClosedYear &b) {
        return schoolYearEnd(a.schoolYear).value_or(0) < schoolYearEnd(b.schoolYear).value_or(0);
    });
    return years;
}

// Proposes the year ending this calendar year unless it or a later year is closed, then the year
// after the last closed one. On a day of 2026 with 2025/2026 closed this gives 2026/2027; with
// 2024/2025 last closed it gives 2025/2026.
QString proposedSchoolYear(Connection &db, const QDate &day)
{
    const QString ending = endingSchoolYear(day);
    const QList<ClosedYear> closed = closedYears(db);
    if (closed.isEmpty())
        return ending;
    const int lastEnd = schoolYearEnd(closed.last().schoolYear).value_or(0);
    if (lastEnd < day.year())
        return ending;
    return QStringLiteral("%1/%2").arg(lastEnd).arg(lastEnd + 1);
}

QString closingRefusal(Connection &db, const QString &schoolYear)
{
    const std::optional<int> end = schoolYearEnd(schoolYear);
    // A malformed year is left for refusal to report.
    if (!end)
        return {};
    const QList<ClosedYear> closed = closedYears(db);
    for (const ClosedYear &year : closed) {
        if (year.schoolYear != schoolYear.trimmed())
            continue;
        QString when = year.closedAt.isValid()
            ? QStringLiteral(" %1").arg(year.closedAt.toString(QStringLiteral("dd.MM.yyyy 'o' HH:mm")))
            : QStringLiteral(" wcześniej (jego absolwenci są w archiwum)");
        if (!year.closedBy.isEmpty())
            when += QStringLiteral(" przez %1").arg(year.closedBy);
        return QStringLiteral("Rok szkolny %1 został już zamknięty%2. Ponowne zamknięcie przesunęłoby wszystkie "
                              "klasy o kolejny rok. Zmianę można cofnąć, przywracając kopię zapasową sprzed niej.")
            .arg(year.schoolYear, when);
    }
    // A year before the last closed one is refused too: with 2025/2026 closed, 2024/2025 is
    // refused.
    if (!closed.isEmpty() && schoolYearEnd(closed.last().schoolYear).value_or(0) > *end)
        return QStringLiteral("Rok szkolny %1 jest wcześniejszy niż zamknięty już rok %2.")
            .arg(schoolYear.trimmed(), closed.last().schoolYear);
    return {};
}

QList<BookOut> booksOutInClasses(Connection &db, const QVariantList &classIds)
{
    QList<BookOut> books;
    // With no ids the in list would be empty, so nothing is queried.
    if (classIds.isEmpty())
        return books;
    QStringList marks;
    for (qsizetype i = 0; i < classIds.size(); ++i)
        marks << QStringLiteral("?");
    db.run(QStringLiteral("select u.nazwisko, k.klasa, b.tytul from wypozyczenia w "
                          "join uczniowie u on u.rid = w.iducz join klasy k on k.id = u.idu "
                          "join ksiazki b on b.rid = w.idk "
                          "where w.data_zwr is null and u.idu in (%1) order by k.klasa, u.nazwisko, b.tytul")
               .arg(marks.join(QLatin1Char(','))),
           classIds, [&](QSqlQuery &query) {
               while (query.next())
                   books.append({text(query.value(0)), text(query.value(1)), text(query.value(2))});
           });
    return books;
}

QList<Leaver> leavers(Connection &db, const QString &search)
{
    QList<Leaver> found = readLeavers(db, {}, {});
    // Folded as every other search of the program folds: "dab" finds "Dąb",
    // which the engine's upper() (of case alone) never matched.
    const QString folded = foldedForSearch(search.trimmed());
    if (!folded.isEmpty())
        found.removeIf([&](const Leaver &leaver) { return !foldedForSearch(leaver.name).contains(folded); });
    return found;
}

void bringBack(Connection &db, qint64 leaverId, const QVariant &classId)
{
    Transaction transaction(&db);
    if (classId.isNull() || scalar(db, QStringLiteral("select count(*) from klasy where id = ?"), {classId}) == 0)
        throw DbError(QStringLiteral("Wybranej klasy już nie ma."));
    const QList<Leaver> found = readLeavers(db, QStringLiteral(" and u.rid = ?"), {leaverId});
    if (found.isEmpty())
        throw DbError(QStringLiteral("Tego absolwenta nie ma już w archiwum."));
    if (found.first().anonymised)
        throw DbError(QStringLiteral("Dane tego absolwenta zanonimizowano: nie można go przywrócić do klasy."));
    db.execute(QStringLiteral("update uczniowie set idu = ?, absolwent_rok = null, absolwent_klasa = null "
                              "where rid = ?"),
               {classId, leaverId});
    transaction.commit();
}

// Read from ver's first row by rid; a null, zero or negative value gives defaultKeepYears.
int keepYears(Connection &db)
{
    int years = 0;
    db.run(QStringLiteral("select first 1 absolwenci_lat from ver order by rid"), {}, [&](QSqlQuery &query) {
        if (query.next() && !query.value(0).isNull())
            years = query.value(0).toInt();
    });
    return years > 0 ? years : defaultKeepYears;
}

void setKeepYears(Connection &db, int years)
{
    // Writes every row of ver with at least 1, so 0 is stored as 1.
    db.execute(QStringLiteral("update ver set absolwenci_lat = ?"), {std::max(1, years)});
}

int lastYear(Connection &db)
{
    std::optional<int> year;
    int type = 0;
    db.run(QStringLiteral("select first 1 ostatni_rok, typ2 from ver order by rid"), {}, [&](QSqlQuery &query) {
        if (query.next()) {
            if (!query.value(0).isNull())
                year = query.value(0).toInt();
            type = query.value(1).toInt();
        }
    });
    // A preschool's groups usually keep their names and nobody leaves by year.
    constexpr int preschool = 1;
    // An unset value gives 0 when typ2 is 1, and schoolLastYear for any other type.
    return year.value_or(type == preschool ? 0 : schoolLastYear);
}

void setLastYear(Connection &db, int year)
{
    db.execute(QStringLiteral("update ver set ostatni_rok = ?"), {std::max(0, year)});
}

// Keeping ends on 31 August of the end year plus years: 2019/2020 kept 5 years ends after
// 2025-08-31. A malformed year never ends.
bool keepingEnded(const QString &schoolYear, const QDate &day, int years)
{
    const std::optional<int> end = schoolYearEnd(schoolYear);
    return end && day > QDate(*end + years, 8, 31);
}

QList<Leaver> pastKeeping(Connection &db, const QDate &day, int years)
{
    QList<Leaver> result;
    // Only records not yet anonymised and with no book still out; a leaver holding a book stays
    // past the period.
    for (const Leaver &leaver : readLeavers(db, QStringLiteral(" and u.absolwent_nr is null"), {})) {
        if (leaver.booksOut == 0 && keepingEnded(leaver.schoolYear, day, years))
            result.append(leaver);
    }
    return result;
}

// Each id still archived and not yet anonymised gets the next number of its school year and a name
// built from year and number. Ids already done or gone are skipped and not counted. Everything
// runs in one transaction.
int anonymise(Connection &db, const QList<qint64> &leaverIds)
{
    Transaction transaction(&db);
    int done = 0;
    for (const qint64 id : leaverIds) {
        const QList<Leaver> found =
            readLeavers(db, QStringLiteral(" and u.rid = ? and u.absolwent_nr is null"), {id});
        if (found.isEmpty())
            continue;
        const QString year = found.first().schoolYear;
        // Numbers run per school year from 1: with 1 and 2 taken for 2024/2025, the next leaver of
        // that year gets 3. The maximum is read inside this transaction, so numbers given in one
        // call stay distinct.
        const int number = scalar(db, QStringLiteral("select coalesce(max(absolwent_nr), 0) + 1 from uczniowie "
                                                     "where absolwent_rok = ?"),
                                  {year});
        const QString name = QStringLiteral("Absolwent %1 nr %2").arg(year).arg(number);
        db.execute(QStringLiteral("update uczniowie set nazwisko = ?, notatki = null, absolwent_nr = ? where rid = ?"),
                   {name, number, id});
        db.execute(QStringLiteral("update wypozyczenia set uczen = ? where iducz = ? and data_zwr is not null"),
                   {name, id});
        // A book he lost stays in the withdrawal register, under the number.
        db.execute(QStringLiteral("update ubytki set uczen = ? where iducznia = ?"), {name, id});
        ++done;
    }
    transaction.commit();
    return done;
}

} // namespace Ferolin::SchoolYear
