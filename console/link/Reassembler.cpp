/*
 * Sorts incoming bytes by the receive state of their channel. serialReceived() and tcpReceived()
 * gather raw fingerprint data themselves and pass other chunks to textChunk(), which tries an
 * awaited acknowledgement, then an active bulk reception, then plain messages. Finished units go
 * to the LinkReceiver, whose handlers may change the channel's state during the call, so the
 * buffer is emptied beforehand. For TCP, one timer watches for silence across all channels and
 * another for single channels stuck in a reception.
 */
#include "link/Reassembler.h"

#include "Clock.h"
#include "Win1252.h"
#include "link/LinkReceiver.h"
#include "Packets.h"
#include "link/TrafficLog.h"

#include <QList>
#include <QLoggingCategory>

#include <algorithm>

// Defined once here and declared in other link sources that log to it. The warning threshold keeps
// their debug messages quiet unless the category is enabled.
Q_LOGGING_CATEGORY(lcLink, "zpt.link", QtWarningMsg)

namespace {

// When a bulk record is complete. Serial lines deliver what has arrived so far, so some
// records are taken as soon as the buffer is long enough; TCP takes exact lengths.
struct UnitRule {
    Reception mode;
    int length;
    bool serialAtLeast; // serial: the buffer may be longer than the record
    bool serialLogged; // serial records also go to the received pane
};

// bulkUnit() takes the first row whose reception flag is on, so the order decides if more than one
// is set.
constexpr UnitRule kRules[] = {
    { Reception::Collection, 32, false, true },
    { Reception::List, 38, true, false },
    { Reception::Bells, 8, false, false },
    { Reception::TimeTables, 336, true, true },
    { Reception::Sat, 16, true, false },
};

constexpr char kAck = 0x06;
constexpr char kEndMark = static_cast<char>(0xAA);

} // namespace

Reassembler::Reassembler(LinkReceiver &receiver, TrafficLog &log, const Clock &clock,
    QObject *parent)
    : QObject(parent), m_receiver(&receiver), m_log(log), m_clock(clock)
{
    m_tmrTimerCom.setSingleShot(true);
    m_tmrTimerCom.setTimerType(Qt::PreciseTimer);
    connect(&m_tmrTimerCom, &QTimer::timeout, this, &Reassembler::watchdogFired);
    m_channelSilence.setSingleShot(true);
    connect(&m_channelSilence, &QTimer::timeout, this, &Reassembler::channelSilenceFired);
    m_uptime.start();
}

void Reassembler::setIndications(bool acknowledged, bool failed)
{
    // Called for each chunk received, so the signal is kept for real changes.
    if (m_acknowledged == acknowledged && m_failed == failed)
        return;
    m_acknowledged = acknowledged;
    m_failed = failed;
    emit indicationsChanged();
}

void Reassembler::LimpaRecord()
{
    // The signals wait until all states are reset: a slot that starts a new transfer from
    // transferDropped() would otherwise have it wiped by the rest of the loop.
    QList<int> dropped;
    for (int channel = 0; channel < kTcpChannels; ++channel) {
        if (m_tcp[channel].transferring())
            dropped.append(channel);
        m_tcp[channel].reset();
    }
    for (ReceiveState &state : m_serial)
        state.reset();
    for (int channel : dropped)
        emit transferDropped(channel);
}

void Reassembler::channelRemoved(int channel)
{
    if (channel < 0 || channel >= kTcpChannels)
        return;
    // Removing channel 1 from A, B, C turns the order into A, C, ..., B; the stale B at the end is
    // then overwritten with a fresh state.
    std::rotate(m_tcp.begin() + channel, m_tcp.begin() + channel + 1, m_tcp.end());
    m_tcp.back() = ReceiveState();
}

CaptureChannel Reassembler::logChannel(Transport transport, int channel)
{
    return { transport == Transport::Tcp ? CaptureChannel::Link::Tcp : CaptureChannel::Link::Serial,
        channel };
}

void Reassembler::logReceived(Transport transport, int channel, const QByteArray &bytes)
{
    m_log.appendReceived(logChannel(transport, channel), {}, bytes);
}

void Reassembler::serialReceived(int channel, const QByteArray &bytes)
{
    ReceiveState &state = serialState(channel);
    setIndications(m_acknowledged, false);
    if (!state.rawCollection) {
        textChunk(Transport::Serial, channel, state, bytes);
        return;
    }
    // Serial fingerprint data is buffered as hex text, two digits a byte, so the test below passes
    // from 778 digits, which is 389 bytes. TCP buffers the raw bytes and converts them once
    // complete.
    state.buffer.append(bytes.toHex().toUpper());
    if (state.buffer.size() > 2 * kFingerprintBytes - 1)
        fingerprintComplete(channel, channel, state, QString::fromLatin1(state.buffer));
}

void Reassembler::tcpReceived(int channel, const QByteArray &chunk)
{
    if (channel < 0 || channel >= kTcpChannels)
        return;
    setIndications(m_acknowledged, false);
    ReceiveState &state = tcpState(channel);
    if (state.rawCollection) {
        state.buffer.append(chunk);
        if (state.buffer.size() >= kFingerprintBytes) {
            logReceived(Transport::Tcp, channel, state.buffer);
            fingerprintComplete(state.announcedTerminal, channel, state,
                QString::fromLatin1(state.buffer.toHex().toUpper()));
        }
    } else {
        textChunk(Transport::Tcp, channel, state, chunk);
    }
    // Stamped after the chunk is handled, so time spent in the receiver does not count as the
    // terminal's silence.
    state.lastDataMs = m_uptime.elapsed();
    watchChannelSilence(state);
    restartWatchdog();
}

void Reassembler::watchChannelSilence(const ReceiveState &state)
{
    // A timer already running is left alone: it is due for a channel heard earlier, and
    // channelSilenceFired() sets it again for those that remain.
    if (state.receiving() && !m_channelSilence.isActive())
        m_channelSilence.start(m_watchdogMs);
}

void Reassembler::channelSilenceFired()
{
    // The console-wide watchdog never fires while any terminal talks, so a terminal that
    // stops in the middle of a transfer would leave its channel deaf for the next one.
    const qint64 now = m_uptime.elapsed();
    qint64 nextDue = -1;
    QList<int> dropped;
    for (int channel = 0; channel < kTcpChannels; ++channel) {
        ReceiveState &state = m_tcp[channel];
        if (!state.receiving())
            continue;
        // With a 5000 ms interval and channels last heard at 1000 and 3000, the timer fires at
        // 6000: the first is dropped, the second is due at 8000, and the timer restarts for 2000
        // ms.
        const qint64 due = state.lastDataMs + m_watchdogMs;
        if (due <= now) {
            if (state.transferring())
                dropped.append(channel);
            state.dropReception();
        } else if (nextDue < 0 || due < nextDue) {
            nextDue = due;
        }
    }
    if (nextDue >= 0)
        m_channelSilence.start(static_cast<int>(nextDue - now));
    for (int channel : dropped)
        emit transferDropped(channel);
}

void Reassembler::restartWatchdog()
{
    m_sinceTcpData.start();
    if (!m_tmrTimerCom.isActive())
        m_tmrTimerCom.start(m_watchdogMs);
}

void Reassembler::fingerprintComplete(int terminal, int channel, ReceiveState &state,
    const QString &hex)
{
    state.rawCollection = false;
    state.byteCount = HexParaBytes(hex, state.image);
    state.buffer.clear();
    // The flag is used up by one fingerprint, and is cleared before the receiver is called so that
    // a handler can set it again for the next.
    const bool enrolment = digitalTerminalPendente;
    digitalTerminalPendente = false;
    if (enrolment)
        m_receiver->GravaDigitalTerminal(hex);
    else
        m_receiver->VerificaDigital(terminal, channel, state.image, state.byteCount);
}

void Reassembler::textChunk(Transport transport, int channel, ReceiveState &state,
    const QByteArray &chunk)
{
    // Only a chunk that is exactly the one acknowledgement byte counts as success. Any other chunk
    // is reported as a failure and is not read as a message.
    if (state.awaitingAck) {
        const bool ack = chunk.size() == 1 && chunk.at(0) == kAck;
        setIndications(ack, !ack);
        return;
    }
    if (bulkUnit(transport, channel, state, chunk))
        return;
    normalMessages(transport, channel, state, chunk);
}

bool Reassembler::bulkUnit(Transport transport, int channel, ReceiveState &state,
    const QByteArray &chunk)
{
    for (const UnitRule &rule : kRules) {
        bool &on = state.receptionFlag(rule.mode);
        if (!on)
            continue;
        // The end mark is recognised only as the first byte of a chunk, and the rest of that chunk
        // is discarded. On TCP the end of one transfer resets all the channels, and others still
        // transferring are reported as dropped. collectionEnded() comes last, when this channel
        // has already left collection mode.
        if (!chunk.isEmpty() && chunk.at(0) == kEndMark) {
            if (m_sendTerminator)
                m_sendTerminator(channel);
            on = false;
            state.buffer.clear();
            if (transport == Transport::Tcp)
                LimpaRecord();
            if (rule.mode == Reception::Collection)
                m_receiver->collectionEnded(channel);
            return true;
        }
        state.buffer.append(chunk);
        const qsizetype size = state.buffer.size();
        // A serial list record is handed over with all that has arrived: a buffer of 40 bytes goes
        // out as one unit of 40, not 38. Where the length must be exact, chunks of 20 and 12 bytes
        // make one 32-byte collection record.
        const bool complete = transport == Transport::Serial && rule.serialAtLeast
            ? size >= rule.length
            : size == rule.length;
        if (!complete) {
            if (size > kMaxBufferedBytes) {
                qCWarning(lcLink) << "dropping" << size << "bytes that make no record on channel" << channel;
                state.buffer.clear();
            }
            // True means the chunk was consumed, even though the record is unfinished; otherwise
            // normalMessages() would append the same bytes a second time.
            return true;
        }
        const QByteArray unit = state.buffer;
        state.buffer.clear();
        if (transport == Transport::Tcp || rule.serialLogged)
            logReceived(transport, channel, unit);
        switch (rule.mode) {
        case Reception::Collection:
            m_receiver->RecebeColeta(channel, unit);
            break;
        case Reception::List:
            m_receiver->RecebeLista(channel, unit);
            break;
        case Reception::Bells:
            m_receiver->RecebeSinaleiros(channel, unit);
            break;
        case Reception::TimeTables:
            m_receiver->RecebeHorarios(channel, unit);
            break;
        case Reception::Sat:
            m_receiver->RecebeListaSAT(channel, unit);
            break;
        }
        return true;
    }
    return false;
}

void Reassembler::normalMessages(Transport transport, int channel, ReceiveState &state,
    const QByteArray &chunk)
{
    if (chunk.isEmpty() || chunk == "$")
        return;
    state.buffer.append(chunk);
    if (!state.buffer.contains('\r')) {
        if (state.buffer.size() > kMaxBufferedBytes) {
            qCWarning(lcLink) << "dropping" << state.buffer.size() << "bytes without a message end on channel" << channel;
            state.buffer.clear();
        }
        return;
    }
    // The messages are taken out of the buffer before any is handled: a handler may start a
    // transfer on this channel, and what follows its message then belongs to that transfer.
    // Every complete message is handled now: one left waiting for the next chunk would go
    // unanswered, and the watchdog would drop it.
    const QByteArray taken = std::exchange(state.buffer, {});
    qsizetype start = 0;
    qsizetype end;
    // From "AB\rCD\rE" the loop hands over AB and CD and leaves E for the next chunk, unless a
    // handler changes the channel's mode on the way.
    while ((end = taken.indexOf('\r', start)) >= 0) {
        const QString text = Win1252::decode(QByteArrayView(taken).sliced(start, end - start));
        // The capture keeps the carriage return: a replay sends the message as it came.
        m_log.appendReceived(logChannel(transport, channel), m_receivedStamp.now(m_clock),
            QByteArrayView(taken).sliced(start, end + 1 - start));
        start = end + 1;
        m_receiver->ProcessaMensagem(text, channel);
        if (state.transferring() || state.awaitingAck) {
            // A transfer or fingerprint data starts with the bytes after its message.
            state.buffer.clear();
            // The remaining bytes go back through the public entry point, so they are sorted by
            // the mode the handler has just set: raw fingerprint, acknowledgement or bulk record.
            const QByteArray rest = taken.sliced(start);
            if (rest.isEmpty())
                return;
            if (transport == Transport::Tcp)
                tcpReceived(channel, rest);
            else
                serialReceived(channel, rest);
            return;
        }
    }
    // The unfinished tail goes in front of anything buffered while the handlers ran, which keeps
    // the bytes in order of arrival.
    state.buffer = taken.sliced(start) + state.buffer;
}

void Reassembler::watchdogFired()
{
    // If the timer started at 0 and the last data came at 3000, it fires at 5000 with 3000 ms
    // remaining and runs again until 8000.
    const qint64 remaining = m_watchdogMs - m_sinceTcpData.elapsed();
    if (remaining > 0) {
        // Data came since the timer was started: wait out the rest of the silence.
        m_tmrTimerCom.start(static_cast<int>(remaining));
        return;
    }
    // Both indications are raised together: the first releases a send loop waiting for an
    // acknowledgement, the second tells it that the wait failed.
    setIndications(true, true);
    LimpaRecord();
}
