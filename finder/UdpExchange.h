#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QUdpSocket>

// One UDP socket of the finder and its receive wait: what the system did with a blocking
// "receive one datagram with a time-out", done with signals so the window never stops.
//
// Each datagram arrives through `datagram`; whoever handles it decides whether the wait goes
// on (`startWait` again, as the next blocking receive would have) or the step is over. When a
// wait runs out with nothing received, `waitExpired` follows. A datagram handler may close the
// exchange; the datagrams still queued are then left unread, as they would have been.
class UdpExchange : public QObject
{
    Q_OBJECT
public:
    explicit UdpExchange(QObject *parent = nullptr);
    ~UdpExchange() override;

    // A fresh socket on an ephemeral port of every IPv4 interface (a socket bound to one
    // address would not see the replies to a broadcast); what an earlier one left unread is
    // gone with it.
    bool open();
    void close();
    bool isOpen() const { return m_socket != nullptr; }

    bool send(const QByteArray &datagram, const QHostAddress &to, quint16 port);
    void startWait(int ms);
    void stopWait() { m_wait.stop(); }
    bool isWaiting() const { return m_wait.isActive(); }

    QString errorString() const { return m_errorString; }

signals:
    void datagram(const QString &sender, const QByteArray &data);
    void waitExpired();
    // A socket error while the exchange is open (sending errors are also returned by send).
    void failed(const QString &reason);

private:
    void readPending();

    QPointer<QUdpSocket> m_socket;
    QTimer m_wait;
    QString m_errorString;
    bool m_sending = false;
};
