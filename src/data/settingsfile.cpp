/*
 * Writes the given key and value pairs into an INI file through QSettings, first removing one
 * group when replacedGroup is not empty. It then syncs and checks the status, turning any failure
 * into a std::runtime_error whose message names the file with native separators.
 */
#include "settingsfile.h"

#include <QDir>
#include <QSettings>

#include <stdexcept>

namespace Ferolin {

void writeSettings(const QString &file, const QList<std::pair<QString, QVariant>> &values,
                   const QString &replacedGroup)
{
    QSettings ini(file, QSettings::IniFormat);
    if (!replacedGroup.isEmpty())
        ini.remove(replacedGroup);
    for (const auto &[key, value] : values)
        ini.setValue(key, value);
    // sync() pushes the values to the disk now, so status() describes this write and not only the
    // earlier read of the file.
    ini.sync();
    if (ini.status() == QSettings::NoError)
        return;
    const QString name = QDir::toNativeSeparators(file);
    // An access error gets its own message; every other failing status is reported as a file of
    // the wrong form.
    const QString reason = ini.status() == QSettings::AccessError
        ? QStringLiteral("Nie można zapisać ustawień w pliku „%1”: brak prawa zapisu do pliku lub do jego folderu. "
                         "Zmiana nie zostanie zapamiętana.")
        : QStringLiteral("Nie można zapisać ustawień w pliku „%1”: plik ma niewłaściwą postać. "
                         "Zmiana mogła nie zostać zapamiętana.");
    throw std::runtime_error(reason.arg(name).toStdString());
}

} // namespace Ferolin
