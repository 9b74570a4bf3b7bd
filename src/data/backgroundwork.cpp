/*
 * Runs one caller-supplied database job on a worker thread, through a connection of its own, and
 * brings its result back to this object's thread. start() stops any earlier job, builds a Worker
 * holding the connection template, the job and the current test gate, and raises the generation
 * before the thread runs Worker::run. The worker queues either workerDone or workerFailed through
 * ServerCall::handOver, tagged with that generation. stop() sets the worker's flag, wakes the
 * gate, cancels the link, waits for the thread and raises the generation, so a result already
 * queued is ignored.
 */
#include "backgroundwork.h"

#include "connection.h"
#include "dberror.h"
#include "errortext.h"
#include "servercall.h"
#include "workerconnection.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QThread>
#include <QWaitCondition>

namespace Ferolin {

namespace {

// Thrown inside the worker to leave a work that was stopped.
struct Stopped
{};

// One gate for every BackgroundWork, guarded by gateLock; each start() takes its own copy, so a
// later setGate leaves a worker already made on the old gate.
QMutex gateLock;
std::shared_ptr<BackgroundWork::Gate> currentGate;

// Returns the shared pointer under the lock, so the worker keeps the gate alive even if setGate
// clears it meanwhile.
std::shared_ptr<BackgroundWork::Gate> gate()
{
    const QMutexLocker locker(&gateLock);
    return currentGate;
}

} // namespace

struct BackgroundWork::Gate::Shared
{
    mutable QMutex lock;
    QWaitCondition changed;
    bool open = false;
    int waiting = 0;
};

BackgroundWork::Gate::Gate()
    : m_shared(std::make_shared<Shared>())
{
}

void BackgroundWork::Gate::open()
{
    const QMutexLocker locker(&m_shared->lock);
    m_shared->open = true;
    m_shared->changed.wakeAll();
}

int BackgroundWork::Gate::waiting() const
{
    const QMutexLocker locker(&m_shared->lock);
    return m_shared->waiting;
}

// Waits until the gate opens or stopping is set; the flag is only looked at on wakeups, so a stop
// must also call wake(), as Worker::cancel does. It returns either way and leaves the check of
// stopping to the caller.
void BackgroundWork::Gate::pass(const std::atomic_bool &stopping)
{
    QMutexLocker locker(&m_shared->lock);
    ++m_shared->waiting;
    while (!m_shared->open && !stopping)
        m_shared->changed.wait(&m_shared->lock);
    --m_shared->waiting;
}

void BackgroundWork::Gate::wake()
{
    const QMutexLocker locker(&m_shared->lock);
    m_shared->changed.wakeAll();
}

void BackgroundWork::setGate(const std::shared_ptr<Gate> &gate)
{
    const QMutexLocker locker(&gateLock);
    currentGate = gate;
}

// What the worker thread needs, taken on this object's thread before it
// starts, and what the two threads share while it runs.
struct BackgroundWork::Worker
{
    Worker(const Connection &like, const QString &name)
        : link(like, name)
    {}

    WorkerConnection link;
    Work work;
    // Atomic because cancel() sets it on the owner's thread while run() reads it on the worker's;
    // the Worker is shared by the thread's lambda and m_worker, so it outlives both.
    std::atomic_bool stopping{false};
    std::shared_ptr<Gate> gate;

    void cancel();
    void run(BackgroundWork *owner, quint64 generation);
};

// The flag goes first and then the wake, so a thread woken at the gate already sees the stop; then
// the statement under way is cancelled.
void BackgroundWork::Worker::cancel()
{
    stopping = true;
    if (gate)
        gate->wake();
    link.cancel();
}

void BackgroundWork::Worker::run(BackgroundWork *owner, quint64 generation)
{
    const auto fail = [&](const QString &message) {
        ServerCall::handOver(owner, [owner, generation, message] { owner->workerFailed(generation, message); });
    };
    try {
        if (gate)
            gate->pass(stopping);
        if (stopping)
            throw Stopped{};
        // Made, used and closed on this thread only.
        Connection connection(link.name());
        link.connect(connection);
        const auto forget = qScopeGuard([this] { link.forget(); });
        // A stop while connecting found no attachment to cancel.
        if (stopping)
            throw Stopped{};
        // The work's return value is the hand-over, copied into the queued call and run on the
        // owner's thread by workerDone.
        const std::function<void()> handOver = work(connection, stopping);
        link.forget();
        connection.disconnect();
        // A stop that came during the work drops its result silently, as does one seen in the
        // catches below.
        if (stopping)
            return;
        ServerCall::handOver(owner, [owner, generation, handOver] { owner->workerDone(generation, handOver); });
    } catch (const Stopped &) {
    } catch (const std::exception &error) {
        // A stopped work ends with the engine's "cancelled": nobody's failure.
        if (!stopping)
            fail(errorText(error));
    } catch (...) {
        if (!stopping)
            fail(unknownErrorText);
    }
}

BackgroundWork::BackgroundWork(QObject *parent)
    : QObject(parent)
{
}

BackgroundWork::~BackgroundWork()
{
    stop();
}

// Throws before any thread is made when like is not connected; the worker is named after this
// object, or a fixed name when it has none.
void BackgroundWork::start(const Connection &like, Work work)
{
    stop();
    if (!like.isConnected())
        throw DbError(QStringLiteral("Brak połączenia z bazą danych (%1)").arg(like.objectName()));
    auto worker =
        std::make_shared<Worker>(like, objectName().isEmpty() ? QStringLiteral("backgroundWork") : objectName());
    worker->work = std::move(work);
    worker->gate = gate();

    const quint64 generation = ++m_generation;
    m_worker = worker;
    m_running = true;
    m_thread.reset(QThread::create([this, worker, generation] { worker->run(this, generation); }));
    m_thread->start();
    Q_EMIT started();
}

void BackgroundWork::stop()
{
    if (m_worker)
        m_worker->cancel();
    join();
    m_worker.reset();
    // A result already on its way belongs to the work now stopped.
    ++m_generation;
    m_running = false;
}

void BackgroundWork::join()
{
    if (!m_thread)
        return;
    m_thread->wait();
    m_thread.reset();
}

// The hand-over may call start() or stop() and so move m_generation; the comparisons after it keep
// this call from telling finished or failed for work that is no longer current.
void BackgroundWork::workerDone(quint64 generation, const std::function<void()> &handOver)
{
    if (generation != m_generation)
        return;
    join();
    m_worker.reset();
    m_running = false;
    try {
        if (handOver)
            handOver();
    } catch (const std::exception &error) {
        if (m_generation == generation)
            Q_EMIT failed(errorText(error));
        return;
    }
    // A hand-over that started the next step (or a stop) leaves the telling to it.
    if (m_generation == generation)
        Q_EMIT finished();
}

void BackgroundWork::workerFailed(quint64 generation, const QString &message)
{
    if (generation != m_generation)
        return;
    join();
    m_worker.reset();
    m_running = false;
    Q_EMIT failed(message);
}

} // namespace Ferolin
