/*
 * Stores grid cells compactly: all stored text in one string, an end offset for each stored cell,
 * and the index of each row's first stored cell. A row holds only the cells up to its last written
 * one. A read computes a cell's span from neighbouring ends. setCell pads a short row with empty
 * cells and then shifts every later end and row start. GridBuilder fills the same arrays in append
 * order.
 */
#include "textgrid.h"

#include <algorithm>

namespace Ferolin {

TextGrid::TextGrid(int rows, int columns)
    : m_columnCount(std::max(columns, 0))
    , m_rowFirst(std::max(rows, 0), 0)
{
}

int TextGrid::storedCount(int row) const
{
    const qint32 first = m_rowFirst.at(row);
    // For example, m_rowFirst {0,2,2} with 3 ends gives rows of 2, 0 and 1 stored cells.
    const qint32 end = row + 1 < m_rowFirst.size() ? m_rowFirst.at(row + 1) : qint32(m_ends.size());
    return end - first;
}

QStringView TextGrid::storedCell(int row, int index) const
{
    const qint32 at = m_rowFirst.at(row) + index;
    // A cell starts where the previous stored cell ends, so ends {3,3,7} make cell 1 empty and
    // cell 2 span offsets 3 to 7.
    const qint32 start = at == 0 ? 0 : m_ends.at(at - 1);
    return QStringView(m_text).mid(start, m_ends.at(at) - start);
}

void TextGrid::setRowCount(int rows)
{
    rows = std::max(rows, 0);
    if (rows < rowCount()) {
        // Cutting rows drops everything from the first removed row's first cell on: its text, its
        // ends and the row starts.
        const qint32 keptCells = m_rowFirst.at(rows);
        m_text.truncate(keptCells == 0 ? 0 : m_ends.at(keptCells - 1));
        m_ends.resize(keptCells);
        m_rowFirst.resize(rows);
    } else {
        // New rows start at the current end count, so they store no cells.
        m_rowFirst.resize(rows, qint32(m_ends.size()));
    }
}

void TextGrid::setColumnCount(int columns)
{
    columns = std::max(columns, 0);
    if (columns < m_columnCount) {
        // Shrinking rebuilds the grid from each row's first columns stored cells. Growing only
        // raises the count, since rows store no trailing cells.
        GridBuilder builder;
        for (int row = 0; row < rowCount(); ++row) {
            builder.startRow();
            for (int index = 0; index < std::min(storedCount(row), columns); ++index)
                builder.appendCell(storedCell(row, index));
        }
        *this = builder.finish(columns);
    }
    m_columnCount = columns;
}

QString TextGrid::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= storedCount(row))
        return {};
    return storedCell(row, column).toString();
}

void TextGrid::setCell(int row, int column, const QString &text)
{
    if (row < 0 || column < 0)
        return;
    if (row >= rowCount())
        setRowCount(row + 1);
    m_columnCount = std::max(m_columnCount, column + 1);

    // Cells between the row's last stored one and this one are stored empty.
    const int stored = storedCount(row);
    const qint32 rowEnd = m_rowFirst.at(row) + stored;
    if (column >= stored) {
        const qint32 textEnd = rowEnd == 0 ? 0 : m_ends.at(rowEnd - 1);
        // The padding ends equal the previous end, so each new cell is empty. For example, a row
        // that stores 1 cell, set at column 3, gains 3 ends.
        m_ends.insert(rowEnd, column + 1 - stored, textEnd);
        for (int later = row + 1; later < rowCount(); ++later)
            m_rowFirst[later] += column + 1 - stored;
    }

    const qint32 at = m_rowFirst.at(row) + column;
    const qint32 start = at == 0 ? 0 : m_ends.at(at - 1);
    // growth is added to this cell's end and to every later end, so all spans after the edit stay
    // aligned.
    const qint32 growth = qint32(text.size()) - (m_ends.at(at) - start);
    m_text.replace(start, m_ends.at(at) - start, text);
    for (qsizetype index = at; index < m_ends.size(); ++index)
        m_ends[index] += growth;
}

TextGrid TextGrid::fromRows(const QList<QStringList> &rows)
{
    GridBuilder builder;
    int widest = 0;
    for (const QStringList &row : rows) {
        builder.startRow();
        for (const QString &text : row)
            builder.appendCell(text);
        widest = std::max(widest, int(row.size()));
    }
    return builder.finish(widest);
}

QList<QStringList> TextGrid::rows() const
{
    QList<QStringList> result;
    result.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row) {
        QStringList cells;
        cells.reserve(m_columnCount);
        for (int column = 0; column < m_columnCount; ++column)
            cells.append(cell(row, column));
        result.append(cells);
    }
    return result;
}

void GridBuilder::startRow()
{
    // A row starts at the current number of ends, so a row with no appended cells is empty.
    m_grid.m_rowFirst.append(qint32(m_grid.m_ends.size()));
}

void GridBuilder::appendCell(QStringView text)
{
    m_grid.m_text.append(text);
    m_grid.m_ends.append(qint32(m_grid.m_text.size()));
    // cellsInRow reads the last row start, so startRow must come before the first appendCell.
    m_widest = std::max(m_widest, cellsInRow());
}

void GridBuilder::appendStoredCells(const TextGrid &from, int row, int firstColumn)
{
    if (row >= from.rowCount())
        return;
    for (int index = firstColumn; index < from.storedCount(row); ++index)
        appendCell(from.storedCell(row, index));
}

TextGrid GridBuilder::finish(int columnCount)
{
    // The grid is at least as wide as its widest built row, whatever count is asked.
    m_grid.m_columnCount = std::max(columnCount, m_widest);
    TextGrid grid = std::move(m_grid);
    m_grid = TextGrid();
    m_widest = 0;
    return grid;
}

GridMerge mergeGrids(const TextGrid &base, const TextGrid &mine, const TextGrid &theirs)
{
    // A grid's rows are what its file holds: no more than either side has.
    const int rows = std::max(mine.rowCount(), theirs.rowCount());
    const int columns = std::max({base.columnCount(), mine.columnCount(), theirs.columnCount()});
    GridMerge merge{TextGrid(rows, columns), {}};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QString was = base.cell(row, column);
            const QString mineNow = mine.cell(row, column);
            const QString theirsNow = theirs.cell(row, column);
            // A cell unchanged on my side, or changed to the same text on both sides, takes
            // theirs. For example, base "A", mine "A" and theirs "B" give "B".
            const bool takeTheirs = mineNow == was || mineNow == theirsNow;
            const QString &text = takeTheirs ? theirsNow : mineNow;
            // Empty cells are not stored, as a grid read from its file has them.
            if (!text.isEmpty())
                merge.merged.setCell(row, column, text);
            // A clash needs both sides changed to different texts; mine stays in the merged grid.
            if (!takeTheirs && theirsNow != was)
                merge.clashes.append({row, column, theirsNow});
        }
    }
    return merge;
}

} // namespace Ferolin
