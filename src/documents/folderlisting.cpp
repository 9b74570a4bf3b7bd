#include "folderlisting.h"

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <QMimeDatabase>

#include <algorithm>
#include <cerrno>
#include <numeric>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ferolin {

namespace {

QCollator documentCollator()
{
    QCollator collator(QLocale(QLocale::Polish, QLocale::Poland));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Walks a folder's entries as the disk gives them, with the file's mode
// asked for only where the entry does not tell its type.
template<typename Visit>
bool forEachEntry(const QString &folder, const std::atomic_bool *stop, Visit visit)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return errno != ENOENT && errno != ENOTDIR; // unreadable is still there
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (stop && *stop)
            break;
        if (entry->d_name[0] == '.')
            continue; // hidden, and the folder itself and its parent
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat status;
            if (::fstatat(fd, entry->d_name, &status, 0) != 0)
                continue; // a link to nothing
            type = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        visit(fd, entry->d_name, type);
    }
    ::closedir(dir);
    return true;
}

// The type of a file by its name, else by its first bytes, read through the
// folder's own descriptor so that any name reaches the right file.
QMimeType typeOf(const QMimeDatabase &types, int folderFd, const char *fileName, const QString &name)
{
    const QMimeType byName = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!byName.isDefault())
        return byName;
    const int fd = ::openat(folderFd, fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return byName;
    QByteArray head(2048, Qt::Uninitialized);
    const ssize_t read = ::read(fd, head.data(), size_t(head.size()));
    ::close(fd);
    head.resize(read > 0 ? qsizetype(read) : 0);
    return types.mimeTypeForFileNameAndData(name, head);
}

} // namespace

FolderListing listDocuments(const QString &folder, const std::atomic_bool &stop)
{
    FolderListing listing;
    const QMimeDatabase types;
    listing.found = forEachEntry(folder, &stop, [&](int fd, const char *fileName, unsigned char type) {
        if (type != DT_REG)
            return;
        DocumentEntry entry;
        entry.fileName = QByteArray(fileName);
        entry.name = QFile::decodeName(entry.fileName);
        const QMimeType mimeType = typeOf(types, fd, fileName, entry.name);
        entry.iconName = mimeType.iconName();
        entry.genericIconName = mimeType.genericIconName();
        listing.documents.append(std::move(entry));
    });

    // Sorted by keys made once per name: a folder of a hundred thousand
    // documents would otherwise compare its names through the collator
    // millions of times.
    QList<DocumentEntry> &documents = listing.documents;
    const QCollator collator = documentCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(documents.size()));
    for (const DocumentEntry &entry : std::as_const(documents))
        keys.push_back(collator.sortKey(entry.name));
    std::vector<qsizetype> order(size_t(documents.size()));
    std::iota(order.begin(), order.end(), 0);
    // Names equal but for case, or shown alike, keep one fixed order.
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byKey = keys[size_t(a)].compare(keys[size_t(b)]);
        if (byKey != 0)
            return byKey < 0;
        if (documents[a].name != documents[b].name)
            return documents[a].name < documents[b].name;
        return documents[a].fileName < documents[b].fileName;
    });
    QList<DocumentEntry> sorted;
    sorted.reserve(documents.size());
    for (const qsizetype index : order)
        sorted.append(std::move(documents[index]));
    documents = std::move(sorted);
    return listing;
}

QStringList subFoldersIn(const QString &folder)
{
    QStringList names;
    forEachEntry(folder, nullptr, [&](int, const char *fileName, unsigned char type) {
        if (type == DT_DIR)
            names.append(QFile::decodeName(fileName));
    });
    sortNames(names);
    return names;
}

void sortNames(QStringList &names)
{
    const QCollator collator = documentCollator();
    // Names equal but for case keep one fixed order between them.
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
}

} // namespace Ferolin
