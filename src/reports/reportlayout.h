#pragma once

#include "reportdefinition.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <memory>
#include <span>

class QTextLayout;

namespace Ferolin::Reports {

// A line of text shaped once, when the layout measured it, and drawn from
// that shaping on every device: the glyphs are placed at the measuring
// resolution and scaled to the device's. Plain text in a font that shapes
// it glyph for glyph is kept as one run of glyphs; any other text as the
// shaper laid it out.
struct ShapedLine
{
    QString text;
    QGlyphRun glyphs;                          // plain text: glyphs from the baseline's start
    std::shared_ptr<const QTextLayout> layout; // any other: one line; both empty for an empty text
    qreal width = 0;                           // its advance, in mm
};

enum class BandKind { Title, PageHeader, Headings, Detail, Footer, GroupHeader, GroupFooter };

// A band put on a page: its top in mm from the sheet's top edge and, for a
// detail band and a group header, the index of its (first) row; for a group
// footer, of its last.
struct PlacedBand
{
    qreal top;
    int row;
    BandKind kind;
};

// A text cell ready to paint: everything in mm from the sheet's top left
// corner, its text already broken into the lines that show.
struct PlacedCell
{
    QRectF rect;
    QStringList lines;        // top to bottom; the last may be cut by the lower edge
    QList<ShapedLine> shaped; // the same lines, shaped
    qreal textTop = 0;        // top of the first line
    qreal lineHeight = 0;
    qreal padding = 0;        // between the cell's edges and its text, left and right
    bool framed = false;
    bool filled = false;
    bool clipped = false;     // some text reaches past the cell's edges
    TextStyle style;
    Qt::Alignment alignment;
};

struct Page
{
    QList<PlacedCell> cells;
};

// The font a style prints in: Arial's metrics, which Liberation Sans shares.
QFont reportFont(const TextStyle &style);

// Measures texts in mm, independently of any screen or printer.
class TextMeasure
{
public:
    TextMeasure();
    ~TextMeasure();

    // Texts are shaped and measured at this resolution; a device draws the
    // glyphs scaled by its own over this one.
    static constexpr int referenceDpi = 720;

    qreal width(const TextStyle &style, const QString &text);
    qreal lineHeight(const TextStyle &style);

    // The lines a text takes in a cell of the given width: broken at line
    // breaks and, when wrapping, between words (inside a word too long for a
    // line). At most maxLines lines are made.
    QStringList lines(const TextStyle &style, const QString &text, qreal width, bool wrap, int maxLines);
    // The same lines shaped, ready to draw.
    QList<ShapedLine> shapedLines(const TextStyle &style, const QString &text, qreal width, bool wrap, int maxLines);

    // One line of text shaped as it stands.
    ShapedLine shape(const TextStyle &style, const QString &text);
    // The line cut short, ended with "…", to fit width: the longest
    // beginning of it that does (at least the "…").
    ShapedLine cutShort(const TextStyle &style, const QString &line, qreal width);

private:
    struct Metrics;
    Metrics &metrics(const TextStyle &style);

    std::unique_ptr<QPaintDevice> m_reference;
    QHash<int, std::shared_ptr<Metrics>> m_metrics;
};

// A report laid out: the pages are counted and their bands placed at once
// (the band heights decide them), and each page's cells are made when it is
// asked for, so that a list of thousands of pages shows its first one at once.
// The rows are kept packed, one text a row, since a long list holds as many
// rows as a library has books.
class LaidOutReport
{
public:
    LaidOutReport(ReportDefinition definition, ReportData data);

    const ReportDefinition &definition() const { return m_definition; }
    // What the report prints, unpacked again.
    ReportData data() const;
    int rowCount() const { return int(m_rows.size()); }
    QString field(int row, int field) const;

    int pageCount() const { return int(m_pageStarts.size()); }
    std::span<const PlacedBand> bands(int page) const;

    // The page's cells, measured and placed. Not thread-safe: one measure is
    // shared. Another thread makes pages with a measure of its own; the
    // report itself is only read.
    Page page(int index) const;
    Page page(int index, TextMeasure &measure) const;

    // Padding between a cell's edges and its text.
    static constexpr qreal horizontalPadding = 0.5;
    static constexpr qreal verticalPadding = 0.25;
    // The room kept at the foot of each page for its number, and its text.
    static constexpr qreal pageNumberHeight = 6;
    static QString pageNumberText(int page, int pages);

private:
    void paginate();
    const Band &band(BandKind kind) const;
    void placeBand(Page &page, const PlacedBand &placed, TextMeasure &measure) const;
    static PlacedCell placeCell(const CellTemplate &cell, const QString &text, QPointF origin,
                                TextMeasure &measure);

    ReportDefinition m_definition;
    QStringList m_titleValues;
    std::optional<QStringList> m_headingValues;
    QStringList m_rows;              // a row's fields joined by fieldSeparator
    QList<PlacedBand> m_bands;       // every page's bands, page after page
    QList<int> m_pageStarts;         // each page's first band in m_bands
    std::unique_ptr<TextMeasure> m_measure;
};

} // namespace Ferolin::Reports
