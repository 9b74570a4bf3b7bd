/*
 * Reads and writes BackupSettings in two places: the folder comes from an INI file in the program
 * folder, which can be read before any database is open, and the other choices come through
 * SchoolSettings in the database. load and save handle the folder first and the database second,
 * so when saving to the database fails, the folder has already been written. Each stored value is
 * parsed leniently and falls back to the struct's default when it cannot be read.
 */
#include "backupsettings.h"

#include "backup.h"
#include "schoolsettings.h"
#include "settingsfile.h"

#include <QDir>
#include <QSettings>

namespace Ferolin {

namespace {

QString settingsFile(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("ustawienia-kopii.ini"));
}

const QString folderKey = QStringLiteral("folder");

// Only a valid value whose trimmed text is a whole number is used, and it is clamped into the
// range: with 1..999, "0" gives 1 and "5000" gives 999, while "abc" or a missing value gives the
// fallback.
int storedNumber(const QVariant &stored, int fallback, int lowest, int highest)
{
    bool ok = false;
    const int number = stored.toString().trimmed().toInt(&ok);
    return stored.isValid() && ok ? qBound(lowest, number, highest) : fallback;
}

// Matching ignores case and surrounding spaces, so " TRUE" gives true; any text other than these
// four, such as "yes", gives the fallback.
bool storedFlag(const QVariant &stored, bool fallback)
{
    const QString text = stored.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

} // namespace

void BackupSettings::loadFolder(const QString &programFolder)
{
    folder = QSettings(settingsFile(programFolder), QSettings::IniFormat).value(folderKey).toString();
}

void BackupSettings::saveFolder(const QString &programFolder) const
{
    writeSettings(settingsFile(programFolder), {{folderKey, folder}});
}

void BackupSettings::loadChoices(Connection &db)
{
    using namespace SchoolSettings;
    // A default-constructed struct supplies every fallback, so the defaults are set only by the
    // header's initialisers.
    const BackupSettings defaults;
    keep = storedNumber(value(db, backupsKept), defaults.keep, 1, 999);
    onClose = storedFlag(value(db, backupOnClose), defaults.onClose);
    remind = storedFlag(value(db, backupReminder), defaults.remind);
    remindDays = storedNumber(value(db, backupReminderDays), defaults.remindDays, 1, 365);
    firstSeen = QDateTime::fromString(value(db, backupsFirstStart).toString(), Qt::ISODate);
}

void BackupSettings::saveChoices(Connection &db) const
{
    using namespace SchoolSettings;
    setValues(db, {{backupsKept, keep},
                   {backupOnClose, onClose},
                   {backupReminder, remind},
                   {backupReminderDays, remindDays},
                   {backupsFirstStart, firstSeen.toString(Qt::ISODate)}});
}

BackupSettings BackupSettings::load(const QString &programFolder, Connection &db)
{
    BackupSettings settings;
    settings.loadFolder(programFolder);
    settings.loadChoices(db);
    return settings;
}

void BackupSettings::save(const QString &programFolder, Connection &db) const
{
    saveFolder(programFolder);
    saveChoices(db);
}

// cleanPath drops a trailing separator, so "D:/kopie/" becomes "D:/kopie"; an empty folder means
// the default folder name inside the program folder.
QString BackupSettings::backupFolder(const QString &programFolder) const
{
    if (!folder.isEmpty())
        return QDir::cleanPath(folder);
    return QDir::cleanPath(QDir(programFolder).filePath(Backup::defaultFolderName));
}

} // namespace Ferolin
