#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QUdpSocket>

// One datagram as the exchange read it: its sender as dotted IPv4 text (empty for any other
// kind of address) and its bytes.
struct ReceivedDatagram {
    QString sender;
    QByteArray data;
};

// One UDP socket of the finder and its receive wait: what the system did with a blocking
// "receive one datagram with a time-out", done with signals so the window never stops.
//
// Each wake-up reads what is pending and hands it over in one `received` batch, in arrival
// order; whoever handles it decides whether the wait goes on (`startWait` again, as the next
// blocking receive would have) or the step is over. When a wait runs out with nothing received,
// `waitExpired` follows. A handler may close the exchange; it then leaves the rest of its batch
// unhandled, and what is still queued in the socket goes with it, unread.
//
// A wake-up reads at most kMaxDatagramsPerRead datagrams: under a flood the rest is read on the
// next turn of the event loop, after the window's own events. No datagram of the modules'
// protocols comes near kMaxDatagramBytes; a longer one is not read whole but dropped and
// counted (`oversizedDropped`), so a peer cannot make the finder copy 64 KB per datagram.
class UdpExchange : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxDatagramBytes = 1024;
    static constexpr int kMaxDatagramsPerRead = 1024;

    explicit UdpExchange(QObject *parent = nullptr);
    ~UdpExchange() override;

    // A fresh socket on an ephemeral port of every IPv4 interface (a socket bound to one
    // address would not see the replies to a broadcast); what an earlier one left unread is
    // gone with it. A socket that many peers answer at once asks the system for a receive
    // buffer of `receiveBufferBytes` (0: the system's default); what was granted is
    // `receiveBufferBytes()`.
    bool open(int receiveBufferBytes = 0);
    void close();
    bool isOpen() const { return m_socket != nullptr; }
    // The receive buffer the system reports for the open socket, in its own accounting (Linux
    // reports twice what it holds for data); 0 when the socket has none or cannot tell.
    int receiveBufferBytes() const { return m_receiveBufferBytes; }

    bool send(const QByteArray &datagram, const QHostAddress &to, quint16 port);
    void startWait(int ms);
    void stopWait() { m_wait.stop(); }
    bool isWaiting() const { return m_wait.isActive(); }

    QString errorString() const { return m_errorString; }

signals:
    void received(const QList<ReceivedDatagram> &batch);
    // Datagrams longer than kMaxDatagramBytes that a wake-up read and threw away.
    void oversizedDropped(int count);
    void waitExpired();
    // A socket error while the exchange is open (sending errors are also returned by send).
    void failed(const QString &reason);

private:
    void readPending();

    QPointer<QUdpSocket> m_socket;
    QTimer m_wait;
    QString m_errorString;
    int m_receiveBufferBytes = 0;
    bool m_sending = false;
};
