#include "serverwatch.h"

#include "firebirdtools.h"
#include "serverprobe.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace Ferolin {

namespace {

qint64 now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Watched
{
    QString host;
    int port = 0;
    bool cut = false;
};

using Server = std::pair<QString, int>;

class Watch
{
public:
    ~Watch()
    {
        {
            const std::lock_guard locked(lock);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void start()
    {
        const std::lock_guard locked(lock);
        if (thread.joinable())
            return;
        lastBeat = now();
        thread = std::thread([this] { watch(); });
    }

    // Closes the client's end of the attachments to the silent servers;
    // under the lock.
    void cut(const std::set<Server> &silent)
    {
        for (auto &[handle, watched] : attachments) {
            if (watched.cut || !silent.count({watched.host, watched.port}))
                continue;
            watched.cut = true;
            Firebird::abortAttachment(handle);
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::map<quint64, Watched> attachments;
    int calls = 0;
    bool stopping = false;
    std::thread thread;
    std::atomic<qint64> lastBeat = 0;
    std::atomic_int stalledAfter = 2000;
    std::atomic_int answerWait = serverAnswerWait;
    std::atomic_int answers = 0;

private:
    // The servers of the attachments not cut yet, when the window's thread
    // has stayed away long enough and no call of its own is under way.
    std::set<Server> serversToAsk(qint64 beat) const
    {
        std::set<Server> servers;
        if (calls > 0 || now() - beat < stalledAfter)
            return servers;
        for (const auto &[handle, watched] : attachments) {
            if (!watched.cut)
                servers.insert({watched.host, watched.port});
        }
        return servers;
    }

    void watch()
    {
        std::unique_lock locked(lock);
        qint64 askedAt = 0;
        while (!stopping) {
            wake.wait_for(locked, std::chrono::milliseconds(200));
            const qint64 beat = lastBeat;
            // A slow query the server is working on is looked at again
            // only after a while: one question per pause, not a stream.
            if (stopping || now() - askedAt < stalledAfter)
                continue;
            const std::set<Server> servers = serversToAsk(beat);
            if (servers.empty())
                continue;
            askedAt = now();
            std::set<Server> silent;
            locked.unlock();
            for (const Server &server : servers) {
                if (ServerProbe::askHere(server.first, server.second, answerWait) == ServerProbe::Reply::Answers)
                    ++answers;
                else
                    silent.insert(server);
            }
            locked.lock();
            // The window's thread came back, or began a call with a way out
            // of its own, while the servers were asked: nothing waits to be
            // cut free any more.
            if (silent.empty() || lastBeat != beat || calls > 0)
                continue;
            cut(silent);
        }
    }
};

Watch &watch()
{
    static Watch theWatch;
    return theWatch;
}

} // namespace

void ServerWatch::start()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return;
    static QPointer<QTimer> beat;
    if (beat)
        return;
    // The window's thread says it is back in its event loop, a few times
    // within each pause the watch allows it.
    beat = new QTimer(application);
    beat->setObjectName(QStringLiteral("serverWatchBeat"));
    beat->setInterval(std::max(50, watch().stalledAfter / 4));
    QObject::connect(beat, &QTimer::timeout, [] { watch().lastBeat = now(); });
    beat->start();
    watch().start();
}

void ServerWatch::setTimes(int stalledAfter, int answerWait)
{
    watch().stalledAfter = stalledAfter;
    watch().answerWait = answerWait;
}

int ServerWatch::stalledAfter()
{
    return watch().stalledAfter;
}

int ServerWatch::answerWait()
{
    return watch().answerWait;
}

void ServerWatch::attached(quint64 attachment, const QString &host, int port)
{
    if (attachment == 0)
        return;
    const std::lock_guard locked(watch().lock);
    watch().attachments[attachment] = {host, port, false};
}

void ServerWatch::detached(quint64 attachment)
{
    const std::lock_guard locked(watch().lock);
    watch().attachments.erase(attachment);
}

void ServerWatch::cutServer(const QString &host, int port)
{
    const std::lock_guard locked(watch().lock);
    if (watch().calls == 0)
        watch().cut({{host, port}});
}

bool ServerWatch::wasCut(quint64 attachment)
{
    const std::lock_guard locked(watch().lock);
    const auto found = watch().attachments.find(attachment);
    return found != watch().attachments.end() && found->second.cut;
}

int ServerWatch::answersSeen()
{
    return watch().answers;
}

void ServerWatch::callBegins()
{
    const std::lock_guard locked(watch().lock);
    ++watch().calls;
}

void ServerWatch::callEnds()
{
    {
        const std::lock_guard locked(watch().lock);
        --watch().calls;
    }
    // The call's own waiting kept the window's thread going.
    watch().lastBeat = now();
}

} // namespace Ferolin
