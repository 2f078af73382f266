#pragma once

#include "link/TcpConnection.h"

#include <QAbstractSocket>

class QTcpSocket;

// A terminal connection on QTcpSocket, for the platforms where the console is not built on
// POSIX sockets. Every send is flushed to the network at once, as the POSIX connection writes
// it; what the network refuses waits in the socket's buffer, which is what pendingBytes() counts.
class QtTcpConnection final : public TcpConnection {
    Q_OBJECT

public:
    explicit QtTcpConnection(qintptr descriptor, QObject *parent = nullptr);

    bool isOpen() const override;
    qsizetype pendingBytes() const override;
    bool send(const QByteArray &bytes) override;
    void closeWhenSent() override;

private:
    void readAvailable();
    void socketFailed(QAbstractSocket::SocketError error);
    void overflow(qsizetype unsent);
    void end();

    QTcpSocket *m_socket;
    bool m_closing = false;
    bool m_ended = false;
};
