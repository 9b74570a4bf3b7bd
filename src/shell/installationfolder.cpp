/*
 * Chooses the folder the program works in and readies a per-user installation there.
 * chooseProgramFolder prefers the program's own folder when isInstallation finds a database or a
 * data folder in it; otherwise it uses the Ferolin folder in the home folder.
 * prepareUserInstallation lays out new data only when needsNewInstallation finds neither database
 * nor a trace from Backup::traceOfData; otherwise it only refreshes the help document.
 */
#include "installationfolder.h"

#include "backup.h"
#include "installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Ferolin {

namespace {

QString withSeparator(const QString &folder)
{
    // A relative path or ".." is resolved first, so "/opt/app/../x/" becomes "/opt/x/". cleanPath
    // drops a trailing slash except on "/", hence the test.
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

bool holdsDatabase(const QDir &dir)
{
    return QFileInfo::exists(dir.filePath(Setup::mainDatabaseFile))
           || QFileInfo::exists(dir.filePath(Setup::planDatabaseFile));
}

QByteArray contentsOf(const QString &file)
{
    QFile f(file);
    // An unreadable file reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The help document is the program's, not the user's: after an upgrade the
// folder gets the new one. Written whole or not at all; a failure keeps the
// old copy, which still helps.
void refreshHelp(const QDir &folder, const QDir &programDir)
{
    const QByteArray current = contentsOf(programDir.filePath(Setup::helpFile));
    // Nothing is written when the program's copy is missing or empty, or when the folder already
    // holds the same bytes.
    if (current.isEmpty() || contentsOf(folder.filePath(Setup::helpFile)) == current)
        return;
    QSaveFile copy(folder.filePath(Setup::helpFile));
    // Committed only after every byte was written; without commit the old file stays.
    if (copy.open(QIODevice::WriteOnly) && copy.write(current) == current.size())
        copy.commit();
}

} // namespace

bool isInstallation(const QString &folder)
{
    const QDir dir(folder);
    if (holdsDatabase(dir))
        return true;
    for (const QString &name : Setup::dataFolders) {
        if (QFileInfo(dir.filePath(name)).isDir())
            return true;
    }
    return false;
}

QString chooseProgramFolder(const QString &programDir, const QString &homeFolder)
{
    if (isInstallation(programDir))
        return withSeparator(programDir);
    return withSeparator(QDir(homeFolder).filePath(userInstallationName));
}

bool needsNewInstallation(const QString &folder)
{
    // Either database alone is enough to keep the folder from being treated as new.
    return !holdsDatabase(QDir(folder)) && Backup::traceOfData(folder).isEmpty();
}

bool prepareUserInstallation(const QString &folder, const QString &programDir)
{
    if (!needsNewInstallation(folder)) {
        refreshHelp(QDir(folder), QDir(programDir));
        return false;
    }
    Setup::installData(folder, programDir);
    return true;
}

} // namespace Ferolin
