#pragma once

#include <QHostAddress>
#include <QStringList>
#include <QTcpSocket>
#include <QTest>

// A terminal played by hand over TCP, so a test sends exactly the bytes it means, when it
// means them. It may connect from another loopback address, so the console can tell
// terminals on one computer apart by address.
class RawTerminal : public QObject {
public:
    QTcpSocket socket;
    QByteArray received;

    RawTerminal()
    {
        connect(&socket, &QTcpSocket::readyRead, this, [this] { received += socket.readAll(); });
    }
    // False when the connection is not made within the wait.
    bool connectTo(quint16 port, const QString &from = QString(), int waitMs = 5000)
    {
        if (!from.isEmpty() && !socket.bind(QHostAddress(from), 0))
            return false;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(waitMs);
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    // Replies are packets ended by a carriage return; the wake-up byte and the clock are not
    // what a test looks for.
    QStringList replies() const
    {
        QStringList lines;
        for (const QByteArray &line : received.split('\r')) {
            const QString text = QString::fromLatin1(line).remove(u'$');
            if (!text.isEmpty() && !text.contains(QLatin1String(";01;")))
                lines << text;
        }
        return lines;
    }
    int count(char byte) const { return static_cast<int>(received.count(byte)); }
    // Sends a record of a transfer and waits for the console's acknowledgement (0x06) of it;
    // false when none came within the wait.
    bool sendAcknowledged(const QByteArray &bytes, int waitMs = 5000)
    {
        const int before = count(0x06);
        send(bytes);
        return QTest::qWaitFor([&] { return count(0x06) == before + 1; }, waitMs);
    }
};
