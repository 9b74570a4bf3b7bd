#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace Ferolin {

// Tells when the entries of one folder change (a file or folder made,
// removed, renamed or its attributes changed) and when the folder itself goes
// or moves. The folder is named by its path's bytes, so that a folder whose
// name is no valid UTF-8 is watched as itself, not as a folder whose name
// reads the same.
class FolderWatcher : public QObject
{
    Q_OBJECT

public:
    explicit FolderWatcher(QObject *parent = nullptr);
    ~FolderWatcher() override;

    // Watches folder in place of the one watched before; an empty path, or a
    // folder that is not there, watches none.
    void watch(const QByteArray &folder);
    // The folder watched; empty when none is (a folder removed while watched
    // is no longer).
    QByteArray folder() const { return m_folder; }

Q_SIGNALS:
    void changed();

private:
    void readEvents();
    void stopWatching();

    int m_inotify = -1;
    int m_watch = -1;
    QByteArray m_folder;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace Ferolin
