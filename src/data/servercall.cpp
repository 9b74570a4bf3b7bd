#include "servercall.h"

#include "dberror.h"
#include "firebirdtools.h"
#include "serverwatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace Ferolin {

namespace {

ServerCall::Display &display()
{
    static ServerCall::Display shown;
    return shown;
}

int delayBeforeDisplay = 1000;
int waits = 0; // the window thread's waits for a server, one inside another
// The window thread's event loop level at each Offloaded made, innermost
// last: a call counts as the user's only at that level, not from a loop
// nested inside it (a message box shown meanwhile runs timers and another
// computer's changes, which are no store the user asked for).
QList<int> offloadedLevels;
std::function<void(const QString &)> commitGate;

struct Pending
{
    QPointer<QObject> context;
    std::function<void()> action;
};

QList<Pending> &pending()
{
    static QList<Pending> actions;
    return actions;
}

// Runs what waited for the last call, in the order it came; whatever comes
// upon a call again (one of them may make one) waits for that one.
void runPending()
{
    const QList<Pending> actions = std::exchange(pending(), {});
    for (const Pending &each : actions) {
        if (each.context)
            ServerCall::whenFree(each.context, each.action);
    }
}

bool onWindowThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// Puts aside the driver's answers to event notices while a call waits.
class NoticeHold : public QObject
{
public:
    bool held = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall && watched->inherits("QIBaseDriver")) {
            held = true;
            return true;
        }
        return false;
    }
};

} // namespace

ServerCall *ServerCall::notices()
{
    static ServerCall *reporter = new ServerCall({}, 0);
    return reporter;
}

ServerCall::ServerCall(const QString &server, quint64 attachment)
    : m_server(server)
    , m_attachment(attachment)
{
    setObjectName(QStringLiteral("serverCall"));
}

void ServerCall::setDisplay(Display shown)
{
    display() = std::move(shown);
}

void ServerCall::setDisplayDelay(int milliseconds)
{
    delayBeforeDisplay = milliseconds;
}

int ServerCall::displayDelay()
{
    return delayBeforeDisplay;
}

bool ServerCall::isWaiting()
{
    return waits > 0;
}

void ServerCall::whenFree(QObject *context, std::function<void()> action)
{
    if (waits == 0) {
        action();
        return;
    }
    pending().append({context, std::move(action)});
}

ServerCall::Offloaded::Offloaded()
{
    offloadedLevels.append(QThread::currentThread()->loopLevel());
}

ServerCall::Offloaded::~Offloaded()
{
    offloadedLevels.removeLast();
}

ServerCall::Wait::Wait()
{
    if (onWindowThread())
        ++waits;
    else
        m_counted = false;
}

ServerCall::Wait::~Wait()
{
    if (!m_counted || --waits > 0 || pending().isEmpty())
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &runPending, Qt::QueuedConnection);
}

void ServerCall::handOver(QObject *to, std::function<void()> action)
{
    QMetaObject::invokeMethod(
        to, [to, action = std::move(action)]() mutable { whenFree(to, std::move(action)); }, Qt::QueuedConnection);
}

void ServerCall::setCommitGate(std::function<void(const QString &statement)> gate)
{
    commitGate = std::move(gate);
}

void ServerCall::passCommitGate(const QString &statement)
{
    if (commitGate)
        commitGate(statement);
}

void ServerCall::interrupt()
{
    if (m_finished.load() || m_interrupted)
        return;
    m_interrupted = true;
    Firebird::abortAttachment(m_attachment);
}

void ServerCall::run(const QString &server, quint64 attachment, const std::function<void()> &work, bool &interrupted)
{
    interrupted = false;
    if (!display() || !onWindowThread()) {
        work();
        return;
    }
    // The connection is the driver's alone until the call ends; a statement
    // a timer or another computer's change brings meanwhile waits its turn
    // by failing.
    if (waits > 0) {
        throw DbError(QStringLiteral("Program czeka jeszcze na odpowiedź serwera %1; spróbuj ponownie za chwilę.")
                          .arg(server));
    }
    if (offloadedLevels.isEmpty() || offloadedLevels.constLast() != QThread::currentThread()->loopLevel()) {
        work();
        return;
    }
    const Wait busy;
    // The call has its own way out, the user's: the server watch keeps off.
    ServerWatch::callBegins();
    const auto watchedAgain = qScopeGuard([] { ServerWatch::callEnds(); });
    ServerCall call(server, attachment);
    std::exception_ptr failed;
    std::mutex lock;
    std::condition_variable ended;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failed = std::current_exception();
        }
        {
            const std::lock_guard locked(lock);
            call.m_finished.store(true);
        }
        ended.notify_all();
        QMetaObject::invokeMethod(&call, [&call] { Q_EMIT call.finished(); }, Qt::QueuedConnection);
    });
    NoticeHold hold;
    QCoreApplication::instance()->installEventFilter(&hold);
    // The window's events go on between looks at the call, which ends the
    // wait by itself: no event has to reach this loop for it to end.
    const auto waitAWhile = [&](QDeadlineTimer until) {
        while (!call.isFinished() && !until.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            std::unique_lock locked(lock);
            ended.wait_for(locked, std::chrono::milliseconds(10), [&] { return call.isFinished(); });
        }
    };
    waitAWhile(QDeadlineTimer(delayBeforeDisplay));
    if (!call.isFinished() && attachment != 0)
        display()(call);
    // Finished, or given up on: closing the attachment makes it return.
    waitAWhile(QDeadlineTimer(QDeadlineTimer::Forever));
    worker.join();
    QCoreApplication::instance()->removeEventFilter(&hold);
    if (hold.held)
        whenFree(notices(), [] { Q_EMIT notices()->heldBack(); });
    interrupted = call.wasInterrupted();
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace Ferolin
