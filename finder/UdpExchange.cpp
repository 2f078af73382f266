/*
 * Owns one UDP socket at a time and turns its readiness into one signal per received datagram,
 * beside a single-shot timer that stands for the receive wait. Opening replaces an earlier socket,
 * and closing ends both the socket and the wait. The two are otherwise independent: an arriving
 * datagram neither stops nor restarts the timer, so its handler has to do that.
 */
#include "UdpExchange.h"

#include "AddressText.h"

#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QUdpSocket>

Q_LOGGING_CATEGORY(lcUdp, "quorvel.udp", QtWarningMsg)

UdpExchange::UdpExchange(QObject *parent)
    : QObject(parent)
{
    m_wait.setSingleShot(true);
    // A receive waits the whole time it was given, not up to 5% less.
    m_wait.setTimerType(Qt::PreciseTimer);
    connect(&m_wait, &QTimer::timeout, this, &UdpExchange::waitExpired);
}

UdpExchange::~UdpExchange()
{
    close();
}

bool UdpExchange::open()
{
    close();
    m_errorString.clear();
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress::AnyIPv4, 0)) {
        m_errorString = socket->errorString();
        qCWarning(lcUdp) << "cannot bind:" << m_errorString;
        delete socket;
        return false;
    }
    m_socket = socket;
    connect(socket, &QUdpSocket::readyRead, this, &UdpExchange::readPending);
    connect(socket, &QUdpSocket::errorOccurred, this, [this, socket] {
        // A failed send is reported by send() itself.
        if (socket != m_socket || m_sending)
            return;
        m_errorString = socket->errorString();
        qCWarning(lcUdp) << "socket error:" << m_errorString;
        emit failed(m_errorString);
    });
    return true;
}

void UdpExchange::close()
{
    m_wait.stop();
    if (!m_socket)
        return;
    QUdpSocket *socket = m_socket;
    // Cleared before the socket is closed, so that a readPending loop further up the call stack
    // sees the change and stops.
    m_socket = nullptr;
    socket->disconnect(this);
    socket->close();
    // Possibly inside its own readyRead: let it go once that has returned.
    socket->deleteLater();
}

bool UdpExchange::send(const QByteArray &datagram, const QHostAddress &to, quint16 port)
{
    if (!m_socket) {
        m_errorString = QStringLiteral("socket not open");
        return false;
    }
    qCDebug(lcUdp) << "->" << to.toString() << port << datagram;
    // errorOccurred can fire from inside writeDatagram; the flag holds back failed for that
    // moment, so the caller learns of the error once, from the return value.
    m_sending = true;
    const qint64 written = m_socket->writeDatagram(datagram, to, port);
    m_sending = false;
    if (written != datagram.size()) {
        m_errorString = m_socket->errorString();
        qCWarning(lcUdp) << "cannot send to" << to.toString() << port << ":" << m_errorString;
        return false;
    }
    return true;
}

void UdpExchange::startWait(int ms)
{
    m_wait.start(ms);
}

void UdpExchange::readPending()
{
    const QPointer<QUdpSocket> socket = m_socket;
    // Checked again after each emit, because a handler may have closed or reopened the exchange.
    // After a reopen the local pointer differs from m_socket, and this loop leaves the new socket
    // alone.
    while (socket && socket == m_socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram received = socket->receiveDatagram();
        if (!received.isValid())
            break;
        const QString sender = AddressText::senderText(received.senderAddress());
        qCDebug(lcUdp) << "<-" << sender << received.data();
        emit datagram(sender, received.data());
    }
}
