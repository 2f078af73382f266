#pragma once

#include "TrafficCapture.h"
#include "link/ReceiveState.h"
#include "link/TrafficLog.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class LinkReceiver;
class TrafficLog;

// Turns the chunks that arrive on each channel into units: carriage-return-ended messages,
// the fixed-length records of bulk transfers, a terminal's raw fingerprint data, and the
// acknowledgements that pace the console's own bulk sends. Knows nothing of sockets or
// ports, and nothing of what a message means.
//
// Every channel's state is its own: what one terminal sends, or its silence, never changes
// what another is in the middle of.
class Reassembler : public QObject {
    Q_OBJECT

public:
    enum class Transport { Serial, Tcp };

    // How long a channel that owes something (the rest of a message or a transfer, an
    // acknowledgement) may stay silent before that is given up.
    static constexpr int kWatchdogMs = 5000;
    static constexpr int kTcpChannels = 256;
    static constexpr int kFingerprintBytes = 389;
    // How long a terminal has to send the finger the operator asked it for.
    static constexpr int kEnrolmentMs = 30000;
    // The longest message or unit a channel may hold. The longest a terminal sends is a
    // first-generation collection, every stored record in one message at 30 bytes a record:
    // this is 34,952 records, and 18 minutes of a serial line at 9600 bit/s. A message that
    // grows beyond it is noise: it is dropped up to its carriage return with one traffic-log
    // line, and the channel reads messages again after it.
    static constexpr int kMaxBufferedBytes = 1024 * 1024;
    // The received pane's words for acknowledgements that came after their send loop ended.
    static inline const QString kLateAckPrefix = QStringLiteral("Confirmação fora de hora descartada: ");

    Reassembler(LinkReceiver &receiver, TrafficLog &log, const Clock &clock,
        QObject *parent = nullptr);
    ~Reassembler() override;

    // Sends the terminator 0xAA to a channel (the console's answer to an end mark).
    void setTerminatorSender(std::function<void(int channel)> send) { m_sendTerminator = std::move(send); }
    // How the traffic log names a channel: its address, its port.
    void setChannelNamer(std::function<QString(Transport, int channel)> name) { m_nameChannel = std::move(name); }
    void setReceiver(LinkReceiver &receiver) { m_receiver = &receiver; }

    const ReceiveState &state(Transport transport, int channel) const;
    const ReceiveState &serialState(int channel) const { return state(Transport::Serial, channel); }
    const ReceiveState &tcpState(int channel) const { return state(Transport::Tcp, channel); }

    void serialReceived(int channel, const QByteArray &bytes);
    void tcpReceived(int channel, const QByteArray &chunk);

    // Resets this channel's reception: what is half received, the transfer it is in, the
    // acknowledgement it waits for. Every other channel goes on as it was.
    void LimpaRecord(Transport transport, int channel);
    // Another terminal, or none, is on this channel now: nothing of the last one is kept.
    void forgetTerminal(Transport transport, int channel);
    // The TCP connection at this channel is gone: the states of the channels after it move
    // down with their connections, and the last place is left empty.
    void channelRemoved(int channel);
    // The operator gave up the transfer this channel is receiving; nothing else changes.
    void cancelReception(Transport transport, int channel);

    // The terminal at this channel starts a transfer: its next bytes are its records.
    void startReception(Transport transport, int channel, Reception mode);
    // The terminal's fingerprint data follows (its message 15); on TCP it names the terminal.
    void expectFinger(Transport transport, int channel, std::optional<int> announcedTerminal);
    // The next fingerprint data of this channel, within kEnrolmentMs, is a finger to enrol for
    // the badge.
    void expectEnrolment(Transport transport, int channel, const QString &badge);
    // The console streams rows to this channel's terminal and waits for each 0x06.
    void awaitAcknowledgements(Transport transport, int channel, bool on);
    Indications indications(Transport transport, int channel) const
    {
        return state(transport, channel).indications;
    }
    void setIndications(Transport transport, int channel, Indications indications);

    void setSilenceBound(int ms) { m_silenceMs = ms; }
    int silenceBound() const { return m_silenceMs; }

signals:
    // A channel's acknowledged or failed indication changed.
    void indicationsChanged();
    // A channel stopped receiving its transfer before the end mark (its silence, its reset,
    // the operator): whoever keeps what came so far must close it. `why` says it in the
    // operator's words ("o terminal se desconectou").
    void transferDropped(int channel, Reception mode, const QString &why);
    // The terminal at this channel ended its transfer with the end mark.
    void transferEnded(int channel, Reception mode);
    // The finger asked of this channel's terminal did not come in time.
    void enrolmentLapsed(int channel, const QString &badge);

private:
    ReceiveState &mutableState(Transport transport, int channel);
    void received(Transport transport, int channel, ReceiveState &state, const QByteArray &chunk);
    void fingerBytes(Transport transport, int channel, ReceiveState &state, const QByteArray &chunk);
    void textChunk(Transport transport, int channel, ReceiveState &state, const QByteArray &chunk);
    void bulkUnit(Transport transport, int channel, ReceiveState &state, const QByteArray &chunk);
    void normalMessages(Transport transport, int channel, ReceiveState &state, QByteArrayView chunk);
    // The message the channel is receiving has grown beyond kMaxBufferedBytes: it is dropped
    // and said so, and what follows up to its carriage return (`ended` false) goes with it.
    void dropLongMessage(Transport transport, int channel, ReceiveState &state, bool ended);
    void fingerprintComplete(int terminal, int channel, ReceiveState &state, const QString &hex);
    void changeIndications(ReceiveState &state, Indications indications);
    // Ends the channel's transfer, if it is in one, and says so.
    void dropTransfer(ReceiveState &state, int channel, const QString &why);
    void waitOn(ReceiveState &state);
    void watchSilence(const ReceiveState &state);
    void silenceCheck();
    void channelSilent(Transport transport, int channel);
    QString channelName(Transport transport, int channel) const;
    static CaptureChannel logChannel(Transport transport, int channel);
    void logReceived(Transport transport, int channel, const QByteArray &bytes);

    LinkReceiver *m_receiver;
    TrafficLog &m_log;
    const Clock &m_clock;
    TrafficLog::ReceivedStamp m_receivedStamp;
    std::function<void(int)> m_sendTerminator;
    std::function<QString(Transport, int)> m_nameChannel;
    std::array<ReceiveState, 2> m_serial;
    std::array<ReceiveState, kTcpChannels> m_tcp;
    // What a channel number that no transport has reads and writes: never waited on.
    ReceiveState m_nowhere;
    int m_silenceMs = kWatchdogMs;
    // One timer for every channel's silence, due at the earliest deadline. Started when it is
    // idle and a channel is waited on, rather than restarted on every chunk: each channel
    // notes its own moment and the timer looks at them all when it fires.
    std::unique_ptr<ClockTimer> m_silence;
};
