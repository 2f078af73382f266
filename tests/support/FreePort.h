#pragma once

#include <QHostAddress>
#include <QTcpServer>

// A loopback TCP port nobody listens on right now, for a console to listen on in a test.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
