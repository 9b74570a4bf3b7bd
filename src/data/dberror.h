#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace Ferolin {

// What the engine said besides its words: the status codes of its status
// vector (isc_... numbers), the SQLCODE that Qt's driver reports, and the
// system's error number when a file operation failed. Empty for the program's
// own refusals.
struct EngineStatus
{
    QList<qint64> codes;
    int sqlCode = 0;
    int osError = 0;

    bool isEmpty() const { return codes.isEmpty() && sqlCode == 0 && osError == 0; }
    bool has(qint64 code) const { return codes.contains(code); }
    // One line for the log, e.g. "SQLCODE -803, status 335544665 335544349".
    QString describe() const;
};

inline QString EngineStatus::describe() const
{
    QStringList parts;
    if (sqlCode != 0)
        parts << QStringLiteral("SQLCODE %1").arg(sqlCode);
    if (!codes.isEmpty()) {
        QStringList numbers;
        for (qint64 code : codes)
            numbers << QString::number(code);
        parts << QStringLiteral("status ") + numbers.join(QLatin1Char(' '));
    }
    if (osError != 0)
        parts << QStringLiteral("errno %1").arg(osError);
    return parts.join(QStringLiteral(", "));
}

// The engine's status codes (isc_... of its C API) of a connection to a
// server. `lost` are those of a connection that went away: the network
// dropped, the server stopped or shut the database down. Checked against the
// engine's own header where it is included (firebirdstatus.h).
namespace NetworkCode {
// Any failure to reach the server: comes first, before the reason.
constexpr qint64 networkError = 335544721;      // isc_network_error
constexpr qint64 netReadError = 335544726;      // isc_net_read_err
constexpr qint64 netWriteError = 335544727;     // isc_net_write_err
constexpr qint64 lostDbConnection = 335544741;  // isc_lost_db_connection
constexpr qint64 connLost = 335544648;          // isc_conn_lost
constexpr qint64 attShutdown = 335544856;       // isc_att_shutdown
constexpr qint64 shutdown = 335544528;          // isc_shutdown
constexpr qint64 netServerShutdown = 335544971; // isc_net_server_shutdown
constexpr qint64 lost[] = {netReadError, netWriteError, lostDbConnection, connLost,
                          attShutdown,  shutdown,      netServerShutdown};
} // namespace NetworkCode

// Why a write did not find its row as it was read: someone else changed the
// row meanwhile, or deleted it. Nothing was written then. Or a new record's
// earlier save was cut off at its commit and the table now holds a row like
// it: that save may have been stored after all.
enum class RowConflict { None, Changed, Deleted, MaybeStored };

// The one error the data layer raises. It carries the engine's own message
// (or the dataset layer's, for misuse such as posting in browse state), so that
// the application's error box can show every database failure the same way,
// and for the log the statement that failed (as written, with its
// placeholders: bound values hold personal data and are not kept) and the
// engine's status.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, const QString &statement = {}, const EngineStatus &status = {})
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_statement(statement)
        , m_status(status)
    {}

    // A write that met someone else's change (see RowConflict).
    DbError(RowConflict conflict, const QString &message, const QString &statement = {})
        : DbError(message, statement)
    {
        m_conflict = conflict;
    }

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }
    const EngineStatus &status() const { return m_status; }

    // The connection to the database server was lost (its status holds one
    // of NetworkCode::lost): nothing of the failed work was stored (unless
    // commitUnknown()), and it may be done again once the program has
    // connected again.
    bool connectionLost() const
    {
        for (qint64 code : NetworkCode::lost) {
            if (m_status.has(code))
                return true;
        }
        return false;
    }

    // The engine refused a row another transaction has changed or holds
    // (a deadlock or an update conflict, SQLCODE -913): trying again after
    // the other has ended may succeed.
    bool isUpdateConflict() const { return m_status.sqlCode == -913; }
    // A unique key or index refused the row (SQLCODE -803): someone stored
    // the same key a moment before.
    bool isUniqueViolation() const { return m_status.sqlCode == -803; }

    // The connection was lost, or given up on, after the commit had been
    // sent: unlike connectionLost() alone, the work may have been stored.
    bool commitUnknown() const { return m_commitUnknown; }
    void setCommitUnknown() { m_commitUnknown = true; }

    RowConflict rowConflict() const { return m_conflict; }
    // The dataset whose record met the conflict, so that whoever shows it can
    // read the record as it is now and do what the user chooses.
    QObject *conflictSource() const { return m_conflictSource; }
    void setConflictSource(QObject *dataSet) { m_conflictSource = dataSet; }

private:
    QString m_message;
    QString m_statement;
    EngineStatus m_status;
    RowConflict m_conflict = RowConflict::None;
    bool m_commitUnknown = false;
    QPointer<QObject> m_conflictSource;
};

} // namespace Ferolin
