#include "link/TcpListener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <functional>

#include "link/TcpConnection.h"

namespace {

// Descriptors run out under a storm of connections: try accepting again a little later.
constexpr int kResumeAcceptMs = 200;

// Hands each accepted descriptor over as it is, rather than wrapped in a socket object.
class DescriptorServer final : public QTcpServer {
public:
    DescriptorServer(std::function<void(qintptr)> take, QObject *parent)
        : QTcpServer(parent), m_take(std::move(take))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_take(descriptor); }

private:
    std::function<void(qintptr)> m_take;
};

} // namespace

TcpListener::TcpListener(QObject *parent)
    : QObject(parent)
    , m_server(new DescriptorServer([this](qintptr descriptor) { take(descriptor); }, this))
{
    m_server->setListenBacklogSize(kListenBacklog);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        emit notice(QStringLiteral("Accept error: %1").arg(m_server->errorString()));
        m_server->pauseAccepting();
        QTimer::singleShot(kResumeAcceptMs, m_server, &QTcpServer::resumeAccepting);
    });
}

TcpListener::~TcpListener()
{
    for (TcpConnection *connection : std::as_const(m_connections))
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
    switch (m_server->serverError()) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("endereço já em uso");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("acesso negado (portas abaixo de 1024 exigem privilégios de administrador)");
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QStringLiteral("endereço indisponível neste computador");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("recursos de rede esgotados");
    default:
        return m_server->errorString();
    }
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

void TcpListener::take(qintptr descriptor)
{
    TcpConnection *connection = TcpConnection::take(descriptor, this);
    if (m_connections.size() >= kMaxConnections) {
        // Channels end at 255: a further terminal is turned away rather than served on a
        // channel nobody can address.
        emit notice(QStringLiteral("Connection from %1 refused: %2 terminals already connected")
                        .arg(connection->address())
                        .arg(kMaxConnections));
        delete connection;
        return;
    }
    connection->setChannel(static_cast<int>(m_connections.size()));
    m_connections.append(connection);
    connect(connection, &TcpConnection::received, this,
        [this, connection](const QByteArray &bytes) { emit dataReceived(connection->channel(), bytes); });
    // Heard only after the receive or send being handled has returned: the channel numbers
    // never change under a handler.
    connect(connection, &TcpConnection::ended, this, [this, connection] { forget(connection); });
    connect(connection, &TcpConnection::failed, this, [this, connection](const QString &text) {
        emit notice(QStringLiteral("Socket error (%1): %2").arg(connection->address(), text));
    });
    connect(connection, &TcpConnection::overflowed, this, [this, connection](qsizetype unsent) {
        emit overflowed(connection->channel(), connection->address(), connection->port(), unsent);
    });
    emit accepted(connection->channel(), connection->address());
}

void TcpListener::forget(TcpConnection *connection)
{
    const int channel = connection->channel();
    if (channel < 0)
        return;
    m_connections.removeAt(channel);
    for (qsizetype later = channel; later < m_connections.size(); ++later)
        m_connections.at(later)->setChannel(static_cast<int>(later));
    connection->setChannel(-1);
    connection->disconnect(this);
    const QString address = connection->address();
    connection->deleteLater();
    emit closed(channel, address);
}

QString TcpListener::peerAddress(int channel) const
{
    const TcpConnection *c = connection(channel);
    return c ? c->address() : QString();
}

quint16 TcpListener::peerPort(int channel) const
{
    const TcpConnection *c = connection(channel);
    return c ? c->port() : 0;
}

TcpConnection *TcpListener::connection(int channel) const
{
    return channel >= 0 && channel < m_connections.size() ? m_connections.at(channel) : nullptr;
}

bool TcpListener::send(int channel, const QByteArray &bytes)
{
    // Handed to the network at once: a terminal waits at its turnstile for this answer.
    TcpConnection *c = connection(channel);
    return c && c->send(bytes);
}

void TcpListener::closeAll()
{
    for (qsizetype channel = m_connections.size() - 1; channel >= 0; --channel)
        m_connections.at(channel)->closeWhenSent();
    // Connections that still hold unsent bytes close when those are written; every one
    // leaves the list when its end is heard.
}
