/*
 * Takes the group's and others' rights from files and folders with lstat and chmod, and clears
 * them from the umask for files made later. makePrivate handles one entry and counts it only when
 * it had such bits to take, so an already private tree counts 0. walk recurses without following
 * links. makeInstallationPrivate walks the largeFolders only when the first pass changed
 * something.
 */
#include "privatefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

namespace Ferolin::PrivateFiles {

namespace {

constexpr mode_t othersRights = S_IRWXG | S_IRWXO;

// Walks folder's entries; a folder named in skipped is changed itself but
// not walked into.
int walk(const QString &folder, const QStringList &skipped)
{
    int changed = 0;
    const QDir top(folder);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QString path = entries.next();
        changed += makePrivate(path) ? 1 : 0;
        const QFileInfo info = entries.fileInfo();
        // relativeFilePath from top of a direct child is its bare name, so only top-level entries
        // can match skipped.
        if (info.isDir() && !info.isSymLink() && !skipped.contains(top.relativeFilePath(path)))
            changed += walk(path, {});
    }
    return changed;
}

} // namespace

void restrictNewFiles()
{
    ::umask(S_IRWXG | S_IRWXO);
}

bool makePrivate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (::lstat(name.constData(), &status) != 0 || S_ISLNK(status.st_mode) || (status.st_mode & othersRights) == 0)
        return false;
    // Owner and special bits stay, e.g. 0664 becomes 0600 and 0755 becomes 0700.
    return ::chmod(name.constData(), status.st_mode & 07777 & ~othersRights) == 0;
}

int makeTreePrivate(const QString &folder)
{
    return (makePrivate(folder) ? 1 : 0) + walk(folder, {});
}

int makeInstallationPrivate(const QString &folder, const QStringList &largeFolders)
{
    int changed = (makePrivate(folder) ? 1 : 0) + walk(folder, largeFolders);
    if (changed > 0) {
        for (const QString &name : largeFolders) {
            const QString path = QDir(folder).filePath(name);
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                changed += walk(path, {});
        }
    }
    return changed;
}

} // namespace Ferolin::PrivateFiles
