#pragma once

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

// A loopback TCP port nobody listens on right now, for a console to listen on in a test.
//
// Taken below the system's range of ephemeral ports (32768 and up on Linux): a port the system
// hands out for port 0 is one it may give a moment later to another suite's connecting socket
// as its own end, and the console's listen on it would then fail. Suites run in parallel.
inline quint16 freePort()
{
    constexpr int kFirst = 20000;
    constexpr int kCount = 12000;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto port = quint16(kFirst + QRandomGenerator::global()->bounded(kCount));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
