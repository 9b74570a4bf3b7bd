/*
 * Times start-up from inside the program for the benchmark. A Probe made by watch runs a thread
 * that queues a call onto the receiver's thread every 2 ms, with at most one call waiting. Each
 * answer records the first usable moment, the longest wait and the moment each milestone first
 * holds. Once all milestones hold, report prints one line, stops the thread and ends the event
 * loop.
 */
#include "startprobe.h"

#include "residentmemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

namespace Ferolin::StartProbe {

namespace {

// Lives until the report: the pinging thread and what the answers found.
class Probe
{
public:
    Probe(QObject *receiver, const QList<Milestone> &milestones)
        : m_receiver(receiver)
        , m_milestones(milestones)
        , m_reached(milestones.size(), 0)
    {
        // The thread is started last, in the body, so every member it reads is already set.
        m_thread = std::thread([this] { ping(); });
    }

    ~Probe() { stop(); }

private:
    QPointer<QObject> m_receiver;
    QList<Milestone> m_milestones;
    QList<qint64> m_reached;
    qint64 m_usable = 0;
    qint64 m_longestWait = 0;
    bool m_reported = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_waiting{false};
    std::thread m_thread;

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    void ping()
    {
        while (!m_stop) {
            // A new call is queued only after answer has cleared the flag, so a busy event loop
            // never builds up a backlog of calls.
            if (!m_waiting.exchange(true)) {
                const qint64 sent = monotonicNs();
                QMetaObject::invokeMethod(
                    m_receiver, [this, sent] { answer(sent); }, Qt::QueuedConnection);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // On the event loop's thread.
    void answer(qint64 sent)
    {
        const qint64 now = monotonicNs();
        m_waiting = false;
        if (m_reported)
            return;
        if (m_usable == 0)
            m_usable = now;
        else
            m_longestWait = std::max(m_longestWait, now - sent);
        bool all = true;
        for (qsizetype i = 0; i < m_milestones.size(); ++i) {
            if (m_reached[i] == 0 && m_milestones[i].second())
                m_reached[i] = now;
            all = all && m_reached[i] != 0;
        }
        // With no milestones, all stays true, so the first answer reports at once.
        if (all)
            report();
    }

    void report()
    {
        m_reported = true;
        // No ping may reach the window after the event loop has ended.
        stop();
        QByteArray line = "start-probe usable=" + QByteArray::number(m_usable);
        for (qsizetype i = 0; i < m_milestones.size(); ++i)
            line += ' ' + m_milestones[i].first.toUtf8() + '=' + QByteArray::number(m_reached[i]);
        const ResidentMemory memory = residentMemory();
        line += " stall-ms=" + QByteArray::number(double(m_longestWait) / 1e6, 'f', 2)
                + " rss-kb=" + QByteArray::number(memory.currentKb)
                + " peak-kb=" + QByteArray::number(memory.peakKb) + '\n';
        std::fputs(line.constData(), stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }
};

} // namespace

bool requested()
{
    return !qEnvironmentVariableIsEmpty("FEROLIN_START_PROBE");
}

void watch(QObject *receiver, const QList<Milestone> &milestones)
{
    if (!requested())
        return;
    // Kept to the process's end: answers may still be queued after the report.
    static std::unique_ptr<Probe> probe;
    // A second watch replaces the probe; destroying the old one joins its thread.
    probe = std::make_unique<Probe>(receiver, milestones);
}

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace Ferolin::StartProbe
