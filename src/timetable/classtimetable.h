#pragma once

#include "textgrid.h"
#include "gridfile.h"
#include "timetablestore.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

namespace Ferolin {

class DataModule;

// The timetable of the current class as the timetable window edits it: the
// grid, which class it belongs to, and loading and saving it where the
// installation keeps timetables (TimetableStore: the folder `plany`, or the
// database on a server). No widgets.
//
// The grid holds one class at a time and knows which. A load that fails
// part-way leaves it empty and holding no class, so nothing is saved until a
// load completes, and a file that exists but could not be read is never
// replaced. A grid whose save failed is kept here, in memory, for as long as
// the program runs: the class shows it again, and each later save tries it
// again, until it reaches its file.
class ClassTimetable
{
public:
    static constexpr int columnCount = 8;
    static constexpr int placeholderColumn = 1; // first day column of qplan2's rows in the grid
    // Row 0 of every timetable: column 0 empty, then the days.
    static const QStringList heading;
    // The day columns of `planl` and `godziny`, Monday first.
    static const QStringList dayColumns;

    ClassTimetable(DataModule &ndb, const QString &programFolder);

    // The file of a class: `plany` in the program folder, named by the ID.
    QString fileName(const QVariant &classId) const;

    // Prepares the grid for the current class of `tklasy`: its placeholder
    // rows from `qplan2`, its hours row made when missing, then its file when
    // there is one (or its grid whose save failed). Throws the failing step's
    // error; the grid is then empty and holds no class. An empty file is
    // reported by a GridFileError of kind Empty thrown once the load is
    // complete: the grid then holds the placeholder rows, and the next save
    // replaces the empty file.
    void load();

    const TextGrid &grid() const { return m_grid; }
    // The class whose timetable the grid holds; null when none.
    QVariant classId() const { return m_classId; }
    bool holdsClass() const { return !m_classId.isNull(); }

    // Sets a day cell (row 1 on, column 1 on) to text without line breaks;
    // returns whether the cell changed. Nothing changes while no class is held.
    bool setCell(int row, int column, const QString &text);

    // Writes the grid to its class's file when it holds changes not yet
    // written, making `plany` when it is missing. Throws GridFileError; the
    // changes are then kept for the next save. On a server the class's start
    // hours being typed are written in the same transaction, and a timetable
    // another computer saved since it was read here is merged with this
    // computer's cell by cell: cells only one of them changed take that
    // change (the grid held may so take the other's cells: tookCellsFromElsewhere),
    // and cells both changed differently are not written over: the error is a
    // Conflict naming them, the classes in conflictingClasses(), and every
    // later save is refused so until the conflict is settled.
    void save();
    QList<qlonglong> conflictingClasses() const { return m_conflicts; }
    // The cells of a class that both computers changed, with the other's text.
    QList<GridClash> clashesOf(qlonglong classId) const { return m_clashes.value(classId).cells; }
    // Settles a conflict: in the cells both computers changed, keepMine writes
    // this computer's texts, else the other's are taken; every other change
    // of both is kept and the whole is saved. Throws GridFileError.
    void resolveConflict(qlonglong classId, bool keepMine);
    // Whether the grid held took cells another computer saved since this was
    // last asked (the window then shows it again).
    bool tookCellsFromElsewhere() { return std::exchange(m_tookCells, false); }

    // Puts a whole grid (a file imported) in place of the class's timetable,
    // to be saved as any change is. Nothing happens while no class is held.
    bool replaceGrid(const TextGrid &grid);

    // Reads the class held again, when another computer saved it; only while
    // nothing here waits to be saved. Returns whether the grid was read.
    bool reloadUnchanged();

    // Where timetables are kept, for the installation now connected.
    TimetableStore &store();
    bool hasUnsavedChanges() const { return m_unsaved; }
    // Classes other than the one shown whose changes have not reached their
    // files.
    QList<QVariant> classesWithUnsavedChanges() const;

private:
    TextGrid placeholderGrid() const;
    void makeHoursRow();
    void clear();
    void postHoursOf(qlonglong classId);
    // Writes the class's grid, merged first with what another computer saved
    // meanwhile; false when cells clash (grid then holds the merge, mine in
    // the clashing cells, and the clashes are kept).
    bool writeMerged(qlonglong classId, TextGrid &grid);
    GridFileError clashError(qlonglong classId) const;

    DataModule &m_ndb;
    QString m_programFolder;
    std::unique_ptr<TimetableStore> m_store;
    QList<qlonglong> m_conflicts;
    TextGrid m_grid;
    QVariant m_classId;
    bool m_unsaved = false;
    // Grids whose save failed when their class was left, by class ID.
    QHash<qlonglong, TextGrid> m_kept;
    // Each class's grid as last read from or written to the store: what a
    // merge with another computer's save starts from.
    QHash<qlonglong, TextGrid> m_base;
    struct Clashes
    {
        QString message; // the store's, naming who saved and when
        QList<GridClash> cells;
    };
    QHash<qlonglong, Clashes> m_clashes;
    bool m_tookCells = false;
};

} // namespace Ferolin
