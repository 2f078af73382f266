#include "link/TcpListener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Descriptors run out under a storm of connections: try accepting again a little later.
constexpr int kResumeAcceptMs = 200;

} // namespace

TcpListener::TcpListener(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    m_server->setListenBacklogSize(kListenBacklog);
    connect(m_server, &QTcpServer::newConnection, this, &TcpListener::acceptPending);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        emit notice(QStringLiteral("Accept error: %1").arg(m_server->errorString()));
        m_server->pauseAccepting();
        QTimer::singleShot(kResumeAcceptMs, m_server, &QTcpServer::resumeAccepting);
    });
}

TcpListener::~TcpListener()
{
    for (QTcpSocket *connection : std::as_const(m_connections))
        connection->disconnect(this);
}

bool TcpListener::listen(quint16 port)
{
    if (!m_server->listen(QHostAddress::Any, port)) {
        emit notice(QStringLiteral("Listen error on port %1: %2").arg(port).arg(m_server->errorString()));
        return false;
    }
    emit notice(QStringLiteral("Listening on port %1").arg(m_server->serverPort()));
    return true;
}

QString TcpListener::errorString() const
{
    return m_server->errorString();
}

void TcpListener::stopListening()
{
    if (m_server->isListening()) {
        m_server->close();
        emit notice(QStringLiteral("Listening stopped"));
    }
}

bool TcpListener::isListening() const
{
    return m_server->isListening();
}

quint16 TcpListener::serverPort() const
{
    return m_server->serverPort();
}

QString TcpListener::addressText(const QTcpSocket *connection)
{
    QHostAddress address = connection->peerAddress();
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    return address.toString();
}

void TcpListener::acceptPending()
{
    while (QTcpSocket *connection = m_server->nextPendingConnection()) {
        if (m_connections.size() >= kMaxConnections) {
            // Channels end at 255: a further terminal is turned away rather than served on a
            // channel nobody can address.
            emit notice(QStringLiteral("Connection from %1 refused: %2 terminals already connected")
                            .arg(addressText(connection))
                            .arg(kMaxConnections));
            connection->abort();
            connection->deleteLater();
            continue;
        }
        connection->setParent(this);
        // Replies are a few dozen bytes that a terminal waits for: never hold them back to
        // gather more.
        connection->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_connections.append(connection);
        // Every logged send names its peer: worked out once, not per packet.
        m_addresses.append(addressText(connection));
        connect(connection, &QTcpSocket::readyRead, this, [this, connection] { readAvailable(connection); });
        // Queued, so that a connection that fails while its own bytes (or another's) are being
        // answered does not renumber the channels under the handler.
        connect(connection, &QTcpSocket::disconnected, this, [this, connection] { forget(connection); },
            Qt::QueuedConnection);
        connect(connection, &QTcpSocket::errorOccurred, this,
            [this, connection](QAbstractSocket::SocketError error) {
                if (error != QAbstractSocket::RemoteHostClosedError)
                    emit notice(QStringLiteral("Socket error %1 (%2): %3")
                                    .arg(error)
                                    .arg(addressText(connection), connection->errorString()));
            });
        emit accepted(static_cast<int>(m_connections.size()) - 1, m_addresses.last());
    }
}

void TcpListener::readAvailable(QTcpSocket *connection)
{
    // Bytes that arrive while the handler runs raise no second readyRead: take them too.
    while (connection->bytesAvailable() > 0) {
        const int channel = channelOf(connection);
        if (channel < 0)
            return;
        emit dataReceived(channel, connection->readAll());
    }
}

void TcpListener::forget(QTcpSocket *connection)
{
    const int channel = channelOf(connection);
    if (channel < 0)
        return;
    const QString address = m_addresses.takeAt(channel);
    m_connections.removeAt(channel);
    connection->disconnect(this);
    connection->deleteLater();
    emit closed(channel, address);
}

QString TcpListener::peerAddress(int channel) const
{
    return channel >= 0 && channel < m_addresses.size() ? m_addresses.at(channel) : QString();
}

int TcpListener::channelOf(const QTcpSocket *connection) const
{
    return static_cast<int>(m_connections.indexOf(const_cast<QTcpSocket *>(connection)));
}

QTcpSocket *TcpListener::connection(int channel) const
{
    return channel >= 0 && channel < m_connections.size() ? m_connections.at(channel) : nullptr;
}

bool TcpListener::send(int channel, const QByteArray &bytes)
{
    QTcpSocket *c = connection(channel);
    if (!c || c->state() != QAbstractSocket::ConnectedState)
        return false;
    if (c->write(bytes) != bytes.size())
        return false;
    // A terminal waits at its turnstile for this answer: hand it to the network now rather
    // than on the event loop's next round.
    c->flush();
    return true;
}

void TcpListener::closeAll()
{
    for (qsizetype channel = m_connections.size() - 1; channel >= 0; --channel) {
        if (channel < m_connections.size())
            m_connections.at(channel)->disconnectFromHost();
    }
    // Connections that still hold unsent bytes close when those are written; the rest
    // have gone already and removed themselves.
}
