/*
 * Acts as a terminal towards the console over TCP or a serial line, one of them at a time.
 * Incoming bytes are split by handleIncoming into lone control bytes and lines, and a line is then
 * handled as a command or as a row of a running transfer; an engaged firmware loader gets the
 * bytes unsplit instead. What goes out passes through sendRaw. Receiving rows, streaming units and
 * waiting to send a fingerprint are separate states, moved on by the console's answers and
 * bounded, for the latter two, by timers. Opening a connection first calls close, which resets all
 * three.
 */
#include "SimulatedTerminal.h"

#include "FirmwareLoader.h"
#include "RecordMemory.h"
#include "Win1252.h"
#include "Packets.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcTerminalSim, "zpt.terminalsim", QtWarningMsg)

namespace
{

// Codes with which the console announces a bulk transfer of rows to the terminal.
constexpr int kOfflineList = 40;
constexpr int kTimeTables = 42;
constexpr int kBellSchedules = 48;
constexpr int kSatList = 60;
// From here on the codes are handled one by one in handleCommand, and no rows follow them.
constexpr int kDateTime = 1;
constexpr int kCommunicationTest = 19;
constexpr int kFingerprintGoAhead = 15;
constexpr int kParameterRequest = 28;

// Messages the terminal sends in its access flows.
constexpr int kAccessRequest = 9;
constexpr int kPassageCompleted = 10;
constexpr int kDoorStatus = 12;
// Same number as kFingerprintGoAhead: sent by the terminal it announces a block, received from the
// console it releases that block.
constexpr int kFingerprintFollows = 15;
constexpr int kExitRequest = 18;
constexpr int kExitButton = 21;
constexpr int kCounters = 24;
constexpr int kTicketRequest = 26;
constexpr int kPrinterStatus = 27;
constexpr int kVersion = 29;

// The console ignores message 10's first field; a terminal has to put something there.
const QString kPassageFiller = QStringLiteral("X");
// The access request's date and time, as the console reads them back.
const QString kRequestTimeFormat = QStringLiteral("dd;MM;yy;HH;mm;ss");

// Multiplier and increment of the linear congruential generator in makeFingerprintTemplate.
// Changing either changes the template that every seed yields.
constexpr quint32 kLcgMultiplier = 1664525;
constexpr quint32 kLcgIncrement = 1013904223;

// A code added here also needs a kind in TableMemory::ofAnnouncement, because handleCommand
// dereferences that result at once.
bool isRowAnnouncement(int code)
{
    return code == kOfflineList || code == kTimeTables || code == kBellSchedules
        || code == kSatList;
}

// Rows carry no prefix and no code, so this shape is what tells a command from a row.
bool looksLikeCommand(const QByteArray &line)
{
    // "01;42;3" and "01;42" match; "AB;42" and "01;42x" do not. A row that happens to begin with
    // two numeric fields is therefore taken for a command and ends the transfer.
    static const QRegularExpression shape(QStringLiteral("^[0-9]+;[0-9]+(;|$)"));
    return shape.match(QString::fromLatin1(line)).hasMatch();
}

// Gives no value for a count that is missing, not purely digits or too large for an int.
// handleCommand then treats the transfer as one of unknown length.
std::optional<int> rowCount(const QStringList &fields)
{
    if (fields.isEmpty() || fields.front().isEmpty())
        return std::nullopt;
    const QString &text = fields.front();
    // toInt alone would also accept a sign or surrounding blanks, so "-3" has to be refused here.
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const int count = text.toInt(&ok);
    return ok ? std::optional<int>(count) : std::nullopt;
}

} // namespace

// Sets up the timers and their handlers; nothing is opened until connectTcp or openSerial is
// called. The timers are single-shot, so each wait has to be started anew.
SimulatedTerminal::SimulatedTerminal(const QString &number, QObject *parent)
    : QObject(parent)
    , m_number(number)
    , m_records(new RecordMemory(*this))
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(kRetryMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &SimulatedTerminal::attemptConnection);

    m_giveUpTimer.setSingleShot(true);
    connect(&m_giveUpTimer, &QTimer::timeout, this, [this] {
        if (isConnected())
            return;
        // Both the next attempt and the one under way are dropped before gaveUp is emitted. The
        // message is set after the abort and replaces the last socket error.
        m_retryTimer.stop();
        if (m_socket)
            m_socket->abort();
        m_error = QStringLiteral("no console at %1:%2 after %3 ms")
                      .arg(m_host)
                      .arg(m_port)
                      .arg(m_giveUpMs);
        qCInfo(lcTerminalSim) << m_number << m_error;
        emit gaveUp();
    });

    m_goAheadTimer.setSingleShot(true);
    m_goAheadTimer.setInterval(kGoAheadMs);
    connect(&m_goAheadTimer, &QTimer::timeout, this, [this] {
        failFingerprint(
            QStringLiteral("no go-ahead within %1 ms").arg(m_goAheadTimer.interval()));
    });

    m_streamWatchdog.setSingleShot(true);
    m_streamWatchdog.setInterval(kStreamWatchdogMs);
    connect(&m_streamWatchdog, &QTimer::timeout, this, [this] {
        // m_nextUnit counts from 0, the message from 1: a missing answer to the first unit reads
        // "unit 1".
        failStream(m_stream == StreamState::AwaitingAck
                ? QStringLiteral("no acknowledgement of unit %1").arg(m_nextUnit + 1)
                : QStringLiteral("no terminator from the console"));
    });
}

// close detaches the device's signals before shutting it, so no handler runs on an object being
// destroyed.
SimulatedTerminal::~SimulatedTerminal()
{
    close();
}

// The previous loader is detached first, otherwise it could still write through sendRaw. A null
// loader just removes the current one.
void SimulatedTerminal::setFirmwareLoader(FirmwareLoader *loader)
{
    if (m_loader)
        m_loader->disconnect(this);
    m_loader = loader;
    if (m_loader)
        connect(m_loader, &FirmwareLoader::send, this, &SimulatedTerminal::sendRaw);
}

// Starts the mode from a clean state: silence is lifted and the garbage sequence begins again from
// its seed. Row numbers restart as well, so a mode for row 2 set after five rows of a transfer
// hits the seventh.
void SimulatedTerminal::setFailureMode(FailureMode mode)
{
    m_failure = mode;
    m_silent = false;
    m_rowInTransfer = 0;
    m_garbage.seed(m_garbageSeed);
}

// The seed is kept besides seeding the generator, because setFailureMode returns to it.
void SimulatedTerminal::setGarbageSeed(quint32 seed)
{
    m_garbageSeed = seed;
    m_garbage.seed(seed);
}

// A wait already running starts over with the new interval, as QTimer does when its interval is
// changed while active.
void SimulatedTerminal::setStreamWatchdogMs(int ms)
{
    m_streamWatchdog.setInterval(ms);
}

void SimulatedTerminal::setGoAheadTimeoutMs(int ms)
{
    m_goAheadTimer.setInterval(ms);
}

// Returns before the connection exists; the outcome comes as connected or gaveUp. A negative
// giveUpMs means trying without end.
void SimulatedTerminal::connectTcp(const QString &host, quint16 port, int giveUpMs)
{
    close();
    m_transport = Transport::Tcp;
    m_host = host;
    m_port = port;
    m_giveUpMs = giveUpMs;
    m_attempts = 0;
    m_error.clear();

    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        // Tells onTcpError and onTcpDisconnected the end of a real connection from a failed
        // attempt. The line buffer is emptied so that half a line from an earlier connection
        // cannot join the first new one.
        m_wasConnected = true;
        m_giveUpTimer.stop();
        m_lineBuffer.clear();
        qCInfo(lcTerminalSim) << m_number << "connected to" << m_host << m_port;
        emit connected();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &SimulatedTerminal::onTcpDisconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &SimulatedTerminal::onTcpError);
    connect(m_socket, &QIODevice::readyRead, this, &SimulatedTerminal::onReadyRead);

    // Started before the first attempt, because onTcpError tries again only while this timer runs
    // or when there is no limit.
    if (giveUpMs >= 0)
        m_giveUpTimer.start(giveUpMs);
    attemptConnection();
}

void SimulatedTerminal::attemptConnection()
{
    if (!m_socket)
        return;
    // connectToHost needs an unconnected socket, so an attempt still pending when the retry timer
    // fires is dropped first.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    ++m_attempts;
    emit connectAttempted(m_attempts);
    m_socket->connectToHost(m_host, m_port);
}

// Without a limit it always schedules another attempt. With one, an inactive give-up timer means
// the time is used up and the retries end.
void SimulatedTerminal::onTcpError()
{
    m_error = m_socket->errorString();
    if (m_wasConnected)
        return; // the end of a connection is handled when it reports itself disconnected
    // The console is not listening yet: try again unless we have given up.
    if (m_giveUpMs < 0 || m_giveUpTimer.isActive())
        m_retryTimer.start();
}

// Transfers under way are reported as failed before disconnected is emitted. Reconnecting then
// starts by itself, with the full giveUpMs available again, and the first attempt comes after the
// retry interval.
void SimulatedTerminal::onTcpDisconnected()
{
    if (!m_wasConnected)
        return;
    m_wasConnected = false;
    m_lineBuffer.clear();
    leaveRows();
    if (m_stream != StreamState::Idle)
        failStream(QStringLiteral("connection closed"));
    if (m_awaitingGoAhead)
        failFingerprint(QStringLiteral("connection closed"));
    qCInfo(lcTerminalSim) << m_number << "disconnected";
    emit disconnected();
    if (m_giveUpMs >= 0)
        m_giveUpTimer.start(m_giveUpMs);
    m_retryTimer.start();
}

// Unlike connectTcp this finishes before it returns: connected is emitted from inside the call, so
// listeners must be attached beforehand. A port that does not open is not tried again.
bool SimulatedTerminal::openSerial(const QString &path)
{
    close();
    m_error.clear();
    auto *port = new QSerialPort(this);
    port->setPortName(path);
    port->setBaudRate(kSerialBaud);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite)) {
        m_error = port->errorString();
        // m_serial is still null here after close, so a failed open leaves the terminal plainly
        // unconnected.
        delete port;
        return false;
    }
    // A pseudo-terminal has no modem lines: setting them fails there and does not matter.
    port->setDataTerminalReady(false);
    port->setRequestToSend(false);
    // Errors from the two calls above are wiped, and the error handler is connected only
    // afterwards, so they cannot end the connection.
    port->clearError();

    connect(port, &QIODevice::readyRead, this, &SimulatedTerminal::onReadyRead);
    connect(port, &QSerialPort::errorOccurred, this, [this, port](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::ReadError && e != QSerialPort::ResourceError)
            return;
        // The other end went away; the port would report this in a busy loop until closed.
        m_error = port->errorString();
        // Detached at once to stop further reports, while the closing itself is queued to run
        // after the port has returned from emitting its signal.
        port->disconnect(this);
        QMetaObject::invokeMethod(
            this,
            [this, port] {
                // By the time this runs, close or another openSerial may have replaced the port
                // and deleted it. Only the pointer is compared, so a deleted port is not touched.
                if (port != m_serial)
                    return;
                port->close();
                // m_serial stays set but closed, which makes isConnected false. No retry follows
                // on a serial line.
                m_wasConnected = false;
                leaveRows();
                if (m_stream != StreamState::Idle)
                    failStream(QStringLiteral("serial port closed"));
                if (m_awaitingGoAhead)
                    failFingerprint(QStringLiteral("serial port closed"));
                emit transportError(m_error);
                emit disconnected();
            },
            Qt::QueuedConnection);
    });

    m_serial = port;
    m_transport = Transport::Serial;
    m_wasConnected = true;
    m_lineBuffer.clear();
    emit connected();
    return true;
}

// Ends everything quietly: a running stream or a waiting fingerprint is dropped without its
// failure signal, and disconnected is not emitted. The recorded lines, rows and replies stay.
void SimulatedTerminal::close()
{
    m_retryTimer.stop();
    m_giveUpTimer.stop();
    m_streamWatchdog.stop();
    m_stream = StreamState::Idle;
    m_goAheadTimer.stop();
    m_awaitingGoAhead = false;
    m_pendingBlock.clear();
    m_wasConnected = false;
    if (m_socket) {
        // Signals come off before the abort, or onTcpDisconnected would start reconnecting.
        // deleteLater is used because close may be called from a slot of this very socket.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    if (m_serial) {
        m_serial->disconnect(this);
        m_serial->close();
        m_serial->deleteLater();
        m_serial = nullptr;
    }
    m_transport = Transport::None;
    leaveRows();
}

bool SimulatedTerminal::isConnected() const
{
    if (m_socket)
        return m_socket->state() == QAbstractSocket::ConnectedState;
    if (m_serial)
        return m_serial->isOpen();
    return false;
}

// Null while a TCP attempt is still pending, so nothing can be written before the connection
// stands.
QIODevice *SimulatedTerminal::device() const
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        return m_socket;
    if (m_serial && m_serial->isOpen())
        return m_serial;
    return nullptr;
}

bool SimulatedTerminal::sendLine(const QString &text)
{
    return sendRaw(Win1252::encode(text) + kLineEnd);
}

// True means the device took all the bytes, not that the console has read them. Only then are they
// added to m_sent and announced with sent.
bool SimulatedTerminal::sendRaw(const QByteArray &bytes)
{
    QIODevice *out = device();
    if (!out) {
        qCWarning(lcTerminalSim) << m_number << "not connected, not sent:" << bytes;
        return false;
    }
    if (out->write(bytes) != bytes.size()) {
        m_error = out->errorString();
        emit transportError(m_error);
        return false;
    }
    // Out at once, as a terminal writes each message when it has it: bytes left in Qt's
    // buffer would be lost when the program ends right after its last line, and would reach
    // the console merged with the next message.
    if (m_socket && out == m_socket)
        m_socket->flush();
    else if (m_serial && out == m_serial)
        m_serial->flush();
    m_sent += bytes;
    emit sent(bytes);
    return true;
}

// Without fields the text ends in a semicolon, as in "01;18;"; with fields it does not, as in
// "01;24;5;7". One unusable field stops the whole message: a semicolon inside it would shift the
// fields after it, and a line end would cut the message in two.
bool SimulatedTerminal::sendMessage(int code, const QStringList &fields)
{
    for (const QString &field : fields) {
        if (field.contains(u';') || field.contains(QChar(kLineEnd))) {
            qCWarning(lcTerminalSim) << m_number << "a field cannot hold \";\" or a line end:"
                                     << field;
            return false;
        }
    }
    QString text = m_number + u';' + twoDigits(code);
    if (fields.isEmpty())
        text += u';';
    for (const QString &field : fields)
        text += u';' + field;
    return sendLine(text);
}

bool SimulatedTerminal::presentBadge(int reader, const QString &badge, const QString &direction)
{
    return presentBadge(reader, badge, direction, m_clock->now());
}

bool SimulatedTerminal::presentBadge(
    int reader, const QString &badge, const QString &direction, const QDateTime &at)
{
    // An invalid time would format as an empty string and leave one empty field where six belong.
    if (!at.isValid()) {
        qCWarning(lcTerminalSim) << m_number << "no valid date and time for the badge";
        return false;
    }
    QStringList fields { QString::number(reader), CompletaCracha(badge), direction };
    // The format itself holds semicolons, which sendMessage refuses inside a field, so the text is
    // split into six fields. The time 14:07:09 gives 14, 07 and 09 as the last three.
    fields += at.toString(kRequestTimeFormat).split(u';');
    return sendMessage(kAccessRequest, fields);
}

bool SimulatedTerminal::completePassage(const QString &direction)
{
    return sendMessage(kPassageCompleted, { kPassageFiller, direction });
}

bool SimulatedTerminal::requestExit()
{
    return sendMessage(kExitRequest);
}

bool SimulatedTerminal::pressExitButton()
{
    return sendMessage(kExitButton);
}

// The enumerators' values are character codes, and each goes out as a field of one character.
bool SimulatedTerminal::reportDoor(Door door, DoorState state)
{
    return sendMessage(kDoorStatus,
        { QString(QChar::fromLatin1(char(door))), QString(QChar::fromLatin1(char(state))) });
}

bool SimulatedTerminal::reportCounters(const QString &first, const QString &second)
{
    return sendMessage(kCounters, { first, second });
}

bool SimulatedTerminal::reportVersion(const QString &version)
{
    return sendMessage(kVersion, { version });
}

bool SimulatedTerminal::requestTicket()
{
    return sendMessage(kTicketRequest);
}

bool SimulatedTerminal::reportPrinter(PrinterStatus status)
{
    return sendMessage(kPrinterStatus, { twoDigits(int(status)) });
}

// Sends only the announcement; the block waits for the console's message 15 and goes out from
// handleCommand. True therefore means announced, and fingerprintSent or fingerprintFailed tells
// the outcome. The block is built now, so changing the template during the wait does not affect
// it.
bool SimulatedTerminal::sendFingerprint(const QString &direction, FingerprintChecksum checksum)
{
    if (m_awaitingGoAhead) {
        qCWarning(lcTerminalSim) << m_number << "a fingerprint is already waiting";
        return false;
    }
    if (!sendMessage(kFingerprintFollows, { direction }))
        return false;
    m_pendingBlock = makeFingerprintBlock(m_template, checksum);
    m_awaitingGoAhead = true;
    m_goAheadTimer.start();
    return true;
}

// Any other size is refused and the previous template stays.
bool SimulatedTerminal::setFingerprintTemplate(const QByteArray &bytes)
{
    if (bytes.size() != kTemplateSize)
        return false;
    m_template = bytes;
    return true;
}

// The same seed gives the same template, since the 32-bit state wraps identically everywhere. The
// top byte is used because the low bits of such a generator repeat in short cycles. Seed 0 gives
// 1013904223 as first state and so 60 as first byte.
QByteArray SimulatedTerminal::makeFingerprintTemplate(quint32 seed)
{
    QByteArray bytes(kTemplateSize, '\0');
    quint32 state = seed;
    for (char &b : bytes) {
        state = state * kLcgMultiplier + kLcgIncrement;
        b = char(state >> 24);
    }
    return bytes;
}

// Lays out the template, its checksum and the trailer. A template of another length is cut or
// filled with zeros to kTemplateSize, so the checksum always sits at the same place.
QByteArray SimulatedTerminal::makeFingerprintBlock(
    const QByteArray &templateBytes, FingerprintChecksum checksum)
{
    QByteArray block = templateBytes.left(kTemplateSize);
    block.append(kTemplateSize - block.size(), '\0');
    quint32 sum = 0;
    // Read as unsigned: where char is signed, a byte 0xFF would otherwise add -1 instead of 255.
    for (const char b : std::as_const(block))
        sum += quint8(b);
    if (checksum == FingerprintChecksum::Bad)
        ++sum;
    // Low byte first: a sum of 500 (0x1F4) begins with F4, then 01.
    for (int i = 0; i < kChecksumSize; ++i)
        block += char((sum >> (8 * i)) & 0xFF);
    block += kFingerprintTrailer;
    return block;
}

// The state is cleared before the signal, so a slot may call sendFingerprint again.
void SimulatedTerminal::failFingerprint(const QString &reason)
{
    m_goAheadTimer.stop();
    m_awaitingGoAhead = false;
    m_pendingBlock.clear();
    qCInfo(lcTerminalSim) << m_number << "fingerprint not sent:" << reason;
    emit fingerprintFailed(reason);
}

std::optional<SimulatedTerminal::Reply> SimulatedTerminal::lastReply() const
{
    if (m_replies.isEmpty())
        return std::nullopt;
    return m_replies.back();
}

// The hash holds positions in m_replies, which stay valid as long as that list only grows at its
// end.
std::optional<SimulatedTerminal::Reply> SimulatedTerminal::lastReply(int code) const
{
    const auto found = m_lastReplyOfCode.constFind(code);
    if (found == m_lastReplyOfCode.cend())
        return std::nullopt;
    return m_replies.at(*found);
}

// Sends one unit at a time, each after the acknowledgement of the one before, then a terminator
// that the console must return. An empty list goes straight to the terminator. A call during a
// running stream emits streamFailed but leaves that stream going.
void SimulatedTerminal::streamUnits(const QList<QByteArray> &units)
{
    if (m_stream != StreamState::Idle) {
        emit streamFailed(QStringLiteral("a stream is already running"));
        return;
    }
    if (!isConnected()) {
        emit streamFailed(QStringLiteral("not connected"));
        return;
    }
    m_units = units;
    m_nextUnit = 0;
    sendStreamStep();
}

// Two units run as unit, ack, unit, ack, terminator, terminator back. The watchdog restarts at
// every step, so it limits each answer and not the whole stream.
void SimulatedTerminal::sendStreamStep()
{
    if (m_nextUnit < m_units.size()) {
        m_stream = StreamState::AwaitingAck;
        sendRaw(m_units.at(m_nextUnit));
    } else {
        m_stream = StreamState::AwaitingTerminator;
        sendRaw(QByteArray(1, kTerminator));
    }
    m_streamWatchdog.start();
}

void SimulatedTerminal::failStream(const QString &reason)
{
    m_streamWatchdog.stop();
    m_stream = StreamState::Idle;
    qCInfo(lcTerminalSim) << m_number << "stream failed:" << reason;
    emit streamFailed(reason);
}

void SimulatedTerminal::onReadyRead()
{
    QIODevice *in = qobject_cast<QIODevice *>(sender());
    if (in)
        handleIncoming(in->readAll());
}

// A line may arrive in several chunks: m_lineBuffer keeps its beginning until the line end comes.
// A line end with nothing before it passes on an empty line, which counts as a row during a
// transfer.
void SimulatedTerminal::handleIncoming(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    emit received(chunk);
    if (m_loader && m_loader->isEngaged()) {
        m_loader->receive(chunk);
        return;
    }
    for (qsizetype at = 0; at < chunk.size(); ++at) {
        const char byte = chunk.at(at);
        // Control bytes travel alone: between lines they are themselves, inside a line they
        // are text.
        if (m_lineBuffer.isEmpty() && (byte == kWakeUp || byte == kAck || byte == kTerminator)) {
            handleControl(byte);
        } else if (byte == kLineEnd) {
            const QByteArray line = m_lineBuffer;
            m_lineBuffer.clear();
            handleLine(line);
            // The command just handled may have engaged the loader. The bytes after its line end
            // then belong to the loader and must not be read as lines.
            if (m_loader && m_loader->isEngaged()) {
                m_loader->receive(chunk.mid(at + 1));
                return;
            }
        } else {
            m_lineBuffer += byte;
        }
    }
}

void SimulatedTerminal::handleControl(char byte)
{
    m_lines.append(QByteArray(1, byte));
    emit controlByteReceived(byte);
    if (byte == kWakeUp) {
        ++m_wakeUps;
        emit wokeUp();
    } else if (byte == kAck && m_stream == StreamState::AwaitingAck) {
        // Carries the position counted from 0, so it has to come before the increment. An
        // acknowledgement arriving in any other state is recorded and has no further effect.
        emit unitAcknowledged(m_nextUnit);
        ++m_nextUnit;
        sendStreamStep();
    } else if (byte == kTerminator && m_stream == StreamState::AwaitingTerminator) {
        m_streamWatchdog.stop();
        m_stream = StreamState::Idle;
        emit streamFinished();
    }
}

void SimulatedTerminal::handleLine(const QByteArray &line)
{
    m_lines.append(line);
    emit lineReceived(line);
    // A command ends a transfer even when rows are missing: if three were announced and two came,
    // the third is no longer expected.
    if (looksLikeCommand(line)) {
        leaveRows();
        handleCommand(line);
    } else if (m_receivingRows) {
        handleRow(line);
    } else {
        qCDebug(lcTerminalSim) << m_number << "ignored" << line;
    }
}

QByteArray SimulatedTerminal::reply(int code) const
{
    return Win1252::encode(m_number + u';' + twoDigits(code) + u';') + kLineEnd;
}

// Records and announces the command first, whoever handles it. On a serial line the loader may
// then claim it, and only an unclaimed command is acted on by its code.
void SimulatedTerminal::handleCommand(const QByteArray &line)
{
    const TerminalMessage command = readMessage(Win1252::decode(line));
    // The size before the append is the position the new entry will get, so this must come before
    // the append.
    m_lastReplyOfCode.insert(command.code, m_replies.size());
    m_replies.append({ command.terminal, command.code, command.fields, line });
    emit replyReceived(command.code, command.fields, line);

    if (m_loader && m_transport == Transport::Serial
        && m_loader->takeCommand(line, FirmwareLoader::Transport::Serial))
        return;
    if (command.code == kDateTime) {
        m_dateTimeFields = command.fields;
        m_dateTimeAt = m_clock->now();
        emit dateTimeSet(m_dateTimeFields);
    } else if (command.code == kCommunicationTest) {
        // answering() governs only the reply; the signal is emitted in either case.
        if (answering())
            sendRaw(reply(kCommunicationTest));
        emit communicationTested();
    } else if (command.code == kFingerprintGoAhead) {
        // A go-ahead with no block waiting, for instance one arriving after the timeout, is
        // ignored.
        if (!m_awaitingGoAhead)
            return;
        m_goAheadTimer.stop();
        m_awaitingGoAhead = false;
        // Taken out of the member before sending, so a slot on the signals can start the next
        // fingerprint without this block being cleared or sent again.
        const QByteArray block = std::exchange(m_pendingBlock, {});
        if (sendRaw(block))
            emit fingerprintSent(block);
        else
            emit fingerprintFailed(QStringLiteral("block not sent: %1").arg(m_error));
    } else if (command.code == ParameterMemory::kSearchBlock
        || command.code == ParameterMemory::kSecondGenerationBlock) {
        QString why;
        if (m_parameters.store(command.code, command.fields, &why))
            emit parametersStored(command.code, command.fields);
        else
            emit parametersRejected(why);
    } else if (command.code == ModuleHandOver::kCode) {
        if (const QByteArray answer = m_moduleHandOver.request(m_number); !answer.isEmpty() && answering())
            sendRaw(answer);
    } else if (command.code == kParameterRequest) {
        if (answering())
            sendLine(m_number + QStringLiteral(";28;") + m_parameters.replyText());
    } else if (isRowAnnouncement(command.code)) {
        const std::optional<int> count = rowCount(command.fields);
        if (answering())
            sendRaw(reply(command.code));
        m_rowInTransfer = 0;
        // -1 stands for an unknown count, and rows are then taken until the next command. A count
        // of 0 opens no transfer, but the table is still emptied below.
        m_rowsAnnounced = count.value_or(-1);
        m_receivingRows = m_rowsAnnounced != 0;
        m_rowsKind = TableMemory::ofAnnouncement(command.code);
        m_tables.clear(*m_rowsKind);
        emit rowsAnnounced(command.code, m_rowsAnnounced);
    } else if (const auto requested = TableMemory::ofRequest(command.code)) {
        if (answering())
            sendTable(*requested);
    }
}

// The console first gets the request's own code back, then the stored records as a stream. If the
// first write fails, no stream starts.
void SimulatedTerminal::sendTable(TableMemory::Kind kind)
{
    if (sendRaw(reply(TableMemory::requestCode(kind))))
        streamUnits(m_tables.records(kind));
}

// Begins a transfer from the terminal's side with the code the console would use to announce it.
// There is no count, so only a command or the end of the connection closes it. If sending fails,
// the row state and the table stay as they were.
bool SimulatedTerminal::startSatSend()
{
    if (!sendRaw(reply(TableMemory::announcementCode(TableMemory::Kind::Sat))))
        return false;
    m_rowInTransfer = 0;
    m_rowsAnnounced = -1;
    m_receivingRows = true;
    m_rowsKind = TableMemory::Kind::Sat;
    m_tables.clear(TableMemory::Kind::Sat);
    return true;
}

void SimulatedTerminal::handleRow(const QByteArray &line)
{
    m_rows.append(line);
    const int row = ++m_rowInTransfer;
    const QByteArray answer = rowReply(row);
    // Only an acknowledged row enters the table, so one that was refused or left unanswered is
    // missing there; m_rows keeps it regardless.
    if (m_rowsKind && answer == QByteArray(1, kAck))
        m_tables.add(*m_rowsKind, line);
    if (!answer.isEmpty())
        sendRaw(answer);
    emit rowReceived(row, line);
    // Checked after the answer, so the last row is still acknowledged. With an unknown count of -1
    // this never ends the transfer.
    if (m_rowsAnnounced > 0 && row >= m_rowsAnnounced)
        leaveRows();
}

// Rows count from 1, and a repeated row gets the next number. NakOnRow 2 thus refuses the second
// row once and acknowledges its repetition as row 3. SilentAfter 2 answers rows 1 and 2 and
// nothing later, and m_silent keeps it quiet in following transfers too, until setFailureMode is
// called.
QByteArray SimulatedTerminal::rowReply(int row)
{
    if (m_silent)
        return {};
    switch (m_failure.kind) {
    case FailureMode::Kind::None:
        return QByteArray(1, kAck);
    case FailureMode::Kind::NoAck:
        return {};
    case FailureMode::Kind::NakOnRow:
        return QByteArray(1, row == m_failure.row ? kNak : kAck);
    case FailureMode::Kind::SilentAfter:
        if (row > m_failure.row) {
            m_silent = true;
            return {};
        }
        return QByteArray(1, kAck);
    case FailureMode::Kind::GarbageReply: {
        QByteArray bytes(kGarbageLength, '\0');
        for (char &b : bytes)
            b = char(m_garbage.bounded(256));
        return bytes;
    }
    }
    return {};
}

// The row number and the table kind stay as they are; the next transfer sets both before its first
// row.
void SimulatedTerminal::leaveRows()
{
    m_receivingRows = false;
    m_rowsAnnounced = -1;
}
