#include "schoolsettings.h"

#include "connection.h"
#include "schemarights.h"
#include "transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSqlQuery>

namespace Ferolin::SchoolSettings {

namespace {

const QString upsert = QStringLiteral("update or insert into ustawienia (klucz, wartosc) values (?, ?) matching (klucz)");

// A value as the settings table keeps it: a flag as "true" or "false".
QString settingText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

struct FormerKey
{
    const char *file;
    const char *iniKey;
    const QString &key;
};

// Where earlier versions kept what the table holds now. The backup folder
// ("folder" in the backup file) names a place on one computer's disks and
// stays in its file.
const FormerKey formerKeys[] = {
    {"ustawienia-biblioteki.ini", "okresWypozyczeniaDni", loanPeriodDays},
    {"ustawienia-kopii.ini", "przechowuj", backupsKept},
    {"ustawienia-kopii.ini", "przyZamykaniu", backupOnClose},
    {"ustawienia-kopii.ini", "przypominaj", backupReminder},
    {"ustawienia-kopii.ini", "przypominajPoDniach", backupReminderDays},
    {"ustawienia-kopii.ini", "pierwszeUruchomienie", backupsFirstStart},
};

} // namespace

QVariant value(Connection &db, const QString &key)
{
    QVariant found;
    db.run(QStringLiteral("select wartosc from ustawienia where klucz = ?"), {key}, [&](QSqlQuery &query) {
        if (query.next())
            found = query.value(0).isNull() ? QVariant() : QVariant(query.value(0).toString());
    });
    return found;
}

void setValues(Connection &db, const QList<std::pair<QString, QVariant>> &values)
{
    Transaction transaction(&db);
    for (const auto &[key, value] : values) {
        // The library's own settings, which roles that may not write the
        // table set too, go through the procedure that has the right.
        if (key.startsWith(Schema::librarySettingsKeyPrefix))
            db.execute(QStringLiteral("execute procedure %1 (?, ?)").arg(Schema::librarySettingProcedure),
                       {key, settingText(value)});
        else
            db.execute(upsert, {key, settingText(value)});
    }
    transaction.commit();
}

void moveFormerSettingsFiles(Connection &db, const QString &folder)
{
    for (const FormerKey &former : formerKeys) {
        const QString file = QDir(folder).filePath(QString::fromLatin1(former.file));
        if (!QFileInfo::exists(file))
            continue;
        const QSettings ini(file, QSettings::IniFormat);
        const QString iniKey = QString::fromLatin1(former.iniKey);
        if (!ini.contains(iniKey))
            continue;
        const QString text = ini.value(iniKey).toString();
        // A value the table holds already wins over a file's.
        if (!value(db, former.key).isValid())
            db.execute(QStringLiteral("insert into ustawienia (klucz, wartosc) values (?, ?)"), {former.key, text});
    }
}

} // namespace Ferolin::SchoolSettings
