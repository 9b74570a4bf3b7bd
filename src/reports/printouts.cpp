/*
 * Builds the three list reports as fixed band layouts in millimetres and reads their rows from
 * datasets as plain texts. Every reader goes through storedRows. It refuses an inactive dataset or
 * an unknown column with DbError and takes only stored rows, by their stored values. The timetable
 * needs two steps in order: stageLessonRows first rewrites the staging table tplandyr in one
 * transaction. timetableData then reads that table back ordered by its integer key, with the first
 * hours row as the day headings.
 */
#include "printouts.h"

#include "dataset.h"
#include "dberror.h"
#include "storedtext.h"
#include "transaction.h"

#include <algorithm>

namespace Ferolin::Reports {

namespace {

constexpr Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment topLeft = Qt::AlignLeft | Qt::AlignTop;

// 16 and 13 pixels at 96 dots per inch.
constexpr qreal titlePoints = 12;
constexpr qreal textPoints = 9.75;

void requireOpen(const DataSet &dataSet)
{
    if (!dataSet.isActive())
        throw DbError(QStringLiteral("Nie można przygotować wydruku: zbiór danych %1 jest zamknięty")
                          .arg(dataSet.objectName()));
}

// Every stored row the dataset shows, as the texts of the given columns.
QList<QStringList> storedRows(const DataSet &dataSet, const QStringList &columns)
{
    requireOpen(dataSet);
    // Columns are resolved once, before any row is read. An unknown name throws with the dataset
    // and the column named, and the indexes keep the order of columns, so each row's texts do too.
    QList<int> indexes;
    for (const QString &column : columns) {
        const int index = dataSet.columnIndex(column);
        if (index < 0)
            throw DbError(QStringLiteral("Zbiór danych %1 nie ma kolumny %2").arg(dataSet.objectName(), column));
        indexes.append(index);
    }
    QList<QStringList> rows;
    // recordCount() is only an upper bound, since unstored rows are skipped below.
    rows.reserve(dataSet.recordCount());
    for (int row = 0; row < dataSet.recordCount(); ++row) {
        if (!dataSet.isStored(row))
            continue;
        QStringList values;
        values.reserve(indexes.size());
        for (int index : std::as_const(indexes))
            values.append(storedText(dataSet.storedValueAt(row, index)));
        rows.append(values);
    }
    return rows;
}

} // namespace

// The widths add up to the printable width: 89 + 61 + 40 = 190 mm, the 210 mm sheet less the
// default 10 mm margin on each side. Detail cells do not wrap, so a long address is cut with an
// ellipsis.
ReportDefinition staffListDefinition()
{
    const TextStyle title{titlePoints, false};
    const TextStyle plain{textPoints, false};
    ReportDefinition report;
    report.name = QStringLiteral("Lista pracowników");
    report.orientation = QPageLayout::Portrait;
    report.title = Band{8, {cell(0, 0, 190, 8, QStringLiteral("Lista pracowników"), -1, title, centred, true, true, false)}};
    report.headings = Band{5,
                           {cell(0, 0, 89, 5, QStringLiteral("Nazwisko i imię"), -1, plain, centred, true, true, false),
                            cell(89, 0, 61, 5, QStringLiteral("Adres"), -1, plain, centred, true, true, false),
                            cell(150, 0, 40, 5, QStringLiteral("Telefon"), -1, plain, centred, true, true, false)}};
    report.detail = Band{5,
                         {cell(0, 0, 89, 5, {}, 0, plain, centred, true, false, false),
                          cell(89, 0, 61, 5, {}, 1, plain, centred, true, false, false),
                          cell(150, 0, 40, 5, {}, 2, plain, centred, true, false, false)}};
    return report;
}

ReportData staffListData(const DataSet &qpracow)
{
    ReportData data;
    const QList<QStringList> rows = storedRows(
        qpracow, {QStringLiteral("nazwisko"), QStringLiteral("imie"), QStringLiteral("adres"), QStringLiteral("telefon")});
    data.rows.reserve(rows.size());
    for (const QStringList &row : rows)
        data.rows.append({row.at(0) + QLatin1Char(' ') + row.at(1), row.at(2), row.at(3)});
    return data;
}

ReportDefinition bookListDefinition()
{
    const TextStyle title{12, true};
    const TextStyle plain{10, false};
    ReportDefinition report;
    report.name = QStringLiteral("Spis książek");
    report.orientation = QPageLayout::Portrait;
    // The title cell prints its text followed by titleValues[0], the date bookListData is given.
    report.title = Band{10, {cell(1, 0, 188, 8, QStringLiteral("Spis książek z dnia "), 0, title, centred, false, false, false)}};
    report.pageHeader = Band{6, {}};
    report.headings = Band{6,
                           {cell(0, 0, 66, 6, QStringLiteral("Tytuł"), -1, plain, centred, true, true, false),
                            cell(66, 0, 66, 6, QStringLiteral("Autor"), -1, plain, centred, true, true, false),
                            cell(132, 0, 58, 6, QStringLiteral("ISBN"), -1, plain, centred, true, true, false)}};
    // Detail cells wrap from their top left corner, so a long title or author goes on within the 6
    // mm height as far as whole lines fit.
    report.detail = Band{6,
                         {cell(0, 0, 66, 6, {}, 0, plain, topLeft, true, false, true),
                          cell(66, 0, 66, 6, {}, 1, plain, topLeft, true, false, true),
                          cell(132, 0, 58, 6, {}, 2, plain, topLeft, true, false, true)}};
    return report;
}

ReportData bookListData(const DataSet &qksiazki, const QString &dateText)
{
    ReportData data;
    data.titleValues = {dateText};
    data.rows = storedRows(qksiazki, {QStringLiteral("tytul"), QStringLiteral("autor"), QStringLiteral("isbn")});
    return data;
}

ReportDefinition timetableDefinition()
{
    const TextStyle title{titlePoints, true};
    const TextStyle plain{textPoints, false};
    static const QStringList dayNames{QStringLiteral("Poniedziałek "), QStringLiteral("Wtorek "),
                                      QStringLiteral("Środa "),        QStringLiteral("Czwartek "),
                                      QStringLiteral("Piątek "),       QStringLiteral("Sobota "),
                                      QStringLiteral("Niedziela ")};
    // Seven columns fill the landscape printable width, 297 − 2 × 10 = 277 mm, and the last ends
    // at 238 + 39 = 277. Each heading prints the day name followed by headingValues[day], that
    // day's start hour.
    static const qreal lefts[] = {0, 40, 80, 120, 160, 200, 238};
    static const qreal widths[] = {40, 40, 40, 40, 40, 38, 39};

    ReportDefinition report;
    report.name = QStringLiteral("Plan zajęć");
    report.orientation = QPageLayout::Landscape;
    // The title line reaches below its band, into the blank top of the headings.
    report.title = Band{9, {cell(1, 4, 275, 8, QStringLiteral("Plan zajęć  "), 0, title, centred, false, false, false)}};
    // The headings start 5 mm down their 13 mm band. The title starts 4 mm down its 9 mm band and
    // is 8 mm high, so it ends at 12 mm, 3 mm into that gap.
    report.headings = Band{13, {}};
    report.detail = Band{9, {}};
    for (int day = 0; day < 7; ++day) {
        report.headings->cells.append(
            cell(lefts[day], 5, widths[day], 8, dayNames.at(day), day, plain, centred, true, true, true));
        report.detail.cells.append(cell(lefts[day], 0, widths[day], 9, {}, day, plain, centred, true, false, true));
    }
    report.footer = Band{6, {}};
    return report;
}

ReportData timetableData(const DataSet &tklasy, const DataSet &tgodz, const DataSet &tplandyr)
{
    ReportData data;
    requireOpen(tklasy);
    const int klasa = tklasy.columnIndex(QStringLiteral("KLASA"));
    // The class name is read from tklasy's current row, so the title names whichever class is
    // selected there.
    data.titleValues = {storedText(tklasy.storedValueAt(tklasy.currentRow(), klasa))};

    const QList<QStringList> hours = storedRows(tgodz, dayColumns);
    // Only the first stored hours row is used. With none, headingValues is nullopt and the report
    // prints just its title.
    if (hours.isEmpty())
        data.headingValues = std::nullopt;
    else
        data.headingValues = hours.first();

    // The staging rows in the order they were written, which their keys keep.
    QList<QStringList> lessons = storedRows(tplandyr, QStringList{QStringLiteral("ID")} + dayColumns);
    // Keys compare as integers, so 10 follows 9, where a text comparison would put it first.
    // stable_sort keeps rows with equal keys in dataset order.
    std::stable_sort(lessons.begin(), lessons.end(),
                     [](const QStringList &a, const QStringList &b) { return a.at(0).toLongLong() < b.at(0).toLongLong(); });
    data.rows.reserve(lessons.size());
    for (QStringList &lesson : lessons) {
        // Dropping the key leaves the seven day texts at fields 0 to 6, the field numbers of the
        // detail cells.
        lesson.removeFirst();
        data.rows.append(lesson);
    }
    return data;
}

void stageLessonRows(DataSet &tplandyr, const QList<QStringList> &lessonRows)
{
    requireOpen(tplandyr);
    // A pending edit is dropped, not posted, so the transaction begins with nothing pending.
    if (tplandyr.isEditing())
        tplandyr.cancel();
    // All or nothing: a failure leaves the previous printout's rows, never
    // half of this one's.
    Transaction transaction(tplandyr.connection());
    // Rows are removed one at a time from the first until the dataset reports empty.
    tplandyr.first();
    while (!tplandyr.isEmpty())
        tplandyr.remove();
    for (const QStringList &lesson : lessonRows) {
        tplandyr.append();
        try {
            // A row shorter than seven texts leaves its later days unset, and texts past the
            // seventh are ignored. An empty text is not set, so it stays null.
            for (int day = 0; day < dayColumns.size() && day < lesson.size(); ++day) {
                if (!lesson.at(day).isEmpty())
                    tplandyr.setValue(dayColumns.at(day), lesson.at(day));
            }
            tplandyr.post();
        } catch (...) {
            // The appended row is cancelled before the error goes on, so nothing stays pending and
            // the transaction is left without its commit.
            tplandyr.cancel();
            throw;
        }
    }
    // Reached only when every lesson row has posted.
    transaction.commit();
}

} // namespace Ferolin::Reports
