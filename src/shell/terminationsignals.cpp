/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call on the application's thread. The signals are
 * blocked, and a detached thread takes them with sigwait, marks termination as requested and
 * queues either the handler or an exit of the event loop.
 */
#include "terminationsignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace Ferolin {

namespace {

std::atomic_bool requested = false;

// Read and written on the user-interface thread only.
std::function<void()> &handler()
{
    static std::function<void()> current;
    return current;
}

sigset_t terminationSignals()
{
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGHUP);
    return blocked;
}

} // namespace

void quitOnTerminationSignals()
{
    const sigset_t blocked = terminationSignals();
    // Threads started later from the calling thread inherit this mask, so the signals stay pending
    // for sigwait instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);

    std::thread([blocked] {
        for (;;) {
            int signal = 0;
            if (sigwait(&blocked, &signal) != 0)
                continue;
            requested = true;
            QCoreApplication *app = QCoreApplication::instance();
            if (!app)
                ::_exit(128 + signal);
            QMetaObject::invokeMethod(
                app,
                [] {
                    if (handler())
                        handler()();
                    else
                        QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

void setTerminationHandler(std::function<void()> onSignal)
{
    handler() = std::move(onSignal);
}

bool terminationRequested()
{
    return requested;
}

} // namespace Ferolin
