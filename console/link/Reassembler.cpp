#include "link/Reassembler.h"

#include "Clock.h"
#include "Win1252.h"
#include "link/LinkReceiver.h"
#include "link/MebibyteText.h"
#include "Packets.h"
#include "link/TrafficLog.h"

#include <QList>
#include <QLocale>
#include <QLoggingCategory>

#include <algorithm>
#include <limits>

// Defined once here and declared in other link sources that log to it. The warning threshold keeps
// their debug messages quiet unless the category is enabled.
Q_LOGGING_CATEGORY(lcLink, "zpt.link", QtWarningMsg)

namespace {

// When a bulk record is complete. Serial lines deliver what has arrived so far, so some
// records are taken as soon as the buffer is long enough; TCP takes exact lengths.
struct UnitRule {
    int length;
    bool serialAtLeast; // serial: the buffer may be longer than the record
    bool serialLogged; // serial records also go to the received pane
};

UnitRule ruleOf(Reception mode)
{
    switch (mode) {
    case Reception::Collection:
        return { 32, false, true };
    case Reception::List:
        return { 38, true, false };
    case Reception::Bells:
        return { 8, false, false };
    case Reception::TimeTables:
        return { 336, true, true };
    case Reception::Sat:
    case Reception::Messages:
    case Reception::Finger:
        break;
    }
    return { 16, true, false };
}

QString receptionWords(Reception mode)
{
    switch (mode) {
    case Reception::Collection:
        return QStringLiteral("coleta de registros interrompida");
    case Reception::List:
        return QStringLiteral("recepção da lista interrompida");
    case Reception::Bells:
        return QStringLiteral("recepção dos sinaleiros interrompida");
    case Reception::TimeTables:
        return QStringLiteral("recepção dos horários interrompida");
    case Reception::Sat:
        return QStringLiteral("recepção da lista SAT interrompida");
    case Reception::Finger:
        return QStringLiteral("recepção da digital interrompida");
    case Reception::Messages:
        break;
    }
    return QStringLiteral("mensagem incompleta descartada");
}

constexpr char kAck = 0x06;
constexpr char kEndMark = static_cast<char>(0xAA);

} // namespace

Reassembler::Reassembler(LinkReceiver &receiver, TrafficLog &log, const Clock &clock,
    QObject *parent)
    : QObject(parent), m_receiver(&receiver), m_log(log), m_clock(clock), m_silence(clock.createTimer())
{
    m_silence->onTimeout([this] { silenceCheck(); });
}

Reassembler::~Reassembler() = default;

const ReceiveState &Reassembler::state(Transport transport, int channel) const
{
    return const_cast<Reassembler *>(this)->mutableState(transport, channel);
}

ReceiveState &Reassembler::mutableState(Transport transport, int channel)
{
    if (transport == Transport::Serial)
        return m_serial.at(channel == 2 ? 1 : 0);
    if (channel >= 0 && channel < kTcpChannels)
        return m_tcp[channel];
    m_nowhere = ReceiveState();
    return m_nowhere;
}

void Reassembler::changeIndications(ReceiveState &state, Indications indications)
{
    if (state.indications.acknowledged == indications.acknowledged
        && state.indications.failed == indications.failed)
        return;
    state.indications = indications;
    emit indicationsChanged();
}

void Reassembler::setIndications(Transport transport, int channel, Indications indications)
{
    changeIndications(mutableState(transport, channel), indications);
}

void Reassembler::dropTransfer(ReceiveState &state, int channel, const QString &why)
{
    const Reception mode = state.reception;
    const bool dropped = state.transferring();
    state.dropReception();
    if (dropped)
        emit transferDropped(channel, mode, why);
}

void Reassembler::LimpaRecord(Transport transport, int channel)
{
    ReceiveState &state = mutableState(transport, channel);
    state.awaitingAck = false;
    dropTransfer(state, channel, QStringLiteral("a recepção foi reiniciada"));
}

void Reassembler::forgetTerminal(Transport transport, int channel)
{
    ReceiveState &state = mutableState(transport, channel);
    dropTransfer(state, channel,
        transport == Transport::Tcp ? QStringLiteral("uma nova conexão chegou no canal")
                                    : QStringLiteral("a porta serial foi fechada ou reaberta"));
    state = ReceiveState();
}

void Reassembler::cancelReception(Transport transport, int channel)
{
    dropTransfer(mutableState(transport, channel), channel, QStringLiteral("cancelada pelo operador"));
}

void Reassembler::channelRemoved(int channel)
{
    if (channel < 0 || channel >= kTcpChannels)
        return;
    dropTransfer(m_tcp[static_cast<size_t>(channel)], channel,
        QStringLiteral("o terminal se desconectou"));
    std::rotate(m_tcp.begin() + channel, m_tcp.begin() + channel + 1, m_tcp.end());
    m_tcp.back() = ReceiveState();
}

void Reassembler::waitOn(ReceiveState &state)
{
    // The silence is counted from the moment something became owed, not from bytes that came
    // long before it.
    state.silenceFromMs = m_clock.steadyMs();
    watchSilence(state);
}

void Reassembler::startReception(Transport transport, int channel, Reception mode)
{
    ReceiveState &state = mutableState(transport, channel);
    state.reception = mode;
    waitOn(state);
}

void Reassembler::expectFinger(Transport transport, int channel, std::optional<int> announcedTerminal)
{
    ReceiveState &state = mutableState(transport, channel);
    state.reception = Reception::Finger;
    if (announcedTerminal)
        state.announcedTerminal = *announcedTerminal;
    waitOn(state);
}

void Reassembler::expectEnrolment(Transport transport, int channel, const QString &badge)
{
    ReceiveState &state = mutableState(transport, channel);
    // Whatever the terminal was in the middle of is over: its next fingerprint data is the finger.
    dropTransfer(state, channel, QStringLiteral("o terminal foi chamado para cadastrar uma digital"));
    state.enrolmentBadge = badge;
    state.enrolmentUntilMs = m_clock.steadyMs() + kEnrolmentMs;
    watchSilence(state);
}

void Reassembler::awaitAcknowledgements(Transport transport, int channel, bool on)
{
    ReceiveState &state = mutableState(transport, channel);
    state.awaitingAck = on;
    if (on)
        waitOn(state);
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
    ReceiveState &state = mutableState(Transport::Serial, channel);
    state.silenceFromMs = m_clock.steadyMs();
    received(Transport::Serial, channel, state, bytes);
    watchSilence(state);
}

void Reassembler::tcpReceived(int channel, const QByteArray &chunk)
{
    if (channel < 0 || channel >= kTcpChannels)
        return;
    ReceiveState &state = m_tcp[channel];
    state.silenceFromMs = m_clock.steadyMs();
    received(Transport::Tcp, channel, state, chunk);
    watchSilence(state);
}

void Reassembler::received(Transport transport, int channel, ReceiveState &state,
    const QByteArray &chunk)
{
    // Whatever this terminal sends clears its failed indication first.
    if (state.indications.failed)
        changeIndications(state, { state.indications.acknowledged, false });
    if (state.reception == Reception::Finger)
        fingerBytes(transport, channel, state, chunk);
    else
        textChunk(transport, channel, state, chunk);
}

void Reassembler::fingerBytes(Transport transport, int channel, ReceiveState &state,
    const QByteArray &chunk)
{
    // The data is exactly kFingerprintBytes long: what follows it in the same chunk is the
    // terminal's next message.
    QByteArray rest;
    if (transport == Transport::Serial) {
        // A serial line keeps the data as hexadecimal text while it arrives.
        const qsizetype wanted = kFingerprintBytes - state.buffer.size() / 2;
        state.buffer.append(chunk.left(wanted).toHex().toUpper());
        if (state.buffer.size() < 2 * kFingerprintBytes)
            return;
        rest = chunk.sliced(std::min(wanted, chunk.size()));
        fingerprintComplete(channel, channel, state, QString::fromLatin1(state.buffer));
    } else {
        state.buffer.append(chunk);
        if (state.buffer.size() < kFingerprintBytes)
            return;
        rest = state.buffer.sliced(kFingerprintBytes);
        state.buffer.truncate(kFingerprintBytes);
        logReceived(transport, channel, state.buffer);
        fingerprintComplete(state.announcedTerminal, channel, state,
            QString::fromLatin1(state.buffer.toHex().toUpper()));
    }
    if (!rest.isEmpty())
        received(transport, channel, state, rest);
}

void Reassembler::watchSilence(const ReceiveState &state)
{
    // Every deadline lies at least one bound ahead of the moment it is set: the timer, when
    // idle, starts for one bound and looks again then.
    if ((state.waitedOn() || state.enrolmentPending()) && !m_silence->isActive())
        m_silence->start(std::min<qint64>(m_silenceMs, kEnrolmentMs));
}

void Reassembler::silenceCheck()
{
    const qint64 now = m_clock.steadyMs();
    qint64 nextDue = std::numeric_limits<qint64>::max();
    QList<std::pair<Transport, int>> silent;
    QList<std::pair<Transport, int>> lapsed;
    auto look = [&](Transport transport, int channel, const ReceiveState &state) {
        if (state.enrolmentPending()) {
            if (state.enrolmentUntilMs <= now)
                lapsed.append({ transport, channel });
            else
                nextDue = std::min(nextDue, state.enrolmentUntilMs);
        }
        if (!state.waitedOn())
            return;
        const qint64 due = state.silenceFromMs + m_silenceMs;
        if (due <= now)
            silent.append({ transport, channel });
        else
            nextDue = std::min(nextDue, due);
    };
    look(Transport::Serial, 1, m_serial[0]);
    look(Transport::Serial, 2, m_serial[1]);
    for (int channel = 0; channel < kTcpChannels; ++channel)
        look(Transport::Tcp, channel, m_tcp[channel]);
    // What a silent channel's owner does when told may start other waits: the timer is set
    // for the others first.
    if (nextDue != std::numeric_limits<qint64>::max())
        m_silence->start(nextDue - now);
    for (const auto &[transport, channel] : std::as_const(silent))
        channelSilent(transport, channel);
    for (const auto &[transport, channel] : std::as_const(lapsed)) {
        const QString badge = std::exchange(mutableState(transport, channel).enrolmentBadge, {});
        if (!badge.isEmpty())
            emit enrolmentLapsed(channel, badge);
    }
}

void Reassembler::channelSilent(Transport transport, int channel)
{
    ReceiveState &state = mutableState(transport, channel);
    if (!state.waitedOn())
        return;
    QStringList what;
    if (state.transferring() || !state.buffer.isEmpty())
        what.append(receptionWords(state.reception));
    if (state.awaitingAck)
        what.append(QStringLiteral("envio sem confirmação do terminal"));
    if (what.isEmpty()) {
        // Only the rest of a message already dropped, and said so, was owed: nothing to tell.
        state.dropReception();
        return;
    }
    m_log.appendSent(QStringLiteral("Erro: %1 sem dados há %2 s: %3.")
                         .arg(channelName(transport, channel), QString::number(m_silenceMs / 1000.0),
                             what.join(QStringLiteral("; "))));
    const bool sending = state.awaitingAck;
    if (state.transferring()) {
        dropTransfer(state, channel,
            QStringLiteral("o terminal ficou %1 s sem enviar dados")
                .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(m_silenceMs / 1000.0)));
    } else {
        state.dropReception();
    }
    if (sending) {
        // A send loop that waited sends at most one more row and then stops with its error.
        state.silenceFromMs = m_clock.steadyMs();
        watchSilence(state);
        changeIndications(state, { true, true });
    }
}

QString Reassembler::channelName(Transport transport, int channel) const
{
    if (m_nameChannel)
        return m_nameChannel(transport, channel);
    return transport == Transport::Tcp ? QStringLiteral("canal %1").arg(channel)
                                       : QStringLiteral("Terminal %1").arg(channel);
}

void Reassembler::fingerprintComplete(int terminal, int channel, ReceiveState &state,
    const QString &hex)
{
    state.reception = Reception::Messages;
    state.byteCount = HexParaBytes(hex, state.image);
    state.buffer.clear();
    const QString badge = std::exchange(state.enrolmentBadge, {});
    if (!badge.isEmpty())
        m_receiver->GravaDigitalTerminal(channel, badge, hex);
    else
        m_receiver->VerificaDigital(terminal, channel, state.image, state.byteCount);
}

void Reassembler::textChunk(Transport transport, int channel, ReceiveState &state,
    const QByteArray &chunk)
{
    if (state.awaitingAck) {
        const bool ack = chunk.size() == 1 && chunk.at(0) == kAck;
        changeIndications(state, { ack, !ack });
        return;
    }
    if (state.transferring()) {
        bulkUnit(transport, channel, state, chunk);
        return;
    }
    normalMessages(transport, channel, state, chunk);
}

void Reassembler::bulkUnit(Transport transport, int channel, ReceiveState &state,
    const QByteArray &chunk)
{
    const Reception mode = state.reception;
    if (!chunk.isEmpty() && chunk.at(0) == kEndMark) {
        if (m_sendTerminator)
            m_sendTerminator(channel);
        state.reception = Reception::Messages;
        state.buffer.clear();
        if (transport == Transport::Tcp)
            LimpaRecord(transport, channel);
        if (mode == Reception::Collection)
            m_receiver->collectionEnded(channel);
        emit transferEnded(channel, mode);
        return;
    }
    const UnitRule rule = ruleOf(mode);
    state.buffer.append(chunk);
    const qsizetype size = state.buffer.size();
    const bool complete = transport == Transport::Serial && rule.serialAtLeast
        ? size >= rule.length
        : size == rule.length;
    if (!complete) {
        if (size > kMaxBufferedBytes) {
            qCWarning(lcLink) << "dropping" << size << "bytes that make no record on channel" << channel;
            m_log.appendSent(QStringLiteral("Erro: %1 enviou mais de %2 que não formam um registro: "
                                            "descartados.")
                                 .arg(channelName(transport, channel), mebibyteText(kMaxBufferedBytes)));
            state.buffer.clear();
        }
        return;
    }
    const QByteArray unit = std::exchange(state.buffer, {});
    if (transport == Transport::Tcp || rule.serialLogged)
        logReceived(transport, channel, unit);
    switch (mode) {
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
    case Reception::Messages:
    case Reception::Finger:
        break;
    }
}

void Reassembler::normalMessages(Transport transport, int channel, ReceiveState &state,
    QByteArrayView chunk)
{
    if (state.droppingMessage) {
        const qsizetype end = chunk.indexOf('\r');
        if (end < 0)
            return;
        state.droppingMessage = false;
        chunk = chunk.sliced(end + 1);
    }
    // The terminal acknowledges the last row of a send after the console stopped waiting: that
    // 0x06 comes on its own or in front of the terminal's next message, and is no part of it.
    qsizetype acks = 0;
    while (acks < chunk.size() && chunk.at(acks) == kAck)
        ++acks;
    if (acks > 0) {
        m_log.appendReceived(logChannel(transport, channel), kLateAckPrefix, chunk.first(acks));
        chunk = chunk.sliced(acks);
    }
    if (chunk.isEmpty() || chunk == "$")
        return;
    // Only the new bytes are looked at: what the buffer held had no message end.
    if (!chunk.contains('\r')) {
        if (state.buffer.size() + chunk.size() > kMaxBufferedBytes) {
            dropLongMessage(transport, channel, state, false);
            return;
        }
        state.buffer.append(chunk);
        return;
    }
    state.buffer.append(chunk);
    // The messages are taken out of the buffer before any is handled: a handler may start a
    // transfer on this channel, and what follows its message then belongs to that transfer.
    // Every complete message is handled now: one left waiting for the next chunk would go
    // unanswered, and the channel's silence would drop it.
    const QByteArray taken = std::exchange(state.buffer, {});
    qsizetype start = 0;
    qsizetype end;
    while ((end = taken.indexOf('\r', start)) >= 0) {
        if (end - start > kMaxBufferedBytes) {
            dropLongMessage(transport, channel, state, true);
            start = end + 1;
            continue;
        }
        const QString text = Win1252::decode(QByteArrayView(taken).sliced(start, end - start));
        // The capture keeps the carriage return: a replay sends the message as it came.
        m_log.appendReceived(logChannel(transport, channel), m_receivedStamp.now(m_clock),
            QByteArrayView(taken).sliced(start, end + 1 - start));
        start = end + 1;
        m_receiver->ProcessaMensagem(text, channel);
        if (state.transferring() || state.awaitingAck) {
            // A transfer or fingerprint data starts with the bytes after its message.
            state.buffer.clear();
            const QByteArray rest = taken.sliced(start);
            if (!rest.isEmpty())
                received(transport, channel, state, rest);
            return;
        }
    }
    state.buffer = taken.sliced(start) + state.buffer;
    if (state.buffer.size() > kMaxBufferedBytes)
        dropLongMessage(transport, channel, state, false);
}

void Reassembler::dropLongMessage(Transport transport, int channel, ReceiveState &state, bool ended)
{
    qCWarning(lcLink) << "dropping a message longer than" << kMaxBufferedBytes << "bytes on channel"
                      << channel;
    m_log.appendSent(QStringLiteral("Erro: %1 enviou uma mensagem de mais de %2: descartada.")
                         .arg(channelName(transport, channel), mebibyteText(kMaxBufferedBytes)));
    state.buffer.clear();
    state.droppingMessage = !ended;
}
