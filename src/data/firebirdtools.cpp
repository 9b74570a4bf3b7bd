#include "firebirdtools.h"

#include "dberror.h"
#include "firebirdenv.h"
#include "firebirdstatus.h"
#include "privatefiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>

#include <ibase.h>

#include <cstring>
#include <unistd.h>
#include <vector>

namespace Ferolin::Firebird {

QString statusText(const ISC_STATUS *status)
{
    QStringList parts;
    char buffer[1024];
    const ISC_STATUS *cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        parts << QString::fromUtf8(buffer);
    return parts.join(QLatin1Char('\n'));
}

EngineStatus statusOf(const ISC_STATUS *status)
{
    EngineStatus result;
    // Each entry is a kind and its value; a counted string takes two values.
    for (const ISC_STATUS *cursor = status; *cursor != isc_arg_end;) {
        const ISC_STATUS kind = cursor[0];
        if (kind == isc_arg_gds && cursor[1] != 0)
            result.codes << cursor[1];
        else if (kind == isc_arg_unix && result.osError == 0)
            result.osError = int(cursor[1]);
        cursor += kind == isc_arg_cstring ? 3 : 2;
    }
    return result;
}

EngineStatus attachStatus(const QString &file)
{
    prepareEnvironment();
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    const QByteArray name = QString::fromUtf16(userName).toUtf8();
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    dpb.append(char(isc_dpb_user_name)).append(char(name.size())).append(name);
    const QByteArray path = QFile::encodeName(file);
    if (isc_attach_database(status, 0, path.constData(), &db, short(dpb.size()), dpb.constData()))
        return statusOf(status);
    isc_detach_database(status, &db);
    return {};
}

quint64 attachmentHandle(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (!db.isOpen() || !handle.isValid() || handle.metaType().sizeOf() != int(sizeof(isc_db_handle)))
        return 0;
    return quint64(*static_cast<const isc_db_handle *>(handle.constData()));
}

EngineStatus attachmentStatus(const QSqlDatabase &db)
{
    return attachmentStatus(attachmentHandle(db));
}

EngineStatus attachmentStatus(quint64 handle)
{
    isc_db_handle attachment = isc_db_handle(handle);
    if (attachment == 0)
        return {};
    ISC_STATUS_ARRAY status = {};
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char answer[32];
    if (isc_database_info(status, &attachment, short(sizeof items), items, short(sizeof answer), answer))
        return statusOf(status);
    return {};
}

void abortAttachment(quint64 handle)
{
    isc_db_handle attachment = isc_db_handle(handle);
    if (attachment == 0)
        return;
    ISC_STATUS_ARRAY status = {};
    fb_cancel_operation(status, &attachment, fb_cancel_abort);
}

EngineStatus networkCodesIn(const QString &engineMessage)
{
    // Each code's message as the engine words it, its parameter (a host, a
    // database) taken for any text.
    static const QList<std::pair<qint64, QRegularExpression>> messages = [] {
        const ISC_STATUS codes[] = {isc_network_error, isc_net_lookup_err,     isc_net_connect_err,
                                    isc_login,         isc_net_read_err,       isc_net_write_err,
                                    isc_att_shutdown,  isc_lost_db_connection, isc_conn_lost,
                                    isc_shutdown,      isc_net_server_shutdown, isc_connect_reject};
        const char placeholder[] = "\x01";
        QList<std::pair<qint64, QRegularExpression>> made;
        for (const ISC_STATUS code : codes) {
            const ISC_STATUS vector[] = {isc_arg_gds, code, isc_arg_string, reinterpret_cast<ISC_STATUS>(placeholder), isc_arg_end};
            const ISC_STATUS *cursor = vector;
            char text[512];
            if (fb_interpret(text, sizeof text, &cursor) <= 0)
                continue;
            QStringList parts = QString::fromUtf8(text).split(QLatin1String(placeholder));
            for (QString &part : parts)
                part = QRegularExpression::escape(part.trimmed());
            made.append({code, QRegularExpression(parts.join(QStringLiteral(".*")),
                                                  QRegularExpression::CaseInsensitiveOption)});
        }
        return made;
    }();
    EngineStatus status;
    for (const auto &[code, message] : messages) {
        if (message.match(engineMessage).hasMatch())
            status.codes << code;
    }
    return status;
}

namespace {

void check(const ISC_STATUS *status, ISC_STATUS failed)
{
    if (failed)
        throw DbError(statusText(status), {}, statusOf(status));
}

QByteArray user()
{
    return QString::fromUtf16(userName).toUtf8();
}

// A service parameter holding a string: tag, two-byte length, bytes.
void appendString(QByteArray &spb, char tag, const QByteArray &value)
{
    spb.append(tag);
    spb.append(char(value.size() & 0xff)).append(char((value.size() >> 8) & 0xff));
    spb.append(value);
}

// Runs one action of the engine's service manager to its end and returns the
// lines it printed.
QStringList runService(const QByteArray &request)
{
    prepareEnvironment();
    ISC_STATUS_ARRAY status = {};
    isc_svc_handle service = 0;
    const QByteArray name = user();
    QByteArray attach;
    attach.append(char(isc_spb_version)).append(char(isc_spb_current_version));
    attach.append(char(isc_spb_user_name)).append(char(name.size())).append(name);
    char serviceName[] = "service_mgr";
    check(status, isc_service_attach(status, 0, serviceName, &service, short(attach.size()), attach.constData()));

    QStringList lines;
    try {
        check(status, isc_service_start(status, &service, nullptr, short(request.size()), request.constData()));
        const char query[] = {isc_info_svc_line};
        std::vector<char> buffer(16 * 1024);
        for (;;) {
            check(status, isc_service_query(status, &service, nullptr, 0, nullptr, sizeof query, query,
                                            short(buffer.size()), buffer.data()));
            const char *cursor = buffer.data();
            if (*cursor != isc_info_svc_line)
                break;
            ++cursor;
            const int length = isc_vax_integer(cursor, 2);
            cursor += 2;
            if (length == 0)
                break;
            lines << QString::fromUtf8(cursor, length).trimmed();
        }
    } catch (...) {
        isc_service_detach(status, &service);
        throw;
    }
    isc_service_detach(status, &service);
    return lines;
}

} // namespace

struct Attachment::Handles
{
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
};

Attachment::Attachment(const QString &file)
    : m_handles(new Handles)
    , m_file(file)
{
    prepareEnvironment();
    const QByteArray name = user();
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    dpb.append(char(isc_dpb_user_name)).append(char(name.size())).append(name);
    dpb.append(char(isc_dpb_lc_ctype)).append(char(4)).append("UTF8");
    const QByteArray path = QFile::encodeName(file);
    if (isc_attach_database(m_handles->status, 0, path.constData(), &m_handles->db, short(dpb.size()),
                            dpb.constData())) {
        const QString message = statusText(m_handles->status);
        const EngineStatus codes = statusOf(m_handles->status);
        delete m_handles;
        throw DbError(message, {}, codes);
    }
}

Attachment::~Attachment()
{
    ISC_STATUS_ARRAY status;
    if (m_handles->db)
        isc_detach_database(status, &m_handles->db);
    delete m_handles;
}

void Attachment::execute(const QString &sql)
{
    ISC_STATUS *status = m_handles->status;
    isc_tr_handle transaction = 0;
    check(status, isc_start_transaction(status, &transaction, 1, &m_handles->db, 0, nullptr));
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_execute_immediate(status, &m_handles->db, &transaction, 0, text.constData(), SQL_DIALECT_V6,
                                   nullptr)) {
        const QString message = statusText(status);
        const EngineStatus codes = statusOf(status);
        ISC_STATUS_ARRAY ignored;
        isc_rollback_transaction(ignored, &transaction);
        throw DbError(message, sql, codes);
    }
    check(status, isc_commit_transaction(status, &transaction));
}

namespace {

// One integer of the first row of a query, in the given transaction.
std::optional<qint64> readInteger(ISC_STATUS *status, isc_db_handle *db, isc_tr_handle *transaction,
                                  const QString &sql)
{
    isc_stmt_handle statement = 0;
    check(status, isc_dsql_allocate_statement(status, db, &statement));
    std::vector<char> sqlda(XSQLDA_LENGTH(1));
    auto *out = reinterpret_cast<XSQLDA *>(sqlda.data());
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    ISC_INT64 value = 0;
    short null = 0;
    const QByteArray text = sql.toUtf8();
    std::optional<qint64> result;
    ISC_STATUS failed = isc_dsql_prepare(status, transaction, &statement, 0, text.constData(), SQL_DIALECT_V6, out);
    if (!failed) {
        out->sqlvar[0].sqltype = SQL_INT64 + 1;
        out->sqlvar[0].sqlscale = 0;
        out->sqlvar[0].sqldata = reinterpret_cast<char *>(&value);
        out->sqlvar[0].sqlind = &null;
        failed = isc_dsql_execute(status, transaction, &statement, SQL_DIALECT_V6, nullptr);
    }
    if (!failed) {
        // No row and a null alike give no value; only the engine's error fails.
        const ISC_STATUS fetched = isc_dsql_fetch(status, &statement, SQL_DIALECT_V6, out);
        if (fetched == 0 && null >= 0)
            result = value;
        else if (fetched != 0 && fetched != 100)
            failed = 1;
    }
    const QString message = failed ? statusText(status) : QString();
    const EngineStatus codes = failed ? statusOf(status) : EngineStatus();
    ISC_STATUS_ARRAY ignored;
    isc_dsql_free_statement(ignored, &statement, DSQL_drop);
    if (failed)
        throw DbError(message, sql, codes);
    return result;
}

} // namespace

std::optional<qint64> Attachment::integer(const QString &sql)
{
    ISC_STATUS *status = m_handles->status;
    isc_tr_handle transaction = 0;
    check(status, isc_start_transaction(status, &transaction, 1, &m_handles->db, 0, nullptr));
    try {
        const std::optional<qint64> value = readInteger(status, &m_handles->db, &transaction, sql);
        check(status, isc_commit_transaction(status, &transaction));
        return value;
    } catch (...) {
        ISC_STATUS_ARRAY ignored;
        isc_rollback_transaction(ignored, &transaction);
        throw;
    }
}

QStringList Attachment::tables()
{
    QStringList names;
    ISC_STATUS *status = m_handles->status;
    isc_tr_handle transaction = 0;
    isc_stmt_handle statement = 0;
    check(status, isc_start_transaction(status, &transaction, 1, &m_handles->db, 0, nullptr));
    try {
        check(status, isc_dsql_allocate_statement(status, &m_handles->db, &statement));
        std::vector<char> sqlda(XSQLDA_LENGTH(1));
        auto *out = reinterpret_cast<XSQLDA *>(sqlda.data());
        out->version = SQLDA_VERSION1;
        out->sqln = 1;
        const char sql[] = "select trim(rdb$relation_name) from rdb$relations "
                           "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                           "order by rdb$relation_name";
        check(status, isc_dsql_prepare(status, &transaction, &statement, 0, sql, SQL_DIALECT_V6, out));
        // Read as a varying text: a two-byte length, then the bytes.
        std::vector<char> value(2 + 1024);
        short null = 0;
        out->sqlvar[0].sqltype = SQL_VARYING + 1;
        out->sqlvar[0].sqllen = short(value.size() - 2);
        out->sqlvar[0].sqldata = value.data();
        out->sqlvar[0].sqlind = &null;
        check(status, isc_dsql_execute(status, &transaction, &statement, SQL_DIALECT_V6, nullptr));
        for (;;) {
            const ISC_STATUS fetched = isc_dsql_fetch(status, &statement, SQL_DIALECT_V6, out);
            if (fetched == 100)
                break;
            check(status, fetched);
            quint16 length = 0;
            std::memcpy(&length, value.data(), sizeof length);
            if (!null)
                names << QString::fromUtf8(value.data() + 2, length);
        }
        ISC_STATUS_ARRAY ignored;
        isc_dsql_free_statement(ignored, &statement, DSQL_drop);
        check(status, isc_commit_transaction(status, &transaction));
    } catch (...) {
        ISC_STATUS_ARRAY ignored;
        if (statement)
            isc_dsql_free_statement(ignored, &statement, DSQL_drop);
        isc_rollback_transaction(ignored, &transaction);
        throw;
    }
    return names;
}

QList<qint64> Attachment::rowCounts(const QStringList &tables)
{
    // One snapshot transaction for all of them: one moment of the database.
    QList<qint64> counts;
    ISC_STATUS *status = m_handles->status;
    isc_tr_handle transaction = 0;
    check(status, isc_start_transaction(status, &transaction, 1, &m_handles->db, 0, nullptr));
    try {
        for (const QString &table : tables) {
            QString quoted = table;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            counts << readInteger(status, &m_handles->db, &transaction,
                                  QStringLiteral("select count(*) from \"%1\"").arg(quoted))
                          .value_or(0);
        }
        check(status, isc_commit_transaction(status, &transaction));
    } catch (...) {
        ISC_STATUS_ARRAY ignored;
        isc_rollback_transaction(ignored, &transaction);
        throw;
    }
    return counts;
}

FrozenDatabase::FrozenDatabase(const QString &file)
    : m_file(file)
{
    Attachment(file).execute(QStringLiteral("alter database begin backup"));
    m_frozen = true;
    // The engine makes the delta, which takes every change meanwhile, 0660.
    PrivateFiles::makePrivate(file + QStringLiteral(".delta"));
}

FrozenDatabase::~FrozenDatabase()
{
    try {
        thaw();
    } catch (const DbError &) {
        // The delta file is merged back at the next END BACKUP.
    }
}

void FrozenDatabase::thaw()
{
    if (!m_frozen)
        return;
    Attachment(m_file).execute(QStringLiteral("alter database end backup"));
    m_frozen = false;
}

std::optional<int> backupState(const QString &file)
{
    std::optional<Attachment> database;
    try {
        database.emplace(file);
    } catch (const DbError &) {
        return std::nullopt;
    }
    return int(database->integer(QStringLiteral("select mon$backup_state from mon$database")).value_or(0));
}

namespace {

// "Database is not in the physical backup mode", as ALTER DATABASE END
// BACKUP says it (the engine's metadata message 218, which ibase.h lacks).
constexpr ISC_STATUS notInBackupMode = 336068826;

QString deltaOf(const QString &file)
{
    return file + QStringLiteral(".delta");
}

// The header page: its type first, the structure's version and the flags
// at these offsets, in this computer's byte order; the flags' backup bits.
constexpr int odsAt = 18;
constexpr int flagsAt = 42;
constexpr char headerPageType = 1;
constexpr quint16 odsMajor = 12;
constexpr quint16 backupMask = 0x0c00;
constexpr quint16 stalled = 0x0400;

// The header's flags, when the file starts with a header page of the on-disk
// structure this program makes (ODS 12).
std::optional<quint16> headerFlags(QFile &database)
{
    const QByteArray header = database.read(flagsAt + 2);
    if (header.size() != flagsAt + 2 || header[0] != headerPageType)
        return std::nullopt;
    quint16 ods = 0;
    quint16 flags = 0;
    std::memcpy(&ods, header.constData() + odsAt, sizeof ods);
    std::memcpy(&flags, header.constData() + flagsAt, sizeof flags);
    if ((ods & 0x7fff) != odsMajor)
        return std::nullopt;
    return flags;
}

// Whether the file's header says normal state. The engine writes a change of
// the backup state to the header at once (a freeze must outlive a crash), so
// with nothing attached in this process the header is its word too, read
// without the cost of an attachment. Anything else, or a file not read, is
// left to the engine.
bool headerSaysNormal(const QString &file)
{
    QFile database(file);
    if (!database.open(QIODevice::ReadOnly))
        return false;
    const std::optional<quint16> flags = headerFlags(database);
    return flags && (*flags & backupMask) == 0;
}

// The engine's fix-up of a database left frozen (what "nbackup -F" does,
// which its services do not offer in this version): the backup bits of the
// header page's flags set back to normal. Only a database in the stalled
// state of the on-disk structure this program makes (ODS 12) is touched,
// and only while no attachment holds it open.
void fixUpHeader(const QString &file)
{
    const QString shown = QDir::toNativeSeparators(file);
    const QString refused = QStringLiteral("Nie można przywrócić bazy danych „%1” do zwykłej pracy po przerwanej "
                                           "kopii zapasowej: %2.");
    QFile database(file);
    if (!database.open(QIODevice::ReadWrite))
        throw DbError(refused.arg(shown, QStringLiteral("nie można zapisać pliku")));
    std::optional<quint16> flags = headerFlags(database);
    if (!flags)
        throw DbError(refused.arg(shown, QStringLiteral("plik ma nieznany format")));
    if ((*flags & backupMask) != stalled)
        throw DbError(refused.arg(shown, QStringLiteral("baza jest w trakcie scalania zmian")));
    *flags &= quint16(~backupMask);
    if (!database.seek(flagsAt) || database.write(reinterpret_cast<const char *>(&*flags), sizeof *flags) != sizeof *flags
        || !database.flush() || ::fsync(database.handle()) != 0)
        throw DbError(refused.arg(shown, QStringLiteral("nie można zapisać pliku")));
}

} // namespace

Thaw thawIfFrozen(const QString &file)
{
    // 0: normal; 1: frozen; 2: merging the delta back, which END BACKUP
    // takes up again. The engine's own word, read from the file's header:
    // no marker of the backup is needed, nor trusted. Most starts find it
    // normal in the header itself, and attach nothing.
    if (headerSaysNormal(file)) {
        QFile::remove(deltaOf(file));
        return Thaw::NotFrozen;
    }
    const std::optional<int> state = backupState(file);
    if (!state)
        return Thaw::NotFrozen;
    if (*state == 0) {
        QFile::remove(deltaOf(file));
        return Thaw::NotFrozen;
    }
    Thaw done = Thaw::Thawed;
    try {
        Attachment(file).execute(QStringLiteral("alter database end backup"));
    } catch (const DbError &error) {
        if (!error.status().has(notInBackupMode) && !error.status().has(isc_wrong_backup_state))
            throw;
        fixUpHeader(file);
        done = Thaw::FixedUp;
    }
    if (backupState(file).value_or(0) != 0)
        throw DbError(QStringLiteral("Baza danych „%1” pozostaje w stanie wykonywania kopii zapasowej mimo próby "
                                     "jego zakończenia.")
                          .arg(QDir::toNativeSeparators(file)));
    if (done == Thaw::FixedUp)
        QFile::remove(deltaOf(file));
    return done;
}

void restoreFrozenCopy(const QString &copy, const QString &database)
{
    QByteArray request;
    request.append(char(isc_action_svc_nrest));
    appendString(request, char(isc_spb_dbname), QFile::encodeName(database));
    appendString(request, char(isc_spb_nbk_file), QFile::encodeName(copy));
    runService(request);
    // The engine gives a file it makes 0660, whatever the umask.
    PrivateFiles::makePrivate(database);
}

QStringList validate(const QString &database)
{
    QByteArray request;
    request.append(char(isc_action_svc_repair));
    appendString(request, char(isc_spb_dbname), QFile::encodeName(database));
    request.append(char(isc_spb_options));
    const quint32 options = isc_spb_rpr_validate_db | isc_spb_rpr_full | isc_spb_rpr_check_db;
    request.append(reinterpret_cast<const char *>(&options), sizeof options);
    QStringList problems;
    for (const QString &line : runService(request))
        if (!line.isEmpty())
            problems << line;
    return problems;
}

} // namespace Ferolin::Firebird
