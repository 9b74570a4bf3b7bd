/*
 * Turns open loans into reminder letters, one page per pupil. overdueLoans keeps the loans overdue
 * on a day, optionally only those of chosen pupil keys, and reorders them so each pupil's loans
 * form one run. overduePupils relies on that order to count books per run, and reminderLetterData
 * relies on it to number them. Each data row carries every Field, the pupil key the definition
 * groups on included, so the group header and footer can print the school, pupil and date from the
 * group's own rows.
 */
#include "reminderletters.h"

#include "connection.h"
#include "datamodule.h"
#include "dateformat.h"
#include "overduelist.h"
#include "reportlayout.h"
#include "reportpreview.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace Ferolin::Reports {

namespace {

// Positions of the texts in each data row. The definition's cells and groupField use these
// numbers, and FieldCount sizes each row.
enum Field {
    KeyField,
    SchoolNameField,
    SchoolAddressField,
    PupilField,
    ClassField,
    DayField,
    NumberField,
    TitleField,
    AuthorField,
    InventoryField,
    DueField,
    DaysField,
    FieldCount
};

constexpr Qt::Alignment leftMiddle = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
const TextStyle schoolStyle{12, true};
const TextStyle headlineStyle{16, true};
const TextStyle pupilStyle{11, true};
const TextStyle plainStyle{10, false};
const TextStyle smallStyle{8, false};

// One table column in the 190 mm widths, which the definition scales to its printable width, with
// its heading, the row field it prints and its alignment.
struct Column
{
    qreal left;
    qreal width;
    const char *heading;
    Field field;
    Qt::Alignment alignment;
};

// 190 mm in all.
const Column columns[] = {
    {0, 10, "Lp.", NumberField, centred},
    {10, 72, "Tytuł", TitleField, leftMiddle},
    {82, 46, "Autor", AuthorField, leftMiddle},
    {128, 20, "Nr inw.", InventoryField, centred},
    {148, 26, "Termin zwrotu", DueField, centred},
    {174, 16, "Dni po terminie", DaysField, centred},
};

} // namespace

SchoolParticulars schoolParticulars(Connection &db)
{
    SchoolParticulars school;
    // The row with the lowest rid is taken. With no row, name and address stay empty, and
    // reminderLetterData replaces only the name.
    db.run(QStringLiteral("select first 1 nazwa, adres from szkola order by rid"), {}, [&](QSqlQuery &query) {
        if (query.next()) {
            school.name = query.value(0).toString().trimmed();
            school.address = query.value(1).toString().trimmed();
        }
    });
    return school;
}

QString pupilKey(const Loans::Loan &loan)
{
    // The prefixes keep the two kinds of key apart: an id of 42 gives "u42", while a name key
    // starts with "n" and has a tab between name and class.
    if (!loan.pupilId.isNull())
        return QStringLiteral("u%1").arg(loan.pupilId.toLongLong());
    return QStringLiteral("n%1\t%2").arg(loan.pupil, loan.classAtLending);
}

namespace {

// The overdue loans of the chosen pupils (all: keys not given), as the
// tutors' list orders them, each pupil's together even where two share a
// name and class.
QList<Loans::Loan> overdueLoans(const QList<Loans::Loan> &loans, const QDate &day,
                                const std::optional<QStringList> &keys = std::nullopt)
{
    QList<Loans::Loan> overdue;
    QHash<QString, int> firstPlace;
    for (const Loans::Loan &loan : overdueForTutors(loans, day)) {
        const QString key = pupilKey(loan);
        if (!keys || keys->contains(key)) {
            // firstPlace keeps the position where each key's first loan landed. value() returns
            // that position for a known key, and otherwise the current size, which is where this
            // first loan is about to go.
            firstPlace.insert(key, firstPlace.value(key, int(overdue.size())));
            overdue.append(loan);
        }
    }
    // Sorting by that position pulls each pupil's loans up to their first appearance and keeps
    // their order within. Keys A, B, A give positions 0, 1, 0 and so the order A, A, B.
    std::stable_sort(overdue.begin(), overdue.end(), [&](const Loans::Loan &a, const Loans::Loan &b) {
        return firstPlace.value(pupilKey(a)) < firstPlace.value(pupilKey(b));
    });
    return overdue;
}

} // namespace

QList<OverduePupil> overduePupils(const QList<Loans::Loan> &loans, const QDate &day)
{
    QList<OverduePupil> pupils;
    for (const Loans::Loan &loan : overdueLoans(loans, day)) {
        const QString key = pupilKey(loan);
        // A new OverduePupil starts at each change of key, and books counts the loans in that run.
        if (pupils.isEmpty() || pupils.last().key != key)
            pupils.append({key, loan.pupil, loan.classSymbol, 0});
        ++pupils.last().books;
    }
    return pupils;
}

ReportDefinition reminderLetterDefinition()
{
    ReportDefinition report;
    report.name = QStringLiteral("Upomnienia");
    report.orientation = QPageLayout::Portrait;
    report.margin = 15;
    // The printable width is 180 mm here: the columns are scaled to it.
    const qreal width = 210 - 2 * report.margin;
    // With 180 mm the scale is 180 / 190 ≈ 0.947, so the title column, 72 mm wide from 10 mm in
    // the table, prints 68.2 mm wide from 9.5 mm.
    const qreal scale = width / 190;

    report.groupHeader = Band{
        96,
        // A school's full name is often long: it has the width and two lines.
        {cell(0, 0, width, 13, {}, SchoolNameField, schoolStyle, Qt::AlignLeft | Qt::AlignTop, false, false, true),
         cell(0, 13, width, 12, {}, SchoolAddressField, plainStyle, Qt::AlignLeft | Qt::AlignTop, false, false, true),
         cell(0, 32, width, 10, QStringLiteral("UPOMNIENIE"), -1, headlineStyle, centred, false, false, false),
         cell(0, 48, width, 7, QStringLiteral("Uczeń: "), PupilField, pupilStyle, leftMiddle, false, false, false),
         cell(0, 55, width, 7, QStringLiteral("Klasa: "), ClassField, pupilStyle, leftMiddle, false, false, false),
         cell(0, 66, width, 16,
              QStringLiteral("Biblioteka szkolna przypomina, że minął termin zwrotu wypożyczonych książek "
                             "wymienionych poniżej. Prosimy o ich niezwłoczny zwrot do biblioteki."),
              -1, plainStyle, Qt::AlignLeft | Qt::AlignTop, false, false, true),
         cell(0, 84, width, 7, QStringLiteral("Stan na dzień "), DayField, plainStyle, leftMiddle, false, false,
              false)}};
    // All of a pupil's rows share the same KeyField text, so each pupil is one group. pagePerGroup
    // starts each letter after the first on a new page, with the headings under every group
    // header.
    report.groupField = KeyField;
    report.pagePerGroup = true;
    report.headings = Band{10, {}};
    // Two lines for a long title or author.
    report.detail = Band{9, {}};
    for (const Column &column : columns) {
        report.headings->cells.append(cell(column.left * scale, 0, column.width * scale, 10,
                                           QString::fromUtf8(column.heading), -1, smallStyle, centred, true, true,
                                           true));
        report.detail.cells.append(cell(column.left * scale, 0, column.width * scale, 9, {}, column.field,
                                        plainStyle, column.alignment, true, false, true));
    }
    // Where the letter is dated and signed.
    report.groupFooter = Band{
        40,
        {cell(0, 22, 80, 7, QStringLiteral("Data: ..............................."), -1, plainStyle, leftMiddle,
              false, false, false),
         cell(width - 80, 22, 80, 7, QStringLiteral("......................................................"), -1,
              plainStyle, centred, false, false, false),
         cell(width - 80, 29, 80, 5, QStringLiteral("podpis bibliotekarza"), -1, smallStyle, centred, false, false,
              false)}};
    return report;
}

ReportData reminderLetterData(const QList<Loans::Loan> &loans, const QStringList &keys,
                              const SchoolParticulars &school, const QDate &day)
{
    ReportData data;
    // An empty school name, which schoolParticulars gives when there is no row, is replaced by a
    // generic library name; an empty address prints empty.
    const QString schoolName = school.name.isEmpty() ? QStringLiteral("Biblioteka szkolna") : school.name;
    int number = 0;
    QString key;
    for (const Loans::Loan &loan : overdueLoans(loans, day, keys)) {
        // Numbering restarts at 1 at each change of pupil, so every letter lists its books as 1,
        // 2, 3 and so on.
        if (pupilKey(loan) != key) {
            key = pupilKey(loan);
            number = 0;
        }
        // Every row carries every field, the school's and the pupil's included, because the group
        // header prints the fields of its group's first row.
        QStringList row(FieldCount);
        row[KeyField] = key;
        row[SchoolNameField] = schoolName;
        row[SchoolAddressField] = school.address;
        row[PupilField] = loan.pupil;
        row[ClassField] = loan.classSymbol.isEmpty() ? QStringLiteral("nieznana") : loan.classSymbol;
        row[DayField] = dateText(day);
        row[NumberField] = QString::number(++number);
        row[TitleField] = loan.title;
        row[AuthorField] = loan.author;
        row[InventoryField] = loan.inventoryNumber;
        row[DueField] = dateText(loan.due);
        row[DaysField] = QString::number(loan.daysOverdue(day));
        data.rows.append(row);
    }
    return data;
}

void printReminderLetters(const DataModule &ndb, const QStringList &keys, const QDate &day, QWidget *parent)
{
    Connection &db = *ndb.ZConnection1;
    // Both reads finish before the report is laid out, so a DbError is thrown before any preview
    // opens.
    showReminderLetters(Loans::openLoans(db, {}, day), schoolParticulars(db), keys, day, parent);
}

void showReminderLetters(const QList<Loans::Loan> &loans, const SchoolParticulars &school, const QStringList &keys,
                         const QDate &day, QWidget *parent)
{
    // The laid-out report is moved into showReport, which takes it over.
    auto report = std::make_unique<LaidOutReport>(reminderLetterDefinition(),
                                                  reminderLetterData(loans, keys, school, day));
    showReport(std::move(report), QStringLiteral("Upomnienia"), parent);
}

} // namespace Ferolin::Reports
