// Painting a laid-out page: the texts are drawn from the glyphs the layout
// shaped when it measured them, never shaped again, and the sheet looks as
// it did when every line was shaped for the device and drawn as text: same
// places, same wrapping and cutting, same fonts. The reference below draws
// the lines that plain way, cell after cell, and the two pictures are
// compared cell by cell. At the layout's own resolution the device's glyph
// advances are the layout's, and the two must agree to the pixel; at
// another, the device rounds its advances its own way (by up to a few
// tenths of a percent at print resolutions), which the kept glyphs no longer
// follow: they stay where the layout measured them.

#include "librarystock.h"
#include "printouts.h"
#include "reportlayout.h"
#include "reportpainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QGlyphRun>

#include <QTest>
#include <QTextLayout>

using namespace Ferolin::Reports;

namespace {

// The top of a sheet, down to the given depth in mm.
QImage blankSheet(const ReportDefinition &definition, int dpi, qreal depth)
{
    const QSizeF mm = definition.pageSize();
    QImage image(qRound(mm.width() * dpi / 25.4), qRound(std::min(depth, mm.height()) * dpi / 25.4), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    return image;
}

// Each line shaped for the device and drawn as text where the layout put it.
void paintAsText(QPainter &painter, const Page &page)
{
    QPaintDevice *device = painter.device();
    const qreal xScale = device->logicalDpiX() / 25.4;
    const qreal yScale = device->logicalDpiY() / 25.4;
    auto toDots = [&](const QRectF &rect) {
        return QRectF(rect.left() * xScale, rect.top() * yScale, rect.width() * xScale, rect.height() * yScale);
    };
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPen framePen(Qt::black);
    framePen.setWidthF(std::max(1.0, 0.2 * xScale));
    framePen.setJoinStyle(Qt::MiterJoin);
    for (const PlacedCell &cell : page.cells) {
        const QRectF rect = toDots(cell.rect);
        if (cell.filled)
            painter.fillRect(rect, headingFill);
        QFont font = reportFont(cell.style);
        font.setPointSizeF(cell.style.pointSize);
        const QFontMetricsF metrics(font, device);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.save();
        if (cell.clipped)
            painter.setClipRect(rect, Qt::IntersectClip);
        const qreal innerLeft = rect.left() + cell.padding * xScale;
        const qreal innerWidth = rect.width() - 2 * cell.padding * xScale;
        const qreal lineHeight = cell.lineHeight * yScale;
        const qreal baselineOffset = (lineHeight - metrics.height()) / 2 + metrics.ascent();
        for (int i = 0; i < cell.lines.size(); ++i) {
            qreal x = innerLeft;
            const qreal width = metrics.horizontalAdvance(cell.lines.at(i));
            if (cell.alignment & (Qt::AlignHCenter | Qt::AlignRight) && width < innerWidth)
                x += cell.alignment & Qt::AlignHCenter ? (innerWidth - width) / 2
                                                       : std::max(0.0, innerWidth - width - cell.padding * xScale);
            painter.drawText(QPointF(x, cell.textTop * yScale + i * lineHeight + baselineOffset), cell.lines.at(i));
        }
        painter.restore();
        if (cell.framed) {
            painter.setPen(framePen);
            painter.drawRect(rect);
        }
    }
}

// The ink inside a cell (its frame left out): where it lies and how much
// of it there is. Anti-aliased edges may round the other way from one
// drawing to the next; a glyph out of place, a line wrapped or cut
// otherwise, text that spills into the next cell, another font or size
// shows in the box or the amount.
struct Ink
{
    QRect box;
    qint64 amount = 0;
};

Ink inkIn(const QImage &image, const QRectF &cell)
{
    Ink ink;
    const QRect inside = cell.toAlignedRect().adjusted(3, 3, -3, -3).intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int gray = qGray(line[x]);
            if (gray < 160)
                ink.box |= QRect(x, y, 1, 1);
            ink.amount += 255 - gray;
        }
    }
    return ink;
}

ReportData booksWithHardTexts()
{
    ReportData data;
    data.titleValues = {QStringLiteral("12.12.2026")};
    const QList<QStringList> books{
        {"Pan Tadeusz", "Adam Mickiewicz", "978-83-01-00000-1"},
        // Wraps onto a second line and is cut at the row's lower edge.
        {"Przygody dobrego wojaka Szwejka podczas wojny światowej, tom pierwszy i drugi", "Jaroslav Hašek", "83-07-01234-5"},
        {"", "Anonim", ""},
        // One word longer than its cell: broken inside the word.
        {"Konstantynopolitańczykowianeczkówna", "Łucja Żaneta Źdźbło-Ćwiklińska",
         "9788301000001978830100000197883010000019788301"},
        {"Zażółć gęślą jaźń", "Wisława Szymborska", "978-83-240-0000-0"},
        {"Ósemka, żółw i łódź", "Jan Brzechwa", "83-00-00000-0"}};
    for (int row = 0; row < 50; ++row)
        data.rows << books.at(row % books.size());
    return data;
}

ReportData staffWithHardTexts()
{
    ReportData data;
    for (int row = 0; row < 30; ++row)
        data.rows << QStringList{QStringLiteral("Śliwińska-Gałązka Żaneta %1").arg(row),
                                 row % 3 ? QStringLiteral("ul. Długa %1, Łódź").arg(row)
                                         : QStringLiteral("ul. Marszałka Józefa Piłsudskiego 124/18, 00-950 Warszawa Śródmieście"),
                                 QStringLiteral("+48 600 100 %1").arg(100 + row)};
    return data;
}

ReportData timetableWithHardTexts()
{
    ReportData data;
    data.titleValues = {QStringLiteral("1a")};
    data.headingValues = QStringList{"8:00", "8:00", "8:55", "8:00", "9:45", "", ""};
    const QStringList subjects{"język polski", "matematyka", "Wychowanie fizyczne i zdrowotne z elementami tańca", "",
                               "historia", "religia"};
    for (int row = 0; row < 12; ++row) {
        QStringList lesson;
        for (int day = 0; day < 7; ++day)
            lesson << subjects.at((row + day) % subjects.size());
        data.rows << lesson;
    }
    return data;
}

} // namespace

class TestReportPainting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void looksAsWhenDrawnAsText_data();
    void looksAsWhenDrawnAsText();
    void aLineIsShapedWhole_data();
    void aLineIsShapedWhole();
    void plainTextShapesAsTheShaperDoes_data();
    void plainTextShapesAsTheShaperDoes();
    void rightAlignedTextKeepsClearOfTheFrame();
};

void TestReportPainting::looksAsWhenDrawnAsText_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<qreal>("slack"); // of a line's extent, for the device's own rounding
    for (const auto &[dpi, slack] : {std::pair{720, 0.0}, std::pair{300, 0.01}}) {
        QTest::addRow("book list, first page, %d dpi", dpi) << "books" << 0 << dpi << slack;
        QTest::addRow("book list, second page, %d dpi", dpi) << "books" << 1 << dpi << slack;
        QTest::addRow("staff list, %d dpi", dpi) << "staff" << 0 << dpi << slack;
        QTest::addRow("timetable, %d dpi", dpi) << "timetable" << 0 << dpi << slack;
    }
}

void TestReportPainting::looksAsWhenDrawnAsText()
{
    QFETCH(QString, report);
    QFETCH(int, page);
    QFETCH(int, dpi);
    QFETCH(qreal, slack);
    constexpr qreal depth = 90; // title, headings and the first rows, wrapped and cut ones among them
    const LaidOutReport laidOut = report == "books" ? LaidOutReport(bookListDefinition(), booksWithHardTexts())
                                  : report == "staff" ? LaidOutReport(staffListDefinition(), staffWithHardTexts())
                                                      : LaidOutReport(timetableDefinition(), timetableWithHardTexts());
    QVERIFY(page < laidOut.pageCount());
    const Page cells = laidOut.page(page);
    // The pages hold what the comparison is about: cut and wrapped texts.
    QVERIFY(std::any_of(cells.cells.cbegin(), cells.cells.cend(),
                        [&](const PlacedCell &cell) { return cell.clipped && cell.rect.bottom() < depth; }));

    QImage drawn = blankSheet(laidOut.definition(), dpi, depth);
    {
        QPainter painter(&drawn);
        paintPage(painter, cells);
    }
    QImage asText = blankSheet(laidOut.definition(), dpi, depth);
    {
        QPainter painter(&asText);
        paintAsText(painter, cells);
    }
    if (qEnvironmentVariableIsSet("KEEP_IMAGES")) {
        drawn.save(QStringLiteral("/tmp/drawn-%1-%2-%3.png").arg(report).arg(page).arg(dpi));
        asText.save(QStringLiteral("/tmp/astext-%1-%2-%3.png").arg(report).arg(page).arg(dpi));
    }
    const qreal dotsPerMm = dpi / 25.4;
    int inked = 0;
    for (const PlacedCell &cell : cells.cells) {
        if (cell.rect.bottom() >= depth)
            continue;
        const QRectF rect(cell.rect.left() * dotsPerMm, cell.rect.top() * dotsPerMm, cell.rect.width() * dotsPerMm,
                          cell.rect.height() * dotsPerMm);
        const Ink expected = inkIn(asText, rect);
        const Ink actual = inkIn(drawn, rect);
        const QString where = cell.lines.join(QLatin1Char('|')) + QStringLiteral(": ");
        QCOMPARE(actual.box.isEmpty(), expected.box.isEmpty());
        if (expected.box.isEmpty())
            continue;
        ++inked;
        const int apart = std::max({qAbs(actual.box.left() - expected.box.left()), qAbs(actual.box.right() - expected.box.right()),
                                    qAbs(actual.box.top() - expected.box.top()), qAbs(actual.box.bottom() - expected.box.bottom())});
        QVERIFY2(apart <= 1 + slack * expected.box.width(), qPrintable(where + QStringLiteral("ink %1 px apart: %2,%3 %4x%5 against %6,%7 %8x%9").arg(apart).arg(actual.box.left()).arg(actual.box.top()).arg(actual.box.width()).arg(actual.box.height()).arg(expected.box.left()).arg(expected.box.top()).arg(expected.box.width()).arg(expected.box.height())));
        QVERIFY2(qAbs(actual.amount - expected.amount) * 100 <= expected.amount * (3 + 200 * slack),
                 qPrintable(where + QStringLiteral("ink %1 against %2").arg(actual.amount).arg(expected.amount)));
    }
    QVERIFY(inked > 10);
}

// A line is drawn from one shaping: a break character inside it must not
// end the shaped line early and leave the rest of the text undrawn.
void TestReportPainting::aLineIsShapedWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Pan Tadeusz");
    QTest::newRow("line separator") << QStringLiteral("Pan\u2028Tadeusz");
    QTest::newRow("paragraph separator") << QStringLiteral("Pan\u2029Tadeusz");
    QTest::newRow("right to left") << QStringLiteral("שלום Tadeusz");
}

void TestReportPainting::aLineIsShapedWhole()
{
    QFETCH(QString, text);
    TextMeasure measure;
    const TextStyle style{10, false};
    const QList<ShapedLine> lines = measure.shapedLines(style, text, 100, true, 3);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.at(0).text, text);
    if (lines.at(0).layout) {
        const QTextLayout &layout = *lines.at(0).layout;
        QCOMPARE(layout.lineCount(), 1);
        const QTextLine line = layout.lineAt(0);
        QCOMPARE(line.textLength(), text.size());
        // Drawn from the line's start rightwards.
        QCOMPARE(line.x(), 0.0);
    } else {
        QCOMPARE(lines.at(0).glyphs.glyphIndexes().size(), text.size());
    }
    QVERIFY(lines.at(0).width > measure.width(style, QStringLiteral("Tadeusz")) * 1.3);
}

// Plain text is kept as the glyphs of its characters at their own advances,
// without the shaper's work: exactly what the shaper gives, or it goes
// through the shaper after all.
void TestReportPainting::plainTextShapesAsTheShaperDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");
    QTest::newRow("Polish letters") << QStringLiteral("Zażółć gęślą jaźń, ŻÓŁW i ŁÓDŹ") << true;
    QTest::newRow("ISBN") << QStringLiteral("978-83-01-00000-1") << true;
    QTest::newRow("quotes, dashes, ellipsis") << QStringLiteral("„Lalka” – Prus… «x» — 12 €") << true;
    QTest::newRow("letters a font may join") << QStringLiteral("office fiflffi Th AV") << true;
    QTest::newRow("soft hyphen") << QStringLiteral("Kon\u00ADstan\u00ADty") << false;
    QTest::newRow("combining accent") << QStringLiteral("Zaz\u0307o\u0301\u0142w") << false;
    QTest::newRow("tab") << QStringLiteral("Pan\tTadeusz") << false;
    QTest::newRow("another script") << QStringLiteral("Война и мир") << false;
}

void TestReportPainting::plainTextShapesAsTheShaperDoes()
{
    QFETCH(QString, text);
    QFETCH(bool, plain);
    TextMeasure measure;
    const TextStyle style{10, false};
    const ShapedLine shaped = measure.shape(style, text);
    QCOMPARE(!shaped.glyphs.isEmpty(), plain);
    QCOMPARE(!!shaped.layout, !plain);

    QImage reference(1, 1, QImage::Format_RGB32);
    reference.setDotsPerMeterX(qRound(TextMeasure::referenceDpi / 0.0254));
    reference.setDotsPerMeterY(qRound(TextMeasure::referenceDpi / 0.0254));
    QTextLayout layout(text, reportFont(style), &reference);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    QCOMPARE(shaped.width, line.horizontalAdvance() * 25.4 / TextMeasure::referenceDpi);
    if (!plain)
        return;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    for (const QGlyphRun &run : line.glyphRuns()) {
        glyphs += run.glyphIndexes();
        for (QPointF position : run.positions())
            positions.append(position - QPointF(0, line.ascent()));
    }
    QCOMPARE(shaped.glyphs.glyphIndexes(), glyphs);
    QCOMPARE(shaped.glyphs.positions(), positions);
}

QTEST_MAIN(TestReportPainting)
#include "tst_reportpainting.moc"

// The values of a stocktake's record, right-aligned in a narrow column: the
// last glyph ("ł" of "zł") keeps clear of the frame, not drawn against it.
void TestReportPainting::rightAlignedTextKeepsClearOfTheFrame()
{
    ReportData data;
    data.titleValues = QStringList(12, QStringLiteral("1"));
    const QStringList values{"12,50 zł", "1 250,00 zł", "7 zł", "0,99", "100,00 zł"};
    for (int row = 0; row < values.size(); ++row)
        data.rows << QStringList{QString::number(row + 1), QString::number(row + 10), "Autor", "Tytuł", values.at(row)};
    const LaidOutReport laidOut(stocktakeRecordDefinition(), data);
    const Page cells = laidOut.page(0);
    constexpr int dpi = 300;
    const qreal dotsPerMm = dpi / 25.4;
    QImage drawn = blankSheet(laidOut.definition(), dpi, laidOut.definition().pageSize().height());
    {
        QPainter painter(&drawn);
        paintPage(painter, cells);
    }
    int checked = 0;
    for (const PlacedCell &cell : cells.cells) {
        if (!values.contains(cell.lines.value(0)))
            continue;
        QVERIFY(cell.alignment & Qt::AlignRight);
        const QRectF rect(cell.rect.left() * dotsPerMm, cell.rect.top() * dotsPerMm, cell.rect.width() * dotsPerMm,
                          cell.rect.height() * dotsPerMm);
        const Ink ink = inkIn(drawn, rect);
        QVERIFY(!ink.box.isEmpty());
        const qreal clearMm = (rect.right() - ink.box.right()) / dotsPerMm;
        QVERIFY2(clearMm >= 0.75, qPrintable(QStringLiteral("%1: %2 mm from the frame").arg(cell.lines.value(0)).arg(clearMm)));
        // Still right-aligned: nearer the right edge than the left.
        QVERIFY(ink.box.left() - rect.left() > rect.right() - ink.box.right());
        ++checked;
    }
    QCOMPARE(checked, int(values.size()));
}
