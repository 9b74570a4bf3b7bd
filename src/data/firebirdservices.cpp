#include "firebirdservices.h"

#include "dberror.h"
#include "diskspace.h"
#include "firebirdenv.h"
#include "firebirdstatus.h"
#include "privatefiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <ibase.h>

#include <cerrno>
#include <vector>

namespace Ferolin::Firebird {

namespace {

// The service manager answers in pieces of at most this many bytes, and
// takes at most this many of a restore's at a time.
constexpr int answerSize = 60000;
constexpr int chunkSize = 32000;

void appendString(QByteArray &spb, char tag, const QByteArray &value)
{
    spb.append(tag);
    spb.append(char(value.size() & 0xff)).append(char((value.size() >> 8) & 0xff));
    spb.append(value);
}

void appendNumber(QByteArray &spb, char tag, quint32 value)
{
    spb.append(tag);
    for (int i = 0; i < 4; ++i)
        spb.append(char((value >> (8 * i)) & 0xff));
}

// What the engine said, after the program's sentence.
[[noreturn]] void fail(const QString &sentence, const ISC_STATUS *status)
{
    throw DbError(sentence + QStringLiteral("\n\nKomunikat serwera baz danych: ") + statusText(status), {},
                  statusOf(status));
}

// A database's (or the service manager's) name for the engine: a file of
// this computer, or "host/port:name" on a server.
QByteArray attachmentName(const QString &host, int port, const QString &database)
{
    if (host.isEmpty())
        return QFile::encodeName(database);
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("%1/%2:%3").arg(shownHost).arg(port).arg(database).toUtf8();
}

class ServiceHandle
{
public:
    ServiceHandle(const QString &host, int port, const ServerLogin &login, const QString &role)
    {
        prepareEnvironment();
        const QByteArray name = attachmentName(host, port, QStringLiteral("service_mgr"));
        const QByteArray user = login.user.toUtf8();
        const QByteArray password = login.password.toUtf8();
        QByteArray spb;
        spb.append(char(isc_spb_version)).append(char(isc_spb_current_version));
        spb.append(char(isc_spb_user_name)).append(char(user.size())).append(user);
        if (!host.isEmpty())
            spb.append(char(isc_spb_password)).append(char(password.size())).append(password);
        if (!role.isEmpty()) {
            const QByteArray roleName = role.toUtf8();
            spb.append(char(isc_spb_sql_role_name)).append(char(roleName.size())).append(roleName);
        }
        ISC_STATUS_ARRAY status = {};
        if (isc_service_attach(status, 0, name.constData(), &m_handle, short(spb.size()), spb.constData())) {
            const QString engine = statusText(status);
            if (host.isEmpty())
                fail(QStringLiteral("Nie można uruchomić usługi kopii zapasowych silnika baz danych."), status);
            throw DbError(serverConnectionMessage(engine, host, port, QStringLiteral("service_mgr")), {},
                          statusOf(status));
        }
    }

    ~ServiceHandle()
    {
        ISC_STATUS_ARRAY status = {};
        if (m_handle)
            isc_service_detach(status, &m_handle);
    }

    ServiceHandle(const ServiceHandle &) = delete;
    ServiceHandle &operator=(const ServiceHandle &) = delete;

    void start(const QByteArray &request, const QString &sentence)
    {
        ISC_STATUS_ARRAY status = {};
        if (isc_service_start(status, &m_handle, nullptr, ushort(request.size()), request.constData()))
            fail(sentence, status);
    }

    // One exchange: what is sent (may be empty), what is asked for, the answer.
    QByteArray query(const QByteArray &send, const QByteArray &receive, const QString &sentence)
    {
        std::vector<char> answer(answerSize);
        ISC_STATUS_ARRAY status = {};
        if (isc_service_query(status, &m_handle, nullptr, ushort(send.size()), send.isEmpty() ? nullptr : send.constData(),
                              ushort(receive.size()), receive.constData(), ushort(answer.size()), answer.data()))
            fail(sentence, status);
        return QByteArray(answer.data(), qsizetype(answer.size()));
    }

private:
    isc_svc_handle m_handle = 0;
};

// What one answer of the service manager holds.
struct Answer
{
    QByteArray output; // the backup's bytes (isc_info_svc_to_eof)
    int lineLength = 0; // a line the service printed (isc_info_svc_line)
    int wanted = 0;     // how many bytes of the restore it takes next (isc_info_svc_stdin)
    bool waiting = false; // nothing ready yet, or more than fitted
    bool running = false; // the service has not finished (isc_info_svc_running)
};

// The length before a piece of an answer: two bytes, least significant
// first, unsigned (a piece of the backup may be longer than 32 KB;
// isc_vax_integer would read such a length as negative).
int pieceLength(const char *cursor, const char *end, const QString &sentence)
{
    if (end - cursor < 2)
        throw DbError(sentence + QStringLiteral(" Odpowiedź serwera jest niekompletna."));
    const int length = int(uchar(cursor[0])) | (int(uchar(cursor[1])) << 8);
    if (end - cursor - 2 < length)
        throw DbError(sentence + QStringLiteral(" Odpowiedź serwera jest niekompletna."));
    return length;
}

Answer readAnswer(const QByteArray &buffer, const QString &sentence)
{
    Answer answer;
    const char *cursor = buffer.constData();
    const char *const end = cursor + buffer.size();
    while (cursor < end) {
        switch (*cursor++) {
        case isc_info_svc_to_eof: {
            const int length = pieceLength(cursor, end, sentence);
            answer.output.append(cursor + 2, length);
            cursor += 2 + length;
            break;
        }
        case isc_info_svc_line:
            answer.lineLength = pieceLength(cursor, end, sentence);
            cursor += 2 + answer.lineLength;
            break;
        case isc_info_svc_stdin:
            answer.wanted = int(isc_vax_integer(cursor, 4));
            cursor += 4;
            break;
        case isc_info_svc_running:
            answer.running = isc_vax_integer(cursor, 4) != 0;
            cursor += 4;
            break;
        case isc_info_truncated:
        case isc_info_data_not_ready:
        case isc_info_svc_timeout:
            answer.waiting = true;
            break;
        default: // isc_info_end
            return answer;
        }
    }
    return answer;
}

// A failed write of a backup's stream from the server: how long the stream
// is, the server does not tell, so a full disk (the system says so, or the
// disk has less room than what had come by then) is said without a figure.
[[noreturn]] void failStreamWrite(const QString &file, qint64 meant)
{
    const int error = errno;
    const bool full = DiskSpace::isFullError(error) || DiskSpace::isShortOfRoom(file, meant);
    throw DbError(DiskSpace::writeFailure(file, 0, full ? ENOSPC : error));
}

} // namespace

Services::Services()
    : m_login{QString::fromUtf16(userName), {}}
{
}

Services::Services(const QString &host, int port, const ServerLogin &login, const QString &role)
    : m_host(host)
    , m_port(port)
    , m_login(login)
    , m_role(role)
{
}

qint64 Services::backup(const QString &database, const QString &file, const Progress &progress) const
{
    const QString sentence = QStringLiteral("Nie udało się wykonać kopii zapasowej bazy danych „%1”.")
                                 .arg(QDir::toNativeSeparators(database));
    if (!isOnServer())
        return backupInProcess(database, file, sentence, progress);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("Nie można zapisać pliku „%1”.").arg(QDir::toNativeSeparators(file)));

    ServiceHandle service(m_host, m_port, m_login, m_role);
    QByteArray request;
    request.append(char(isc_action_svc_backup));
    appendString(request, char(isc_spb_dbname), isOnServer() ? database.toUtf8() : QFile::encodeName(database));
    appendString(request, char(isc_spb_bkp_file), "stdout");
    service.start(request, sentence);

    QByteArray receive;
    receive.append(char(isc_info_svc_to_eof)).append(char(isc_info_svc_running));
    qint64 written = 0;
    const QDeadlineTimer started(30000);
    for (bool more = true; more;) {
        const Answer answer = readAnswer(service.query({}, receive, sentence), sentence);
        if (out.write(answer.output) != answer.output.size())
            failStreamWrite(file, written + answer.output.size());
        written += answer.output.size();
        if (progress && !answer.output.isEmpty())
            progress(written);
        // A busy engine may answer with nothing before the backup's first
        // bytes are ready: the end is when the service says it has finished.
        // The embedded engine's service may answer "finished, nothing" before
        // its backup has started: its first bytes are waited for a while.
        more = !answer.output.isEmpty() || answer.waiting || answer.running
            || (written == 0 && !started.hasExpired());
    }
    if (written == 0)
        throw DbError(sentence + QStringLiteral(" Serwer nie przesłał żadnych danych."));
    if (!out.commit())
        failStreamWrite(file, written);
    return written;
}

// The embedded engine runs in this process and writes the file itself, with
// no copy through the service's answers. Its end is the end of the service's
// output: the line query waits for the next line or the end.
qint64 Services::backupInProcess(const QString &database, const QString &file, const QString &sentence,
                                  const Progress &progress) const
{
    const QString partial = file + QStringLiteral(".tworzona");
    QFile::remove(partial);
    try {
        ServiceHandle service(m_host, m_port, m_login, m_role);
        QByteArray request;
        request.append(char(isc_action_svc_backup));
        appendString(request, char(isc_spb_dbname), QFile::encodeName(database));
        appendString(request, char(isc_spb_bkp_file), QFile::encodeName(partial));
        appendNumber(request, char(isc_spb_options), 0);
        request.append(char(isc_spb_verbose));
        service.start(request, sentence);
        QByteArray receive;
        receive.append(char(isc_info_svc_line));
        for (bool more = true; more;) {
            const Answer answer = readAnswer(service.query({}, receive, sentence), sentence);
            more = answer.lineLength > 0 || answer.waiting;
            if (progress && answer.lineLength > 0)
                progress(QFileInfo(partial).size());
        }
    } catch (const DbError &) {
        QFile::remove(partial);
        throw;
    }
    const qint64 written = QFileInfo(partial).size();
    if (written <= 0) {
        QFile::remove(partial);
        throw DbError(sentence + QStringLiteral(" Silnik baz danych nie zapisał kopii."));
    }
    PrivateFiles::makePrivate(partial);
    QFile::remove(file);
    if (!QFile::rename(partial, file)) {
        QFile::remove(partial);
        throw DbError(QStringLiteral("Nie można zapisać pliku „%1”.").arg(QDir::toNativeSeparators(file)));
    }
    return written;
}

void Services::restore(const QString &file, const QString &database, const Progress &progress) const
{
    const QString shown = QDir::toNativeSeparators(database);
    const QString sentence = QStringLiteral("Nie udało się odtworzyć bazy danych „%1” z kopii „%2”.")
                                 .arg(shown, QDir::toNativeSeparators(file));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Nie można odczytać pliku „%1”.").arg(QDir::toNativeSeparators(file)));
    // Only a database this call made is removed when the restore fails.
    if (exists(database))
        throw DbError(QStringLiteral("Baza danych „%1” już istnieje%2; niczego w niej nie zmieniono.")
                          .arg(shown, isOnServer() ? QStringLiteral(" na serwerze %1").arg(m_host) : QString()));

    try {
        ServiceHandle service(m_host, m_port, m_login, m_role);
        QByteArray request;
        request.append(char(isc_action_svc_restore));
        appendString(request, char(isc_spb_bkp_file), "stdin");
        appendString(request, char(isc_spb_dbname), isOnServer() ? database.toUtf8() : QFile::encodeName(database));
        appendNumber(request, char(isc_spb_options), isc_spb_res_create);
        service.start(request, sentence);

        QByteArray receive;
        receive.append(char(isc_info_svc_stdin)).append(char(isc_info_svc_line)).append(char(isc_info_svc_running));
        QByteArray send;
        qint64 read = 0;
        for (bool more = true; more;) {
            const Answer answer = readAnswer(service.query(send, receive, sentence), sentence);
            send.clear();
            if (answer.wanted > 0) {
                // An empty piece tells the engine the backup has ended.
                const QByteArray chunk = in.read(qMin(answer.wanted, chunkSize));
                if (chunk.isEmpty() && in.error() != QFile::NoError)
                    throw DbError(QStringLiteral("Nie można odczytać pliku „%1”.").arg(QDir::toNativeSeparators(file)));
                appendString(send, char(isc_info_svc_line), chunk);
                read += chunk.size();
                if (progress)
                    progress(read);
            }
            // A busy engine may answer with nothing before the restore asks
            // for its first bytes: leaving then would feed it an empty backup.
            // The end is when the service says it has finished.
            more = answer.wanted > 0 || answer.lineLength > 0 || answer.waiting || answer.running;
            if (more && answer.wanted == 0 && answer.lineLength == 0)
                QThread::msleep(10);
        }
    } catch (const DbError &) {
        if (exists(database)) {
            try {
                drop(database);
            } catch (const DbError &) {
                // The failure is what the caller hears about.
            }
        }
        throw;
    }
    if (!exists(database))
        throw DbError(sentence + QStringLiteral(" Silnik baz danych zakończył pracę, ale bazy nie ma."));
    if (!isOnServer())
        PrivateFiles::makePrivate(database);
}

namespace {

ISC_STATUS attach(ISC_STATUS *status, const QString &host, int port, const ServerLogin &login, const QString &role,
                  const QString &database, isc_db_handle *handle)
{
    prepareEnvironment();
    const QByteArray user = login.user.toUtf8();
    const QByteArray password = login.password.toUtf8();
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
    if (!host.isEmpty())
        dpb.append(char(isc_dpb_password)).append(char(password.size())).append(password);
    if (!role.isEmpty()) {
        const QByteArray roleName = role.toUtf8();
        dpb.append(char(isc_dpb_sql_role_name)).append(char(roleName.size())).append(roleName);
    }
    const QByteArray name = attachmentName(host, port, database);
    return isc_attach_database(status, 0, name.constData(), handle, short(dpb.size()), dpb.constData());
}

} // namespace

bool Services::exists(const QString &database) const
{
    ISC_STATUS_ARRAY status = {};
    isc_db_handle handle = 0;
    if (attach(status, m_host, m_port, m_login, m_role, database, &handle))
        return false;
    isc_detach_database(status, &handle);
    return true;
}

void Services::drop(const QString &database) const
{
    const QString sentence =
        QStringLiteral("Nie udało się usunąć bazy danych „%1”.").arg(QDir::toNativeSeparators(database));
    ISC_STATUS_ARRAY status = {};
    isc_db_handle handle = 0;
    if (attach(status, m_host, m_port, m_login, m_role, database, &handle))
        fail(sentence, status);
    if (isc_drop_database(status, &handle)) {
        ISC_STATUS_ARRAY ignored = {};
        isc_detach_database(ignored, &handle);
        fail(sentence, status);
    }
}

namespace {

// The engine could not find the file at all: not there, as opposed to
// there but out of reach. A server sends the system's words, not its number.
bool noSuchDatabase(const ISC_STATUS *status)
{
    const EngineStatus codes = statusOf(status);
    if (!codes.has(isc_io_error) || !codes.has(isc_io_open_err))
        return false;
    if (codes.osError != 0)
        return codes.osError == ENOENT;
    const QString words = statusText(status);
    return words.contains(QLatin1String("No such file or directory"))
           || words.contains(QLatin1String("cannot find the file"), Qt::CaseInsensitive);
}

} // namespace

bool Services::present(const QString &database) const
{
    ISC_STATUS_ARRAY status = {};
    isc_db_handle handle = 0;
    if (attach(status, m_host, m_port, m_login, m_role, database, &handle)) {
        if (noSuchDatabase(status))
            return false;
        if (!isOnServer())
            fail(QStringLiteral("Nie udało się otworzyć bazy danych „%1”.").arg(QDir::toNativeSeparators(database)),
                 status);
        throw DbError(serverConnectionMessage(statusText(status), m_host, m_port, database), {}, statusOf(status));
    }
    isc_detach_database(status, &handle);
    return true;
}

bool Services::dropIfPresent(const QString &database) const
{
    if (!present(database))
        return false;
    const QString shown = QDir::toNativeSeparators(database);
    const QString where = isOnServer() ? QStringLiteral(" na serwerze %1").arg(m_host) : QString();
    try {
        drop(database);
    } catch (const DbError &error) {
        if (!error.status().has(isc_no_priv))
            throw;
        throw DbError(QStringLiteral("Konto %1 nie ma prawa usunąć bazy danych „%2”%3: może ją usunąć jej "
                                     "właściciel (konto, które ją utworzyło) albo administrator serwera (SYSDBA).")
                          .arg(m_login.user, shown, where),
                      {}, error.status());
    }
    return true;
}

} // namespace Ferolin::Firebird
