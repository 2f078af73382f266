#pragma once

#include "maint/UpdateChannel.h"

class QTcpSocket;

// The update over the outgoing TCP connection to the terminal; the connection is made and
// ended by its owner.
class TcpUpdateChannel final : public UpdateChannel
{
    Q_OBJECT

public:
    explicit TcpUpdateChannel(QTcpSocket &socket, QObject *parent = nullptr);

    bool write(const QByteArray &bytes) override;
    QString errorString() const override;

private:
    QTcpSocket &m_socket;
};
