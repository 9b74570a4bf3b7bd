/*
 * Prints the library's yearly figures as one grouped table. libraryYearDefinition lays out three
 * parts: a title, a group header with a section's name and its three column headings, and a
 * three-column detail row. libraryYearData flattens the monthly, per-class and most-lent-book
 * figures into rows that carry their section and headings with them, so the header cells read
 * their headings from the same rows as the values. printLibraryYear joins the two into a
 * LaidOutReport and hands it to the preview.
 */
#include "libraryyearreport.h"

#include "reportlayout.h"
#include "reportpreview.h"

#include <QLocale>

namespace Ferolin::Reports {

namespace {

// Each section is a group: its title and column headings come with its rows.
enum Field { SectionField, HeadingA, HeadingB, HeadingC, ValueA, ValueB, ValueC, FieldCount };

constexpr Qt::Alignment leftMiddle = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
const TextStyle titleStyle{13, true};
const TextStyle sectionStyle{11, true};
const TextStyle plainStyle{10, false};

struct Column
{
    qreal left;
    qreal width;
    Field heading;
    Field value;
    Qt::Alignment alignment;
};
// The three columns span 0–190 mm, the same width as the title and header cells: the first (120
// mm, left-aligned) holds the month, class or book, and the other two (35 mm each, centred) hold
// numbers.
const Column columns[] = {
    {0, 120, HeadingA, ValueA, leftMiddle},
    {120, 35, HeadingB, ValueB, centred},
    {155, 35, HeadingC, ValueC, centred},
};

QStringList row(const QString &section, const QStringList &headings, const QStringList &values)
{
    // Gives seven strings in Field order: index 0 is the section, 1–3 are the headings and 4–6 are
    // the values. Headings or values of other than three items would shift every later field.
    return QStringList{section} + headings + values;
}

} // namespace

ReportDefinition libraryYearDefinition()
{
    ReportDefinition report;
    report.name = QStringLiteral("Sprawozdanie biblioteki");
    report.orientation = QPageLayout::Portrait;
    // Title fields: 0 the school year, 1 the school, 2 the totals.
    report.title = Band{24,
                        {cell(0, 0, 190, 8, QStringLiteral("Sprawozdanie z działalności biblioteki — rok szkolny "), 0,
                              titleStyle, centred, false, false, false),
                         cell(0, 8, 190, 7, {}, 1, plainStyle, centred, false, false, false),
                         cell(0, 15, 190, 7, {}, 2, plainStyle, centred, false, false, false)}};
    // 17 mm tall: the section name sits from y 3 to 10, and the loop below puts the heading cells
    // from y 10 to 17.
    report.groupHeader = Band{17, {cell(0, 3, 190, 7, {}, SectionField, sectionStyle, leftMiddle, false, false, false)}};
    report.detail = Band{6, {}};
    for (const Column &column : columns) {
        report.groupHeader->cells.append(
            cell(column.left, 10, column.width, 7, {}, column.heading, plainStyle, centred, true, true, false));
        report.detail.cells.append(
            cell(column.left, 0, column.width, 6, {}, column.value, plainStyle, column.alignment, true, false, false));
    }
    // Rows are grouped by their section text, and libraryYearData appends each section's rows one
    // after another, so a section's rows are always consecutive.
    report.groupField = SectionField;
    return report;
}

ReportData libraryYearData(const LibraryStats::Figures &figures, const QString &schoolName)
{
    ReportData data;
    data.titleValues = {figures.year.name(), schoolName,
                        QStringLiteral("Razem: wypożyczeń %1, czytelników %2").arg(figures.loans).arg(figures.readers)};
    // A fixed Polish locale, so month names are Polish whatever the system's locale;
    // standaloneMonthName gives the nominative form, e.g. "styczeń".
    const QLocale polish(QLocale::Polish, QLocale::Poland);

    const QString months = QStringLiteral("Wypożyczenia w miesiącach");
    const QStringList monthHeadings{QStringLiteral("Miesiąc"), QStringLiteral("Wypożyczenia"),
                                    QStringLiteral("Czytelnicy")};
    for (const LibraryStats::Month &month : figures.months)
        data.rows.append(row(months, monthHeadings,
                             {QStringLiteral("%1 %2")
                                  .arg(polish.standaloneMonthName(month.first.month()))
                                  .arg(month.first.year()),
                              QString::number(month.loans), QString::number(month.readers)}));

    const QString classes = QStringLiteral("Wypożyczenia według klas");
    const QStringList classHeadings{QStringLiteral("Klasa"), QStringLiteral("Wypożyczenia"),
                                    QStringLiteral("Czytelnicy")};
    for (const LibraryStats::ClassFigures &figuresOfClass : figures.classes)
        data.rows.append(row(classes, classHeadings,
                             {figuresOfClass.classSymbol, QString::number(figuresOfClass.loans),
                              QString::number(figuresOfClass.readers)}));

    const QString books = QStringLiteral("Najczęściej wypożyczane książki");
    const QStringList bookHeadings{QStringLiteral("Tytuł, autor"), QStringLiteral("Egzemplarzy"),
                                   QStringLiteral("Wypożyczenia")};
    for (const LibraryStats::BookFigures &book : figures.books)
        data.rows.append(row(books, bookHeadings,
                             {book.author.isEmpty() ? book.title : QStringLiteral("%1, %2").arg(book.title, book.author),
                              QString::number(book.copies), QString::number(book.loans)}));
    return data;
}

void printLibraryYear(const LibraryStats::Figures &figures, const QString &schoolName, QWidget *parent)
{
    auto report = std::make_unique<LaidOutReport>(libraryYearDefinition(), libraryYearData(figures, schoolName));
    // The window title names the school year, with any '/' in its name turned into '-'.
    showReport(std::move(report), QStringLiteral("Sprawozdanie biblioteki %1").arg(figures.year.name()).replace('/', '-'),
               parent);
}

} // namespace Ferolin::Reports
