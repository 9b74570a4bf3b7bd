#pragma once

#include <QDateTime>
#include <QString>

namespace Ferolin {

class Connection;

// How backups are made. Where they go is a place on this computer's disks,
// kept in the installation's "ustawienia-kopii.ini"; the rest are the
// school's choices, kept in the database (SchoolSettings).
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

    // The folder alone, from this computer's file: it is needed before the
    // databases are open.
    void loadFolder(const QString &programFolder);
    // Throws std::runtime_error when the file cannot be written.
    void saveFolder(const QString &programFolder) const;

    // The school's choices. Throw DbError.
    void loadChoices(Connection &db);
    void saveChoices(Connection &db) const;

    // Both, for a whole installation.
    static BackupSettings load(const QString &programFolder, Connection &db);
    void save(const QString &programFolder, Connection &db) const;

    // The folder backups go to, ending without a separator.
    QString backupFolder(const QString &programFolder) const;
};

} // namespace Ferolin
