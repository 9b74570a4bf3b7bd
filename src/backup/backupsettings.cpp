#include "backupsettings.h"

#include "backup.h"
#include "settingsfile.h"

#include <QDir>
#include <QSettings>

namespace Ferolin {

namespace {

QString settingsFile(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("ustawienia-kopii.ini"));
}

} // namespace

BackupSettings BackupSettings::load(const QString &programFolder)
{
    const QSettings ini(settingsFile(programFolder), QSettings::IniFormat);
    BackupSettings settings;
    settings.folder = ini.value(QStringLiteral("folder")).toString();
    settings.keep = qBound(1, ini.value(QStringLiteral("przechowuj"), settings.keep).toInt(), 999);
    settings.onClose = ini.value(QStringLiteral("przyZamykaniu"), settings.onClose).toBool();
    settings.remind = ini.value(QStringLiteral("przypominaj"), settings.remind).toBool();
    settings.remindDays = qBound(1, ini.value(QStringLiteral("przypominajPoDniach"), settings.remindDays).toInt(), 365);
    settings.firstSeen = QDateTime::fromString(ini.value(QStringLiteral("pierwszeUruchomienie")).toString(), Qt::ISODate);
    return settings;
}

void BackupSettings::save(const QString &programFolder) const
{
    writeSettings(settingsFile(programFolder), {{QStringLiteral("folder"), folder},
                                                {QStringLiteral("przechowuj"), keep},
                                                {QStringLiteral("przyZamykaniu"), onClose},
                                                {QStringLiteral("przypominaj"), remind},
                                                {QStringLiteral("przypominajPoDniach"), remindDays},
                                                {QStringLiteral("pierwszeUruchomienie"), firstSeen.toString(Qt::ISODate)}});
}

QString BackupSettings::backupFolder(const QString &programFolder) const
{
    if (!folder.isEmpty())
        return QDir::cleanPath(folder);
    return QDir::cleanPath(QDir(programFolder).filePath(Backup::defaultFolderName));
}

} // namespace Ferolin
