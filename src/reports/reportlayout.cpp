#include "reportlayout.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace Ferolin::Reports {

namespace {

// Texts are measured at a fine resolution of their own, so that the layout
// is the same whatever screen or printer shows it later.
constexpr int referenceDpi = TextMeasure::referenceDpi;
constexpr qreal millimetresPerDot = 25.4 / referenceDpi;

// Between the fields of a packed row: a control character no printed text
// holds (it is dropped from the values).
constexpr QChar fieldSeparator(0x1F);

// Sums of band heights in mm carry rounding errors of a few ULPs; a row that
// ends exactly on the bottom margin still fits.
constexpr qreal tolerance = 1e-6;

// Characters that a font without ligatures or contextual forms shapes one
// glyph each, left to right, at the glyph's own advance: Latin letters with
// their accents (Polish ones among them), digits, punctuation, dashes,
// quotes and currency signs. Not the soft hyphen, marks, controls, other
// scripts or anything that steers direction.
bool isPlain(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u < 0x300 && u != 0xAD) || (u >= 0x2010 && u < 0x2028)
        || (u >= 0x2030 && u < 0x205F) || (u >= 0x20A0 && u < 0x20C0);
}

bool isPlain(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return isPlain(c); });
}

} // namespace

QSizeF ReportDefinition::pageSize() const
{
    return orientation == QPageLayout::Portrait ? QSizeF(210, 297) : QSizeF(297, 210);
}

QRectF ReportDefinition::printableArea() const
{
    return QRectF(QPointF(0, 0), pageSize()).adjusted(margin, margin, -margin, -margin);
}

QPageLayout ReportDefinition::pageLayout() const
{
    // The cells are placed on the whole sheet, margins included.
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QFont reportFont(const TextStyle &style)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(style.pointSize);
    font.setBold(style.bold);
    // Unhinted glyphs keep the widths the layout measured at every size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

// ---------------------------------------------------------------------------

namespace {

// Whether the shaper gives plain text in this font glyph for glyph at the
// glyphs' own advances, checked on the pairs a font might join or move.
bool shapesPlainTextGlyphForGlyph(const QFont &font, const QRawFont &raw, const QTextOption &option)
{
    if (!raw.isValid())
        return false;
    const QString sample = QStringLiteral("fi fl ff ffi ffl ft fj st ct Th AV To Wa LT \"'.,;:!?()[]{}-–—„”«»… "
                                          "ĄąĆćĘęŁłŃńÓóŚśŹźŻż 0123456789 ÀÉÎÕÜ àéîõü ß");
    QTextLayout layout(sample, font);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QList<quint32> shaped;
    QList<QPointF> positions;
    for (const QGlyphRun &run : line.glyphRuns()) {
        if (run.rawFont() != raw)
            return false;
        shaped += run.glyphIndexes();
        positions += run.positions();
    }
    const QList<quint32> glyphs = raw.glyphIndexesForString(sample);
    if (shaped != glyphs || glyphs.contains(0))
        return false;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    qreal x = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (qAbs(positions.at(i).x() - x) > 1e-3)
            return false;
        x += advances.at(i).x();
    }
    return qAbs(line.horizontalAdvance() - x) < 1e-3;
}

} // namespace

struct TextMeasure::Metrics
{
    explicit Metrics(const QFont &font, QPaintDevice *device)
        : metrics(font, device)
        , height(metrics.height() * millimetresPerDot)
        , resolved(font, device)
    {
        // One line drawn from its start rightwards, whatever the text's
        // direction, as a single drawn line of text is.
        option.setWrapMode(QTextOption::NoWrap);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(Qt::LeftToRight);
        raw = QRawFont::fromFont(resolved);
        plainShaping = shapesPlainTextGlyphForGlyph(resolved, raw, option);
    }

    QFontMetricsF metrics;
    qreal height;
    QFont resolved;         // at the reference resolution, looked up once
    QTextOption option;
    QRawFont raw;           // its primary font
    bool plainShaping = false; // plain text comes out of the shaper glyph for glyph
};

TextMeasure::TextMeasure()
{
    auto reference = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
    const int dotsPerMetre = qRound(referenceDpi / 0.0254);
    reference->setDotsPerMeterX(dotsPerMetre);
    reference->setDotsPerMeterY(dotsPerMetre);
    m_reference = std::move(reference);
}

TextMeasure::~TextMeasure() = default;

TextMeasure::Metrics &TextMeasure::metrics(const TextStyle &style)
{
    const int key = int(std::lround(style.pointSize * 100)) * 2 + (style.bold ? 1 : 0);
    auto found = m_metrics.constFind(key);
    if (found == m_metrics.constEnd())
        found = m_metrics.insert(key, std::make_shared<Metrics>(reportFont(style), m_reference.get()));
    return **found;
}

qreal TextMeasure::width(const TextStyle &style, const QString &text)
{
    return metrics(style).metrics.horizontalAdvance(text) * millimetresPerDot;
}

qreal TextMeasure::lineHeight(const TextStyle &style)
{
    return metrics(style).height;
}

ShapedLine TextMeasure::shape(const TextStyle &style, const QString &text)
{
    ShapedLine shaped;
    shaped.text = text;
    if (text.isEmpty())
        return shaped;
    const Metrics &known = metrics(style);
    if (known.plainShaping && isPlain(text)) {
        // What the shaper would give, without its work: a glyph a character.
        const QList<quint32> glyphs = known.raw.glyphIndexesForString(text);
        if (!glyphs.contains(0)) {
            QList<QPointF> positions = known.raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
            qreal x = 0;
            for (QPointF &position : positions) {
                const qreal advance = position.x();
                position = QPointF(x, 0);
                x += advance;
            }
            shaped.glyphs.setRawFont(known.raw);
            shaped.glyphs.setGlyphIndexes(glyphs);
            shaped.glyphs.setPositions(positions);
            shaped.width = x * millimetresPerDot;
            return shaped;
        }
    }
    // A line has no breaks of its own: they would end the one line shaped.
    auto isBreak = [](QChar c) {
        return c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QLatin1Char('\n')
            || c == QLatin1Char('\r');
    };
    QString single = text;
    if (std::any_of(text.cbegin(), text.cend(), isBreak))
        std::replace_if(single.begin(), single.end(), isBreak, QLatin1Char(' '));
    auto layout = std::make_shared<QTextLayout>(single, known.resolved);
    layout->setTextOption(known.option);
    // Keeps the glyphs after the layout ends, to be drawn from.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    const QTextLine line = layout->createLine();
    layout->endLayout();
    shaped.width = line.horizontalAdvance() * millimetresPerDot;
    shaped.layout = std::move(layout);
    return shaped;
}

ShapedLine TextMeasure::cutShort(const TextStyle &style, const QString &line, qreal width)
{
    const QString ellipsis(QChar(0x2026));
    const QFontMetricsF &fm = metrics(style).metrics;
    const qreal limit = width / millimetresPerDot + tolerance;
    const auto cut = [&](qsizetype length) {
        QString kept = line.left(length);
        if (length > 0 && kept.at(length - 1).isHighSurrogate())
            kept.chop(1);
        while (!kept.isEmpty() && kept.back().isSpace())
            kept.chop(1);
        return kept + ellipsis;
    };
    // The longest beginning that fits with the "…" after it, found by halving.
    qsizetype low = 0;
    qsizetype high = line.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (fm.horizontalAdvance(cut(middle)) <= limit)
            low = middle;
        else
            high = middle - 1;
    }
    return shape(style, cut(low));
}

QStringList TextMeasure::lines(const TextStyle &style, const QString &text, qreal width, bool wrap, int maxLines)
{
    QStringList result;
    for (const ShapedLine &line : shapedLines(style, text, width, wrap, maxLines))
        result.append(line.text);
    return result;
}

QList<ShapedLine> TextMeasure::shapedLines(const TextStyle &style, const QString &text, qreal width, bool wrap,
                                           int maxLines)
{
    if (text.isEmpty() || maxLines <= 0)
        return {};

    const qreal limit = width / millimetresPerDot + tolerance;
    // Most cells hold one line that fits: shaped once, measured and drawn
    // from that one shaping.
    const bool oneLine = !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
    if (oneLine) {
        ShapedLine whole = shape(style, text);
        if (!wrap || whole.width / millimetresPerDot <= limit)
            return {whole};
    }

    QStringList result;
    const QFontMetricsF &fm = metrics(style).metrics;
    auto fits = [&](const QString &part) { return fm.horizontalAdvance(part) <= limit; };

    QString normalised = text;
    normalised.remove(QLatin1Char('\r'));
    const QStringList paragraphs = normalised.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        if (result.size() >= maxLines)
            break;
        if (!wrap || fits(paragraph)) {
            result.append(paragraph);
            continue;
        }
        QString rest = paragraph;
        while (!rest.isEmpty() && result.size() < maxLines) {
            if (fits(rest)) {
                result.append(rest);
                break;
            }
            // The longest run of whole words that fits.
            qsizetype breakAt = -1;
            for (qsizetype blank = rest.indexOf(QLatin1Char(' '), 1); blank > 0;
                 blank = rest.indexOf(QLatin1Char(' '), blank + 1)) {
                if (!fits(rest.left(blank)))
                    break;
                breakAt = blank;
            }
            qsizetype next;
            if (breakAt > 0) {
                result.append(rest.left(breakAt));
                next = breakAt;
            } else {
                // A word longer than the line is broken where it must be.
                qsizetype low = 1, high = rest.size();
                while (low < high) {
                    const qsizetype middle = (low + high + 1) / 2;
                    if (fits(rest.left(middle)))
                        low = middle;
                    else
                        high = middle - 1;
                }
                if (low < rest.size() && rest.at(low - 1).isHighSurrogate() && low > 1)
                    --low;
                result.append(rest.left(low));
                next = low;
            }
            rest = rest.mid(next);
            qsizetype blanks = 0;
            while (blanks < rest.size() && rest.at(blanks) == QLatin1Char(' '))
                ++blanks;
            rest.remove(0, blanks);
        }
    }
    QList<ShapedLine> shaped;
    shaped.reserve(result.size());
    for (const QString &line : std::as_const(result))
        shaped.append(shape(style, line));
    return shaped;
}

// ---------------------------------------------------------------------------

LaidOutReport::LaidOutReport(ReportDefinition definition, ReportData data)
    : m_definition(std::move(definition))
    , m_titleValues(std::move(data.titleValues))
    , m_headingValues(std::move(data.headingValues))
    , m_measure(std::make_unique<TextMeasure>())
{
    m_rows.reserve(data.rows.size());
    for (QStringList &row : data.rows) {
        if (row.size() == 1 && !row.first().contains(fieldSeparator)) {
            m_rows.append(row.first());
        } else {
            qsizetype length = row.size();
            for (const QString &value : std::as_const(row))
                length += value.size();
            QString packed;
            packed.reserve(length);
            for (qsizetype field = 0; field < row.size(); ++field) {
                if (field > 0)
                    packed.append(fieldSeparator);
                const QString &value = row.at(field);
                if (value.contains(fieldSeparator))
                    packed.append(QString(value).remove(fieldSeparator));
                else
                    packed.append(value);
            }
            m_rows.append(packed);
        }
        row = QStringList();
    }
    data.rows = QList<QStringList>();
    paginate();
    m_bands.squeeze();
    m_pageStarts.squeeze();
}

ReportData LaidOutReport::data() const
{
    ReportData data;
    data.titleValues = m_titleValues;
    data.headingValues = m_headingValues;
    data.rows.reserve(m_rows.size());
    for (const QString &row : m_rows)
        data.rows.append(row.split(fieldSeparator));
    return data;
}

QString LaidOutReport::field(int row, int field) const
{
    const QString &packed = m_rows.at(row);
    qsizetype start = 0;
    for (int skipped = 0; skipped < field; ++skipped) {
        start = packed.indexOf(fieldSeparator, start);
        if (start < 0)
            return {};
        ++start;
    }
    qsizetype end = packed.indexOf(fieldSeparator, start);
    if (end < 0)
        end = packed.size();
    // A row of one field is handed out whole, uncopied.
    return start == 0 && end == packed.size() ? packed : packed.mid(start, end - start);
}

std::span<const PlacedBand> LaidOutReport::bands(int page) const
{
    const qsizetype start = m_pageStarts.at(page);
    const qsizetype end = page + 1 < m_pageStarts.size() ? m_pageStarts.at(page + 1) : m_bands.size();
    return std::span<const PlacedBand>(m_bands.constData() + start, size_t(end - start));
}

const Band &LaidOutReport::band(BandKind kind) const
{
    switch (kind) {
    case BandKind::Title:
        return *m_definition.title;
    case BandKind::PageHeader:
        return *m_definition.pageHeader;
    case BandKind::Headings:
        return *m_definition.headings;
    case BandKind::Detail:
        return m_definition.detail;
    case BandKind::Footer:
        return *m_definition.footer;
    case BandKind::GroupHeader:
        return *m_definition.groupHeader;
    case BandKind::GroupFooter:
        return *m_definition.groupFooter;
    }
    Q_UNREACHABLE();
}

QString LaidOutReport::pageNumberText(int page, int pages)
{
    return QStringLiteral("Strona %1 z %2").arg(page).arg(pages);
}

void LaidOutReport::paginate()
{
    const QRectF area = m_definition.printableArea();
    const qreal bottom = area.bottom() - (m_definition.numberedPages ? pageNumberHeight : 0);
    qreal y = area.top();
    bool pageHasRows = false;   // anything after the page header
    bool headingsPlaced = false;

    auto add = [&](BandKind kind, int row = -1) {
        m_bands.append(PlacedBand{y, row, kind});
        y += band(kind).height;
    };
    auto startPage = [&] {
        m_pageStarts.append(int(m_bands.size()));
        y = area.top();
        pageHasRows = false;
        if (m_definition.pageHeader)
            add(BandKind::PageHeader);
    };
    // A band that no longer fits above the bottom margin starts a new page,
    // unless the page holds nothing yet (it could fit no better on the next).
    // A band without cells that no longer fits is left out: it would only
    // push an empty sheet out of the printer.
    auto place = [&](BandKind kind, int row = -1) {
        const Band &placed = band(kind);
        if (y + placed.height > bottom + tolerance && pageHasRows) {
            if (placed.cells.isEmpty())
                return;
            startPage();
            // A row on a new page goes under the headings again.
            if (kind == BandKind::Detail && headingsPlaced && m_definition.headingsOnEveryPage)
                add(BandKind::Headings);
        }
        add(kind, row);
        pageHasRows = true;
        headingsPlaced = headingsPlaced || kind == BandKind::Headings;
    };

    m_pageStarts.append(0);
    if (m_definition.title) {
        add(BandKind::Title);
        pageHasRows = true;
    }
    if (m_definition.pageHeader)
        add(BandKind::PageHeader);

    if (!m_headingValues)
        return;
    const bool grouped = m_definition.groupHeader && m_definition.groupField >= 0 && !m_rows.isEmpty();
    if (m_definition.headings && !grouped)
        place(BandKind::Headings);
    QString group;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (grouped && (row == 0 || field(row, m_definition.groupField) != group)) {
            group = field(row, m_definition.groupField);
            if (row > 0 && m_definition.pagePerGroup)
                startPage();
            place(BandKind::GroupHeader, row);
            if (m_definition.headings)
                place(BandKind::Headings);
        }
        place(BandKind::Detail, row);
        if (grouped && m_definition.groupFooter
            && (row + 1 == m_rows.size() || field(row + 1, m_definition.groupField) != group))
            place(BandKind::GroupFooter, row);
    }
    if (m_definition.footer)
        place(BandKind::Footer);
}

Page LaidOutReport::page(int index) const
{
    return page(index, *m_measure);
}

Page LaidOutReport::page(int index, TextMeasure &measure) const
{
    Page page;
    for (const PlacedBand &placed : bands(index))
        placeBand(page, placed, measure);
    if (m_definition.numberedPages) {
        const QRectF area = m_definition.printableArea();
        const CellTemplate number = cell(0, 0, area.width(), pageNumberHeight - 1, {}, -1, TextStyle{8, false},
                                         Qt::AlignRight | Qt::AlignBottom, false, false, false);
        page.cells.append(placeCell(number, pageNumberText(index + 1, pageCount()),
                                    QPointF(area.left(), area.bottom() - number.rect.height()), measure));
    }
    return page;
}

void LaidOutReport::placeBand(Page &page, const PlacedBand &placed, TextMeasure &measure) const
{
    auto value = [&](int field) -> QString {
        switch (placed.kind) {
        case BandKind::Title:
        case BandKind::Footer:
            return m_titleValues.value(field);
        case BandKind::Headings:
            return m_headingValues->value(field);
        case BandKind::Detail:
        case BandKind::GroupHeader:
        case BandKind::GroupFooter:
            return this->field(placed.row, field);
        case BandKind::PageHeader:
            break;
        }
        return {};
    };

    const QPointF origin(m_definition.printableArea().left(), placed.top);
    for (const CellTemplate &cell : band(placed.kind).cells) {
        const QString text = cell.field < 0 ? cell.text : cell.text.isEmpty() ? value(cell.field) : cell.text + value(cell.field);
        page.cells.append(placeCell(cell, text, origin, measure));
    }
}

PlacedCell LaidOutReport::placeCell(const CellTemplate &cell, const QString &text, QPointF origin,
                                    TextMeasure &measure)
{
    PlacedCell out;
    out.rect = cell.rect.translated(origin);
    out.framed = cell.framed;
    out.filled = cell.filled;
    out.style = cell.style;
    out.alignment = cell.alignment;
    out.padding = horizontalPadding;

    const qreal innerWidth = out.rect.width() - 2 * horizontalPadding;
    const qreal innerHeight = out.rect.height() - 2 * verticalPadding;
    out.lineHeight = measure.lineHeight(cell.style);
    // The lines that fit whole show (one at least); a text cut short says so
    // with "…" at the end of its last line shown, so that a reader never
    // takes a cut title for the whole.
    const int whole = std::max(1, int(std::floor(innerHeight / out.lineHeight + tolerance)));
    out.shaped = measure.shapedLines(cell.style, text, innerWidth, cell.wrap, whole + 1);
    if (out.shaped.size() > whole) {
        out.shaped.resize(whole);
        out.shaped.last() = measure.cutShort(cell.style, out.shaped.last().text, innerWidth);
        out.clipped = true;
    }
    for (ShapedLine &line : out.shaped) {
        if (line.width > innerWidth + tolerance) {
            line = measure.cutShort(cell.style, line.text, innerWidth);
            out.clipped = true;
        }
    }
    out.lines.reserve(out.shaped.size());
    for (const ShapedLine &line : std::as_const(out.shaped))
        out.lines.append(line.text);
    const qreal block = out.lines.size() * out.lineHeight;
    if (block > innerHeight + tolerance)
        out.clipped = true;

    out.textTop = out.rect.top() + verticalPadding;
    // Centred text that overflows starts at the top, so its beginning shows.
    if (cell.alignment & Qt::AlignVCenter && block < innerHeight)
        out.textTop += (innerHeight - block) / 2;
    else if (cell.alignment & Qt::AlignBottom && block < innerHeight)
        out.textTop += innerHeight - block;
    return out;
}

} // namespace Ferolin::Reports
