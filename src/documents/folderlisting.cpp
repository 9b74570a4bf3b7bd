#include "folderlisting.h"

#include <QCollator>
#include <QDir>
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
bool forEachEntry(const QByteArray &folder, const std::atomic_bool *stop, Visit visit)
{
    DIR *dir = ::opendir(folder.constData());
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

// Sorts entries by their shown names, made into keys once per name: a
// folder of a hundred thousand documents would otherwise compare its names
// through the collator millions of times. Names equal but for case, or shown
// alike, keep one fixed order: by the text, then by the bytes on the disk.
template<typename Entry, typename Shown, typename Bytes>
void sortByShownName(QList<Entry> &entries, Shown shown, Bytes bytes)
{
    const QCollator collator = documentCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(entries.size()));
    for (const Entry &entry : std::as_const(entries))
        keys.push_back(collator.sortKey(shown(entry)));
    std::vector<qsizetype> order(size_t(entries.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byKey = keys[size_t(a)].compare(keys[size_t(b)]);
        if (byKey != 0)
            return byKey < 0;
        if (shown(entries[a]) != shown(entries[b]))
            return shown(entries[a]) < shown(entries[b]);
        return bytes(entries[a]) < bytes(entries[b]);
    });
    QList<Entry> sorted;
    sorted.reserve(entries.size());
    for (const qsizetype index : order)
        sorted.append(std::move(entries[index]));
    entries = std::move(sorted);
}

} // namespace

FolderListing listDocuments(const QByteArray &folder, const std::atomic_bool &stop)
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

    sortByShownName(listing.documents, [](const DocumentEntry &entry) -> const QString & { return entry.name; },
                     [](const DocumentEntry &entry) -> const QByteArray & { return entry.fileName; });
    return listing;
}

QList<QByteArray> subFoldersIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    forEachEntry(folder, nullptr, [&](int, const char *fileName, unsigned char type) {
        if (type == DT_DIR)
            names.append(QByteArray(fileName));
    });
    QList<std::pair<QString, QByteArray>> named;
    named.reserve(names.size());
    for (const QByteArray &name : std::as_const(names))
        named.append({shownName(name), name});
    sortByShownName(named, [](const auto &folderName) -> const QString & { return folderName.first; },
                    [](const auto &folderName) -> const QByteArray & { return folderName.second; });
    names.clear();
    for (const auto &folderName : std::as_const(named))
        names.append(folderName.second);
    return names;
}

QByteArray absoluteFolderPath(const QByteArray &path)
{
    const QByteArray whole = path.startsWith('/') ? path : QFile::encodeName(QDir::currentPath()) + '/' + path;
    QList<QByteArray> steps;
    for (const QByteArray &step : whole.split('/')) {
        if (step.isEmpty() || step == ".")
            continue;
        if (step == "..") {
            if (!steps.isEmpty())
                steps.removeLast();
            continue;
        }
        steps.append(step);
    }
    return '/' + steps.join('/');
}

QByteArray parentFolderPath(const QByteArray &path)
{
    const QByteArray absolute = absoluteFolderPath(path);
    const qsizetype last = absolute.lastIndexOf('/');
    return last <= 0 ? QByteArray("/") : absolute.left(last);
}

QByteArray lastName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

bool isFolder(const QByteArray &path)
{
    struct stat status;
    return !path.isEmpty() && ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

QString shownName(const QByteArray &name)
{
    return QFile::decodeName(name);
}

QString escapedName(const QByteArray &name)
{
    if (name.isValidUtf8())
        return {};
    // The characters that are text as such, each stray byte as \xFF.
    QString escaped;
    for (qsizetype at = 0; at < name.size();) {
        qsizetype length = 1;
        while (length <= 4 && at + length <= name.size() && !QByteArrayView(name).sliced(at, length).isValidUtf8())
            ++length;
        if (length <= 4 && at + length <= name.size()) {
            escaped += QString::fromUtf8(name.sliced(at, length));
            at += length;
        } else {
            escaped += QStringLiteral("\\x") + QString::number(uchar(name.at(at++)), 16).toUpper().rightJustified(2, u'0');
        }
    }
    return escaped;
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
