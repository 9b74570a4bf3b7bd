#pragma once

#include "textgrid.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace Ferolin {

class Connection;
class DataModule;

// Where the classes' timetables are kept: each class's grid, byte for byte
// as a timetable grid file holds it. An embedded installation keeps them as
// files in its folder `plany`, as every version has; a server installation
// keeps them in the plan database (table PLANY_PLIKI), so that every
// computer of the school sees the same ones.
//
// Failures are thrown as GridFileError: CannotOpen and CannotCreate for a
// timetable that could not be read or written, Empty and Refused for content
// that is no timetable, and Conflict when another computer saved the class's
// timetable after this one read it.
class TimetableStore
{
public:
    virtual ~TimetableStore() = default;

    virtual bool isDatabase() const = 0;

    // Reads the class's timetable into grid as readGridFile does; false, with
    // the grid untouched, when the class has none yet.
    virtual bool read(qlonglong classId, TextGrid &grid) = 0;

    // Writes the class's timetable whole. Unless overwrite, a timetable that
    // another computer saved since this one last read or wrote it is left
    // alone and the write refused with a Conflict.
    virtual void write(qlonglong classId, const TextGrid &grid, bool overwrite) = 0;

    // Whether another computer saved the class's timetable since this one
    // last read or wrote it.
    virtual bool changedElsewhere(qlonglong classId) = 0;
};

// The folder `plany` of the installation in programFolder.
class FolderTimetableStore : public TimetableStore
{
public:
    explicit FolderTimetableStore(const QString &programFolder);

    bool isDatabase() const override { return false; }
    bool read(qlonglong classId, TextGrid &grid) override;
    void write(qlonglong classId, const TextGrid &grid, bool overwrite) override;
    // One computer alone.
    bool changedElsewhere(qlonglong) override { return false; }

private:
    QString m_programFolder;
};

// The table PLANY_PLIKI of the plan database, on connection. Each save
// raises the row's version; a save is refused when the version is no longer
// the one this store last read or wrote.
class DatabaseTimetableStore : public TimetableStore
{
public:
    // alongside: what is written in the same transaction as each save (the
    // class's start hours being typed); may be empty.
    DatabaseTimetableStore(Connection &connection, std::function<void(qlonglong classId)> alongside = {});

    bool isDatabase() const override { return true; }
    bool read(qlonglong classId, TextGrid &grid) override;
    void write(qlonglong classId, const TextGrid &grid, bool overwrite) override;
    bool changedElsewhere(qlonglong classId) override;

private:
    Connection &m_connection;
    std::function<void(qlonglong)> m_alongside;
    QHash<qlonglong, int> m_seen;
};

// The store of the installation the data module is connected to.
std::unique_ptr<TimetableStore> timetableStoreFor(DataModule &ndb, const QString &programFolder,
                                                  std::function<void(qlonglong classId)> alongside = {});

} // namespace Ferolin
