#include "overduelist.h"

#include "datamodule.h"
#include "dateformat.h"
#include "reportlayout.h"
#include "reportpreview.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace Ferolin::Reports {

namespace {

// GroupField heads each group: "Klasa 2b", or "Absolwenci" for the leavers
// of every year together.
enum Field { ClassField, PupilField, TitleField, InventoryField, DueField, DaysField, DayField, GroupField };

// Left edges and widths of the columns, 190 mm in all.
struct Column
{
    qreal left;
    qreal width;
    const char *heading;
    Field field;
    Qt::Alignment alignment;
};
constexpr Qt::Alignment leftMiddle = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
const TextStyle titleStyle{12, true};
const TextStyle groupStyle{11, true};
const TextStyle plainStyle{9.75, false};

// The class is in each group's header, so the rows leave it out.
const Column columns[] = {
    {0, 60, "Uczeń", PupilField, leftMiddle},
    {60, 72, "Tytuł", TitleField, leftMiddle},
    {132, 22, "Nr inw.", InventoryField, centred},
    {154, 24, "Termin zwrotu", DueField, centred},
    {178, 12, "Dni", DaysField, centred},
};

const Column &columnOf(Field field)
{
    return *std::find_if(std::begin(columns), std::end(columns),
                         [field](const Column &column) { return column.field == field; });
}

// The text as one line of the column shows it whole: cut after the last whole
// word that leaves room for "…" (inside the first word only when even that
// is too long), never mid-word without a sign that something is left out.
QString fitted(TextMeasure &measure, const QString &text, Field field)
{
    const qreal width = columnOf(field).width - 2 * LaidOutReport::horizontalPadding;
    if (measure.width(plainStyle, text) <= width)
        return text;
    const QString ellipsis = QStringLiteral("…");
    // The first line the text would wrap to, in the room the dots leave.
    QString head = measure.lines(plainStyle, text, width - measure.width(plainStyle, ellipsis), true, 1).value(0);
    // "Na Litwie…" rather than "Na Litwie,…" or "Na Litwie.…"
    while (!head.isEmpty() && (head.back().isSpace() || QStringLiteral(".,;:-–—").contains(head.back())))
        head.chop(1);
    return head + ellipsis;
}

} // namespace

ReportDefinition overdueListDefinition(bool pagePerClass)
{
    ReportDefinition report;
    report.name = QStringLiteral("Przeterminowane wypożyczenia");
    report.orientation = QPageLayout::Portrait;
    // Field 0 of the title: the day; field 1: the class, when only one prints.
    report.title = Band{10,
                        {cell(0, 0, 190, 8, QStringLiteral("Książki przetrzymane na dzień "), 0, titleStyle, centred,
                              false, false, false),
                         cell(0, 0, 190, 8, {}, 1, plainStyle, Qt::AlignRight | Qt::AlignVCenter, false, false,
                              false)}};
    // A tutor's page of its own says which day it counts from.
    report.groupHeader = Band{9,
                              {cell(0, 2, 190, 7, {}, GroupField, groupStyle, leftMiddle, false, false, false),
                               cell(0, 2, 190, 7, QStringLiteral("stan na dzień "), DayField, plainStyle,
                                    Qt::AlignRight | Qt::AlignVCenter, false, false, false)}};
    report.groupField = GroupField;
    report.pagePerGroup = pagePerClass;
    report.headings = Band{6, {}};
    report.detail = Band{6, {}};
    for (const Column &column : columns) {
        report.headings->cells.append(cell(column.left, 0, column.width, 6, QString::fromUtf8(column.heading), -1,
                                           plainStyle, centred, true, true, false));
        report.detail.cells.append(
            cell(column.left, 0, column.width, 6, {}, column.field, plainStyle, column.alignment, true, false, false));
    }
    return report;
}

QList<Loans::Loan> overdueForTutors(const QList<Loans::Loan> &loans, const QDate &day)
{
    QList<Loans::Loan> overdue;
    for (const Loans::Loan &loan : loans)
        if (loan.daysOverdue(day) > 0)
            overdue.append(loan);
    // Classes as every list of them orders them, a class not known (a loan
    // from before the register) last; names as a Polish reader orders them.
    QCollator polish(QLocale(QLocale::Polish, QLocale::Poland));
    std::stable_sort(overdue.begin(), overdue.end(), [&](const Loans::Loan &a, const Loans::Loan &b) {
        if (const int byClass = Loans::compareClassSymbols(a.classSymbol, b.classSymbol); byClass != 0)
            return byClass < 0;
        if (const int byPupil = polish.compare(a.pupil, b.pupil); byPupil != 0)
            return byPupil < 0;
        return a.due < b.due;
    });
    return overdue;
}

ReportData overdueListData(const QList<Loans::Loan> &loans, const QDate &day, const QString &classSymbol)
{
    const QList<Loans::Loan> overdue = overdueForTutors(loans, day);
    ReportData data;
    QString shown = classSymbol;
    if (!shown.isEmpty() && !shown.startsWith(Loans::leaverClassPrefix))
        shown = QStringLiteral("klasa ") + shown;
    data.titleValues = {dateText(day), shown};
    data.rows.reserve(overdue.size());
    TextMeasure measure;
    for (const Loans::Loan &loan : std::as_const(overdue)) {
        QStringList row(8);
        row[ClassField] = loan.classSymbol.isEmpty() ? QStringLiteral("nieznana") : loan.classSymbol;
        const bool leaver = !loan.leftInYear.isEmpty();
        row[GroupField] = leaver ? QStringLiteral("Absolwenci") : QStringLiteral("Klasa ") + row[ClassField];
        // Under "Absolwenci" each says which year's.
        row[PupilField] = fitted(measure, leaver ? QStringLiteral("%1 (%2)").arg(loan.pupil, loan.leftInYear) : loan.pupil,
                                 PupilField);
        row[TitleField] = fitted(measure, loan.title, TitleField);
        row[InventoryField] = loan.inventoryNumber;
        row[DueField] = dateText(loan.due);
        row[DaysField] = QString::number(loan.daysOverdue(day));
        row[DayField] = dateText(day);
        data.rows.append(row);
    }
    return data;
}

void printOverdueList(const DataModule &ndb, const QString &classSymbol, const QDate &day, bool pagePerClass,
                      QWidget *parent)
{
    showOverdueList(Loans::openLoans(*ndb.ZConnection1, classSymbol, day), classSymbol, day, pagePerClass, parent);
}

void showOverdueList(const QList<Loans::Loan> &loans, const QString &classSymbol, const QDate &day,
                     bool pagePerClass, QWidget *parent)
{
    auto report = std::make_unique<LaidOutReport>(overdueListDefinition(pagePerClass),
                                                  overdueListData(loans, day, classSymbol));
    showReport(std::move(report), QStringLiteral("Przeterminowane wypożyczenia"), parent);
}

} // namespace Ferolin::Reports
