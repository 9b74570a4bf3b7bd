/*
 * Makes, checks, lists and prunes backup items, each a time-stamped folder holding the two
 * databases, the timetable files and an INI manifest. Run's constructor counts each database's
 * tables and rows, freezing local files or taking a census over the server, reads the timetables
 * into memory and creates the partial folder with a lock file. finish() copies or streams the
 * databases, writes the timetables and an unverified manifest, restores and checks everything in a
 * temporary folder through verify(), then marks the manifest verified and renames the folder to
 * its final name. abandon() runs on any failure and from the destructor, removing the unfinished
 * folder and thawing whatever is still frozen. damageOf() checks bytes only, while itemsIn(),
 * removeOldItems() and thawInterruptedBackups() deal with items and freezes already on disk.
 */
#include "backup.h"

#include "backupfiles.h"
#include "databaselocation.h"
#include "dberror.h"
#include "diskspace.h"
#include "firebirdservices.h"
#include "roles.h"
#include "servermove.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <unistd.h>

namespace Ferolin::Backup {

using namespace Files;

namespace {

// Must match the pattern in itemsIn(): the prefix followed by the time stamp and nothing else.
const QString namePrefix = QStringLiteral("kopia-");
// One mebibyte per read in copyFrozenDatabases, with progress told after each chunk.
constexpr qint64 chunkSize = 1 << 20;

// An empty result when the file cannot be opened or read; checkDatabaseBytes then sees a mismatch,
// and backUpServerDatabases tests for it.
QByteArray sha256Of(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&in))
        return {};
    return hash.result();
}

// Top-level files only, hidden ones included, each read whole into memory under its name; a file
// that cannot be opened ends the backup through fail().
QMap<QString, QByteArray> readTimetables(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile in(dir.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Nie można odczytać planu zajęć „%1”.").arg(native(in.fileName())));
        files.insert(name, in.readAll());
    }
    return files;
}

// Sums a folder's files recursively; a missing path gives 0.
qint64 sizeOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return info.size();
    qint64 total = 0;
    for (const QFileInfo &entry : QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        total += sizeOf(entry.filePath());
    return total;
}

void report(const Progress &progress, int percent, const QString &step)
{
    if (progress)
        progress(percent, step);
}

} // namespace

// The old file is removed first, so keys from an earlier write cannot linger; finish() writes the
// manifest twice, unverified for verify() to read and then verified.
void Manifest::write(const QString &file) const
{
    QFile::remove(file);
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue(QStringLiteral("kopia/utworzona"), madeAt.toString(Qt::ISODate));
        ini.setValue(QStringLiteral("kopia/schemat"), schemaVersion);
        ini.setValue(QStringLiteral("kopia/sprawdzona"), verified);
        if (portable)
            ini.setValue(QStringLiteral("kopia/format"), QStringLiteral("gbak"));
        ini.setValue(QStringLiteral("kopia/bazy"), QStringList([this] {
                         QStringList names;
                         for (const Database &database : databases)
                             names << database.name;
                         return names;
                     }()));
        for (const Database &database : databases) {
            ini.beginGroup(QStringLiteral("baza-") + database.name);
            ini.setValue(QStringLiteral("rozmiar"), database.size);
            ini.setValue(QStringLiteral("sha256"), QString::fromLatin1(database.sha256.toHex()));
            ini.setValue(QStringLiteral("tabele"), database.tables);
            QStringList rows;
            // A count of -1, left by backUpServerDatabases for a table that changed during the
            // backup, is written as it stands.
            for (qint64 count : database.rows)
                rows << QString::number(count);
            ini.setValue(QStringLiteral("wiersze"), rows);
            ini.endGroup();
        }
        ini.beginGroup(QStringLiteral("plany"));
        // Each timetable's hash is stored hex-encoded under "plik-" and its file name.
        for (auto it = timetables.cbegin(); it != timetables.cend(); ++it)
            ini.setValue(QStringLiteral("plik-") + it.key(), QString::fromLatin1(it.value().toHex()));
        ini.endGroup();
        ini.sync();
        if (ini.status() != QSettings::NoError)
            fail(QStringLiteral("Nie można zapisać opisu kopii „%1”.").arg(native(file)));
    }
}

// Fails when the file is missing, the date is invalid, a database's tables and counts differ in
// number, or the database count differs from databaseFiles; absent keys give zero, false or empty.
Manifest Manifest::read(const QString &file)
{
    if (!QFileInfo(file).isFile())
        fail(QStringLiteral("Kopia jest niekompletna: brak pliku „%1”.").arg(native(file)));
    QSettings ini(file, QSettings::IniFormat);
    Manifest manifest;
    manifest.madeAt = QDateTime::fromString(ini.value(QStringLiteral("kopia/utworzona")).toString(), Qt::ISODate);
    if (ini.status() != QSettings::NoError || !manifest.madeAt.isValid())
        fail(QStringLiteral("Opis kopii „%1” jest uszkodzony.").arg(native(file)));
    manifest.schemaVersion = ini.value(QStringLiteral("kopia/schemat")).toInt();
    manifest.verified = ini.value(QStringLiteral("kopia/sprawdzona")).toBool();
    manifest.portable = ini.value(QStringLiteral("kopia/format")).toString() == QLatin1String("gbak");
    for (const QString &name : ini.value(QStringLiteral("kopia/bazy")).toStringList()) {
        Database database;
        database.name = name;
        ini.beginGroup(QStringLiteral("baza-") + name);
        database.size = ini.value(QStringLiteral("rozmiar")).toLongLong();
        database.sha256 = QByteArray::fromHex(ini.value(QStringLiteral("sha256")).toString().toLatin1());
        database.tables = ini.value(QStringLiteral("tabele")).toStringList();
        for (const QString &count : ini.value(QStringLiteral("wiersze")).toStringList())
            database.rows << count.toLongLong();
        ini.endGroup();
        if (database.tables.size() != database.rows.size())
            fail(QStringLiteral("Opis kopii „%1” jest uszkodzony.").arg(native(file)));
        manifest.databases << database;
    }
    if (manifest.databases.size() != databaseFiles.size())
        fail(QStringLiteral("Opis kopii „%1” jest uszkodzony.").arg(native(file)));
    ini.beginGroup(QStringLiteral("plany"));
    for (const QString &key : ini.childKeys())
        if (key.startsWith(QStringLiteral("plik-")))
            manifest.timetables.insert(key.mid(5), QByteArray::fromHex(ini.value(key).toString().toLatin1()));
    ini.endGroup();
    return manifest;
}

QString itemName(const QDateTime &madeAt)
{
    return namePrefix + madeAt.toString(nameStamp);
}

// Newest first, since the stamp begins with the year and the names are sorted in reverse; names
// with anything after the stamp fail the anchored pattern and are skipped.
QList<Item> itemsIn(const QString &backupFolder)
{
    static const QRegularExpression pattern(QStringLiteral("^kopia-(\\d{4}-\\d\\d-\\d\\d-\\d{6})$"));
    QList<Item> items;
    const QDir dir(backupFolder);
    QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        Item item;
        item.path = dir.filePath(name);
        item.madeAt = QDateTime::fromString(match.captured(1), nameStamp);
        item.size = sizeOf(item.path);
        try {
            // An unreadable or damaged manifest makes the item unverified instead of failing the
            // listing.
            item.verified = Manifest::read(QDir(item.path).filePath(manifestFileName)).verified;
        } catch (const DbError &) {
            item.verified = false;
        }
        items << item;
    }
    return items;
}

// Files restored into a server installation's folder would be data nobody
// opens; putting a backup back onto the server is its administrator's work.
void Files::refuseServerInstallation(const QString &programFolder)
{
    if (DatabaseLocation::read(programFolder).isServer())
        fail(QStringLiteral("Bazy danych tej instalacji są na serwerze: kopię zapasową przywraca na serwer jego "
                            "administrator (programem gbak; bazy w folderze kopii są zapisane w jego formacie). "
                            "Niczego nie zmieniono."));
}

namespace {

// The installation's databases on the server, each with its file's name.
QList<std::pair<QString, QString>> serverDatabases(const DatabaseLocation &location)
{
    // The order follows databaseFiles, and backUpServerDatabases pairs these by index with the
    // manifest's databases filled in the constructor in the same order.
    return {{databaseFiles[0], location.mainDatabase()}, {databaseFiles[1], location.planDatabase()}};
}

} // namespace

Run::Run(const QString &programFolder, const QString &backupFolder, const QDateTime &now, int schemaVersion,
         const ServerLogin &login)
    : m_programFolder(programFolder)
    , m_location(DatabaseLocation::read(programFolder))
    , m_login(login)
{
    // The server's databases are counted now, before anything is made here
    // (a refused login leaves nothing), and again once backed up; the
    // engine's backup is one moment of each (see finish()).
    m_manifest.portable = m_location.isServer();
    if (m_location.isServer()) {
        for (const auto &[name, database] : serverDatabases(m_location)) {
            const DatabaseCensus census = serverCensus(m_location, m_login, database, Roles::administrator());
            m_manifest.databases << Manifest::Database{name, 0, {}, census.tables, census.rows};
        }
    }
    const QDir target(backupFolder);
    m_finalPath = target.filePath(itemName(now));
    m_partialPath = m_finalPath + partialSuffix;
    // Two backups started within the same second would have the same name.
    if (QFileInfo::exists(m_finalPath))
        fail(QStringLiteral("Kopia z tą samą datą i godziną już istnieje. Spróbuj ponownie za chwilę."));
    if (!QDir().mkpath(backupFolder) || !QDir().mkpath(m_partialPath)
        || !QFileInfo(m_partialPath).isWritable())
        fail(QStringLiteral("Nie można utworzyć kopii w folderze „%1”: folder jest niedostępny "
                            "albo tylko do odczytu.")
                 .arg(native(backupFolder)));
    // A sweep at another program's start passes a backup that is being made.
    m_lock = std::make_unique<QLockFile>(QDir(m_partialPath).filePath(lockFileName));
    // Takes the lock without waiting.
    m_lock->tryLock(0);

    try {
        m_manifest.madeAt = now;
        m_manifest.schemaVersion = schemaVersion;
        // One moment for both databases and the timetables: counted and
        // frozen one right after the other, with nothing written between.
        for (const QString &name : m_location.isServer() ? QStringList() : databaseFiles) {
            const QString file = QDir(programFolder).filePath(name);
            Manifest::Database database;
            database.name = name;
            // A freeze left by an earlier run is ended first, so the counts and the new freeze
            // start from the database's usual state.
            Firebird::thawIfFrozen(file);
            {
                // The attachment is closed at the end of this block, before the file is frozen.
                Firebird::Attachment attachment(file);
                database.tables = attachment.tables();
                database.rows = attachment.rowCounts(database.tables);
            }
            // Kept frozen until copyFrozenDatabases or abandon() thaws it.
            m_frozen.push_back(std::make_unique<Firebird::FrozenDatabase>(file));
            m_manifest.databases << database;
        }
        m_timetableBytes = readTimetables(QDir(programFolder).filePath(timetableFolder));
    } catch (...) {
        abandon();
        throw;
    }
}

Run::~Run()
{
    abandon();
}

// Whatever ends a backup ends its freeze, and the engine is asked whether it
// did. The unfinished item goes first: on a full disk its space is what
// merging the changes back into the database needs. Returns, in Polish,
// which database stays frozen; empty when none does.
QString Run::abandon()
{
    // Releasing the lock removes its file from the partial folder, which is then deleted unless
    // finish() succeeded and renamed it.
    m_lock.reset();
    if (!m_finished)
        QDir(m_partialPath).removeRecursively();
    QStringList stillFrozen;
    for (const auto &frozen : m_frozen) {
        try {
            frozen->thaw();
        } catch (const DbError &) {
            // Asked of the engine below.
        }
        // A state the engine cannot give is taken as not frozen; only a non-zero state adds a
        // message.
        if (Firebird::backupState(frozen->file()).value_or(0) != 0)
            stillFrozen << QStringLiteral("Baza danych „%1” pozostaje zamrożona do kopii zapasowej (jej zmiany trafiają "
                                          "do pliku „%1.delta”); program zakończy ten stan przy następnej kopii albo "
                                          "przy następnym uruchomieniu.")
                               .arg(native(frozen->file()));
    }
    m_frozen.clear();
    return stillFrozen.join(QLatin1Char('\n'));
}

// The room the backup takes: its databases and timetable files. A server's
// databases come as streams whose length is known once they have come.
qint64 Run::roomNeeded() const
{
    // For a server the sizes are those of the streams already received, zero before
    // backUpServerDatabases fills them; the figure goes only to failWriting's message.
    qint64 room = 0;
    if (m_location.isServer()) {
        for (const Manifest::Database &database : m_manifest.databases)
            room += database.size;
    } else {
        for (const QString &name : databaseFiles)
            room += QFileInfo(QDir(m_programFolder).filePath(name)).size();
    }
    for (const QByteArray &bytes : m_timetableBytes)
        room += bytes.size();
    return room;
}

void Run::copyFrozenDatabases(const Progress &progress)
{
    const QDir source(m_programFolder);
    const QDir partial(m_partialPath);
    // The frozen files, chunk by chunk, hashed as they are read.
    qint64 total = 0;
    // The total comes from the source files; progress runs 0 to 50 here, for example 25 once 100
    // of 200 MiB are copied.
    for (const QString &name : databaseFiles)
        total += QFileInfo(source.filePath(name)).size();
    qint64 copied = 0;
    for (Manifest::Database &database : m_manifest.databases) {
        QFile in(source.filePath(database.name));
        QFile out(partial.filePath(database.name));
        if (!in.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Nie można odczytać pliku „%1”.").arg(native(in.fileName())));
        if (!out.open(QIODevice::WriteOnly))
            fail(QStringLiteral("Nie można zapisać pliku „%1”.").arg(native(out.fileName())));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(chunkSize);
            if (chunk.isEmpty() && in.error() != QFile::NoError)
                fail(QStringLiteral("Nie można odczytać pliku „%1”.").arg(native(in.fileName())));
            if (out.write(chunk) != chunk.size())
                failWriting(out.fileName(), roomNeeded());
            hash.addData(chunk);
            copied += chunk.size();
            report(progress, total > 0 ? int(copied * 50 / total) : 50,
                   QStringLiteral("Kopiowanie bazy %1…").arg(database.name));
        }
        // Flushed and synced to disk before the size and hash are recorded, so the check that
        // follows reads what is on the disk.
        if (!out.flush() || ::fsync(out.handle()) != 0)
            failWriting(out.fileName(), roomNeeded());
        database.size = out.size();
        database.sha256 = hash.result();
    }
    // The databases go on as usual; what was written meanwhile merges in.
    for (auto &frozen : m_frozen)
        frozen->thaw();
    m_frozen.clear();
}

void Run::backUpServerDatabases(const Progress &progress)
{
    const QDir partial(m_partialPath);
    const Firebird::Services server(m_location.host(), m_location.port(), m_login, Roles::administrator());
    const QList<std::pair<QString, QString>> databases = serverDatabases(m_location);
    for (int i = 0; i < databases.size(); ++i) {
        Manifest::Database &database = m_manifest.databases[i];
        const QString file = partial.filePath(database.name);
        // Progress before each database: with two databases, 0 and then 25.
        report(progress, 50 * i / int(databases.size()),
               QStringLiteral("Kopiowanie bazy %1 z serwera %2…").arg(database.name, m_location.host()));
        // The size is what the server's backup wrote to the file.
        database.size = server.backup(databases[i].second, file);
        database.sha256 = sha256Of(file);
        if (database.sha256.isEmpty())
            fail(QStringLiteral("Nie można odczytać pliku „%1”.").arg(native(file)));
        // Other computers may write while the server backs up: a table
        // whose count moved meanwhile has none the backup must match.
        const DatabaseCensus after = serverCensus(m_location, m_login, databases[i].second, Roles::administrator());
        if (after.tables != database.tables)
            fail(QStringLiteral("Tabele bazy %1 na serwerze zmieniły się podczas wykonywania kopii. Spróbuj "
                                "ponownie.")
                     .arg(database.name));
        // A count that moved becomes -1, which verify() skips when comparing rows.
        for (int t = 0; t < database.rows.size(); ++t)
            if (after.rows[t] != database.rows[t])
                database.rows[t] = -1;
    }
}

Item Run::finish(const Progress &progress)
{
    const QDir partial(m_partialPath);
    try {
        if (m_location.isServer())
            backUpServerDatabases(progress);
        else
            copyFrozenDatabases(progress);

        // The timetables, read back and compared byte for byte.
        partial.mkpath(timetableFolder);
        const QDir timetables(partial.filePath(timetableFolder));
        for (auto it = m_timetableBytes.cbegin(); it != m_timetableBytes.cend(); ++it) {
            const QString path = timetables.filePath(it.key());
            // roomNeeded() only feeds the message if the write fails.
            writeFile(path, it.value(), roomNeeded());
            QFile back(path);
            if (!back.open(QIODevice::ReadOnly) || back.readAll() != it.value())
                fail(QStringLiteral("Plan zajęć „%1” w kopii różni się od oryginału.").arg(it.key()));
            // The hash is of the bytes read at the start, which the file just written was compared
            // with.
            m_manifest.timetables.insert(it.key(), QCryptographicHash::hash(it.value(), QCryptographicHash::Sha256));
        }
        // Written unverified first: verify() reads it from the partial folder.
        m_manifest.write(partial.filePath(manifestFileName));

        // In the installation, private to the user (a restored copy holds
        // personal data) and swept at the next start if the check is cut.
        QTemporaryDir work(QDir(m_programFolder).filePath(checkPrefix + QStringLiteral("XXXXXX")));
        if (!work.isValid())
            fail(QStringLiteral("Nie można utworzyć folderu tymczasowego do sprawdzenia kopii."));
        // verify() reports 0 to 100, mapped to 50 to 100 here: 0 becomes 50, 60 becomes 80.
        verify(m_partialPath, work.path(), [&progress](int percent, const QString &step) {
            report(progress, 50 + percent / 2, step);
        });

        m_manifest.verified = true;
        m_manifest.write(partial.filePath(manifestFileName));
        m_lock.reset(); // removes its file: the finished item holds what it lists
        if (!QDir().rename(m_partialPath, m_finalPath))
            fail(QStringLiteral("Nie można nadać kopii jej nazwy „%1”.").arg(native(m_finalPath)));
    } catch (const DbError &error) {
        // Only a DbError gets the notice of databases left frozen added to its message; other
        // exceptions are rethrown after abandon() unchanged.
        const QString frozen = abandon();
        if (frozen.isEmpty())
            throw;
        throw DbError(error.message() + QStringLiteral("\n\n") + frozen, error.statement(), error.status());
    } catch (...) {
        abandon();
        throw;
    }
    // Set only on success, so the destructor's abandon() no longer removes the item's folder.
    m_finished = true;
    report(progress, 100, QStringLiteral("Kopia gotowa i sprawdzona."));
    Item item;
    item.path = m_finalPath;
    item.madeAt = m_manifest.madeAt;
    item.size = sizeOf(m_finalPath);
    item.verified = true;
    return item;
}

namespace {

// A database file of an item, byte for byte as it was written.
void checkDatabaseBytes(const QDir &item, const Manifest::Database &database, const QString &itemShown)
{
    const QString copy = item.filePath(database.name);
    // The size is compared first, then the hash; an unreadable file gives an empty hash and fails
    // too.
    if (QFileInfo(copy).size() != database.size || sha256Of(copy) != database.sha256)
        fail(QStringLiteral("Plik %1 w kopii „%2” jest uszkodzony albo zmieniony: jego zawartość nie zgadza "
                            "się z zapisaną przy tworzeniu kopii.")
                 .arg(database.name, itemShown));
}

// The room restoring an item's databases from `from` on takes in the work
// folder, each as big as its copy at least: one database at a time for a
// check; for a restore, which keeps them, all those left and the timetables.
qint64 roomToRestore(const QDir &item, const Manifest &manifest, qsizetype from, bool keepRestored)
{
    // For example, with databases of 100 and 300 MB and 1 MB of timetables: a check needs 100 at
    // the first and 300 at the second; a restore needs 401 at the first and 301 at the second, the
    // first being already on the disk.
    if (!keepRestored)
        return manifest.databases.at(from).size;
    qint64 room = 0;
    for (qsizetype i = from; i < manifest.databases.size(); ++i)
        room += manifest.databases.at(i).size;
    const QDir timetables(item.filePath(timetableFolder));
    for (const QFileInfo &file : timetables.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        room += file.size();
    return room;
}

// The timetables of an item, each file against its hash, and nothing added.
void checkTimetables(const QDir &item, const Manifest &manifest, const QString &itemShown)
{
    const QDir timetables(item.filePath(timetableFolder));
    QStringList present = timetables.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QStringList expected = manifest.timetables.keys();
    // Both lists are sorted alike, so only the set of names is compared; an extra or missing file
    // fails.
    present.sort();
    expected.sort();
    if (expected != present)
        fail(QStringLiteral("Pliki planów zajęć w kopii „%1” nie zgadzają się z zapisanymi przy tworzeniu kopii.")
                 .arg(itemShown));
    for (auto it = manifest.timetables.cbegin(); it != manifest.timetables.cend(); ++it)
        if (sha256Of(timetables.filePath(it.key())) != it.value())
            fail(QStringLiteral("Plan zajęć „%1” w kopii „%2” jest uszkodzony albo zmieniony.").arg(it.key(), itemShown));
}

} // namespace

// Checks bytes and hashes only, with no restore; returns the failure's message, or empty when the
// item matches its manifest.
QString damageOf(const QString &itemPath)
{
    const QDir item(itemPath);
    const QString itemShown = native(itemPath);
    try {
        const Manifest manifest = Manifest::read(item.filePath(manifestFileName));
        for (const Manifest::Database &database : manifest.databases)
            checkDatabaseBytes(item, database, itemShown);
        checkTimetables(item, manifest, itemShown);
    } catch (const DbError &error) {
        return error.message();
    }
    return {};
}

void verify(const QString &itemPath, const QString &workFolder, const Progress &progress, bool keepRestored)
{
    const QDir item(itemPath);
    const QDir work(workFolder);
    const QString itemShown = native(itemPath);
    const Manifest manifest = Manifest::read(item.filePath(manifestFileName));

    int step = 0;
    // Three steps per database and one for the timetables: with two databases, 7 steps, telling 0,
    // 14, 28, 42, 57, 71, then 85 and 100.
    const int steps = int(manifest.databases.size()) * 3 + 1;
    for (qsizetype index = 0; index < manifest.databases.size(); ++index) {
        const Manifest::Database &database = manifest.databases.at(index);
        // The bytes as they were written.
        report(progress, 100 * step++ / steps, QStringLiteral("Sprawdzanie pliku %1…").arg(database.name));
        const QString copy = item.filePath(database.name);
        checkDatabaseBytes(item, database, itemShown);

        // The engine makes a working database of it and validates it; a disk
        // without room for it is said before the engine tries.
        report(progress, 100 * step++ / steps, QStringLiteral("Odtwarzanie bazy %1 do sprawdzenia…").arg(database.name));
        const QString restored = work.filePath(database.name);
        // A file left by an earlier check would stand in the way of the restore.
        QFile::remove(restored);
        const qint64 room = roomToRestore(item, manifest, index, keepRestored);
        const QString unrestored = QStringLiteral("Nie można odtworzyć bazy %1 z kopii „%2”").arg(database.name, itemShown);
        // The room is checked before the engine starts, so a full disk gives the same message as
        // the engine's full-disk error below.
        if (DiskSpace::isShortOfRoom(workFolder, room))
            fail(unrestored + QStringLiteral(". ") + DiskSpace::fullMessage(workFolder, room));
        try {
            // A portable item holds the server's backup format and is restored through the
            // services; a local one is a frozen copy of the file.
            if (manifest.portable)
                Firebird::Services().restore(copy, restored);
            else
                Firebird::restoreFrozenCopy(copy, restored);
        } catch (const DbError &error) {
            QFile::remove(restored);
            if (!DiskSpace::engineFullDiskMessage(error.status(), error.message()).isEmpty())
                fail(unrestored + QStringLiteral(". ") + DiskSpace::fullMessage(workFolder, room));
            fail(unrestored + QStringLiteral(":\n") + error.message());
        }
        try {
            report(progress, 100 * step++ / steps, QStringLiteral("Sprawdzanie bazy %1…").arg(database.name));
            const QStringList problems = Firebird::validate(restored);
            if (!problems.isEmpty())
                fail(QStringLiteral("Baza %1 w kopii „%2” ma błędy:\n%3")
                         .arg(database.name, itemShown, problems.mid(0, 5).join(QLatin1Char('\n'))));
            Firebird::Attachment attachment(restored);
            if (attachment.tables() != database.tables)
                fail(QStringLiteral("Baza %1 w kopii „%2” ma inne tabele niż w chwili wykonania kopii.")
                         .arg(database.name, itemShown));
            const QList<qint64> rows = attachment.rowCounts(database.tables);
            for (int i = 0; i < rows.size(); ++i)
                if (database.rows[i] >= 0 && rows[i] != database.rows[i])
                    fail(QStringLiteral("Tabela %1 bazy %2 w kopii „%3” ma %4 wierszy, a w chwili wykonania kopii "
                                        "miała %5.")
                             .arg(database.tables[i], database.name, itemShown)
                             .arg(rows[i])
                             .arg(database.rows[i]));
        } catch (...) {
            // Any failure removes the restored file, even when keepRestored is set.
            QFile::remove(restored);
            throw;
        }
        if (!keepRestored)
            QFile::remove(restored);
    }

    // The timetables, each file against its hash, and nothing added.
    report(progress, 100 * step / steps, QStringLiteral("Sprawdzanie planów zajęć…"));
    checkTimetables(item, manifest, itemShown);
    report(progress, 100, QStringLiteral("Kopia sprawdzona."));
}

QString ThawedDatabases::notice() const
{
    QStringList said;
    // The messages are joined with blank lines; empty when nothing was fixed and nothing failed.
    for (const QString &file : fixedUp)
        said << QStringLiteral("Kopia zapasowa przerwana w chwili zamrażania bazy danych „%1” zostawiła ją w stanie, "
                               "którego silnik baz danych sam nie kończy. Program przywrócił bazę do zwykłej pracy; "
                               "jej dane są takie jak przed tą kopią.")
                    .arg(native(file));
    for (const QString &failure : failures)
        said << failure
                    + QStringLiteral("\nProgram pracuje na tej bazie dalej i niczego nie traci, ale następna kopia "
                                     "zapasowa spróbuje zakończyć ten stan jeszcze raz.");
    return said.join(QStringLiteral("\n\n"));
}

ThawedDatabases thawInterruptedBackups(const QString &programFolder)
{
    ThawedDatabases done;
    // Each file is handled on its own: a missing one is skipped, and a failure is collected
    // instead of thrown, so the other database is still tried.
    for (const QString &name : databaseFiles) {
        const QString file = QDir(programFolder).filePath(name);
        if (!QFileInfo::exists(file))
            continue;
        try {
            const Firebird::Thaw thaw = Firebird::thawIfFrozen(file);
            // files lists every database that was frozen; fixedUp holds the subset the engine
            // could not end by itself.
            if (thaw != Firebird::Thaw::NotFrozen)
                done.files << file;
            if (thaw == Firebird::Thaw::FixedUp)
                done.fixedUp << file;
        } catch (const DbError &error) {
            done.failures << QStringLiteral("Nie udało się zakończyć stanu kopii zapasowej bazy danych „%1”:\n%2")
                                 .arg(native(file), error.message());
        }
    }
    return done;
}

int removeOldItems(const QString &backupFolder, int keep)
{
    int removed = 0;
    int verified = 0;
    for (const Item &item : itemsIn(backupFolder)) {
        // Items come newest first: verified ones past keep are dropped, and an unverified one only
        // when a newer verified item exists. With keep 2 and V, U, V, V, U, the first and third
        // are kept and the other three dropped.
        const bool drop = item.verified ? ++verified > keep : verified > 0;
        if (drop && QDir(item.path).removeRecursively())
            ++removed;
    }
    // Counts only the folders actually removed.
    return removed;
}

bool reminderDue(bool enabled, int days, const std::optional<QDateTime> &lastVerified, const QDateTime &now)
{
    if (!enabled)
        return false;
    if (!lastVerified)
        return true;
    // Days become seconds in 64 bits: 7 days are 604800 seconds.
    return lastVerified->secsTo(now) >= qint64(days) * 24 * 60 * 60;
}

} // namespace Ferolin::Backup
