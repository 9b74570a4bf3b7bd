#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QThread;

namespace Ferolin {

class DataSet;

// Opens a large dataset without holding up the window: its rows are read on a
// worker thread, through a connection of the worker's own to the same
// database (the driver's connections belong to the thread that made them),
// and handed to the dataset on its own thread in one piece, where it opens
// with them as open() would (DataSet::openWith). Until then the dataset stays
// closed, and what needs its rows waits for them (whenReady).
//
// Idle (never started, or stopped) -> Reading -> Ready or Failed; a failed
// read can be started again. Stopping (or destroying this) ends the worker,
// waits for it and closes its connection: nothing is handed over afterwards.
class BackgroundRead : public QObject
{
    Q_OBJECT

public:
    enum class State { Idle, Reading, Ready, Failed };
    Q_ENUM(State)

    explicit BackgroundRead(DataSet *dataSet, QObject *parent = nullptr);
    ~BackgroundRead() override;

    DataSet *dataSet() const { return m_dataSet; }

    // Reads the dataset's statement in force, with its parameters, through
    // a new connection made like the dataset's own (which must be
    // connected). A read under way is stopped first.
    void start();
    void stop();

    State state() const { return m_state; }
    bool isReading() const { return m_state == State::Reading; }
    // How much of the rows is in, 0 to 100 (100 only once handed over),
    // against an estimate of how many there are: the count of this read's
    // last rows, else the primary key's statistics in the file. Never told
    // lower than before within one read, whatever the estimate.
    int percent() const { return m_percent; }
    // The percent shown with rowsIn rows in of some estimate (0: none):
    // rising with rowsIn, below 100 however far the estimate is out.
    static int estimatedPercent(qint64 rowsIn, qint64 estimate);
    // The engine's message of the last failure.
    QString failure() const { return m_failure; }

    // Runs action once the rows are in the dataset: now, unless a read is
    // under way. Waiting actions run in the order given; those given the
    // same non-empty key wait as one, the last given replacing the earlier
    // and taking its place in the order (a search typed key by key runs
    // once, with the text as it stands, after what was asked before its
    // last key). Actions must not throw. Waiting actions are
    // dropped when the read fails (failed() tells of it once) or is stopped,
    // and when their context goes. After a failure, until a new start,
    // actions are dropped too: there are no rows for them.
    void whenReady(QObject *context, std::function<void()> action, const QString &key = {});

    // A change to the dataset's table that the worker's snapshot may have
    // missed: once handed over, the rows are read again (DataSet::refresh).
    void readAgainWhenDone();

    // For tests: while a gate is set, every read it holds waits at it once
    // its statement has run (its snapshot taken, no row fetched yet), until
    // the gate opens or the read is stopped; a failure set on the gate ends
    // the next read that passes it as the engine's error would, or as
    // whatever else it is given to throw (out of memory). A gate given a
    // read's name (its objectName) holds that read only.
    class Gate
    {
    public:
        explicit Gate(const QString &readName = {});
        void open();
        void failNextRead(const QString &message);
        void throwInNextRead(std::exception_ptr exception);
        // Holds the reads at their connect as well, as a slow connect
        // would: until the gate opens, or the read is stopped, when the
        // connect ends as it would have.
        void holdAtConnect();
        // Reads waiting at the gate now.
        int waiting() const;
        // Reads that have run their statement (come to the gate before
        // their rows), since the gate was made.
        int statementsRun() const;

    private:
        friend class BackgroundRead;
        void connecting(const QString &readName, const std::atomic_bool &stopping);
        void pass(const QString &readName, const std::atomic_bool &stopping);
        void wake();

        struct Shared;
        std::shared_ptr<Shared> m_shared;
    };
    static void setGate(const std::shared_ptr<Gate> &gate);

Q_SIGNALS:
    void started();
    void progressed(int percent);
    // The dataset is open with the rows: a filter over them applies now.
    void ready();
    // The read failed with the engine's message; said once per failure.
    void failed(const QString &message);

private:
    struct Worker;
    struct Waiting
    {
        QPointer<QObject> context;
        std::function<void()> action;
        QString key;
    };

    void workerProgressed(quint64 generation, int percent);
    void workerFinished(quint64 generation, std::shared_ptr<struct FetchedRows> rows);
    void workerFailed(quint64 generation, const QString &message);
    void runWaiting();
    void join();

    DataSet *m_dataSet;
    State m_state = State::Idle;
    int m_percent = 0;
    // The rows the last read handed over: the next read's estimate.
    qint64 m_lastCount = 0;
    QString m_failure;
    bool m_readAgain = false;
    quint64 m_generation = 0;
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic_bool> m_stopping;
    // Cancels the worker's statement and wakes it at the gate.
    std::function<void()> m_cancel;
    QList<Waiting> m_waiting;
};

} // namespace Ferolin
