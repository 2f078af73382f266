#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// One accepted terminal connection, driven straight on its POSIX socket descriptor: the kernel's buffers
// are the only ones in the way, so a request costs one read and its answer one write.
// Reading stays armed for the connection's whole life; writing is watched only while the
// kernel has refused part of an answer, which is then kept here, in order, until it is taken.
// A terminal that leaves more than kMaxUnsentBytes untaken is cut off (overflowed()).
class TcpConnection : public QObject {
    Q_OBJECT

public:
    // Takes over an accepted, connected descriptor.
    explicit TcpConnection(qintptr descriptor, QObject *parent = nullptr);
    ~TcpConnection() override;

    // The peer's address as dotted IPv4 text (also when it arrives IPv4-mapped), else as IPv6.
    const QString &address() const { return m_address; }
    quint16 port() const { return m_port; }
    // The same as "[address]", how the traffic log names the peer of every line it sends.
    const QString &bracketedAddress() const { return m_bracketedAddress; }
    // Where the owner keeps this connection; -1 once it has been let go.
    int channel() const { return m_channel; }
    void setChannel(int channel) { m_channel = channel; }

    bool isOpen() const { return m_descriptor >= 0 && !m_closing; }
    // Bytes accepted by send() that the kernel has not taken yet.
    qsizetype pendingBytes() const { return m_output.size() - m_outputStart; }
    // False once the connection is closing or gone; otherwise the bytes are sent in order, or
    // the connection ends because they would leave more than kMaxUnsentBytes waiting.
    bool send(const QByteArray &bytes);
    // Stops reading and closes once every byte already accepted has been written.
    void closeWhenSent();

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

private:
    void readAvailable();
    void writePending();
    void overflow(qsizetype unsent);
    void end(int error);

    int m_descriptor;
    int m_channel = -1;
    bool m_closing = false;
    bool m_ended = false;
    QString m_address;
    quint16 m_port = 0;
    QString m_bracketedAddress;
    QSocketNotifier *m_readNotifier;
    QSocketNotifier *m_writeNotifier;
    QByteArray m_output;
    qsizetype m_outputStart = 0;
};
