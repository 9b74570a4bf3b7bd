#pragma once

#include <QObject>
#include <QString>

class QTcpSocket;

namespace Ferolin {
// How long a connect waits for a server's first word, in milliseconds.
inline constexpr int serverAnswerWait = 5000;
}

namespace Ferolin {

// Whether a Firebird server answers at all. A server whose process is stopped
// (or hung) still has its port take connections, and the client library would
// wait minutes for its first word; the probe asks for that word itself, the
// request a client opens every connection with, and gives up after a while.
// Any reply, a refusal included, is an answer.
class ServerProbe : public QObject
{
    Q_OBJECT

public:
    // What came of asking: a reply; a connection taken but no reply in time
    // (or no connection in time); no connection at all (refused, no such host).
    enum class Reply { Answers, Silent, Unreachable };

    ServerProbe(const QString &host, int port, QObject *parent = nullptr);

    // Asks, and reports answered() once, within milliseconds.
    void start(int milliseconds);

    // Asks and waits for the answer, the thread's events going on meanwhile
    // (the user's input held back).
    static Reply ask(const QString &host, int port, int milliseconds);
    // The same, blocking the thread it runs on, which needs no event loop
    // and may be any: for a watch that must not wait for the window's.
    static Reply askHere(const QString &host, int port, int milliseconds);

Q_SIGNALS:
    void answered(ServerProbe::Reply reply);

private:
    void finish(Reply reply);

    QString m_host;
    int m_port = 0;
    QTcpSocket *m_socket = nullptr;
    bool m_done = false;
};

} // namespace Ferolin
