#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QHostAddress;

// One accepted terminal connection. Two implementations, of which the build takes one
// (CMake option ZPT_PORTABLE_SOCKETS): PosixTcpConnection, driven straight on the socket
// descriptor so that a request costs one read and its answer one write, and QtTcpConnection,
// on QTcpSocket, for every platform Qt runs on. Both send at once, keep in order what the
// network has not taken yet, and cut off a terminal that leaves more than kMaxUnsentBytes
// untaken (overflowed()).
class TcpConnection : public QObject {
    Q_OBJECT

public:
    // Takes over an accepted, connected descriptor.
    static TcpConnection *take(qintptr descriptor, QObject *parent = nullptr);

    // The peer's address as dotted IPv4 text (also when it arrives IPv4-mapped), else as IPv6.
    const QString &address() const { return m_address; }
    quint16 port() const { return m_port; }
    // The same as "[address]", how the traffic log names the peer of every line it sends.
    const QString &bracketedAddress() const { return m_bracketedAddress; }
    // Where the owner keeps this connection; -1 once it has been let go.
    int channel() const { return m_channel; }
    void setChannel(int channel) { m_channel = channel; }

    virtual bool isOpen() const = 0;
    // Bytes accepted by send() that the network has not taken yet.
    virtual qsizetype pendingBytes() const = 0;
    // False once the connection is closing or gone; otherwise the bytes are sent in order, or
    // the connection ends because they would leave more than kMaxUnsentBytes waiting.
    virtual bool send(const QByteArray &bytes) = 0;
    // Stops reading and closes once every byte already accepted has been written.
    virtual void closeWhenSent() = 0;

signals:
    void received(const QByteArray &bytes);
    // The connection has ended (by the peer, a failure or closeWhenSent). Emitted once, and
    // posted: never while a send() or a handler of received() is still running.
    void ended();
    // A failure other than the peer closing or resetting, in words.
    void failed(const QString &text);
    // The peer took so little of what it was sent that `unsent` bytes would wait for it, more
    // than kMaxUnsentBytes: the connection has been reset, and ended() follows.
    void overflowed(qsizetype unsent);

protected:
    explicit TcpConnection(QObject *parent)
        : QObject(parent)
    {
    }

    void setPeer(const QHostAddress &address, quint16 port);
    // Posts ended(), so that an end met while a receive or a send is handled is heard only after.
    void postEnded();

private:
    int m_channel = -1;
    QString m_address;
    quint16 m_port = 0;
    QString m_bracketedAddress;
};
