/*
 * Lays out and paints each summary value itself, so that a long record cannot widen its cell, and
 * arranges caption-and-value cells in a three-column grid. linesFor is the one place the text is
 * broken into lines. Painting, the height asked of the layout and the tooltip all call it at the
 * current width, so they agree. SummaryPanel keeps every value label it makes, in order, and
 * refresh fills them from the dataset's current record by column name.
 */
#include "summarypanel.h"

#include "dataset.h"
#include "storedtext.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QVBoxLayout>

namespace Ferolin {

namespace {
// Used both as the minimum width of grid columns 0 and 2 and as the fixed width of the outer cells
// of a row of three, so those cells fill their columns exactly.
constexpr int outerCellWidth = 300;
}

SummaryValue::SummaryValue(Fit fit, QWidget *parent)
    : QLabel(parent)
    , m_fit(fit)
{
    // Ignored horizontally, so the layout gives whatever width it has and the size hint never
    // widens the cell. Only wrapping values ask for a height that depends on that width.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    policy.setHeightForWidth(fit == Fit::Wrap);
    setSizePolicy(policy);
}

void SummaryValue::setValue(const QString &value)
{
    // updateGeometry makes the layout ask heightForWidth again, as a new text may need another
    // number of lines. The tooltip then follows whether the new text fits.
    setText(value);
    updateGeometry();
    updateToolTip();
    update();
}

bool SummaryValue::isWhole() const
{
    return linesFor(contentsRect().width()).whole;
}

int SummaryValue::maxLines() const
{
    return m_fit == Fit::Wrap ? maxWrappedLines : 1;
}

int SummaryValue::extraWidth() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right();
}

int SummaryValue::extraHeight() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom();
}

SummaryValue::Lines SummaryValue::linesFor(int textWidth) const
{
    Lines result;
    const QString value = text();
    // Empty text, or no width yet (before the first layout), yields no lines and counts as whole,
    // so no tooltip is set.
    if (value.isEmpty() || textWidth <= 0)
        return result;
    // Every kind of line break becomes a line separator, which QTextLayout breaks on. The CR LF
    // pair is replaced first so that it makes one break, not two.
    QString laidOut = value;
    laidOut.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    laidOut.replace(QLatin1Char('\r'), QChar::LineSeparator);

    QTextLayout layout(laidOut, font());
    QTextOption option;
    // Breaking inside a word when it is wider than textWidth is what keeps a long word from asking
    // for more width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<std::pair<int, int>> spans;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    const QFontMetrics metrics(font());
    // Example: a Wrap value laid out in five lines shows lines one and two as laid out. The third
    // takes all the rest of the text from its start, with separators turned to spaces, elided to
    // textWidth, and whole becomes false. An Elide value of two or more lines elides its whole
    // text on one line.
    for (qsizetype i = 0; i < spans.size() && i < maxLines(); ++i) {
        // Only the last allowed line that has more lines after it is cut; a value that fits
        // exactly keeps its last line as laid out.
        const bool last = i == maxLines() - 1 && i + 1 < spans.size();
        QString line = laidOut.mid(spans[i].first, last ? -1 : spans[i].second);
        line.replace(QChar::LineSeparator, QLatin1Char(' '));
        if (last) {
            line = metrics.elidedText(line.trimmed(), Qt::ElideRight, textWidth);
            result.whole = false;
        }
        result.lines << line.trimmed();
    }
    return result;
}

QSize SummaryValue::sizeHint() const
{
    const QFontMetrics metrics(font());
    // About 24 average characters wide; this is only a preference, since the policy ignores the
    // hint horizontally.
    const int width = metrics.averageCharWidth() * 24 + extraWidth();
    return {width, hasHeightForWidth() ? heightForWidth(width) : metrics.lineSpacing() + extraHeight()};
}

QSize SummaryValue::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 4 + extraWidth(), metrics.lineSpacing() + extraHeight()};
}

bool SummaryValue::hasHeightForWidth() const
{
    return m_fit == Fit::Wrap;
}

int SummaryValue::heightForWidth(int width) const
{
    // At least one line even for an empty value, so an empty cell keeps the height of a filled
    // one.
    const int lines = std::max<qsizetype>(1, linesFor(width - extraWidth()).lines.size());
    return lines * QFontMetrics(font()).lineSpacing() + extraHeight();
}

void SummaryValue::paintEvent(QPaintEvent *event)
{
    // The frame and the style sheet's box as a label has them; the text our
    // own, so that it is broken and cut as laid out here.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    // Lines are drawn one lineSpacing apart from the top of the contents, matching the height
    // heightForWidth reserves.
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    QRect line(area.left(), area.top(), area.width(), lineHeight);
    painter.setPen(palette().color(foregroundRole()));
    for (const QString &text : linesFor(area.width()).lines) {
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text);
        line.translate(0, lineHeight);
    }
}

void SummaryValue::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // A new width can change whether the value fits, so the tooltip is worked out again.
    updateToolTip();
}

void SummaryValue::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A new font or style changes the metrics that the lines and the height depend on.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        updateToolTip();
    }
}

void SummaryValue::updateToolTip()
{
    // The full text only when something is cut; an empty tooltip otherwise.
    setToolTip(isWhole() ? QString() : text());
}

SummaryPanel::SummaryPanel(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QGridLayout(this))
{
    // Column 1 takes all extra width; columns 0 and 2 keep at least the outer cell width, even
    // when only wide cells have been added.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setHorizontalSpacing(12);
    m_layout->setVerticalSpacing(10);
    m_layout->setColumnStretch(1, 1);
    m_layout->setColumnMinimumWidth(0, outerCellWidth);
    m_layout->setColumnMinimumWidth(2, outerCellWidth);
}

QWidget *SummaryPanel::makeCell(const Cell &cell, SummaryValue::Fit fit)
{
    auto *box = new QWidget(this);
    auto *strip = new QLabel(cell.caption, box);
    strip->setProperty("role", QStringLiteral("captionStrip"));
    // A taller neighbour in the row gives its height to the value, never to
    // the caption.
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *value = new SummaryValue(fit, box);
    value->setObjectName(cell.labelName);
    value->setProperty("role", QStringLiteral("summaryValue"));

    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(value);

    // Kept in creation order: refresh fills the labels in this order, and addWide and addThree
    // find the labels just made at the end of this list.
    m_shown.append({cell.column, value});
    return box;
}

QLabel *SummaryPanel::addWide(const QString &caption, const QString &column, const QString &labelName)
{
    // Placed at row m_rows across all three columns; m_rows then moves on so that the next cell
    // goes below.
    m_layout->addWidget(makeCell({caption, column, labelName}, SummaryValue::Fit::Wrap), m_rows++, 0, 1, 3);
    return m_shown.last().label;
}

QList<QLabel *> SummaryPanel::addThree(const Cell &left, const Cell &middle, const Cell &right)
{
    // The outer cells have a fixed width, so their values keep to one line;
    // the middle one wraps like a wide cell.
    QWidget *leftCell = makeCell(left, SummaryValue::Fit::Elide);
    QWidget *middleCell = makeCell(middle, SummaryValue::Fit::Wrap);
    QWidget *rightCell = makeCell(right, SummaryValue::Fit::Elide);
    leftCell->setFixedWidth(outerCellWidth);
    rightCell->setFixedWidth(outerCellWidth);
    m_layout->addWidget(leftCell, m_rows, 0);
    m_layout->addWidget(middleCell, m_rows, 1);
    m_layout->addWidget(rightCell, m_rows, 2);
    ++m_rows;
    const qsizetype n = m_shown.size();
    // makeCell has just appended exactly three entries, so the last three are the left, middle and
    // right labels.
    return {m_shown[n - 3].label, m_shown[n - 2].label, m_shown[n - 1].label};
}

void SummaryPanel::refresh(const DataSet &dataSet)
{
    // Each label is set from the column it was made for, passed through storedText for display.
    for (const Shown &shown : std::as_const(m_shown)) {
        const QVariant value = dataSet.value(shown.column);
        shown.label->setValue(storedText(value));
    }
}

} // namespace Ferolin
