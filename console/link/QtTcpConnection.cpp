#include "link/QtTcpConnection.h"

#include "link/UnsentBound.h"

#include <QTcpSocket>

namespace {

// The peer going away, in any of the ways the socket reports it, is an ordinary end.
bool peerWentAway(QAbstractSocket::SocketError error)
{
    return error == QAbstractSocket::RemoteHostClosedError
        || error == QAbstractSocket::SocketTimeoutError;
}

} // namespace

TcpConnection *TcpConnection::take(qintptr descriptor, QObject *parent)
{
    return new QtTcpConnection(descriptor, parent);
}

QtTcpConnection::QtTcpConnection(qintptr descriptor, QObject *parent)
    : TcpConnection(parent)
    , m_socket(new QTcpSocket(this))
{
    if (!m_socket->setSocketDescriptor(descriptor)) {
        end();
        return;
    }
    setPeer(m_socket->peerAddress(), m_socket->peerPort());
    // Answers are a few dozen bytes that a terminal waits for: never hold them back to
    // gather more.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &QtTcpConnection::readAvailable);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &QtTcpConnection::socketFailed);
    connect(m_socket, &QTcpSocket::disconnected, this, &QtTcpConnection::end);
}

bool QtTcpConnection::isOpen() const
{
    return !m_ended && !m_closing && m_socket->state() == QAbstractSocket::ConnectedState;
}

qsizetype QtTcpConnection::pendingBytes() const
{
    return m_socket->bytesToWrite();
}

void QtTcpConnection::readAvailable()
{
    if (m_closing || m_ended)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (!bytes.isEmpty())
        emit received(bytes);
}

bool QtTcpConnection::send(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    if (bytes.isEmpty())
        return true;
    const qsizetype before = pendingBytes();
    if (before > 0 && before + bytes.size() > kMaxUnsentBytes) {
        overflow(before + bytes.size());
        return true;
    }
    m_socket->write(bytes);
    // Behind bytes the network has not taken yet the order is kept by waiting for them;
    // otherwise the bytes go out now rather than at the next turn of the event loop. A
    // failure met here ends the connection, and the owner hears it through ended().
    if (before == 0)
        m_socket->flush();
    if (!m_ended && pendingBytes() > kMaxUnsentBytes)
        overflow(pendingBytes());
    return true;
}

void QtTcpConnection::closeWhenSent()
{
    if (m_ended || m_closing)
        return;
    m_closing = true;
    // The socket stops reading at once and closes once its buffer is written.
    m_socket->disconnectFromHost();
}

void QtTcpConnection::socketFailed(QAbstractSocket::SocketError error)
{
    if (m_ended)
        return;
    if (!peerWentAway(error))
        emit failed(m_socket->errorString());
    end();
}

void QtTcpConnection::overflow(qsizetype unsent)
{
    // Qt offers no way to reset a connection: the socket drops what it holds, and the peer
    // learns of the end after what its network had already taken.
    emit overflowed(unsent);
    end();
}

void QtTcpConnection::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    postEnded();
}
