#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

namespace Ferolin {

namespace {

const QByteArray activateMessage = "activate\n";
constexpr int waitMilliseconds = 2000;

// The same folder under every spelling; a folder not made yet is named
// through its parent, so that its name holds once it exists.
QString canonicalFolder(const QString &folder)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (info.exists())
        return info.canonicalFilePath();
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    return parent.isEmpty() ? info.absoluteFilePath() : parent + QLatin1Char('/') + info.fileName();
}

} // namespace

SingleInstance::SingleInstance(const QString &programFolder, QObject *parent)
    : QObject(parent)
    , m_name(serverName(programFolder))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

QString SingleInstance::serverName(const QString &programFolder)
{
    const QByteArray hash = QCryptographicHash::hash(canonicalFolder(programFolder).toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex()
                                .left(20);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/ferolin-")
           + QString::fromLatin1(hash);
}

SingleInstance::Start SingleInstance::claim()
{
    if (askRunningProgram())
        return Start::HandedOver;
    // Nobody answered, so a socket file under the name is one left behind by
    // a program that ended without cleaning up; listening replaces it.
    m_server.listen(m_name);
    return Start::First;
}

bool SingleInstance::askRunningProgram()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(waitMilliseconds))
        return false;
    socket.write(activateMessage);
    const bool sent = socket.waitForBytesWritten(waitMilliseconds);
    socket.disconnectFromServer();
    return sent;
}

void SingleInstance::answer()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto readMessage = [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == activateMessage)
                Q_EMIT activationRequested();
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, readMessage);
        readMessage();
    }
}

} // namespace Ferolin
