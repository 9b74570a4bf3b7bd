#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

namespace Ferolin {

// One document of a folder as the lists keep it: the name as the disk holds
// it (any bytes, valid UTF-8 or not) for opening it, the name as shown, with
// replacement characters where the bytes are no text, and the icon names of
// its type.
struct DocumentEntry
{
    QByteArray fileName;
    QString name;
    QString iconName;
    QString genericIconName;
};

struct FolderListing
{
    bool found = false; // false: the folder is not there (any more)
    QList<DocumentEntry> documents; // in the order the lists show them
};

// Folders are named by their paths' bytes as the disk holds them: a name
// that is no valid UTF-8 does not survive a QString, and two folders whose
// names read as the same text would be taken for one another.

// The path made absolute (against the current directory) and clean: no
// "." or ".." steps, no doubled or trailing separator.
QByteArray absoluteFolderPath(const QByteArray &path);
// The folder holding path ("/" for "/" itself).
QByteArray parentFolderPath(const QByteArray &path);
// The last step of a path: a folder's own name.
QByteArray lastName(const QByteArray &path);
// Whether path is a folder (or a link to one).
bool isFolder(const QByteArray &path);

// A path or a name as the user reads it: bytes that are no text show as
// replacement characters, as the desktop shows them.
QString shownName(const QByteArray &name);
// A name with each byte that is no text written out as \xFF: tells apart
// names that read alike; empty for a name that is valid text.
QString escapedName(const QByteArray &name);

// The ordinary, non-hidden files of a folder (a link to one included),
// sorted by name without regard to case, Polish letters in their places.
// Reads the folder once, without a look at each file where the disk tells its
// type, so that it can run on a worker thread over a folder of any size;
// stop ends it early (with what was read by then).
FolderListing listDocuments(const QByteArray &folder, const std::atomic_bool &stop);

// The names of a folder's sub-folders as the disk holds them, hidden ones
// left out, in the same order as the documents.
QList<QByteArray> subFoldersIn(const QByteArray &folder);

// Sorts names as the document views show them: by name without regard to
// case, Polish letters in their alphabetical places.
void sortNames(QStringList &names);

} // namespace Ferolin
