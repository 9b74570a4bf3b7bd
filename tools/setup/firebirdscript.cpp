/*
 * Creates Firebird databases, either as a local file or on a server, and runs a setup script into
 * each one, split into statements that are each committed alone. Attachment holds one database
 * handle and one transaction handle and releases both when it goes out of scope; its check turns a
 * failed call into a DbError carrying the engine's message. On any failure during creation, the
 * half-made database is dropped before the error goes on. On a server, a bare name that the server
 * would take as a new file in its own folder is refused after creation and dropped.
 * dropServerDatabase removes a server database and ignores failure.
 */
#include "firebirdscript.h"

#include "dberror.h"
#include "firebirdenv.h"
#include "firebirdstatus.h"
#include "privatefiles.h"

#include <QFile>
#include <QRegularExpression>

#include <ibase.h>

#include <algorithm>

namespace Ferolin::Setup {

namespace {

// An attachment and its current transaction, cleaned up whatever happens.
class Attachment
{
public:
    ~Attachment()
    {
        // Uses its own status array, so errors during clean-up are ignored and never replace
        // m_status.
        ISC_STATUS_ARRAY status;
        if (m_tr)
            isc_rollback_transaction(status, &m_tr);
        if (m_db)
            isc_detach_database(status, &m_db);
    }

    void check(ISC_STATUS failed, const QString &what)
    {
        if (failed)
            throw DbError(what + QLatin1Char('\n') + Firebird::statusText(m_status));
    }

    void create(const QByteArray &path)
    {
        QByteArray quoted = path;
        // Quotes in the path are doubled for the SQL literal: a path holding O'Brien becomes
        // 'O''Brien'.
        quoted.replace('\'', "''");
        const QByteArray sql = "CREATE DATABASE '" + quoted + "' USER '"
                               + QString::fromUtf16(Firebird::userName).toUtf8()
                               + "' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8";
        check(isc_dsql_execute_immediate(m_status, &m_db, &m_tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr),
              QStringLiteral("Nie można utworzyć bazy danych %1").arg(QFile::decodeName(path)));
        // Statements after this one travel in UTF-8, whatever the script holds.
        check(isc_detach_database(m_status, &m_db), QStringLiteral("Nie można zamknąć nowej bazy danych"));
        attach(path);
    }

    void attach(const QByteArray &path)
    {
        const QByteArray user = QString::fromUtf16(Firebird::userName).toUtf8();
        // Each parameter is a tag, a one-byte length and its bytes. No password is sent, only the
        // engine's user name.
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
        dpb.append(char(isc_dpb_lc_ctype)).append(char(4)).append("UTF8");
        check(isc_attach_database(m_status, 0, path.constData(), &m_db, short(dpb.size()), dpb.constData()),
              QStringLiteral("Nie można otworzyć nowej bazy danych %1").arg(QFile::decodeName(path)));
    }

    // Creates (or, with create false, attaches to) a database on a server.
    void onServer(const ServerDatabase &database, bool create)
    {
        // Host "serwer", port 3050 and name "ferolin_glowna" give "serwer/3050:ferolin_glowna".
        const QByteArray target =
            QStringLiteral("%1/%2:%3").arg(database.host).arg(database.port).arg(database.name).toUtf8();
        const QByteArray user = database.login.user.toUtf8();
        const QByteArray password = database.login.password.toUtf8();
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
        dpb.append(char(isc_dpb_password)).append(char(password.size())).append(password);
        dpb.append(char(isc_dpb_lc_ctype)).append(char(4)).append("UTF8");
        if (create) {
            // Writes a number as its tag, length 4 and four bytes, lowest first: 16384 is 0x4000,
            // which gives 00 40 00 00.
            const auto number = [&dpb](char item, int value) {
                dpb.append(item).append(char(4));
                for (int i = 0; i < 4; ++i)
                    dpb.append(char((value >> (8 * i)) & 0xff));
            };
            number(char(isc_dpb_page_size), 16384);
            number(char(isc_dpb_sql_dialect), SQL_DIALECT_V6);
            dpb.append(char(isc_dpb_set_db_charset)).append(char(4)).append("UTF8");
        }
        const ISC_STATUS failed =
            create ? isc_create_database(m_status, 0, target.constData(), &m_db, short(dpb.size()), dpb.constData(), 0)
                   : isc_attach_database(m_status, 0, target.constData(), &m_db, short(dpb.size()), dpb.constData());
        if (failed) {
            const QString engine = Firebird::statusText(m_status);
            // The engine's message is searched for "exist" to tell an existing database from other
            // failures; serverConnectionMessage turns those others into a message about the
            // connection.
            if (create && engine.contains(QLatin1String("exist"), Qt::CaseInsensitive))
                throw DbError(QStringLiteral("Na serwerze %1 jest już baza danych „%2”. Niczego nie zmieniono; na "
                                             "nową instalację podaj inne nazwy baz danych.")
                                  .arg(database.host, database.name));
            throw DbError(serverConnectionMessage(engine, database.host, database.port, database.name));
        }
    }

    // Each statement gets its own transaction and is committed before the next one begins. A
    // failure leaves earlier statements committed, and the callers then drop the whole database.
    void executeCommitted(const QString &statement)
    {
        const QByteArray sql = statement.toUtf8();
        check(isc_start_transaction(m_status, &m_tr, 1, &m_db, 0, nullptr),
              QStringLiteral("Nie można rozpocząć transakcji"));
        check(isc_dsql_execute_immediate(m_status, &m_db, &m_tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr),
              QStringLiteral("Błąd w poleceniu:\n%1").arg(statement));
        check(isc_commit_transaction(m_status, &m_tr),
              QStringLiteral("Nie można zatwierdzić polecenia:\n%1").arg(statement));
    }

    // The file the server keeps the attached database in, as it names it.
    QString fileOnServer()
    {
        const char items[] = {char(isc_info_db_id), char(isc_info_end)};
        char buffer[1024] = {};
        check(isc_database_info(m_status, &m_db, short(sizeof items), items, short(sizeof buffer), buffer),
              QStringLiteral("Serwer nie podał, gdzie jest baza danych"));
        // isc_info_db_id, its length (2 bytes), the count of names, then
        // each name as its length (1 byte) and bytes: the file first.
        if (buffer[0] != char(isc_info_db_id))
            return {};
        const int length = int(static_cast<unsigned char>(buffer[4]));
        // The length is clamped so that a long reply cannot be read past the buffer's end.
        return QString::fromUtf8(buffer + 5, std::min(length, int(sizeof buffer) - 5));
    }

    // Removes the database file; the attachment is gone afterwards.
    void drop()
    {
        if (m_tr)
            isc_rollback_transaction(m_status, &m_tr);
        if (m_db)
            isc_drop_database(m_status, &m_db);
        // Cleared even if dropping failed, so the destructor does not detach again.
        m_db = 0;
    }

private:
    ISC_STATUS_ARRAY m_status = {};
    isc_db_handle m_db = 0;
    isc_tr_handle m_tr = 0;
};

// A name without a folder is meant as an alias of the server's
// databases.conf. One the server does not know it takes for a file name in
// its working folder (or in the first folder DatabaseAccess allows): a
// mistyped alias would put the school's data there, unseen.
void refuseUnknownAlias(Attachment &db, const ServerDatabase &database)
{
    // A slash, backslash or colon marks a path, which the server uses as given, so only bare names
    // are checked.
    static const QRegularExpression folder(QStringLiteral("[/\\\\:]"));
    if (database.name.contains(folder))
        return;
    // An empty answer never equals a non-empty name, so in that case the check lets the name pass.
    const QString file = db.fileOnServer();
    const qsizetype folderEnd = std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
    // The name counts as unknown only when the file's last part equals the bare name:
    // "ferolin_plny" answered as "/srv/firebird/ferolin_plny" is refused.
    if (file.mid(folderEnd + 1) != database.name)
        return;
    throw DbError(QStringLiteral("Serwer %1 nie zna aliasu bazy danych „%2” (nie ma go w pliku databases.conf "
                                 "serwera), więc utworzyłby plik „%3”. Niczego nie zmieniono: popraw nazwę, dopisz "
                                 "alias do databases.conf serwera albo podaj pełną ścieżkę pliku na serwerze.")
                      .arg(database.host, database.name, file));
}

} // namespace

// Only a semicolon at the end of a line ends a statement, and it is left out; blank lines and
// lines starting with "--" are skipped. "create table t (" followed by "  id integer);" gives
// "create table t (\n  id integer)". A semicolon inside a line stays in the statement.
QStringList scriptStatements(const QString &script)
{
    QStringList statements;
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            continue;
        if (!current.isEmpty())
            current += QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            current += line.left(line.lastIndexOf(QLatin1Char(';')));
            statements << current.trimmed();
            current.clear();
        } else {
            current += line;
        }
    }
    // A last statement without a semicolon is kept.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

void createDatabase(const QString &file, const QString &script)
{
    Firebird::prepareEnvironment();
    // Refused before any file is made.
    if (const QString problem = Firebird::lockFolderProblem(); !problem.isEmpty())
        throw DbError(problem);
    const QByteArray path = QFile::encodeName(file);
    // An existing file is refused, so the clean-up below never drops or removes a file it did not
    // make.
    if (QFile::exists(file))
        throw DbError(QStringLiteral("Plik %1 już istnieje").arg(file));
    Attachment db;
    try {
        db.create(path);
        for (const QString &statement : scriptStatements(script))
            db.executeCommitted(statement);
        // The engine gives a file it makes 0660, whatever the umask.
        PrivateFiles::makePrivate(file);
    } catch (...) {
        // drop removes the file through the engine while attached; the remove after it covers a
        // file left by a failed create or attach.
        db.drop();
        QFile::remove(file);
        throw;
    }
}

void createServerDatabase(const ServerDatabase &database, const QString &script)
{
    // Checked before the server is contacted.
    if (const QString problem = loginProblem(database.login); !problem.isEmpty())
        throw DbError(problem);
    Attachment db;
    // Outside the try: if creation fails there is nothing to drop, and the destructor releases any
    // handle.
    db.onServer(database, true);
    try {
        // The check runs once the database exists, so a refusal drops the file the server has just
        // made.
        refuseUnknownAlias(db, database);
        for (const QString &statement : scriptStatements(script))
            db.executeCommitted(statement);
    } catch (...) {
        db.drop();
        throw;
    }
}

void dropServerDatabase(const ServerDatabase &database)
{
    try {
        Attachment db;
        // Attaching comes first because the engine drops only an attached database.
        db.onServer(database, false);
        db.drop();
    } catch (const DbError &) {
        // Nothing to drop, or the server is gone: either way nothing more to do.
    }
}

} // namespace Ferolin::Setup
