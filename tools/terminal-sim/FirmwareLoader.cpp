/*
 * Plays the terminal's side of a firmware update as a state machine fed byte by byte. listenTcp()
 * hands a connection to serve(), which passes its bytes to receive(); a caller can also use
 * takeCommand() or receive() directly. The command moves the loader to Probing, an answered probe
 * to Receiving, and from there lineArrived() answers the lines until the end record. The
 * configured failure is checked at these same steps and may end in Silent, which, like Complete,
 * ignores further input until reset(). Answers leave only through the send signal, so the state
 * logic is the same for TCP and serial.
 */
#include "FirmwareLoader.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace
{

const QByteArray kUpdateCommand = QByteArrayLiteral(";08;");

// Takes plain digits only: toInt() alone would also let through a sign or surrounding spaces. The
// empty check is needed because all_of() is true for an empty range. A number too large for int
// makes ok false and gives nothing.
std::optional<int> number(QStringView text)
{
    if (text.isEmpty()
        || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

bool isEndRecord(const QByteArray &line)
{
    // In ":00000001FF" the colon, the two length digits and the four address digits fill positions
    // 0 to 6, so the four characters from 7 are record type 01 and checksum FF. A shorter line
    // gives a shorter piece and does not match.
    return line.mid(7, 4).compare("01FF", Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<LoaderFailure> LoaderFailure::parse(QStringView text)
{
    if (text == u"none")
        return LoaderFailure {};
    if (text == u"never-ready")
        return LoaderFailure { Kind::NeverReady };
    if (text.startsWith(u"resend=")) {
        const qsizetype colon = text.indexOf(u':');
        // The colon's index counts from the start of the text: in "resend=2:3" it is 8, so the
        // line is mid(7, 1) = "2" and the count is mid(9) = "3". Without a colon the count is
        // missing and the text is refused. A count of 0 is accepted and asks for nothing again.
        const auto line = number(text.mid(7, colon < 0 ? -1 : colon - 7));
        const auto times = colon < 0 ? std::nullopt : number(text.mid(colon + 1));
        if (line && *line >= 1 && times)
            return LoaderFailure { Kind::Resend, *line, *times };
        return std::nullopt;
    }
    if (text.startsWith(u"silent-at=")) {
        const auto line = number(text.mid(10));
        return line ? std::optional(LoaderFailure { Kind::SilentAt, *line }) : std::nullopt;
    }
    if (text.startsWith(u"drop-at=")) {
        const auto line = number(text.mid(8));
        return line && *line >= 1 ? std::optional(LoaderFailure { Kind::DropAt, *line })
                                  : std::nullopt;
    }
    return std::nullopt;
}

QString LoaderFailure::toString() const
{
    switch (kind) {
    case Kind::None:
        return QStringLiteral("none");
    case Kind::NeverReady:
        return QStringLiteral("never-ready");
    case Kind::Resend:
        return QStringLiteral("resend=%1:%2").arg(line).arg(times);
    case Kind::SilentAt:
        return QStringLiteral("silent-at=%1").arg(line);
    case Kind::DropAt:
        return QStringLiteral("drop-at=%1").arg(line);
    }
    return {};
}

FirmwareLoader::FirmwareLoader(const QString &number, QObject *parent)
    : QObject(parent)
    , m_number(number.rightJustified(2, u'0'))
{
}

FirmwareLoader::~FirmwareLoader() = default;

bool FirmwareLoader::listenTcp(const QHostAddress &address, quint16 port)
{
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
    }
    if (!m_server->listen(address, port)) {
        m_error = m_server->errorString();
        return false;
    }
    return true;
}

quint16 FirmwareLoader::tcpPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

void FirmwareLoader::serve(QTcpSocket *socket)
{
    // A terminal serves one update at a time: a newer connection replaces the older one.
    if (m_socket)
        m_socket->abort();
    m_socket = socket;
    m_transport = Transport::Tcp;
    // Starts the session afresh but leaves m_commands alone, which keeps counting over all
    // connections.
    reset();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        // Reads even when this socket has been replaced, so its late bytes are thrown away and
        // cannot mix into the new connection's session.
        const QByteArray bytes = socket->readAll();
        if (socket == m_socket)
            receive(bytes);
    });
    // The socket is the context object here, so this connection ends when the socket is deleted
    // and the lambda cannot run on a dead pointer.
    connect(this, &FirmwareLoader::send, socket, [socket](const QByteArray &bytes) {
        socket->write(bytes);
        socket->flush();
    });
    connect(this, &FirmwareLoader::dropRequested, socket, [socket] { socket->abort(); });
}

void FirmwareLoader::reset()
{
    m_state = m_waitingForLines ? State::Receiving : State::AwaitingCommand;
    m_buffer.clear();
    m_accepted.clear();
    m_received = 0;
    m_probes = 0;
    m_resendsDone = 0;
}

bool FirmwareLoader::takeCommand(const QByteArray &line, Transport transport)
{
    // The command may stand anywhere in the line, and the terminal number before it is not
    // compared with m_number.
    if (m_state != State::AwaitingCommand || !line.contains(kUpdateCommand))
        return false;
    ++m_commands;
    m_buffer.clear();
    m_state = m_failure.kind == LoaderFailure::Kind::SilentAt && m_failure.line == 0
        ? State::Silent
        : State::Probing;
    // The reply is the same text on both lines; on the serial line the loader announces
    // itself with one more byte, which the console reads and sets aside.
    QByteArray reply = m_number.toLatin1() + kUpdateCommand + kLineEnd;
    if (transport == Transport::Serial)
        reply += kResume;
    emit send(reply);
    emit commandTaken();
    return true;
}

void FirmwareLoader::receive(const QByteArray &bytes)
{
    // The state is looked at again for each byte, so a chunk that holds the command, a probe and
    // the first lines together is handled just like the same bytes arriving one by one.
    for (const char byte : bytes) {
        switch (m_state) {
        case State::AwaitingCommand:
            // Before the update command the line carries lines of text.
            if (byte != kLineEnd)
                m_buffer += byte;
            else
                takeCommand(std::exchange(m_buffer, {}), m_transport);
            continue;
        case State::Complete:
        case State::Silent:
            continue;
        case State::Probing:
            if (byte != kProbe)
                continue;
            ++m_probes;
            if (m_failure.kind == LoaderFailure::Kind::NeverReady) {
                emit send(QByteArray(1, kNotReady));
            } else {
                m_state = State::Receiving;
                emit send(QByteArray(1, kReady));
                emit ready();
            }
            continue;
        case State::Receiving:
            if (byte != kLineEnd) {
                m_buffer += byte;
                continue;
            }
            lineArrived(std::exchange(m_buffer, {}));
            continue;
        }
    }
}

void FirmwareLoader::lineArrived(const QByteArray &line)
{
    ++m_received;
    // Counts from the lines taken, not from those received, so a line sent again keeps its number.
    // It is at least 1, so silent-at=0 never matches here; takeCommand() deals with it.
    const int number = int(m_accepted.size()) + 1;
    const bool failingHere = m_failure.line == number;
    if (failingHere && m_failure.kind == LoaderFailure::Kind::SilentAt) {
        m_state = State::Silent;
        return;
    }
    if (failingHere && m_failure.kind == LoaderFailure::Kind::DropAt) {
        m_state = State::Silent;
        emit dropRequested();
        return;
    }
    // With resend=2:3 the second line is refused three times and taken on its fourth arrival, when
    // m_resendsDone has reached 3.
    if (failingHere && m_failure.kind == LoaderFailure::Kind::Resend
        && m_resendsDone < m_failure.times) {
        ++m_resendsDone;
        emit send(QByteArray(1, kPause) + kResume);
        emit lineRequestedAgain(number);
        return;
    }
    m_accepted.append(line);
    emit send(QByteArray(1, kPause) + kAccepted + kResume);
    emit lineAccepted(number, line);
    // Looked at only once the line is stored and answered, so the end record is also among the
    // accepted lines and complete() comes after its lineAccepted().
    if (isEndRecord(line)) {
        m_state = State::Complete;
        emit complete();
    }
}
