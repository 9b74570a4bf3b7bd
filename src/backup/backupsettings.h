#pragma once

#include <QDateTime>
#include <QString>

namespace Ferolin {

// How backups are made, kept in the installation's "ustawienia-kopii.ini".
struct BackupSettings
{
    QString folder; // empty: "kopie" in the installation
    int keep = 10;
    bool onClose = false;
    bool remind = true;
    int remindDays = 7;
    // When the program first ran with backups: the reminder counts from it
    // until a first backup is made.
    QDateTime firstSeen;

    static BackupSettings load(const QString &programFolder);
    // Throws std::runtime_error when the settings cannot be stored.
    void save(const QString &programFolder) const;

    // The folder backups go to, ending without a separator.
    QString backupFolder(const QString &programFolder) const;
};

} // namespace Ferolin
