#include "servercall.h"

#include "dberror.h"
#include "firebirdtools.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>

#include <exception>
#include <thread>

namespace Ferolin {

namespace {

ServerCall::Display &display()
{
    static ServerCall::Display shown;
    return shown;
}

int delayBeforeDisplay = 1000;
bool waiting = false;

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
        // The report of notices held back by an earlier call, too: its
        // subscribing anew would use the connection this call holds.
        if (event->type() == QEvent::MetaCall
            && (watched == ServerCall::notices() || watched->inherits("QIBaseDriver"))) {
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
    return waiting;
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
    if (waiting) {
        throw DbError(QStringLiteral("Program czeka jeszcze na odpowiedź serwera %1; spróbuj ponownie za chwilę.")
                          .arg(server));
    }
    const QScopedValueRollback busy(waiting, true);
    ServerCall call(server, attachment);
    std::exception_ptr failed;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failed = std::current_exception();
        }
        call.m_finished.store(true);
        QMetaObject::invokeMethod(&call, [&call] { Q_EMIT call.finished(); }, Qt::QueuedConnection);
    });
    NoticeHold hold;
    QCoreApplication::instance()->installEventFilter(&hold);
    QEventLoop loop;
    connect(&call, &ServerCall::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(delayBeforeDisplay, &loop, &QEventLoop::quit);
    if (!call.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!call.isFinished() && attachment != 0)
        display()(call);
    // Finished, or given up on: closing the attachment makes it return.
    while (!call.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    QCoreApplication::instance()->removeEventFilter(&hold);
    if (hold.held)
        QMetaObject::invokeMethod(notices(), &ServerCall::heldBack, Qt::QueuedConnection);
    interrupted = call.wasInterrupted();
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace Ferolin
