#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace Ferolin {

// A rectangle of text cells, rows and columns numbered from 0: the timetable
// grid as files hold it. A row keeps only the cells up to its last one ever
// written, so that a file of many empty rows or fields costs a few bytes per
// row and per cell, never a whole object per cell.
class TextGrid
{
public:
    TextGrid() = default;
    TextGrid(int rows, int columns);

    int rowCount() const { return int(m_rowFirst.size()); }
    int columnCount() const { return m_columnCount; }

    // Rows the grid gains start empty; rows it loses are gone.
    void setRowCount(int rows);
    // Columns the grid loses take their cells with them.
    void setColumnCount(int columns);

    // The empty text outside the grid.
    QString cell(int row, int column) const;
    // Grows the grid when the cell lies outside it.
    void setCell(int row, int column, const QString &text);

    // Rows from the first, cells of each row from column 0.
    static TextGrid fromRows(const QList<QStringList> &rows);
    QList<QStringList> rows() const;

    friend bool operator==(const TextGrid &a, const TextGrid &b) { return a.rows() == b.rows(); }

private:
    friend class GridBuilder;

    int storedCount(int row) const;
    QStringView storedCell(int row, int index) const;

    int m_columnCount = 0;
    // Every stored cell's text, row after row.
    QString m_text;
    // Where each stored cell ends in m_text.
    QList<qint32> m_ends;
    // The index in m_ends of each row's first stored cell.
    QList<qint32> m_rowFirst;
};

// Two computers' changes to one timetable, put together cell by cell: each
// took `base` and changed it into `mine` and `theirs`. A cell changed on one
// side only takes that side's text; a cell changed on both sides to different
// texts is a clash: merged holds mine there, and clashes names the cell with
// the other text.
struct GridClash
{
    int row = 0;
    int column = 0;
    QString theirs;
    friend bool operator==(const GridClash &, const GridClash &) = default;
};

struct GridMerge
{
    TextGrid merged;
    QList<GridClash> clashes;
};

GridMerge mergeGrids(const TextGrid &base, const TextGrid &mine, const TextGrid &theirs);

// Builds a grid row by row, appending cells: how the reader fills a grid in
// one pass without moving text around.
class GridBuilder
{
public:
    void startRow();
    void appendCell(QStringView text);
    // Appends the cells of 'from's row from 'firstColumn' on, as stored.
    void appendStoredCells(const TextGrid &from, int row, int firstColumn);
    int cellsInRow() const { return int(m_grid.m_ends.size()) - m_grid.m_rowFirst.back(); }
    TextGrid finish(int columnCount);

private:
    TextGrid m_grid;
    int m_widest = 0;
};

} // namespace Ferolin
