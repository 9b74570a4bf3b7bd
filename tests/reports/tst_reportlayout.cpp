// The layout of the three printed lists: where every band and cell lands in
// millimetres, when a page breaks, how a text too long for its cell wraps and
// is cut. No database: the rows are given as texts.

#include "printouts.h"
#include "reportlayout.h"

#include <QTest>

using namespace Ferolin::Reports;

// Registers BandKind with Qt's meta-type system, so that values of it can be held in a QVariant.
Q_DECLARE_METATYPE(BandKind)

namespace {

// Positions in millimetres are sums of floating-point heights, such as 10 + 8 + 5, so every
// comparison of places allows a millionth of a millimetre instead of asking for exact equality.
constexpr qreal epsilon = 1e-6;

// Any name other than "staff" or "books", a misspelt one included, falls through to the timetable.
ReportDefinition definitionOf(const QString &name)
{
    if (name == QLatin1String("staff"))
        return staffListDefinition();
    if (name == QLatin1String("books"))
        return bookListDefinition();
    return timetableDefinition();
}

// Each text is "w<row>k<column>" and is unique in the report, so a cell found on a sheet names its
// own row and column: "w51k2" is row 51, column 2.
QList<QStringList> rowsOf(int count, int columns)
{
    QList<QStringList> rows;
    for (int row = 0; row < count; ++row) {
        QStringList values;
        for (int column = 0; column < columns; ++column)
            values << QStringLiteral("w%1k%2").arg(row).arg(column);
        rows << values;
    }
    return rows;
}

// The column counts match each definition's detail cells: three for staff and books, seven for the
// timetable, one for each day. The timetable's heading values are the day's first hour, paired
// with the day names in order, and Saturday and Sunday are left empty.
ReportData dataOf(const QString &name, int rowCount)
{
    ReportData data;
    if (name == QLatin1String("staff")) {
        data.rows = rowsOf(rowCount, 3);
    } else if (name == QLatin1String("books")) {
        data.titleValues = {QStringLiteral("12.12.2026")};
        data.rows = rowsOf(rowCount, 3);
    } else {
        data.titleValues = {QStringLiteral("1a")};
        data.headingValues = QStringList{"8:00", "8:00", "8:55", "8:00", "8:00", "", ""};
        data.rows = rowsOf(rowCount, 7);
    }
    return data;
}

QList<BandKind> kindsOn(const LaidOutReport &report, int page)
{
    QList<BandKind> kinds;
    for (const PlacedBand &band : report.bands(page))
        kinds << band.kind;
    return kinds;
}

// Gives the data-row index of each Detail band in the order placed, which pages() walks to prove
// that no row is skipped or repeated.
QList<int> rowsOn(const LaidOutReport &report, int page)
{
    QList<int> rows;
    for (const PlacedBand &band : report.bands(page)) {
        if (band.kind == BandKind::Detail)
            rows << band.row;
    }
    return rows;
}

// The cell whose text starts with the given words, on the given page.
PlacedCell cellWith(const Page &page, const QString &start)
{
    // Only a cell's first line is matched, and the first such cell in page order wins, so a
    // wrapped text is found by its opening words.
    for (const PlacedCell &cell : page.cells) {
        if (!cell.lines.isEmpty() && cell.lines.first().startsWith(start))
            return cell;
    }
    // With no match the empty cell returned makes the caller's text comparison fail, and this
    // warning says which text was looked for.
    qWarning("no cell starts with %s", qPrintable(start));
    return {};
}

// Compares left, top, width and height one by one within epsilon, so a computed 23.000000001 still
// matches an expected 23.
bool sameRect(const QRectF &a, const QRectF &b)
{
    return qAbs(a.left() - b.left()) < epsilon && qAbs(a.top() - b.top()) < epsilon
        && qAbs(a.width() - b.width()) < epsilon && qAbs(a.height() - b.height()) < epsilon;
}

QString describe(const QRectF &rect)
{
    return QStringLiteral("(%1, %2, %3 × %4)").arg(rect.left()).arg(rect.top()).arg(rect.width()).arg(rect.height());
}

} // namespace

class TestReportLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pages_data();
    void pages();
    void cellsStayApartAndOnTheSheet_data();
    void cellsStayApartAndOnTheSheet();
    void cellPlaces_data();
    void cellPlaces();
    void cellTexts_data();
    void cellTexts();
    void timetableWithoutHoursPrintsItsTitleAlone();
    void wordWrapping();
};

void TestReportLayout::pages_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("rowsPerPage");

    // Staff: title 8 + headings 5 leave room for 52 rows of 5 mm on the
    // first page of 277 mm, 55 on the others.
    QTest::newRow("staff, none") << "staff" << 0 << QList<int>{0};
    // Zero rows still give one page, holding the title and headings alone.
    QTest::newRow("staff, one") << "staff" << 1 << QList<int>{1};
    // 297 − 2 × 10 leaves 277 mm; 277 − 8 − 5 = 264 and 264 / 5 = 52.8, so 52 rows fit, and the
    // leftover 4 mm is not used.
    QTest::newRow("staff, first page full") << "staff" << 52 << QList<int>{52};
    QTest::newRow("staff, one more") << "staff" << 53 << QList<int>{52, 1};
    // Later staff pages start right at the top margin, with no page header: 277 / 5 = 55.4 gives
    // 55, so 52 + 55 = 107 fills two sheets exactly.
    QTest::newRow("staff, two pages full") << "staff" << 107 << QList<int>{52, 55};
    QTest::newRow("staff, three pages") << "staff" << 108 << QList<int>{52, 55, 1};
    // Books: title 10, the blank strip 6 and headings 6, then 42 rows of
    // 6 mm; later pages the strip and 45 rows.
    QTest::newRow("books, none") << "books" << 0 << QList<int>{0};
    QTest::newRow("books, one") << "books" << 1 << QList<int>{1};
    // 277 − 10 − 6 − 6 = 255 and 255 / 6 = 42.5 gives 42; on later pages 277 − 6 = 271 and 271 / 6
    // gives 45.
    QTest::newRow("books, first page full") << "books" << 42 << QList<int>{42};
    QTest::newRow("books, one more") << "books" << 43 << QList<int>{42, 1};
    QTest::newRow("books, three pages") << "books" << 42 + 45 + 3 << QList<int>{42, 45, 3};
    // Timetable, landscape (190 mm high): title 9 and headings 13, then 18
    // lessons of 9 mm; later pages 21.
    QTest::newRow("timetable, none") << "timetable" << 0 << QList<int>{0};
    QTest::newRow("timetable, new class") << "timetable" << 16 << QList<int>{16};
    // 190 − 9 − 13 = 168 and 168 / 9 ≈ 18.7 gives 18; a later page holds 190 / 9 ≈ 21.1, that is
    // 21.
    QTest::newRow("timetable, first page full") << "timetable" << 18 << QList<int>{18};
    QTest::newRow("timetable, one more") << "timetable" << 19 << QList<int>{18, 1};
    // The empty footer no longer fits under a full second page: it is left
    // out instead of printing a blank sheet.
    QTest::newRow("timetable, second page full") << "timetable" << 39 << QList<int>{18, 21};
}

// Every row on exactly one page, in order; the title and headings on the
// first page only, the page header on each; every band above the bottom margin.
void TestReportLayout::pages()
{
    QFETCH(QString, report);
    QFETCH(int, rows);
    QFETCH(QList<int>, rowsPerPage);

    const ReportDefinition definition = definitionOf(report);
    const LaidOutReport laidOut(definition, dataOf(report, rows));
    QCOMPARE(laidOut.pageCount(), rowsPerPage.size());

    int nextRow = 0;
    for (int page = 0; page < laidOut.pageCount(); ++page) {
        const QList<int> detail = rowsOn(laidOut, page);
        QCOMPARE(detail.size(), rowsPerPage.at(page));
        for (int row : detail)
            QCOMPARE(row, nextRow++);

        const QList<BandKind> kinds = kindsOn(laidOut, page);
        QCOMPARE(kinds.count(BandKind::Title), definition.title && page == 0 ? 1 : 0);
        QCOMPARE(kinds.count(BandKind::Headings), definition.headings && page == 0 ? 1 : 0);
        QCOMPARE(kinds.count(BandKind::PageHeader), definition.pageHeader ? 1 : 0);
        if (page == 0 && definition.title)
            QCOMPARE(kinds.first(), BandKind::Title);

        // The first band is expected at the top margin and each next one right under the last, so
        // a running sum of heights predicts every top.
        qreal top = definition.margin;
        for (const PlacedBand &band : laidOut.bands(page)) {
            QVERIFY2(qAbs(band.top - top) < epsilon, "bands follow one another without gaps");
            // Each band's height is read from its definition by kind; any kind not named here is
            // taken as the footer.
            const qreal height = band.kind == BandKind::Detail ? definition.detail.height
                                 : band.kind == BandKind::Title ? definition.title->height
                                 : band.kind == BandKind::Headings ? definition.headings->height
                                 : band.kind == BandKind::PageHeader ? definition.pageHeader->height
                                                                       : definition.footer->height;
            top += height;
            // The limit is the sheet height less the bottom margin, 287 mm on portrait A4; the
            // last staff row on page 1 runs from 278 to 283.
            QVERIFY2(top <= definition.pageSize().height() - definition.margin + epsilon, "a band runs into the margin");
        }
    }
    QCOMPARE(nextRow, rows);
}

void TestReportLayout::cellsStayApartAndOnTheSheet_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("staff") << "staff";
    QTest::newRow("books") << "books";
    QTest::newRow("timetable") << "timetable";
}

// No cell is printed over another, and every cell lies within the margins.
void TestReportLayout::cellsStayApartAndOnTheSheet()
{
    QFETCH(QString, report);
    // With 60 rows every report runs past its first page (the timetable fills 18 + 21 + 21), so
    // continuation pages are checked as well.
    const LaidOutReport laidOut(definitionOf(report), dataOf(report, 60));
    // The printable area is widened by epsilon on each side, so that a cell ending exactly on the
    // margin, such as the telephone column at 160 + 40 = 200, still counts as inside.
    const QRectF area = laidOut.definition().printableArea().adjusted(-epsilon, -epsilon, epsilon, epsilon);
    for (int index = 0; index < laidOut.pageCount(); ++index) {
        const Page page = laidOut.page(index);
        for (int i = 0; i < page.cells.size(); ++i) {
            const QRectF rect = page.cells.at(i).rect;
            QVERIFY2(area.contains(rect), qPrintable(describe(rect)));
            for (int j = i + 1; j < page.cells.size(); ++j) {
                const QRectF overlap = rect.intersected(page.cells.at(j).rect);
                // Neighbouring cells share an edge, which gives an intersection of zero width or
                // height; only an overlap with area fails.
                QVERIFY2(overlap.width() < epsilon || overlap.height() < epsilon,
                         qPrintable(describe(rect) + QStringLiteral(" over ") + describe(page.cells.at(j).rect)));
            }
        }
    }
}

void TestReportLayout::cellPlaces_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("framed");
    QTest::addColumn<bool>("filled");

    // Sheet coordinates: the 10 mm margin included.
    QTest::newRow("staff title") << "staff" << 0 << 0 << "Lista pracowników" << QRectF(10, 10, 190, 8) << true << true;
    // The three staff columns, 89 + 61 + 40 = 190 mm, span the whole width between the margins,
    // starting at x = 10, 99 and 160.
    QTest::newRow("staff name heading") << "staff" << 0 << 0 << "Nazwisko i imię" << QRectF(10, 18, 89, 5) << true << true;
    QTest::newRow("staff address heading") << "staff" << 0 << 0 << "Adres" << QRectF(99, 18, 61, 5) << true << true;
    QTest::newRow("staff telephone heading") << "staff" << 0 << 0 << "Telefon" << QRectF(160, 18, 40, 5) << true << true;
    // The first row starts at 10 + 8 (title) + 5 (headings) = 23 mm.
    QTest::newRow("staff first row") << "staff" << 1 << 0 << "w0k0" << QRectF(10, 23, 89, 5) << true << false;
    // Row 51 is the 52nd and last on page 1: 23 + 51 × 5 = 278, ending at 283, within the 287 mm
    // limit.
    QTest::newRow("staff last row of page 1") << "staff" << 60 << 0 << "w51k2" << QRectF(160, 278, 40, 5) << true << false;
    // Row 52 opens page 2 at the top margin itself, with neither title nor headings repeated.
    QTest::newRow("staff first row of page 2") << "staff" << 60 << 1 << "w52k1" << QRectF(99, 10, 61, 5) << true << false;

    // The unframed title's text cell is set in by 1 mm on each side: left 11, width 188.
    QTest::newRow("books title") << "books" << 0 << 0 << "Spis książek z dnia 12.12.2026" << QRectF(11, 10, 188, 8) << false << false;
    // The headings sit at 10 + 10 (title) + 6 (blank strip) = 26 mm; the widths 66 + 66 + 58 make
    // 190.
    QTest::newRow("books title heading") << "books" << 0 << 0 << "Tytuł" << QRectF(10, 26, 66, 6) << true << true;
    QTest::newRow("books author heading") << "books" << 0 << 0 << "Autor" << QRectF(76, 26, 66, 6) << true << true;
    QTest::newRow("books ISBN heading") << "books" << 0 << 0 << "ISBN" << QRectF(142, 26, 58, 6) << true << true;
    QTest::newRow("books first row") << "books" << 1 << 0 << "w0k2" << QRectF(142, 32, 58, 6) << true << false;
    // Row 41 is the 42nd row: 32 + 41 × 6 = 278.
    QTest::newRow("books last row of page 1") << "books" << 50 << 0 << "w41k0" << QRectF(10, 278, 66, 6) << true << false;
    // Continuation pages start below the blank strip of the page header.
    QTest::newRow("books first row of page 2") << "books" << 50 << 1 << "w42k0" << QRectF(10, 16, 66, 6) << true << false;

    QTest::newRow("timetable title") << "timetable" << 0 << 0 << "Plan zajęć  1a" << QRectF(11, 14, 275, 8) << false << false;
    // A day heading is the day's name and its hour from the heading values, joined by a blank;
    // Wednesday takes the third value, 8:55.
    QTest::newRow("timetable Monday") << "timetable" << 0 << 0 << "Poniedziałek 8:00" << QRectF(10, 24, 40, 8) << true << true;
    QTest::newRow("timetable Wednesday") << "timetable" << 0 << 0 << "Środa 8:55" << QRectF(90, 24, 40, 8) << true << true;
    // The empty weekend hours leave the blank after the name. The five weekdays of 40 mm reach x =
    // 210, then 38 and 39 mm end at 287, the right margin of the landscape sheet.
    QTest::newRow("timetable Saturday") << "timetable" << 0 << 0 << "Sobota " << QRectF(210, 24, 38, 8) << true << true;
    QTest::newRow("timetable Sunday") << "timetable" << 0 << 0 << "Niedziela " << QRectF(248, 24, 39, 8) << true << true;
    QTest::newRow("timetable first lesson") << "timetable" << 1 << 0 << "w0k0" << QRectF(10, 32, 40, 9) << true << false;
    QTest::newRow("timetable first Sunday lesson") << "timetable" << 1 << 0 << "w0k6" << QRectF(248, 32, 39, 9) << true << false;
    // 18 lessons fill page 1, so row 18 opens page 2 at y = 10; column 5 is Saturday, at x = 210.
    QTest::newRow("timetable lesson on page 2") << "timetable" << 20 << 1 << "w18k5" << QRectF(210, 10, 38, 9) << true << false;
}

void TestReportLayout::cellPlaces()
{
    QFETCH(QString, report);
    QFETCH(int, rows);
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(QRectF, rect);
    QFETCH(bool, framed);
    QFETCH(bool, filled);

    const LaidOutReport laidOut(definitionOf(report), dataOf(report, rows));
    const PlacedCell cell = cellWith(laidOut.page(page), text);
    // cellWith matches on the first line only; joining the lines here also proves the text was not
    // wrapped or cut.
    QCOMPARE(cell.lines.join(QLatin1Char(' ')), text);
    QVERIFY2(sameRect(cell.rect, rect), qPrintable(describe(cell.rect)));
    QCOMPARE(cell.framed, framed);
    QCOMPARE(cell.filled, filled);
}

void TestReportLayout::cellTexts_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("clipped");

    const QString longTitle = QStringLiteral("Przygody dobrego wojaka Szwejka podczas wojny światowej, tom pierwszy i drugi");
    QTest::newRow("book title that fits") << "books" << QStringList{"Pan Tadeusz", "Adam Mickiewicz", "83-01-00000-1"} << 0
                                          << QStringList{"Pan Tadeusz"} << false;
    // One whole line of 10 pt text fits in a 6 mm row: it ends with "…",
    // the rest of the title is not printed.
    QTest::newRow("book title too long") << "books" << QStringList{longTitle, "Jaroslav Hašek", ""} << 0
                                         << QStringList{"Przygody dobrego wojaka Szwejka…"} << true;
    // An empty value yields no lines at all, not one empty line.
    QTest::newRow("empty author") << "books" << QStringList{"Lalka", "", ""} << 1 << QStringList{} << false;
    QTest::newRow("Polish letters") << "books" << QStringList{"Zażółć gęślą jaźń", "Łódź Ćma Śnieg Źdźbło", ""} << 1
                                    << QStringList{"Łódź Ćma Śnieg Źdźbło"} << false;
    QTest::newRow("ISBN without blanks, too long") << "books"
                                                   << QStringList{"", "", "978830100000197883010000019788301000001"}
                                                   << 2 << QStringList{"978830100000197883010000019…"}
                                                   << true;
    // The rows are kept packed with a control character between the fields:
    // one inside a value must not shift the fields after it.
    QTest::newRow("separator inside a value") << "books"
                                              << QStringList{QStringLiteral("Ala") + QChar(0x1F) + QStringLiteral("ma"), "Autor", ""}
                                              << 1 << QStringList{"Autor"} << false;
    // The staff list does not wrap: an address too long is cut short, "…"
    // inside the cell.
    QTest::newRow("staff address too long") << "staff"
                                            << QStringList{"Kowalski Jan", "ul. Marszałka Józefa Piłsudskiego 124/18, 00-950 Warszawa", ""}
                                            << 1 << QStringList{"ul. Marszałka Józefa Piłsudskiego 1…"} << true;
    // The trailing blank is kept as given, not trimmed away.
    QTest::newRow("staff without first name") << "staff" << QStringList{"Nowak ", "", ""} << 0 << QStringList{"Nowak "} << false;
    // A 9 mm lesson cell holds two whole lines.
    QTest::newRow("lesson that wraps") << "timetable"
                                       << QStringList{"Wychowanie fizyczne i zdrowotne", "", "", "", "", "", ""} << 0
                                       << QStringList{"Wychowanie fizyczne i", "zdrowotne"} << false;
}

void TestReportLayout::cellTexts()
{
    QFETCH(QString, report);
    QFETCH(QStringList, row);
    QFETCH(int, column);
    QFETCH(QStringList, lines);
    QFETCH(bool, clipped);

    // A report with no rows is built first, for its title and heading values, and then its rows
    // are swapped for the single row under test.
    ReportData data = dataOf(report, 0);
    data.rows = {row};
    const LaidOutReport laidOut(definitionOf(report), data);
    const Page page = laidOut.page(0);
    const int detailCells = int(laidOut.definition().detail.cells.size());
    // The row's cells are taken as the last detailCells cells on page 0, and the column counts
    // back from there.
    const PlacedCell cell = page.cells.at(page.cells.size() - detailCells + column);

    QCOMPARE(cell.lines, lines);
    QCOMPARE(cell.clipped, clipped);
    // The first line always begins inside the cell; a centred block that fits
    // sits in the middle.
    QVERIFY(cell.textTop >= cell.rect.top());
    if (!clipped && !lines.isEmpty() && (cell.alignment & Qt::AlignVCenter)) {
        // The space left under the last line; a block that is vertically centred has the same
        // space above it, which is checked to within 0.01 mm.
        const qreal below = cell.rect.bottom() - (cell.textTop + lines.size() * cell.lineHeight);
        QVERIFY(qAbs((cell.textTop - cell.rect.top()) - below) < 0.01);
    }
}

void TestReportLayout::timetableWithoutHoursPrintsItsTitleAlone()
{
    ReportData data = dataOf(QStringLiteral("timetable"), 5);
    // With no heading values the layout keeps only the title band: the five lessons given are not
    // printed at all.
    data.headingValues = std::nullopt;
    const LaidOutReport laidOut(timetableDefinition(), data);
    QCOMPARE(laidOut.pageCount(), 1);
    QCOMPARE(kindsOn(laidOut, 0), QList<BandKind>{BandKind::Title});
    // Landscape A4, so the timetable's 190 mm of printable height is 210 less two 10 mm margins.
    QCOMPARE(laidOut.definition().pageSize(), QSizeF(297, 210));
}

// Breaking a text into lines: whole words where they fit, a word longer than
// the line broken inside, line breaks kept, nothing lost or repeated.
void TestReportLayout::wordWrapping()
{
    TextMeasure measure;
    const TextStyle style{10, false};
    // 30 mm is narrower than the long word at 10 pt, so that word must be broken inside.
    const qreal width = 30;
    const QString text = QStringLiteral("Ala ma kota, a kot ma Alę; Konstantynopolitańczykowianeczka\npo polsku");
    const QStringList lines = measure.lines(style, text, width, true, 100);
    QVERIFY(lines.size() > 3);
    for (const QString &line : lines) {
        QVERIFY2(measure.width(style, line) <= width + epsilon, qPrintable(line));
        QVERIFY2(!line.startsWith(QLatin1Char(' ')), qPrintable(line));
    }
    // The blanks at line breaks are dropped, so both sides are compared without blanks or the
    // newline: any character lost or repeated in the wrapping shows up here.
    QString joined = lines.join(QString());
    QString expected = text;
    QCOMPARE(joined.remove(QLatin1Char(' ')), expected.remove(QLatin1Char(' ')).remove(QLatin1Char('\n')));
    QCOMPARE(lines.last(), QStringLiteral("po polsku"));
    // The last argument caps the number of lines: with 2, exactly two come back, although the text
    // needs more.
    QCOMPARE(measure.lines(style, text, width, true, 2).size(), 2);
    // With wrapping off, the text breaks only at its newline, and the first line stays whole
    // however wide it is.
    QCOMPARE(measure.lines(style, text, width, false, 100),
             (QStringList{"Ala ma kota, a kot ma Alę; Konstantynopolitańczykowianeczka", "po polsku"}));
}

// Generates main(), which runs every private slot of the class; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
