#include "serverprobe.h"

#include "servercall.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace Ferolin {

namespace {

// The client's opening request of the remote protocol, asking for nothing it
// could be given: no database, no user, one old protocol. The server replies
// with an acceptance or a refusal; either is enough here.
QByteArray connectRequest()
{
    const quint32 opConnect = 1, opAttach = 19, connectVersion3 = 3, archGeneric = 1;
    const quint32 protocol10 = 10, ptypeRpc = 2, ptypeLazySend = 5, weight = 2;
    const quint32 words[] = {opConnect, opAttach, connectVersion3, archGeneric,
                             0 /* no file name */, 1 /* protocols */, 0 /* no user */,
                             protocol10, archGeneric, ptypeRpc, ptypeLazySend, weight};
    QByteArray request;
    for (const quint32 word : words) {
        const quint32 big = qToBigEndian(word);
        request.append(reinterpret_cast<const char *>(&big), sizeof big);
    }
    return request;
}

} // namespace

ServerProbe::ServerProbe(const QString &host, int port, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_port(port)
{
}

void ServerProbe::start(int milliseconds)
{
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this] { m_socket->write(connectRequest()); });
    // Whatever comes back, even the connection closed after the request was
    // read, is the server's doing.
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { finish(Reply::Answers); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (m_socket->state() == QAbstractSocket::ConnectedState || error == QAbstractSocket::RemoteHostClosedError)
            finish(Reply::Answers);
        else
            finish(Reply::Unreachable);
    });
    QTimer::singleShot(milliseconds, this, [this] { finish(Reply::Silent); });
    m_socket->connectToHost(m_host, quint16(m_port));
}

void ServerProbe::finish(Reply reply)
{
    if (m_done)
        return;
    m_done = true;
    m_socket->abort();
    Q_EMIT answered(reply);
}

ServerProbe::Reply ServerProbe::ask(const QString &host, int port, int milliseconds)
{
    // The window's timers go on meanwhile; what they would do with the
    // server waits (a reconnect asks first, in the middle of its work).
    const ServerCall::Wait waiting;
    ServerProbe probe(host, port);
    QEventLoop loop;
    Reply reply = Reply::Silent;
    connect(&probe, &ServerProbe::answered, &loop, [&](Reply came) {
        reply = came;
        loop.quit();
    });
    probe.start(milliseconds);
    if (!probe.m_done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return reply;
}

ServerProbe::Reply ServerProbe::askHere(const QString &host, int port, int milliseconds)
{
    const QDeadlineTimer until(milliseconds);
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    if (!socket.waitForConnected(int(until.remainingTime())))
        return socket.error() == QAbstractSocket::SocketTimeoutError ? Reply::Silent : Reply::Unreachable;
    socket.write(connectRequest());
    // As in start(): any reply, the connection closed by the server
    // included, is an answer.
    if (socket.waitForReadyRead(int(until.remainingTime())) || socket.error() == QAbstractSocket::RemoteHostClosedError)
        return Reply::Answers;
    return Reply::Silent;
}

} // namespace Ferolin
