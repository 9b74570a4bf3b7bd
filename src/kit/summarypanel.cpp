#include "summarypanel.h"

#include "dataset.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Ferolin {

namespace {
constexpr int outerCellWidth = 300;
}

SummaryPanel::SummaryPanel(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setHorizontalSpacing(12);
    m_layout->setVerticalSpacing(10);
    m_layout->setColumnStretch(1, 1);
    m_layout->setColumnMinimumWidth(0, outerCellWidth);
    m_layout->setColumnMinimumWidth(2, outerCellWidth);
}

QWidget *SummaryPanel::makeCell(const Cell &cell)
{
    auto *box = new QWidget(this);
    auto *strip = new QLabel(cell.caption, box);
    strip->setProperty("role", QStringLiteral("captionStrip"));
    auto *value = new QLabel(box);
    value->setObjectName(cell.labelName);
    value->setProperty("role", QStringLiteral("summaryValue"));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setWordWrap(true);

    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(value);

    m_shown.append({cell.column, value});
    return box;
}

QLabel *SummaryPanel::addWide(const QString &caption, const QString &column, const QString &labelName)
{
    m_layout->addWidget(makeCell({caption, column, labelName}), m_rows++, 0, 1, 3);
    return m_shown.last().label;
}

QList<QLabel *> SummaryPanel::addThree(const Cell &left, const Cell &middle, const Cell &right)
{
    QWidget *leftCell = makeCell(left);
    QWidget *middleCell = makeCell(middle);
    QWidget *rightCell = makeCell(right);
    leftCell->setFixedWidth(outerCellWidth);
    rightCell->setFixedWidth(outerCellWidth);
    m_layout->addWidget(leftCell, m_rows, 0);
    m_layout->addWidget(middleCell, m_rows, 1);
    m_layout->addWidget(rightCell, m_rows, 2);
    ++m_rows;
    const qsizetype n = m_shown.size();
    return {m_shown[n - 3].label, m_shown[n - 2].label, m_shown[n - 1].label};
}

void SummaryPanel::refresh(const DataSet &dataSet)
{
    for (const Shown &shown : std::as_const(m_shown)) {
        const QVariant value = dataSet.value(shown.column);
        shown.label->setText(value.isNull() ? QString() : value.toString());
    }
}

} // namespace Ferolin
