/*
 * Watches one folder through an inotify descriptor opened once per watcher. watch swaps the single
 * watch, and a socket notifier calls readEvents whenever the descriptor has events waiting.
 * readEvents drains them all and emits changed at most once per wake-up. m_watch and m_folder are
 * shared by watch, stopWatching and readEvents; a moved or removed folder clears both, so folder()
 * turns empty.
 */
#include "folderwatcher.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

namespace Ferolin {

FolderWatcher::FolderWatcher(QObject *parent)
    : QObject(parent)
    , m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_inotify < 0)
        return; // out of watches: the folder shows as read, without updates
    m_notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
}

FolderWatcher::~FolderWatcher()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
}

void FolderWatcher::watch(const QByteArray &folder)
{
    // The previous watch is dropped first, so if the add below fails, none is watched and folder()
    // is empty.
    stopWatching();
    if (m_inotify < 0 || folder.isEmpty())
        return;
    // IN_ONLYDIR makes the add fail for a path that is not a folder.
    constexpr uint32_t changes = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
                                 | IN_MOVE_SELF | IN_ONLYDIR;
    m_watch = ::inotify_add_watch(m_inotify, folder.constData(), changes);
    if (m_watch >= 0)
        m_folder = folder;
}

void FolderWatcher::stopWatching()
{
    if (m_watch >= 0)
        ::inotify_rm_watch(m_inotify, m_watch);
    m_watch = -1;
    m_folder.clear();
}

void FolderWatcher::readEvents()
{
    // Room for sixteen events with names of up to 256 bytes; the loop reads until the non-blocking
    // descriptor returns nothing more.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + 256)];
    bool changedNow = false;
    for (;;) {
        const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Each record is the fixed header followed by len bytes of name, so the step lands on
            // the next one.
            at += ssize_t(sizeof(inotify_event) + event->len);
            // Events of a folder watched before are left.
            if (event->wd != m_watch)
                continue;
            changedNow = true;
            // Removed (or its disk unmounted), the system has dropped the
            // watch; moved, its path names it no more.
            if (event->mask & IN_MOVE_SELF) {
                stopWatching();
            } else if (event->mask & IN_IGNORED) {
                // The system has already dropped this watch, so only the fields are cleared,
                // without inotify_rm_watch.
                m_watch = -1;
                m_folder.clear();
            }
        }
    }
    // One signal for the whole batch.
    if (changedNow)
        emit changed();
}

} // namespace Ferolin
