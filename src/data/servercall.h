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
    // thread, with a display set, as above; anywhere else right here. A call
    // without an attachment (a connect) cannot be interrupted and shows no
    // display: the client's own connect timeout bounds it. interrupted says
    // whether the user gave up on it, also when work throws. While a call is
    // under way, another from the window's thread is refused (DbError): the
    // connection it would use is busy.
    static void run(const QString &server, quint64 attachment, const std::function<void()> &work, bool &interrupted);
    // True while a call waits on the window's thread.
    static bool isWaiting();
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
