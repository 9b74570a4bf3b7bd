#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QVariant>

#include "residentmemory.h"

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

namespace Ferolin::Bench {

// The reference the dataset engine is held against: a forward-only QSqlQuery
// whose rows are kept as they come, one QList<QVariant> per row, with text
// blobs decoded from UTF-8 exactly as the dataset decodes them.
using Rows = QList<QList<QVariant>>;
Rows fetchRows(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

// The same rows kept as QSqlRecords (a field object per value): shown for
// comparison only.
QList<QSqlRecord> fetchRecords(QSqlDatabase db, const QString &sql);

// A sketch of a compact row store, for comparison only: each row one
// QByteArray holding the end of every value (quint16, 0xFFFF for null) and
// then the values' UTF-8 text, numbers included.
QList<QByteArray> fetchCompactRows(QSqlDatabase db, const QString &sql);

// Reads every row and keeps none; returns how many there were. What the
// engine and the driver cost alone, whatever a dataset keeps.
int countRows(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

// Median and fastest of repeated runs, in milliseconds.
struct Timing
{
    double medianMs = 0;
    double minMs = 0;
};

// One side of a comparison: reset runs untimed before each run (closing a
// dataset, freeing the previous rows), run is what is timed.
struct Side
{
    std::function<void()> reset;
    std::function<void()> run;
};

// Times every side runs times, after one untimed warm-up run each. The order
// rotates from run to run, so that a slow moment of the shared machine, or
// freeing what the previous side left, falls on every side alike.
QList<Timing> compare(int runs, const QList<Side> &sides);

// The process's resident memory: the program's own reader.
using Ferolin::ResidentMemory;
using Ferolin::residentMemory;

// Returns freed heap to the system and restarts the peak from the current
// resident size, so that a following peak belongs to what follows. False
// when the kernel does not allow resetting the peak.
bool restartPeak();

// Runs a prepared query; a failure throws std::runtime_error with the
// driver's message, ending the benchmark.
void exec(QSqlQuery &query);

// A thread that asks the event loop for an answer every few milliseconds,
// as the window system does with input and paint events, and keeps the
// longest wait for one: the longest stall of the window.
class Heartbeat
{
public:
    explicit Heartbeat(QObject *receiver);
    ~Heartbeat();

    void restart() { m_longestNs = 0; }
    // While a ping is unanswered it counts as well.
    double longestMs() const { return m_longestNs / 1e6; }

private:
    QObject *m_receiver;
    QElapsedTimer m_clock;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_waiting{false};
    std::atomic<qint64> m_longestNs{0};
    std::thread m_thread;
};

// The floor of the stalls: the longest wait for the event loop while it
// does nothing for ms, pinged by heartbeat. On a loaded machine the event
// loop waits for the processor too, whatever the program does.
double idleStallMs(Heartbeat &heartbeat, int ms);

// Standard output, where the benchmarks print their figures.
QTextStream &out();

} // namespace Ferolin::Bench
