#include "databasefileerror.h"

#include <QDir>
#include <QFileInfo>

namespace Ferolin {

namespace {

bool mentions(const QString &message, std::initializer_list<const char *> phrases)
{
    for (const char *phrase : phrases) {
        if (message.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString databaseFileError(const QString &file, const QString &engineMessage)
{
    const QString name = QStringLiteral("„%1”").arg(QDir::toNativeSeparators(file));
    const QFileInfo info(file);
    QString sentence;
    if (!info.exists()) {
        sentence = QStringLiteral("Brak pliku bazy danych %1. Bez niego programu nie można używać: "
                                  "przywróć ten plik z kopii zapasowej do katalogu programu.")
                       .arg(name);
    } else if (mentions(engineMessage, {"permission", "read-only", "read only", "readonly"})) {
        sentence = QStringLiteral("Plik bazy danych %1 jest tylko do odczytu albo program nie ma prawa go "
                                  "zapisywać. Nadaj mu prawo zapisu albo przywróć go z kopii zapasowej.")
                       .arg(name);
    } else if (mentions(engineMessage, {"not a valid database", "file size is less than expected",
                                        "unsupported on-disk structure", "corrupt", "wrong page type",
                                        "database file appears"})) {
        sentence = QStringLiteral("Plik bazy danych %1 jest uszkodzony albo nie jest bazą danych programu. "
                                  "Przywróć go z kopii zapasowej.")
                       .arg(name);
    } else {
        sentence = QStringLiteral("Nie można otworzyć pliku bazy danych %1. Jeśli plik jest uszkodzony, "
                                  "przywróć go z kopii zapasowej.")
                       .arg(name);
    }
    return sentence + QStringLiteral("\n\nKomunikat bazy danych: ") + engineMessage;
}

} // namespace Ferolin
