#include "link/PosixTcpConnection.h"

#include "link/UnsentBound.h"

#include <QHostAddress>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Requests are a few dozen bytes: one read takes everything a terminal has sent, and one
// buffer serves every connection since reads never overlap.
constexpr qsizetype kReadChunk = 64 * 1024;
// A peer that keeps the buffer full still lets the others be served between rounds.
constexpr int kReadsPerRound = 16;
// Written-out bytes at the front of the output are dropped once they are this many.
constexpr qsizetype kCompactAt = 64 * 1024;

struct Peer {
    QHostAddress address;
    quint16 port = 0;
};

Peer peerOf(int descriptor)
{
    sockaddr_storage storage {};
    socklen_t length = sizeof storage;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        return {};
    quint16 port = 0;
    if (storage.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in *>(&storage)->sin_port);
    else if (storage.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6 *>(&storage)->sin6_port);
    return { QHostAddress(reinterpret_cast<const sockaddr *>(&storage)), port };
}

// The peer going away, in any of the ways the kernel reports it, is an ordinary end.
bool peerWentAway(int error)
{
    return error == 0 || error == ECONNRESET || error == EPIPE || error == ECONNABORTED
        || error == ETIMEDOUT;
}

} // namespace

TcpConnection *TcpConnection::take(qintptr descriptor, QObject *parent)
{
    return new PosixTcpConnection(descriptor, parent);
}

PosixTcpConnection::PosixTcpConnection(qintptr descriptor, QObject *parent)
    : TcpConnection(parent)
    , m_descriptor(static_cast<int>(descriptor))
    , m_readNotifier(new QSocketNotifier(descriptor, QSocketNotifier::Read, this))
    , m_writeNotifier(new QSocketNotifier(descriptor, QSocketNotifier::Write, this))
{
    const Peer peer = peerOf(m_descriptor);
    setPeer(peer.address, peer.port);
    const int flags = ::fcntl(m_descriptor, F_GETFL);
    ::fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK);
    // Answers are a few dozen bytes that a terminal waits for: never hold them back to
    // gather more.
    const int on = 1;
    ::setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PosixTcpConnection::readAvailable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PosixTcpConnection::writePending);
}

PosixTcpConnection::~PosixTcpConnection()
{
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void PosixTcpConnection::readAvailable()
{
    static char buffer[kReadChunk];
    for (int round = 0; round < kReadsPerRound && m_descriptor >= 0 && !m_closing; ++round) {
        const ssize_t n = ::recv(m_descriptor, buffer, sizeof buffer, 0);
        if (n > 0) {
            emit received(QByteArray(buffer, n));
            // A short read has emptied the kernel's buffer: anything newer raises the
            // notifier again, without another read to learn that now.
            if (n < kReadChunk)
                return;
            continue;
        }
        if (n == 0) {
            end(0);
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            end(errno);
        }
        return;
    }
}

bool PosixTcpConnection::send(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    if (bytes.isEmpty())
        return true;
    if (pendingBytes() > 0) {
        if (pendingBytes() + bytes.size() > kMaxUnsentBytes) {
            overflow(pendingBytes() + bytes.size());
            return true;
        }
        // Behind bytes the kernel has not taken yet: keep the order.
        m_output.append(bytes);
        return true;
    }
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(m_descriptor, bytes.constData() + sent,
            static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n >= 0) {
            sent += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        // Taken like any write the network later fails: the connection ends, and the
        // owner hears it through ended().
        end(errno);
        return true;
    }
    if (sent < bytes.size()) {
        if (bytes.size() - sent > kMaxUnsentBytes) {
            overflow(bytes.size() - sent);
            return true;
        }
        m_output = bytes.sliced(sent);
        m_outputStart = 0;
        m_writeNotifier->setEnabled(true);
    }
    return true;
}

void PosixTcpConnection::writePending()
{
    while (pendingBytes() > 0) {
        const ssize_t n = ::send(m_descriptor, m_output.constData() + m_outputStart,
            static_cast<size_t>(pendingBytes()), MSG_NOSIGNAL);
        if (n >= 0) {
            m_outputStart += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (m_outputStart >= kCompactAt) {
                m_output.remove(0, m_outputStart);
                m_outputStart = 0;
            }
            return;
        }
        end(errno);
        return;
    }
    m_output.clear();
    m_outputStart = 0;
    m_writeNotifier->setEnabled(false);
    if (m_closing)
        end(0);
}

void PosixTcpConnection::closeWhenSent()
{
    if (m_descriptor < 0 || m_closing)
        return;
    m_closing = true;
    m_readNotifier->setEnabled(false);
    if (pendingBytes() == 0)
        end(0);
}

void PosixTcpConnection::overflow(qsizetype unsent)
{
    // Closed the ordinary way, the kernel would go on offering its own buffer to a peer that
    // reads nothing: a reset lets that go at once too.
    const linger reset { 1, 0 };
    ::setsockopt(m_descriptor, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    emit overflowed(unsent);
    end(0);
}

void PosixTcpConnection::end(int error)
{
    if (m_ended)
        return;
    m_ended = true;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    ::close(m_descriptor);
    m_descriptor = -1;
    m_output.clear();
    m_outputStart = 0;
    if (!peerWentAway(error))
        emit failed(QString::fromLocal8Bit(std::strerror(error)));
    postEnded();
}
