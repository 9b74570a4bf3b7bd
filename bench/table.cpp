/*
 * Lays rows of strings out as aligned plain text. The constructor stores the header as the first
 * row and addRow appends after it, so print can measure every column's widest cell before it
 * writes the header, a rule of dashes and then the other rows.
 */
#include "table.h"

#include <QTextStream>

namespace Ferolin::Bench {

Table::Table(const QStringList &header)
    : m_rows{header}
{}

void Table::addRow(const QStringList &cells)
{
    m_rows.append(cells);
}

void Table::print(QTextStream &out) const
{
    // The header's cell count fixes the column count, and m_rows always holds the header. Cells
    // past that count in a longer row are ignored, and value() fills a shorter row with empty
    // cells.
    QList<qsizetype> widths(m_rows.first().size(), 0);
    for (const QStringList &row : m_rows) {
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = qMax(widths.at(i), row.at(i).size());
    }
    const auto printRow = [&](const QStringList &row) {
        QString line;
        for (qsizetype i = 0; i < widths.size(); ++i) {
            const QString cell = row.value(i);
            if (i > 0)
                line += QStringLiteral("  ");
            line += i == 0 ? cell.leftJustified(widths.at(i)) : cell.rightJustified(widths.at(i));
        }
        out << line.trimmed() << '\n';
    };
    printRow(m_rows.first());
    qsizetype total = 0;
    for (qsizetype width : widths)
        total += width;
    // The rule spans the columns plus two spaces per gap: widths 4, 6 and 3 give 13 + 4 = 17
    // dashes.
    out << QString(total + 2 * (widths.size() - 1), QLatin1Char('-')) << '\n';
    for (qsizetype i = 1; i < m_rows.size(); ++i)
        printRow(m_rows.at(i));
    out.flush();
}

} // namespace Ferolin::Bench
