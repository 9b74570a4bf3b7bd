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

// The ordinary, non-hidden files of a folder (a link to one included),
// sorted by name without regard to case, Polish letters in their places.
// Reads the folder once, without a look at each file where the disk tells its
// type, so that it can run on a worker thread over a folder of any size;
// stop ends it early (with what was read by then).
FolderListing listDocuments(const QString &folder, const std::atomic_bool &stop);

// The sub-folders of a folder, hidden ones left out, in the same order.
QStringList subFoldersIn(const QString &folder);

// Sorts names as the document views show them: by name without regard to
// case, Polish letters in their alphabetical places.
void sortNames(QStringList &names);

} // namespace Ferolin
