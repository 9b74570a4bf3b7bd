#include "backgroundread.h"

#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "errorlog.h"
#include "errortext.h"
#include "heldrows.h"
#include "rowfetch.h"
#include "servercall.h"
#include "workerconnection.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <optional>

namespace Ferolin {

namespace {

// Thrown inside the worker to leave a read that was stopped.
struct Stopped
{};

QMutex gateLock;
std::shared_ptr<BackgroundRead::Gate> currentGate;

std::shared_ptr<BackgroundRead::Gate> gate()
{
    const QMutexLocker locker(&gateLock);
    return currentGate;
}

// The rows of table by its primary key's statistics (selectivity: one over
// the keys when they were last counted: the index made or restored with its
// rows); 0 when never counted with rows in. Counting the rows themselves
// would cost a read of its own, a quarter of the read it is for.
qint64 rowsByStatistics(Connection &connection, const QString &table)
{
    qint64 rows = 0;
    connection.run(QStringLiteral("select i.rdb$statistics from rdb$relation_constraints c "
                                  "join rdb$indices i on i.rdb$index_name = c.rdb$index_name "
                                  "where c.rdb$relation_name = upper(?) and c.rdb$constraint_type = 'PRIMARY KEY'"),
                   {table}, [&](QSqlQuery &query) {
                       if (!query.next())
                           return;
                       const double selectivity = query.value(0).toDouble();
                       if (selectivity > 0)
                           rows = qRound64(1 / selectivity);
                   });
    return rows;
}

} // namespace

// ---------------------------------------------------------------------------
// The gate of the tests
// ---------------------------------------------------------------------------

struct BackgroundRead::Gate::Shared
{
    mutable QMutex lock;
    QWaitCondition changed;
    QString readName;
    bool open = false;
    bool holdAtConnect = false;
    QString failure;
    std::exception_ptr exception;
    int waiting = 0;
    int statementsRun = 0;
};

BackgroundRead::Gate::Gate(const QString &readName)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->readName = readName;
}

void BackgroundRead::Gate::open()
{
    const QMutexLocker locker(&m_shared->lock);
    m_shared->open = true;
    m_shared->changed.wakeAll();
}

void BackgroundRead::Gate::failNextRead(const QString &message)
{
    const QMutexLocker locker(&m_shared->lock);
    m_shared->failure = message;
    m_shared->changed.wakeAll();
}

void BackgroundRead::Gate::throwInNextRead(std::exception_ptr exception)
{
    const QMutexLocker locker(&m_shared->lock);
    m_shared->exception = std::move(exception);
    m_shared->changed.wakeAll();
}

void BackgroundRead::Gate::holdAtConnect()
{
    const QMutexLocker locker(&m_shared->lock);
    m_shared->holdAtConnect = true;
}

int BackgroundRead::Gate::waiting() const
{
    const QMutexLocker locker(&m_shared->lock);
    return m_shared->waiting;
}

int BackgroundRead::Gate::statementsRun() const
{
    const QMutexLocker locker(&m_shared->lock);
    return m_shared->statementsRun;
}

void BackgroundRead::Gate::connecting(const QString &readName, const std::atomic_bool &stopping)
{
    QMutexLocker locker(&m_shared->lock);
    if (!m_shared->holdAtConnect || (!m_shared->readName.isEmpty() && m_shared->readName != readName))
        return;
    ++m_shared->waiting;
    while (!m_shared->open && !stopping)
        m_shared->changed.wait(&m_shared->lock);
    --m_shared->waiting;
}

void BackgroundRead::Gate::pass(const QString &readName, const std::atomic_bool &stopping)
{
    QMutexLocker locker(&m_shared->lock);
    if (!m_shared->readName.isEmpty() && m_shared->readName != readName)
        return;
    ++m_shared->statementsRun;
    ++m_shared->waiting;
    while (!m_shared->open && m_shared->failure.isEmpty() && !m_shared->exception && !stopping)
        m_shared->changed.wait(&m_shared->lock);
    --m_shared->waiting;
    if (stopping)
        throw Stopped{};
    if (!m_shared->failure.isEmpty())
        throw DbError(std::exchange(m_shared->failure, {}));
    if (m_shared->exception)
        std::rethrow_exception(std::exchange(m_shared->exception, {}));
}

void BackgroundRead::Gate::wake()
{
    const QMutexLocker locker(&m_shared->lock);
    m_shared->changed.wakeAll();
}

void BackgroundRead::setGate(const std::shared_ptr<Gate> &gate)
{
    const QMutexLocker locker(&gateLock);
    currentGate = gate;
}

// ---------------------------------------------------------------------------
// The worker
// ---------------------------------------------------------------------------

// What the worker thread needs, taken on the dataset's thread before it
// starts, and what the two threads share while it runs.
struct BackgroundRead::Worker
{
    Worker(const Connection &like, const QString &name)
        : link(like, name)
    {}

    // Cancelled by stop(): a sort of every row comes before the first one.
    WorkerConnection link;
    QString statement;
    QList<Parameter> parameters;
    std::optional<QString> writtenTable;
    // The column the dataset keeps folded: folded here, off the window's
    // thread.
    QString foldedColumn;
    // The column the dataset keeps its rows ordered by: its marked texts put
    // in place here too.
    QString orderColumn;
    // The rows of the last read; 0: none yet this session.
    qint64 lastCount = 0;
    std::shared_ptr<std::atomic_bool> stopping;
    std::shared_ptr<Gate> gate;

    void cancel() { link.cancel(); }
    void run(BackgroundRead *read, quint64 generation);
};

void BackgroundRead::Worker::run(BackgroundRead *read, quint64 generation)
{
    int lastPercent = -1;
    const auto progress = [&](int percent) {
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        ServerCall::handOver(read, [read, generation, percent] { read->workerProgressed(generation, percent); });
    };
    const auto fail = [&](const QString &message) {
        ServerCall::handOver(read, [read, generation, message] { read->workerFailed(generation, message); });
    };
    try {
        // Made, used and closed on this thread only.
        Connection connection(link.name());
        link.connect(connection);
        const auto forget = qScopeGuard([this] { link.forget(); });
        if (gate)
            gate->connecting(link.name(), *stopping);
        // A stop while connecting found no attachment to cancel: without
        // this the whole read would run before the stop is seen.
        if (*stopping)
            throw Stopped{};
        std::shared_ptr<FetchedRows> rows;
        qint64 estimate = lastCount;
        if (estimate <= 0 && writtenTable) {
            try {
                estimate = rowsByStatistics(connection, *writtenTable);
            } catch (const DbError &) {
                // Only the bar's estimate is lost; the read tells its own failure.
            }
            // A stop cancelled the statistics, not the read to come.
            if (*stopping)
                throw Stopped{};
        }
        progress(0);
        rows = std::make_shared<FetchedRows>(fetchRows(
            &connection, statement, parameters,
            [this]() -> QString {
                if (!writtenTable)
                    throw DbError(QString());
                return *writtenTable;
            },
            [&](int rowsIn) {
                if (rowsIn == 0 && gate)
                    gate->pass(link.name(), *stopping);
                if (*stopping)
                    throw Stopped{};
                // 100 is for the rows handed over.
                progress(estimatedPercent(rowsIn, estimate));
            }));
        link.forget();
        connection.disconnect();
        if (*stopping)
            return;
        if (!orderColumn.isEmpty()) {
            HeldRows::placeByCollation(rows->columns, rows->rows, orderColumn);
            rows->placedColumn = orderColumn;
        }
        rows->foldedColumn = foldedColumn;
        rows->folded = HeldRows::foldedColumn(rows->columns, rows->rows, foldedColumn);
        if (*stopping)
            return;
        ServerCall::handOver(read, [read, generation, rows] { read->workerFinished(generation, rows); });
    } catch (const Stopped &) {
    } catch (const std::exception &error) {
        // A read that was stopped ends with the engine's "cancelled": no
        // failure of the user's. Anything else, out of memory among 300,000
        // rows too, is the read's failure: escaping this thread it would end
        // the program with the user's typing unsaved.
        if (!*stopping)
            fail(errorText(error));
    } catch (...) {
        if (!*stopping)
            fail(unknownErrorText);
    }
}

// ---------------------------------------------------------------------------
// The read, on the dataset's thread
// ---------------------------------------------------------------------------

BackgroundRead::BackgroundRead(DataSet *dataSet, QObject *parent)
    : QObject(parent)
    , m_dataSet(dataSet)
{
    setObjectName(dataSet->objectName() + QStringLiteral("Read"));
}

BackgroundRead::~BackgroundRead()
{
    stop();
}

void BackgroundRead::start()
{
    stop();
    // Open already (read since by other means): there is nothing to wait for.
    if (m_dataSet->isActive()) {
        m_state = State::Idle;
        m_failure.clear();
        return;
    }
    Connection *own = m_dataSet->connection();
    if (!own->isConnected())
        throw DbError(QStringLiteral("Brak połączenia z bazą danych (%1)").arg(own->objectName()));

    auto worker = std::make_shared<Worker>(*own, objectName());
    worker->statement = m_dataSet->selectStatement();
    worker->parameters = m_dataSet->parameters();
    worker->foldedColumn = m_dataSet->heldRows().foldedColumnName();
    worker->orderColumn = m_dataSet->heldRows().orderColumnName();
    worker->lastCount = m_lastCount;
    try {
        worker->writtenTable = m_dataSet->writtenTable();
    } catch (const DbError &) {
        // Read-only rows: fetchRows is told there is no table to write.
    }
    m_stopping = std::make_shared<std::atomic_bool>(false);
    worker->stopping = m_stopping;
    worker->gate = gate();

    const quint64 generation = ++m_generation;
    m_state = State::Reading;
    m_percent = 0;
    m_failure.clear();
    m_readAgain = false;
    m_thread.reset(QThread::create([this, worker, generation] { worker->run(this, generation); }));
    m_cancel = [worker] {
        worker->cancel();
        if (worker->gate)
            worker->gate->wake();
    };
    m_thread->start();
    Q_EMIT started();
}

void BackgroundRead::stop()
{
    const bool wasReading = m_state == State::Reading;
    if (m_stopping)
        *m_stopping = true;
    if (m_cancel)
        m_cancel();
    join();
    m_cancel = {};
    // A result already on its way belongs to the read now stopped.
    ++m_generation;
    m_waiting.clear();
    if (wasReading) {
        m_state = State::Idle;
        m_percent = 0;
    }
}

void BackgroundRead::join()
{
    if (!m_thread)
        return;
    m_thread->wait();
    m_thread.reset();
}

void BackgroundRead::whenReady(QObject *context, std::function<void()> action, const QString &key)
{
    switch (m_state) {
    case State::Idle:
    case State::Ready:
        action();
        return;
    case State::Failed:
        return;
    case State::Reading:
        break;
    }
    if (!key.isEmpty())
        m_waiting.removeIf([&](const Waiting &waiting) { return waiting.key == key; });
    m_waiting.append({context, std::move(action), key});
}

void BackgroundRead::readAgainWhenDone()
{
    if (m_state == State::Reading)
        m_readAgain = true;
}

int BackgroundRead::estimatedPercent(qint64 rowsIn, qint64 estimate)
{
    if (rowsIn <= 0)
        return 0;
    // Without an estimate the bar still moves, ever slower: half-way at
    // this many rows.
    constexpr qint64 unknownHalfWay = 20000;
    if (estimate <= 0)
        return int(99 * rowsIn / (rowsIn + unknownHalfWay));
    // Straight to 95 at 95% of the estimate, then ever slower towards 99:
    // an estimate too low holds the bar short of full until the rows are in.
    const qint64 straight = estimate * 95 / 100;
    if (rowsIn <= straight)
        return int(rowsIn * 100 / estimate);
    const qint64 past = rowsIn - straight;
    const qint64 rest = std::max<qint64>(1, estimate - straight);
    return int(95 + 4 * past / (past + rest));
}

void BackgroundRead::workerProgressed(quint64 generation, int percent)
{
    if (generation != m_generation || percent <= m_percent)
        return;
    m_percent = percent;
    Q_EMIT progressed(percent);
}

void BackgroundRead::workerFinished(quint64 generation, std::shared_ptr<FetchedRows> rows)
{
    if (generation != m_generation)
        return;
    join();
    m_cancel = {};
    const qint64 count = rows->rows.size();
    try {
        m_dataSet->openWith(std::move(*rows));
    } catch (const DbError &error) {
        workerFailed(generation, error.message());
        return;
    }
    rows.reset();
    m_lastCount = count;
    if (std::exchange(m_readAgain, false)) {
        try {
            m_dataSet->refresh();
        } catch (const DbError &error) {
            // The rows read stay: only the other computer's change is not
            // in them yet, until the list is read again.
            ErrorLog::logFailure(QStringLiteral("Nie udało się odświeżyć katalogu po zmianach z innego komputera."),
                                 error);
        }
    }
    m_state = State::Ready;
    m_percent = 100;
    Q_EMIT progressed(100);
    Q_EMIT ready();
    runWaiting();
}

void BackgroundRead::workerFailed(quint64 generation, const QString &message)
{
    if (generation != m_generation)
        return;
    join();
    m_cancel = {};
    m_state = State::Failed;
    m_failure = message;
    m_waiting.clear();
    Q_EMIT failed(message);
}

void BackgroundRead::runWaiting()
{
    // An action may start another read (a search that reopens): what it
    // adds waits for that one.
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    for (const Waiting &each : waiting) {
        if (each.context)
            each.action();
    }
}

} // namespace Ferolin
