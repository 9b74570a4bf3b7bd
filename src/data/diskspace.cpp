#include "diskspace.h"

#include "countedtext.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>

#include <ibase.h>

#include <cerrno>

namespace Ferolin::DiskSpace {

namespace {

// The engine asks for room a few pages at a time; below this much left, a
// write it could not do is taken for a full disk.
constexpr qint64 engineGrowth = 1 << 20;

QString existingFolder(const QString &path)
{
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    while (!info.exists() && !info.isRoot() && info.filePath() != info.path())
        info = QFileInfo(info.path());
    return info.isDir() ? info.filePath() : info.path();
}

// The engine's words for a failed write of a file, naming it, where its
// codes did not come through (Qt's driver passes its text alone).
QString fileOfFailedWrite(const QString &engineMessage)
{
    // The name in quotes, or bare up to the end of its line or the next
    // message ("… file /x.gdb - Invalid argument", as Qt's driver joins them).
    static const QRegularExpression failedWrite(
        QStringLiteral("I/?O error (?:during \"write\" operation for|writing) file "
                       "(?:\"([^\"]+)\"|(.+?)(?: - |\n|$))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = failedWrite.match(engineMessage);
    return (match.hasCaptured(1) ? match.captured(1) : match.captured(2)).trimmed();
}

} // namespace

bool isFullError(int osError)
{
    return osError == ENOSPC || osError == EDQUOT;
}

qint64 freeBytes(const QString &path)
{
    const QStorageInfo disk(existingFolder(path));
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

bool isShortOfRoom(const QString &path, qint64 needed)
{
    if (needed <= 0)
        return false;
    const qint64 left = freeBytes(path);
    return left >= 0 && left < needed;
}

QString sizeText(qint64 bytes)
{
    if (bytes < 1000)
        return countedText(qMax<qint64>(bytes, 0), QStringLiteral("bajt"), QStringLiteral("bajty"),
                           QStringLiteral("bajtów"));
    return QLocale(QLocale::Polish, QLocale::Poland).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString fullMessage(const QString &path, qint64 needed)
{
    const QString folder = QDir::toNativeSeparators(existingFolder(path));
    const qint64 left = freeBytes(path);
    QString message = QStringLiteral("Na dysku z folderem „%1” zabrakło miejsca.").arg(folder);
    if (needed > 0) {
        message += QStringLiteral(" Potrzeba około %1").arg(sizeText(needed));
        if (left >= 0)
            message += QStringLiteral(", wolne %1").arg(sizeText(left));
        return message + QStringLiteral(". Zwolnij miejsce na dysku i spróbuj ponownie.");
    }
    if (left >= 0)
        message += QStringLiteral(" Wolne: %1.").arg(sizeText(left));
    return message + QStringLiteral(" Zwolnij miejsce na dysku (usuń lub przenieś niepotrzebne pliki, opróżnij kosz) "
                                    "i spróbuj ponownie.");
}

QString writeFailure(const QString &path, qint64 needed, int osError)
{
    const QString failed = QStringLiteral("Nie można zapisać pliku „%1”").arg(QDir::toNativeSeparators(path));
    if (isFullError(osError) || isShortOfRoom(path, needed))
        return failed + QStringLiteral(". ") + fullMessage(path, needed);
    return failed + QStringLiteral(" (nośnik niedostępny albo tylko do odczytu).");
}

QString engineFullDiskMessage(const EngineStatus &status, const QString &engineMessage)
{
    const QString file = fileOfFailedWrite(engineMessage);
    const bool failedWrite = status.has(isc_io_write_err) || !file.isEmpty();
    if (!isFullError(status.osError) && !failedWrite)
        return {};
    if (file.isEmpty())
        return isFullError(status.osError) ? QStringLiteral("Na dysku zabrakło miejsca. Zwolnij miejsce na dysku i "
                                                            "spróbuj ponownie.")
                                           : QString();
    const qint64 left = freeBytes(file);
    if (!isFullError(status.osError) && (left < 0 || left >= engineGrowth))
        return {};
    return fullMessage(file, 0);
}

} // namespace Ferolin::DiskSpace
