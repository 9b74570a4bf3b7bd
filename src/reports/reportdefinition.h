#pragma once

#include <QColor>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace Ferolin::Reports {

// Every length of a report is in millimetres. A report is a page description
// and bands of text cells, the way the printed lists are drawn on paper:
//
//   title       once, at the top of the first page
//   page header at the top of every page (below the title on the first)
//   headings    once, above the first row
//   detail      once per row
//   footer      once, after the last row
//
// A grouped report (groupHeader and groupField set) prints the group header
// before each run of rows that share the value of groupField, with the
// headings under each group header instead of once; with pagePerGroup every
// group after the first starts a new page. A group footer, when set, follows
// each group's last row.
//
// With headingsOnEveryPage the headings of an ungrouped report are repeated
// at the top of every page its rows run onto; with numberedPages every page
// ends with "Strona N z M" at its lower right, below the bands.
//
// Rows never grow: a band keeps its height and a cell shows the lines that
// fit in it whole, so the pages follow from the band heights alone. Where a
// text is cut, its last line shown ends with "…".

struct TextStyle
{
    qreal pointSize = 10;
    bool bold = false;

    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};

// The grey of heading cells.
inline const QColor headingFill{216, 216, 216};

struct CellTemplate
{
    QRectF rect;              // from the band's top left corner at the left margin
    QString text;             // printed as it stands, before the field's value
    int field = -1;           // the value of the band's row printed after text; -1: none
    bool framed = false;      // a thin black line on all four sides
    bool filled = false;      // grey background
    TextStyle style;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;        // words wrap onto further lines within the cell
};

// A cell as the report definitions write them, in one line each.
inline CellTemplate cell(qreal left, qreal top, qreal width, qreal height, const QString &text, int field,
                         TextStyle style, Qt::Alignment alignment, bool framed, bool filled, bool wrap)
{
    CellTemplate made;
    made.rect = QRectF(left, top, width, height);
    made.text = text;
    made.field = field;
    made.style = style;
    made.alignment = alignment;
    made.framed = framed;
    made.filled = filled;
    made.wrap = wrap;
    return made;
}

struct Band
{
    qreal height = 0;
    QList<CellTemplate> cells;
};

struct ReportDefinition
{
    QString name;             // what the report is called, e.g. for a file name
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    qreal margin = 10;        // on all four sides of an A4 sheet

    std::optional<Band> title;
    std::optional<Band> pageHeader;
    std::optional<Band> headings;
    Band detail;
    std::optional<Band> footer;

    std::optional<Band> groupHeader; // its fields are those of the group's first row
    std::optional<Band> groupFooter; // its fields are those of the group's last row
    int groupField = -1;
    bool pagePerGroup = false;
    bool headingsOnEveryPage = false;
    bool numberedPages = false;

    // The sheet (210 × 297 mm, turned for landscape) and the part inside the
    // margins, both from the sheet's top left corner.
    QSizeF pageSize() const;
    QRectF printableArea() const;
    QPageLayout pageLayout() const;
};

// What a report prints, as plain texts read beforehand.
struct ReportData
{
    QStringList titleValues;              // the title band's fields, and the footer's
    // The headings band's fields. Without them (nullopt) the headings stand
    // for a master record that is missing: only the title is printed.
    std::optional<QStringList> headingValues = QStringList{};
    QList<QStringList> rows;              // one per detail band, its fields
};

} // namespace Ferolin::Reports
