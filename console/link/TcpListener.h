#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class TcpConnection;

// The console's listening endpoint: terminals connect in, and each connection is a
// channel numbered by its position in order of acceptance; when one goes away, the ones
// after it move down a place. Moves bytes only: what they mean is decided above.
class TcpListener : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxConnections = 256;
    // Enough pending connections that a whole site connecting at once is taken at once.
    static constexpr int kListenBacklog = 512;

    explicit TcpListener(QObject *parent = nullptr);
    ~TcpListener() override;

    bool listen(quint16 port);
    // Why the last listen failed, in the operator's words where Qt's are English.
    QString errorString() const;
    void stopListening();
    bool isListening() const;
    quint16 serverPort() const;

    int count() const { return static_cast<int>(m_connections.size()); }
    QString peerAddress(int channel) const;
    // The terminal's own port; 0 when there is no connection at the channel.
    quint16 peerPort(int channel) const;
    TcpConnection *connection(int channel) const;
    // False when there is no such channel or the connection refuses the bytes.
    bool send(int channel, const QByteArray &bytes);
    // Closes every connection, from the last channel down to the first.
    void closeAll();

signals:
    void accepted(int channel, const QString &address);
    // The connection at this channel is gone; the channels after it have moved down a place.
    // Never emitted while a receive or a send is being handled: the numbers hold until the
    // handler returns.
    void closed(int channel, const QString &address);
    void dataReceived(int channel, const QByteArray &bytes);
    // Status of the TCP layer in words, for the traffic log.
    void notice(const QString &text);
    // The terminal at this channel left more than kMaxUnsentBytes unread and its connection
    // has been reset; closed() follows once the handler running now has returned.
    void overflowed(int channel, const QString &address, quint16 port, qsizetype unsent);

private:
    void take(qintptr descriptor);
    void forget(TcpConnection *connection);

    QTcpServer *m_server;
    QList<TcpConnection *> m_connections; // each one knows its own place in this list
};
