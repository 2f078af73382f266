#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <functional>

// The firmware update's own connection to a terminal's update port ("Porta do Terminal"),
// apart from the console's listener: made when the update starts and ended with it.
class TerminalConnection : public QObject
{
    Q_OBJECT

public:
    // Five pauses of 500 ms.
    static constexpr int kConnectTimeoutMs = 2500;

    using QObject::QObject;

    // Connects to the address and port; `done` runs once, with false when the address is
    // not one or the terminal does not take the connection within the bound.
    void connectTo(const QString &address, quint16 port, std::function<void(bool connected)> done);
    void disconnectFromTerminal();

    QTcpSocket &socket() { return m_socket; }
    QAbstractSocket::SocketState state() const { return m_socket.state(); }

private:
    QTcpSocket m_socket;
};
