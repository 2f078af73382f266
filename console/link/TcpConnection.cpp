#include "link/TcpConnection.h"

#include <QHostAddress>

void TcpConnection::setPeer(const QHostAddress &address, quint16 port)
{
    QHostAddress shown = address;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        shown = QHostAddress(v4);
    m_address = shown.toString();
    m_port = port;
    m_bracketedAddress = QLatin1Char('[') + m_address + QLatin1Char(']');
}

void TcpConnection::postEnded()
{
    QMetaObject::invokeMethod(this, &TcpConnection::ended, Qt::QueuedConnection);
}
