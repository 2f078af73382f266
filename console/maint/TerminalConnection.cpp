#include "maint/TerminalConnection.h"

#include <QHostAddress>
#include <QTimer>

#include <memory>
#include <utility>

void TerminalConnection::connectTo(const QString &address, quint16 port,
    std::function<void(bool)> done)
{
    m_socket.abort();
    if (QHostAddress(address).isNull() || port == 0) {
        done(false);
        return;
    }
    // Whichever comes first (connected, an error, the bound) ends the attempt; the others
    // find it over.
    auto *attempt = new QObject(this);
    auto over = std::make_shared<bool>(false);
    auto finish = [attempt, over, done](bool connected) {
        if (std::exchange(*over, true))
            return;
        attempt->deleteLater();
        done(connected);
    };
    connect(&m_socket, &QTcpSocket::connected, attempt, [finish] { finish(true); });
    connect(&m_socket, &QTcpSocket::errorOccurred, attempt, [finish] { finish(false); });
    QTimer::singleShot(kConnectTimeoutMs, attempt, [finish] { finish(false); });
    m_socket.connectToHost(QHostAddress(address), port);
}

void TerminalConnection::disconnectFromTerminal()
{
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
}
