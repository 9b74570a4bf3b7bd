#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace Ferolin {

class Connection;

// Long work with the database run without holding up the window: on a
// worker thread, through a connection of the worker's own to the same
// database, made like the one given (the driver's connections belong to the
// thread that made them). The work returns what is to be done with its
// result on this object's thread (the hand-over), which runs unless the work
// was stopped meanwhile.
//
// Stopping (or destroying this) cancels the statement the engine is busy
// with, waits for the worker and closes its connection: a transaction the
// work had open is rolled back, and nothing is handed over.
class BackgroundWork : public QObject
{
    Q_OBJECT

public:
    // What the worker runs: its connection, and the flag a stop sets, to
    // be looked at between steps of the work's own.
    using Work = std::function<std::function<void()>(Connection &db, const std::atomic_bool &stopping)>;

    explicit BackgroundWork(QObject *parent = nullptr);
    ~BackgroundWork() override;

    // Starts work through a connection made like like (which must be
    // connected); a work under way is stopped first.
    void start(const Connection &like, Work work);
    void stop();
    bool isRunning() const { return m_running; }

    // For tests: while set, every work waits before it connects until the
    // gate opens or the work is stopped.
    class Gate
    {
    public:
        Gate();
        void open();
        int waiting() const;

    private:
        friend class BackgroundWork;
        void pass(const std::atomic_bool &stopping);
        void wake();
        struct Shared;
        std::shared_ptr<Shared> m_shared;
    };
    static void setGate(const std::shared_ptr<Gate> &gate);

Q_SIGNALS:
    void started();
    // The hand-over has run (and started no other work).
    void finished();
    // The work failed with the engine's message (or another failure's).
    void failed(const QString &message);

private:
    struct Worker;
    void workerDone(quint64 generation, const std::function<void()> &handOver);
    void workerFailed(quint64 generation, const QString &message);
    void join();

    bool m_running = false;
    quint64 m_generation = 0;
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<Worker> m_worker;
};

} // namespace Ferolin
