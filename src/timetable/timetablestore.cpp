/*
 * Keeps each class's timetable grid either as a file in the installation's folder or as a row of
 * PLANY_PLIKI; timetableStoreFor picks the database store when the data module's location is a
 * server. The database store remembers, per class, the row version it last read or wrote in
 * m_seen. A write checks that version inside a transaction, then inserts the first row or updates
 * the row only while it still has the version just read, and raises the version by one. A class
 * never read counts as seen at version 0, so writing it without overwrite conflicts whenever a row
 * already exists. Database failures reach callers as GridFileError.
 */
#include "timetablestore.h"

#include "connection.h"
#include "datamodule.h"
#include "dberror.h"
#include "gridfile.h"
#include "timetablefiles.h"
#include "transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace Ferolin {

FolderTimetableStore::FolderTimetableStore(const QString &programFolder)
    : m_programFolder(programFolder)
{
}

bool FolderTimetableStore::read(qlonglong classId, TextGrid &grid)
{
    const QString file = timetableFile(m_programFolder, classId);
    // A missing file means the class has no timetable yet: false, with the grid untouched. A file
    // that exists but cannot be read fails inside readGridFile.
    if (!QFileInfo::exists(file))
        return false;
    readGridFile(file, grid);
    return true;
}

// overwrite is ignored: files carry no version, so nothing here can conflict.
void FolderTimetableStore::write(qlonglong classId, const TextGrid &grid, bool)
{
    // The folder is made beside the program when it is missing; when that
    // fails, writing the file says why.
    QDir().mkpath(m_programFolder + timetableFolder);
    writeGridFile(grid, timetableFile(m_programFolder, classId));
}

namespace {

struct StoredRow
{
    // Stored versions start at 1 (the first write stores 0 + 1), so 0 can only mean that no row
    // was found.
    int version = 0; // 0: no row
    QDateTime changedAt;
    QString changedBy;
};

StoredRow storedRow(Connection &db, qlonglong classId)
{
    StoredRow row;
    db.run(QStringLiteral("select wersja, zmieniono, zmienil from plany_pliki where idklasy = ?"), {classId},
           [&](QSqlQuery &query) {
               // Only the first row is read; with no row the defaults stay, version 0 and an
               // invalid time.
               if (query.next()) {
                   row.version = query.value(0).toInt();
                   row.changedAt = query.value(1).toDateTime();
                   row.changedBy = query.value(2).toString().trimmed();
               }
           });
    return row;
}

GridFileError conflict(const StoredRow &row)
{
    // An empty name or an invalid time drops its piece of the message rather than leaving a gap.
    const QString who = row.changedBy.isEmpty() ? QString() : QStringLiteral(" przez %1").arg(row.changedBy);
    const QString when = row.changedAt.isValid()
        ? QStringLiteral(" %1").arg(row.changedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")))
        : QString();
    return GridFileError(GridFileError::Kind::Conflict,
                         QStringLiteral("Ten plan zajęć został w międzyczasie zapisany na innym komputerze%1%2. "
                                        "Twoje zmiany nie zostały zapisane, ale nadal są w planie.")
                             .arg(who, when));
}

} // namespace

DatabaseTimetableStore::DatabaseTimetableStore(Connection &connection, std::function<void(qlonglong)> alongside)
    : m_connection(connection)
    , m_alongside(std::move(alongside))
{
}

bool DatabaseTimetableStore::changedElsewhere(qlonglong classId)
{
    try {
        // m_seen.value gives 0 for a class this store never read or wrote, so any existing row
        // counts as changed elsewhere.
        return storedRow(m_connection, classId).version != m_seen.value(classId);
    } catch (const DbError &error) {
        throw GridFileError(GridFileError::Kind::CannotOpen,
                            QStringLiteral("Nie można odczytać planu zajęć z bazy danych.\n%1").arg(error.message()));
    }
}

bool DatabaseTimetableStore::read(qlonglong classId, TextGrid &grid)
{
    QByteArray bytes;
    int version = 0;
    try {
        m_connection.run(QStringLiteral("select tresc, wersja from plany_pliki where idklasy = ?"), {classId},
                         [&](QSqlQuery &query) {
                             if (query.next()) {
                                 bytes = query.value(0).toByteArray();
                                 version = query.value(1).toInt();
                             }
                         });
    } catch (const DbError &error) {
        throw GridFileError(GridFileError::Kind::CannotOpen,
                            QStringLiteral("Nie można odczytać planu zajęć z bazy danych.\n%1").arg(error.message()));
    }
    // What this computer saw last, whatever the content turns out to be:
    // the next save replaces it knowingly.
    m_seen.insert(classId, version);
    // No row: bytes stay empty and 0 is recorded as seen, so the next write inserts without a
    // conflict.
    if (version == 0)
        return false;
    readGridBytes(bytes, grid);
    return true;
}

void DatabaseTimetableStore::write(qlonglong classId, const TextGrid &grid, bool overwrite)
{
    const QByteArray bytes = gridFileBytes(grid);
    // The size is checked before any database work, so a grid that is too large touches nothing.
    if (bytes.size() > gridFileLimits.bytes)
        throw GridFileError(GridFileError::Kind::CannotCreate,
                            QStringLiteral("Plan zajęć jest zbyt duży, by go zapisać (%1 bajtów).").arg(bytes.size()));
    const int seen = m_seen.value(classId);
    int written = 0;
    try {
        Transaction transaction(&m_connection);
        const StoredRow row = storedRow(m_connection, classId);
        // For example, seen 3 while the row now holds 4: another computer saved in between, so the
        // write is refused.
        if (!overwrite && row.version != seen)
            throw conflict(row);
        // For example, row version 3 is written as 4; no row is inserted as 1.
        written = row.version + 1;
        const QString changes = QStringLiteral("tresc = ?, wersja = ?, zmieniono = current_timestamp, "
                                               "zmienil = current_user");
        if (row.version == 0) {
            m_connection.execute(QStringLiteral("insert into plany_pliki (idklasy, tresc, wersja, zmieniono, zmienil) "
                                                "values (?, ?, ?, current_timestamp, current_user)"),
                                 {classId, bytes, written});
        } else if (m_connection.execute(QStringLiteral("update plany_pliki set %1 where idklasy = ? and wersja = ?")
                                            .arg(changes),
                                        {bytes, written, classId, row.version})
                   != 1) {
            // Zero rows changed means another save raised the version after the check above; the
            // row is read again so the message names that save.
            throw conflict(storedRow(m_connection, classId));
        }
        // Runs before commit, in the same transaction as the grid's row.
        if (m_alongside)
            m_alongside(classId);
        transaction.commit();
    } catch (const DbError &error) {
        // Two computers saving at the same moment: the engine refuses the
        // second (a key taken, a row changed meanwhile); that is a conflict.
        StoredRow now;
        try {
            // If even this read fails, now keeps version 0 and is compared with seen like a row
            // that is gone.
            now = storedRow(m_connection, classId);
        } catch (const DbError &) {
        }
        if (!overwrite && now.version != seen)
            throw conflict(now);
        throw GridFileError(GridFileError::Kind::CannotCreate,
                            QStringLiteral("Nie można zapisać planu zajęć w bazie danych.\n%1").arg(error.message()));
    }
    // Reached only after a commit, so a refused or failed write keeps the old seen version.
    m_seen.insert(classId, written);
}

std::unique_ptr<TimetableStore> timetableStoreFor(DataModule &ndb, const QString &programFolder,
                                                  std::function<void(qlonglong)> alongside)
{
    if (ndb.location().isServer())
        return std::make_unique<DatabaseTimetableStore>(*ndb.ZConnection2, std::move(alongside));
    return std::make_unique<FolderTimetableStore>(programFolder);
}

} // namespace Ferolin
