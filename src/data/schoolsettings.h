#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace Ferolin {

class Connection;

// Settings that belong to the school rather than to one computer (the loan
// period, how backups are kept and when the user is reminded), kept in the
// main database's table USTAWIENIA as key and text, so that every computer of
// a server installation works by the same ones and a backup holds them.
// Settings of one computer (the layout of its windows, the due panel shown,
// where its backups go) stay in the installation folder's .ini files.
//
// Earlier versions kept the school's settings in .ini files as well; an
// upgrade step moved them into the table (moveFormerSettingsFiles), and from
// then on the table alone is read.
namespace SchoolSettings {

inline const QString loanPeriodDays = QStringLiteral("biblioteka/okres_wypozyczenia_dni");
inline const QString nextInventoryNumber = QStringLiteral("biblioteka/nastepny_numer_inwentarzowy");
inline const QString loanLimit = QStringLiteral("biblioteka/limit_ksiazek_ucznia");
inline const QString backupsKept = QStringLiteral("kopie/przechowuj");
inline const QString backupOnClose = QStringLiteral("kopie/przy_zamykaniu");
inline const QString backupReminder = QStringLiteral("kopie/przypominaj");
inline const QString backupReminderDays = QStringLiteral("kopie/przypominaj_po_dniach");
inline const QString backupsFirstStart = QStringLiteral("kopie/pierwsze_uruchomienie");

// The stored text of key; an invalid QVariant when the school has not set
// it. Throws DbError.
QVariant value(Connection &db, const QString &key);

// Stores every value (as text; a bool as "true" or "false") in one
// transaction: all of them or none. The library's keys ("biblioteka/...")
// every role may set; the others only a role that may write the table (the
// head). Throws DbError.
void setValues(Connection &db, const QList<std::pair<QString, QVariant>> &values);

// The upgrade step's work: the values the former files of the installation
// in folder hold ("ustawienia-biblioteki.ini", "ustawienia-kopii.ini"),
// each written under its key unless the table holds the key already. The
// files are left as they were and never read again.
void moveFormerSettingsFiles(Connection &db, const QString &folder);

} // namespace SchoolSettings
} // namespace Ferolin
