#include "UdpExchange.h"

#include "AddressText.h"

#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QVariant>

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

bool UdpExchange::open(int receiveBufferBytes)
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
    // The system may grant less than asked (Linux stops at net.core.rmem_max); what it did
    // grant is read back rather than assumed.
    if (receiveBufferBytes > 0)
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBufferBytes);
    m_receiveBufferBytes
        = qMax(0, socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt());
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
    m_socket = nullptr;
    m_receiveBufferBytes = 0;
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
    if (!socket)
        return;
    QList<ReceivedDatagram> batch;
    int oversized = 0;
    // What is still pending after the bound is read on the next turn: the socket stays
    // readable, so it signals again.
    for (int read = 0; read < kMaxDatagramsPerRead && socket->hasPendingDatagrams(); ++read) {
        // One byte more than any datagram of ours tells a longer one from one that fits.
        const QNetworkDatagram received = socket->receiveDatagram(kMaxDatagramBytes + 1);
        if (!received.isValid())
            break;
        if (received.data().size() > kMaxDatagramBytes) {
            ++oversized;
            continue;
        }
        const QString sender = AddressText::senderText(received.senderAddress());
        qCDebug(lcUdp) << "<-" << sender << received.data();
        batch.append({ sender, received.data() });
    }
    if (oversized > 0) {
        qCDebug(lcUdp) << "dropped" << oversized << "datagrams longer than" << kMaxDatagramBytes
                       << "bytes";
        emit oversizedDropped(oversized);
    }
    if (!batch.isEmpty() && socket == m_socket)
        emit received(batch);
}
