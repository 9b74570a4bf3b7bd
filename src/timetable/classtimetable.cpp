/*
 * Keeps one class's timetable grid in memory and moves it between the timetable store and the
 * window. load builds the grid from qplan2's placeholder rows, then the class's kept grid or its
 * stored one; setCell and replaceGrid mark it unsaved. save writes the held grid and every kept
 * grid through writeMerged, which merges against m_base when another computer saved meanwhile.
 * Grids that fail stay in m_kept, and clashing classes wait in m_clashes and m_conflicts until
 * resolveConflict writes them.
 */
#include "classtimetable.h"

#include "datamodule.h"
#include "gridfile.h"
#include "timetablefiles.h"


#include <optional>

namespace Ferolin {

// Eight entries, matching columnCount, so placeholderGrid can fill row 0 with heading.at(column)
// for every column.
const QStringList ClassTimetable::heading = {
    QString(),          QStringLiteral("Poniedziałek"), QStringLiteral("Wtorek"), QStringLiteral("Środa"),
    QStringLiteral("Czwartek"), QStringLiteral("Piątek"), QStringLiteral("Sobota"), QStringLiteral("Niedziela"),
};

// Seven names, one per day: placeholderGrid puts day d in grid column placeholderColumn + d, so
// Monday lands in column 1 and Sunday in column 7.
const QStringList ClassTimetable::dayColumns = {
    QStringLiteral("PON"), QStringLiteral("WT"), QStringLiteral("SR"),  QStringLiteral("CZW"),
    QStringLiteral("PN"),  QStringLiteral("SOB"), QStringLiteral("NDZ"),
};

// No rows and no class at first, so save writes nothing until a load sets m_classId.
ClassTimetable::ClassTimetable(DataModule &ndb, const QString &programFolder)
    : m_ndb(ndb)
    , m_programFolder(programFolder)
    , m_grid(0, columnCount)
{
}

QString ClassTimetable::fileName(const QVariant &classId) const
{
    return timetableFile(m_programFolder, classId);
}

void ClassTimetable::clear()
{
    // m_kept, m_base and m_clashes are left alone, so pending work of other classes survives a
    // reset.
    m_grid = TextGrid(0, columnCount);
    m_classId = QVariant();
    m_unsaved = false;
}

void ClassTimetable::load()
{
    // Whatever the grid held belongs to the class left: changes not yet in
    // its file are kept for a later save.
    if (holdsClass() && m_unsaved)
        m_kept.insert(m_classId.toLongLong(), m_grid);
    clear();
    // Read after clear: with no current class the grid stays empty and holdsClass is false.
    const QVariant id = m_ndb.tklasy->value(QStringLiteral("ID"));
    if (id.isNull())
        return;

    // 1. The class's placeholder rows.
    m_ndb.qplan2->requery({QStringLiteral("select * from planl"), QStringLiteral(" where idp=:id ")},
                          {{QStringLiteral("id"), id.toInt()}});
    // 2. The grid built from them, the heading first.
    TextGrid grid = placeholderGrid();
    // 3. The hours row, made the first time the class is prepared.
    makeHoursRow();

    // 4. Changes that could not be saved come before the file they are
    // newer than; else the file, when there is one.
    if (const auto kept = m_kept.constFind(id.toLongLong()); kept != m_kept.cend()) {
        // A kept grid wins over the file and stays unsaved, so the next save retries it; m_base
        // keeps its last read, the base a merge needs.
        m_grid = *kept;
        m_classId = id;
        m_unsaved = true;
        return;
    }
    try {
        // m_grid and m_classId are set only after read returns, so any error other than Empty
        // leaves no class held.
        store().read(id.toLongLong(), grid);
    } catch (const GridFileError &error) {
        if (error.kind() != GridFileError::Kind::Empty)
            throw;
        // An empty file holds nothing to lose: the placeholder rows stand.
        m_grid = grid;
        m_base.insert(id.toLongLong(), grid);
        m_classId = id;
        // Rethrown only once the grid and class are set, so the caller can report the empty file
        // with the placeholder timetable already in place.
        throw;
    }
    m_grid = grid;
    m_base.insert(id.toLongLong(), grid);
    m_classId = id;
}

TextGrid ClassTimetable::placeholderGrid() const
{
    const DataSet &rows = *m_ndb.qplan2;
    QList<int> columns;
    for (const QString &day : dayColumns)
        columns.append(rows.columnIndex(day));

    // One heading row plus one row per placeholder record: six records give a grid of 7 rows by 8
    // columns.
    TextGrid grid(1 + rows.recordCount(), columnCount);
    for (int column = 0; column < columnCount; ++column)
        grid.setCell(0, column, heading.at(column));
    for (int row = 0; row < rows.recordCount(); ++row) {
        for (int day = 0; day < columns.size(); ++day) {
            // A day column that qplan2 lacks has index -1; its cells stay empty.
            if (columns.at(day) >= 0)
                grid.setCell(row + 1, placeholderColumn + day, rows.valueAt(row, columns.at(day)).toString());
        }
    }
    return grid;
}

void ClassTimetable::makeHoursRow()
{
    DataSet &hours = *m_ndb.tgodz;
    // Only an empty tgodz gets a new row.
    if (!hours.isEmpty())
        return;
    // The master link gives the new row the class's ID.
    hours.append();
    hours.setValue(QStringLiteral("ID"), m_ndb.tklasy->value(QStringLiteral("ID")));
    hours.applyUpdates();
}

bool ClassTimetable::setCell(int row, int column, const QString &text)
{
    if (!holdsClass() || row < 1 || column < 1 || row >= m_grid.rowCount() || column >= m_grid.columnCount())
        return false;
    // Cleaned before comparing, so typing "a\nb" over a stored "a b" counts as no change.
    const QString clean = singleLineCellText(text);
    if (m_grid.cell(row, column) == clean)
        return false;
    m_grid.setCell(row, column, clean);
    m_unsaved = true;
    return true;
}

TimetableStore &ClassTimetable::store()
{
    const bool onServer = m_ndb.location().isServer();
    // Rebuilt when none exists or when the location has switched between server and local since it
    // was made.
    if (!m_store || m_store->isDatabase() != onServer)
        m_store = timetableStoreFor(m_ndb, m_programFolder, [this](qlonglong classId) { postHoursOf(classId); });
    return *m_store;
}

void ClassTimetable::postHoursOf(qlonglong classId)
{
    DataSet &hours = *m_ndb.tgodz;
    // Only an edit or insert in progress on this class's hours row is posted with the write;
    // another class's pending row is left alone.
    const bool pending = hours.state() == DataSet::State::Edit || hours.state() == DataSet::State::Insert;
    if (pending && hours.value(QStringLiteral("ID")).toLongLong() == classId)
        hours.post();
}

void ClassTimetable::save()
{
    std::optional<GridFileError> failure;
    m_conflicts.clear();
    // A conflict is told before any other failure: it asks the user.
    const auto written = [&](qlonglong classId, TextGrid &grid) {
        try {
            // Cells that clashed are never written over before the user
            // settles them.
            if (!m_clashes.contains(classId) && writeMerged(classId, grid))
                return true;
            m_conflicts.append(classId);
            // A Conflict replaces an earlier error of another kind, but the first Conflict stays;
            // other errors only fill an empty slot.
            if (!failure || failure->kind() != GridFileError::Kind::Conflict)
                failure = clashError(classId);
        } catch (const GridFileError &error) {
            if (!failure)
                failure = error;
        }
        return false;
    };

    if (holdsClass() && m_unsaved) {
        const qlonglong id = m_classId.toLongLong();
        if (written(id, m_grid)) {
            m_unsaved = false;
            m_kept.remove(id);
        } else {
            // Kept, should the class be left before a save succeeds.
            m_kept.insert(id, m_grid);
        }
    }
    // Grids of classes left earlier; each stays kept until written.
    for (auto kept = m_kept.begin(); kept != m_kept.end();) {
        // The held class was tried above; skipping it keeps one save from writing it twice.
        if (holdsClass() && kept.key() == m_classId.toLongLong()) {
            ++kept;
            continue;
        }
        if (written(kept.key(), kept.value()))
            kept = m_kept.erase(kept);
        else
            ++kept;
    }
    // Thrown only after every grid has been tried, so one failing class does not hold back the
    // others.
    if (failure)
        throw *failure;
}

bool ClassTimetable::writeMerged(qlonglong classId, TextGrid &grid)
{
    // Another computer may save again between the read and the write.
    constexpr int mostRounds = 4;
    // Up to four writes: each Conflict rereads the store, merges and tries again; a fourth
    // Conflict, a Conflict with no base, or any other error is thrown.
    for (int round = 1;; ++round) {
        try {
            store().write(classId, grid, false);
            m_base.insert(classId, grid);
            return true;
        } catch (const GridFileError &error) {
            const auto base = m_base.constFind(classId);
            if (error.kind() != GridFileError::Kind::Conflict || base == m_base.cend() || round == mostRounds)
                throw;
            // Three-way merge: was is the common base, grid this computer's, theirs the store's;
            // theirs becomes the base the next round merges against.
            const TextGrid was = *base;
            TextGrid theirs = was;
            store().read(classId, theirs);
            GridMerge merge = mergeGrids(was, grid, theirs);
            m_base.insert(classId, theirs);
            // Only the held grid is flagged, since only it is on screen.
            if (holdsClass() && classId == m_classId.toLongLong() && !(merge.merged == grid))
                m_tookCells = true;
            grid = std::move(merge.merged);
            if (!merge.clashes.isEmpty()) {
                m_clashes.insert(classId, {error.message(), merge.clashes});
                return false;
            }
        }
    }
}

GridFileError ClassTimetable::clashError(qlonglong classId) const
{
    const Clashes clashes = m_clashes.value(classId);
    QStringList cells;
    constexpr int mostNamed = 8;
    const QList<GridClash> &list = clashes.cells;
    // At most eight cells are named: eleven clashes give eight lines and "– i 3 innych".
    for (qsizetype i = 0; i < std::min<qsizetype>(list.size(), mostNamed); ++i) {
        const GridClash &clash = list.at(i);
        // The "tu" text comes from the held grid or the kept one, whichever holds this class.
        const TextGrid &grid = holdsClass() && m_classId.toLongLong() == classId ? m_grid : m_kept.value(classId);
        cells << QStringLiteral("– %1, lekcja %2: tu „%3”, tam „%4”")
                     .arg(heading.value(clash.column).toLower())
                     .arg(clash.row)
                     .arg(grid.cell(clash.row, clash.column), clash.theirs);
    }
    if (list.size() > mostNamed)
        cells << QStringLiteral("– i %1 innych").arg(list.size() - mostNamed);
    return GridFileError(GridFileError::Kind::Conflict,
                         clashes.message + QStringLiteral("\n\nTe same komórki zmieniono na obu komputerach:\n")
                             + cells.join(QLatin1Char('\n'))
                             + QStringLiteral("\nPozostałe zmiany z obu komputerów zostały połączone."));
}

void ClassTimetable::resolveConflict(qlonglong classId, bool keepMine)
{
    m_conflicts.removeAll(classId);
    // take drops the old clash record, so writeMerged can store a new one if the other computer
    // saved again.
    const QList<GridClash> clashes = m_clashes.take(classId).cells;
    const bool held = holdsClass() && m_classId.toLongLong() == classId;
    const auto kept = m_kept.find(classId);
    // A class neither held nor kept has nothing to write; its conflict is simply dropped.
    if (!held && kept == m_kept.end())
        return;
    TextGrid &grid = held ? m_grid : kept.value();
    if (!keepMine) {
        for (const GridClash &clash : clashes)
            grid.setCell(clash.row, clash.column, clash.theirs);
        m_tookCells = m_tookCells || (held && !clashes.isEmpty());
    }
    // A fresh clash puts the class back among the conflicts and reports it.
    if (!writeMerged(classId, grid)) {
        m_conflicts.append(classId);
        throw clashError(classId);
    }
    if (held)
        m_unsaved = false;
    m_kept.remove(classId);
}

bool ClassTimetable::replaceGrid(const TextGrid &grid)
{
    if (!holdsClass())
        return false;
    m_grid = grid;
    m_unsaved = true;
    return true;
}

bool ClassTimetable::reloadUnchanged()
{
    // Refused while anything of this class waits to be saved, so a reload never discards local
    // changes.
    if (!holdsClass() || m_unsaved || m_kept.contains(m_classId.toLongLong()))
        return false;
    // This computer's own saves come back as changes too.
    if (!store().changedElsewhere(m_classId.toLongLong()))
        return false;
    load();
    return true;
}

QList<QVariant> ClassTimetable::classesWithUnsavedChanges() const
{
    QList<QVariant> classes;
    // The held class is left out even when kept, because it is the one shown.
    for (auto kept = m_kept.cbegin(); kept != m_kept.cend(); ++kept) {
        if (!holdsClass() || kept.key() != m_classId.toLongLong())
            classes.append(kept.key());
    }
    return classes;
}

} // namespace Ferolin
