#include "maint/TcpUpdateChannel.h"

#include <QTcpSocket>

TcpUpdateChannel::TcpUpdateChannel(QTcpSocket &socket, QObject *parent)
    : UpdateChannel(parent)
    , m_socket(socket)
{
    // Line and answer alternate, each a few bytes: never hold a line back to fill a segment.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] { emit received(m_socket.readAll()); });
    connect(&m_socket, &QTcpSocket::disconnected, this,
        [this] { emit lost(QStringLiteral("conexão encerrada pelo terminal")); });
    connect(
        &m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            // The peer closing is reported by disconnected() as well; say it once.
            if (error != QAbstractSocket::RemoteHostClosedError)
                emit lost(m_socket.errorString());
        });
}

bool TcpUpdateChannel::write(const QByteArray &bytes)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState
        || m_socket.write(bytes) != bytes.size())
        return false;
    // The loader answers each line before it takes the next: out now, not on the next turn of
    // the event loop, which would add a turn to every line of the file.
    m_socket.flush();
    return true;
}

QString TcpUpdateChannel::errorString() const
{
    return m_socket.errorString();
}
