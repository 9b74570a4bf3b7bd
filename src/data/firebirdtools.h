#pragma once

#include "dberror.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace Ferolin::Firebird {

// An attachment of its own to one database file through the engine's C API,
// beside the data module's connections. Usable from any one thread at a time,
// so that long work runs off the user-interface thread. Throws DbError with
// the engine's message.
class Attachment
{
public:
    explicit Attachment(const QString &file);
    ~Attachment();

    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;

    // Runs one statement in a transaction of its own and commits it.
    void execute(const QString &sql);

    // The user tables, upper case, by name.
    QStringList tables();

    // The rows of each of the given tables, read in one snapshot.
    QList<qint64> rowCounts(const QStringList &tables);

    // An integer of the first row of a query; empty when it returns no row
    // or the value is null. Throws DbError only for the engine's errors.
    std::optional<qint64> integer(const QString &sql);

private:
    struct Handles;
    Handles *m_handles;
    QString m_file;
};

// A database frozen for copying: "ALTER DATABASE BEGIN BACKUP" now, "END
// BACKUP" when the object goes. While frozen the engine writes no page of the
// main file (changes go to a delta file beside it), so a plain copy of the
// main file is one consistent moment of the database.
class FrozenDatabase
{
public:
    explicit FrozenDatabase(const QString &file);
    ~FrozenDatabase(); // ends the backup state; a failure is left to thawIfFrozen at the next start

    FrozenDatabase(const FrozenDatabase &) = delete;
    FrozenDatabase &operator=(const FrozenDatabase &) = delete;

    // Ends the backup state now, throwing DbError on failure.
    void thaw();

    QString file() const { return m_file; }

private:
    QString m_file;
    bool m_frozen = false;
};

// The engine's backup state of file (0 normal, 1 frozen, 2 merging); empty
// when the engine cannot open it.
std::optional<int> backupState(const QString &file);

// What thawIfFrozen found and did.
enum class Thaw {
    NotFrozen, // in normal state (a delta file left beside it removed), or not opened
    Thawed,    // ended as a backup ends
    FixedUp,   // a freeze cut short while it began, which the engine will not end: set back to normal
};

// Ends the backup state an interrupted backup left in file (the program
// ended while it was frozen). Left so, the engine keeps every change in the
// delta file beside it, a copy of the main file misses them, and the next
// backup is refused. A freeze cut while the engine was making its delta file
// reads as frozen, yet the engine refuses to end it ("not in the physical
// backup mode") at every start: its header is set back to normal, as the
// engine's own fix-up tool does, and the delta, which no state reads any
// more, removed. A delta file beside a database in normal state is such a
// cut's leftover too and goes. Returns NotFrozen for a file the engine
// cannot open (the connection reports that). Throws DbError when the engine
// does not thaw it.
Thaw thawIfFrozen(const QString &file);

// Makes a working database from a copy taken while frozen: the engine's
// service restores the copy to a new file (whose file must not exist yet).
void restoreFrozenCopy(const QString &copy, const QString &database);

// The engine's full validation of a database no one else has open. Returns
// the problems it reports; empty for a sound database. Throws DbError when
// the file cannot be opened at all.
QStringList validate(const QString &database);

// The engine's status when it refuses to open file, for telling a file in use
// or out of reach from a damaged one; empty when it opens (it is closed again
// at once).
EngineStatus attachStatus(const QString &file);

// The engine's status when an open attachment of Qt's driver no longer
// answers (the server stopped, the network dropped); empty while it
// answers. Asks the server one short question.
EngineStatus attachmentStatus(const QSqlDatabase &db);
// The same for an attachment by its handle (attachmentHandle), safe on any
// thread: for asking while the window's thread goes on.
EngineStatus attachmentStatus(quint64 attachment);
// The handle of the open attachment of Qt's driver; 0 for none.
quint64 attachmentHandle(const QSqlDatabase &db);
// Closes the client's end of an attachment at once, from any thread: a call
// waiting on it for a server that does not answer returns with a network
// error, and the server, when it reads on, rolls back its transactions.
void abortAttachment(quint64 attachment);

// The status codes whose messages a text of the engine holds, for the
// failures Qt's driver passes on as text alone: a connection to a server
// refused, its host not found, its login refused, the connection lost.
EngineStatus networkCodesIn(const QString &engineMessage);

} // namespace Ferolin::Firebird
