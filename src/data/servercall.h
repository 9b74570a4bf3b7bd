#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

namespace Ferolin {

// A call to a database server that the window's thread waits for without
// stopping. It runs on a thread of its own while the window goes on painting
// and its timers firing (the user's input is held back until it ends); once
// it has taken a moment, the waiting display the window layer set shows (its
// "Czekam na serwer…") with a way out: interrupt() closes the client's end of
// the attachment, so that the call returns at once with a network error and
// the server, when it reads on, rolls back what was not committed.
//
// The driver's connection is used from the call's thread although Qt ties it
// to the window's thread. That is sound for what the calls do, and only for
// that: the window's thread waits in run() for the whole call (the thread
// is joined before run() returns), and no other use of the connection from
// the window's thread starts meanwhile (a second call is refused, and what
// timers and queued work would do waits for whenFree()), so the two never
// touch the driver at once. The work is handed the connection's handle
// taken on the window's thread and never looks it up by name (from another
// thread Qt gives back an invalid one). Statements, their rows and blobs and
// transactions reach only the client library (thread-safe) and the driver's
// plain members. The driver's QObject side, its event notices, stays on the
// window's thread: subscribing happens there, never during a call, and the
// notices the library posts meanwhile are held back until the call has ended
// (handling one would use the attachment the call holds).
class ServerCall : public QObject
{
    Q_OBJECT

public:
    // Shows the call on the window's thread until it finished() or the user
    // gave up on it (interrupt()).
    using Display = std::function<void(ServerCall &call)>;
    // Without a display (a program without windows, a test of the data
    // alone) every call runs where it is made, as the client library does.
    static void setDisplay(Display display);
    // How long a call runs before the display shows, in milliseconds.
    static void setDisplayDelay(int milliseconds);
    static int displayDelay();

    // Runs work (which may throw) with server's attachment: on the window's
    // thread, with a display set and while Offloaded, as above; anywhere
    // else right here. A call
    // without an attachment (a connect) cannot be interrupted and shows no
    // display: the client's own connect timeout bounds it. interrupted says
    // whether the user gave up on it, also when work throws. While a call is
    // under way, another from the window's thread is refused (DbError): the
    // connection it would use is busy.
    static void run(const QString &server, quint64 attachment, const std::function<void()> &work, bool &interrupted);
    // True while a call waits on the window's thread.
    static bool isWaiting();
    // Runs action at once, or, while a call waits, once the wait has ended
    // (unless context is gone by then): what timers and work finished on
    // other threads would do with the connections or the lists in the
    // middle of a call, the window's own or another's, waits for it.
    static void whenFree(QObject *context, std::function<void()> action);
    // A wait of the window's thread for a server outside a call (asking
    // whether it answers): counts as a call's for isWaiting() and whenFree().
    class Wait
    {
    public:
        Wait();
        ~Wait();
        Wait(const Wait &) = delete;
        Wait &operator=(const Wait &) = delete;

    private:
        bool m_counted = true;
    };
    // Calls to a server made while one lives, in its own event loop (not in
    // a message box's shown meanwhile), run as above; any other runs where it
    // is made, as the client library does. What the user asked to
    // have stored makes one (a dialog's OK, text typed in place): the writes
    // that may wait on a server, with the way out that keeps what was typed.
    class Offloaded
    {
    public:
        Offloaded();
        ~Offloaded();
        Offloaded(const Offloaded &) = delete;
        Offloaded &operator=(const Offloaded &) = delete;
    };
    // From another thread: runs action on to's thread, through whenFree().
    static void handOver(QObject *to, std::function<void()> action);
    // For tests: runs on the call's thread just before a call commits, with
    // the statement committed (empty for a transaction's commit).
    static void setCommitGate(std::function<void(const QString &statement)> gate);
    static void passCommitGate(const QString &statement);
    // Reports heldBack() after a call during which the engine's event
    // notices (another computer's change) were put aside: the driver would
    // answer each on the window's thread with a call to the server that
    // does not answer. Whoever follows the changes subscribes again.
    static ServerCall *notices();

    QString server() const { return m_server; }
    bool isFinished() const { return m_finished.load(); }
    bool wasInterrupted() const { return m_interrupted; }
    void interrupt();

Q_SIGNALS:
    void finished();
    // See notices().
    void heldBack();

private:
    ServerCall(const QString &server, quint64 attachment);

    QString m_server;
    quint64 m_attachment = 0;
    std::atomic_bool m_finished = false;
    bool m_interrupted = false;
};

} // namespace Ferolin
