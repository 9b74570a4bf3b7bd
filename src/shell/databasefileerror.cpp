/*
 * Turns a database file that would not open into a kind of problem and a Polish message for the
 * user. databaseFileProblem looks at the file's existence first, then at the engine's status codes
 * and the operating system's error number, checking in-use before no-access before damaged. Only
 * when none of those match does it search the engine's text for phrases, in the same order.
 * databaseFileError supplies the file's current existence, builds the sentence for the kind found
 * and always appends the engine's own text.
 */
#include "databasefileerror.h"

#include <QDir>
#include <QFileInfo>

#include <ibase.h>

#include <cerrno>

namespace Ferolin {

namespace {

// Case-insensitive substring search that stops at the first phrase found; false when none matches.
bool mentions(const QString &message, std::initializer_list<const char *> phrases)
{
    for (const char *phrase : phrases) {
        if (message.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// True as soon as status.has reports any one of the codes.
bool hasAny(const EngineStatus &status, std::initializer_list<ISC_STATUS> codes)
{
    for (ISC_STATUS code : codes) {
        if (status.has(code))
            return true;
    }
    return false;
}

// Added only where the file itself is sound (in use, no access). The leading space lets it follow
// the previous sentence's full stop.
const QString keepTheFile = QStringLiteral(" Nie przywracaj kopii zapasowej: zastąpiłaby dane zapisane od jej utworzenia.");

} // namespace

// The order of the checks decides the result. A status carrying both a lock code and a corruption
// code gives InUse, so the user is not sent to restore a backup over a sound file. An osError of
// EACCES with no engine codes gives NoAccess.
DatabaseFileProblem databaseFileProblem(bool exists, const QString &engineMessage, const EngineStatus &status)
{
    using enum DatabaseFileProblem;
    // A missing file is Missing whatever the status or message says.
    if (!exists)
        return Missing;
    // A lock held elsewhere, a database shut down by its owner, or the file
    // locked by another process.
    if (hasAny(status, {isc_lock_conflict, isc_lock_timeout, isc_deadlock, isc_shutdown, isc_shutinprog,
                        isc_att_shutdown, isc_file_in_use, isc_already_opened, isc_lock_dir_access,
                        isc_no_lock_mgr, isc_lockmanerr})
        || status.osError == EAGAIN || status.osError == EWOULDBLOCK || status.osError == EBUSY
        || status.osError == ETXTBSY)
        return InUse;
    if (hasAny(status, {isc_read_only_database, isc_no_priv, isc_io_access_err}) || status.osError == EACCES
        || status.osError == EPERM || status.osError == EROFS)
        return NoAccess;
    if (hasAny(status, {isc_bad_db_format, isc_badodsver, isc_wrong_ods, isc_db_corrupt, isc_bad_checksum,
                        isc_page_type_err, isc_badpage, isc_bug_check}))
        return Damaged;
    // The engine's words, where its codes did not reach us.
    if (mentions(engineMessage, {"lock", "in use", "another engine", "shutdown", "używana przez inny program"}))
        return InUse;
    // The word checks come after every code check, so a message never overrides a kind the codes
    // gave. With no codes, "permission denied, checksum" gives NoAccess, because that check runs
    // before the damaged one.
    if (mentions(engineMessage, {"permission", "read-only", "read only", "readonly"}))
        return NoAccess;
    if (mentions(engineMessage, {"not a valid database", "file size is less than expected",
                                 "unsupported on-disk structure", "corrupt", "wrong page type", "checksum",
                                 "database file appears"}))
        return Damaged;
    // Also the result for an empty message with an empty status.
    return Unknown;
}

QString databaseFileError(const QString &file, const QString &engineMessage, const EngineStatus &status)
{
    // Native separators, inside the Polish quotation marks used in every message.
    const QString name = QStringLiteral("„%1”").arg(QDir::toNativeSeparators(file));
    QString sentence;
    // Existence is checked at the moment the message is built, not when the open failed.
    switch (databaseFileProblem(QFileInfo::exists(file), engineMessage, status)) {
    case DatabaseFileProblem::Missing:
        sentence = QStringLiteral("Brak pliku bazy danych %1. Bez niego programu nie można używać: "
                                  "przywróć ten plik z kopii zapasowej do katalogu programu.")
                       .arg(name);
        break;
    case DatabaseFileProblem::InUse:
        sentence = QStringLiteral("Plik bazy danych %1 jest używany przez inny program albo innego użytkownika "
                                  "(może Ferolin działa już na innym koncie). Zamknij tamten program i uruchom "
                                  "Ferolin ponownie.")
                       .arg(name)
                   + keepTheFile;
        break;
    case DatabaseFileProblem::NoAccess:
        sentence = QStringLiteral("Program nie ma prawa odczytać albo zapisać pliku bazy danych %1: plik jest "
                                  "tylko do odczytu albo należy do innego użytkownika. Uruchom program jako "
                                  "właściciel pliku albo nadaj sobie prawo zapisu.")
                       .arg(name)
                   + keepTheFile;
        break;
    case DatabaseFileProblem::Damaged:
        sentence = QStringLiteral("Plik bazy danych %1 jest uszkodzony albo nie jest bazą danych programu. "
                                  "Przywróć go z kopii zapasowej.")
                       .arg(name);
        break;
    case DatabaseFileProblem::Unknown:
        sentence = QStringLiteral("Nie można otworzyć pliku bazy danych %1. Sprawdź, czy nie używa go inny "
                                  "program albo inny użytkownik i czy program ma prawo go zapisywać. Kopię "
                                  "zapasową przywracaj tylko wtedy, gdy plik jest uszkodzony: zastąpi ona dane "
                                  "zapisane od jej utworzenia.")
                       .arg(name);
        break;
    }
    // The engine's text is appended even when it is empty.
    return sentence + QStringLiteral("\n\nKomunikat bazy danych: ") + engineMessage;
}

} // namespace Ferolin
