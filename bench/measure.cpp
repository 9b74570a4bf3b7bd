/*
 * Runs statements through forward-only Qt SQL queries and keeps their rows in several shapes, so
 * that time and memory can be set against the dataset engine. `compare` times a list of sides:
 * each is reset outside the clock and then run inside it, in a rotating order. `restartPeak` and
 * the resident readings frame a memory measurement. `Heartbeat` and `idleStallMs` measure how long
 * queued calls wait on a receiver's event loop while it should be idle.
 */
#include "measure.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>

#include "dberror.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <malloc.h>

namespace Ferolin::Bench {

namespace {

// Prepares, binds `values` by position in order and executes, throwing DbError with the driver's
// text on either failure. Forward-only lets the driver drop each row once the cursor passes it, so
// the query itself holds no cache of the rows being measured.
QSqlQuery executed(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DbError(query.lastError().text());
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        throw DbError(query.lastError().text());
    return query;
}

// Takes the samples by value, since sorting them is how the median and the fastest are found. It
// needs at least one sample; `compare` always gives `runs` of them. For example, 4, 1, 3, 2 sorts
// to 1, 2, 3, 4, giving a median of (2 + 3) / 2 = 2.5 and a fastest of 1.
Timing summary(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const qsizetype middle = samples.size() / 2;
    const double median = samples.size() % 2 ? samples.at(middle) : (samples.at(middle - 1) + samples.at(middle)) / 2;
    return {median, samples.first()};
}

double timedMs(const Side &side)
{
    // The reset runs before the clock starts, so closing or clearing what the previous run left is
    // never counted.
    side.reset();
    QElapsedTimer timer;
    timer.start();
    side.run();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

// Text blobs come from the driver as QByteArray. They are decoded as UTF-8 into QString so the
// bare side holds the same texts the dataset shows. Null blobs stay null rather than becoming
// empty strings.
Rows fetchRows(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query = executed(db, sql, values);
    const QSqlRecord record = query.record();
    const int count = record.count();
    // Column types are checked once from the result's record, not for every value.
    QList<bool> blob(count);
    for (int i = 0; i < count; ++i)
        blob[i] = record.field(i).metaType().id() == QMetaType::QByteArray;

    Rows rows;
    while (query.next()) {
        QList<QVariant> row(count);
        for (int i = 0; i < count; ++i) {
            QVariant value = query.value(i);
            if (blob.at(i) && !value.isNull())
                value = QString::fromUtf8(value.toByteArray());
            row[i] = std::move(value);
        }
        rows.append(std::move(row));
    }
    return rows;
}

QList<QSqlRecord> fetchRecords(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query = executed(db, sql, {});
    QList<QSqlRecord> records;
    while (query.next())
        records.append(query.record());
    return records;
}

// Each row is one QByteArray: a table of `count` native quint16 end offsets, then every non-null
// value's UTF-8 bytes back to back. A null keeps 0xFFFF in place of an offset. For example, "ab",
// null, "cde" give ends 2, 0xFFFF, 5 and texts "abcde", so the row holds 6 + 5 = 11 bytes. `ends`
// and `texts` are reused from row to row.
QList<QByteArray> fetchCompactRows(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query = executed(db, sql, {});
    const int count = query.record().count();
    constexpr quint16 null = 0xFFFF;
    QList<QByteArray> rows;
    QVarLengthArray<quint16, 32> ends(count);
    QByteArray texts;
    while (query.next()) {
        texts.clear();
        for (int i = 0; i < count; ++i) {
            const QVariant value = query.value(i);
            if (value.isNull()) {
                ends[i] = null;
                continue;
            }
            texts += value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
            ends[i] = quint16(texts.size());
        }
        const qsizetype table = count * qsizetype(sizeof(quint16));
        QByteArray row(table + texts.size(), Qt::Uninitialized);
        std::memcpy(row.data(), ends.constData(), table);
        std::memcpy(row.data() + table, texts.constData(), texts.size());
        rows.append(std::move(row));
    }
    return rows;
}

// Steps through every row without keeping any values. This is the floor cost of the engine and the
// driver for a statement.
int countRows(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query = executed(db, sql, values);
    int count = 0;
    while (query.next())
        ++count;
    return count;
}

// Each side runs once untimed as a warm-up, and then `runs` rounds follow. Round `run` starts at
// side `run % count` and goes on in turn. With three sides, round 0 runs 0, 1, 2 and round 1 runs
// 1, 2, 0, so no side always comes first or last. The result keeps the order of `sides`.
QList<Timing> compare(int runs, const QList<Side> &sides)
{
    for (const Side &side : sides)
        timedMs(side);
    const qsizetype count = sides.size();
    QList<QList<double>> samples(count);
    for (int run = 0; run < runs; ++run) {
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype side = (run + i) % count;
            samples[side] << timedMs(sides.at(side));
        }
    }
    QList<Timing> timings;
    for (const QList<double> &sideSamples : std::as_const(samples))
        timings << summary(sideSamples);
    return timings;
}

// `malloc_trim(0)` hands freed heap back to the system first, so the reset peak starts from a
// smaller resident size. The result is false when the file cannot be opened or the single byte is
// not written, and the peak then still includes earlier use.
bool restartPeak()
{
    malloc_trim(0);
    // "5" resets VmHWM to the current VmRSS (Linux 4.0 and later).
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

void exec(QSqlQuery &query)
{
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
}

// One function-local stream on stdout is shared by every caller, so buffered output comes out in
// the order written. Qt::endl flushes it.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Every 2 ms the thread posts a queued call to `m_receiver`'s thread, but only when no earlier
// call is still waiting. `m_waiting.exchange(true)` keeps at most one in flight. The call measures
// how long it waited since it was posted.
Heartbeat::Heartbeat(QObject *receiver)
    : m_receiver(receiver)
{
    m_clock.start();
    m_thread = std::thread([this] {
        while (!m_stop) {
            if (!m_waiting.exchange(true)) {
                const qint64 sent = m_clock.nsecsElapsed();
                QMetaObject::invokeMethod(
                    m_receiver,
                    [this, sent] {
                        const qint64 waited = m_clock.nsecsElapsed() - sent;
                        qint64 longest = m_longestNs;
                        // A compare-and-swap maximum. On failure, `longest` is reloaded with the
                        // stored value, and the loop ends once the stored value is at least
                        // `waited`.
                        while (waited > longest && !m_longestNs.compare_exchange_weak(longest, waited)) {}
                        m_waiting = false;
                    },
                    Qt::QueuedConnection);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

// The flag must be set before the join, or the loop would never end. The join ensures the thread
// stops before the members it reads are destroyed.
Heartbeat::~Heartbeat()
{
    m_stop = true;
    m_thread.join();
}

// Runs a local event loop for `ms` milliseconds, during which the heartbeat's queued calls are
// served. It returns what the heartbeat reports as its longest wait since `restart()`.
double idleStallMs(Heartbeat &heartbeat, int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    heartbeat.restart();
    loop.exec();
    return heartbeat.longestMs();
}

} // namespace Ferolin::Bench
