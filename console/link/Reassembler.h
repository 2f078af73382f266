#pragma once

#include "TrafficCapture.h"
#include "link/ReceiveState.h"
#include "link/TrafficLog.h"

#include <QObject>
#include <QElapsedTimer>
#include <QTimer>

#include <array>
#include <functional>

class Clock;
class LinkReceiver;
class TrafficLog;

// Turns the chunks that arrive on each channel into units: carriage-return-ended messages,
// the fixed-length records of bulk transfers, a terminal's raw fingerprint data, and the
// acknowledgements that pace the console's own bulk sends. Knows nothing of sockets or
// ports, and nothing of what a message means.
class Reassembler : public QObject {
    Q_OBJECT

public:
    static constexpr int kWatchdogMs = 5000;
    static constexpr int kTcpChannels = 256;
    static constexpr int kFingerprintBytes = 389;
    // More than any terminal sends between two carriage returns (a full record collection
    // in one message included): beyond it the bytes are noise and are dropped.
    static constexpr int kMaxBufferedBytes = 4 * 1024 * 1024;

    Reassembler(LinkReceiver &receiver, TrafficLog &log, const Clock &clock,
        QObject *parent = nullptr);

    // Sends the terminator 0xAA to a channel (the console's answer to an end mark).
    void setTerminatorSender(std::function<void(int channel)> send) { m_sendTerminator = std::move(send); }
    void setReceiver(LinkReceiver &receiver) { m_receiver = &receiver; }

    ReceiveState &serialState(int channel) { return m_serial.at(channel == 2 ? 1 : 0); }
    ReceiveState &tcpState(int channel) { return m_tcp.at(channel); }

    void serialReceived(int channel, const QByteArray &bytes);
    void tcpReceived(int channel, const QByteArray &chunk);
    // Resets every channel's receive state, TCP and serial.
    void LimpaRecord();
    // The TCP connection at this channel is gone: the states of the channels after it move
    // down with their connections, and the last place is left empty.
    void channelRemoved(int channel);

    // Console-wide indications that pace and stop the bulk send loops.
    bool acknowledged() const { return m_acknowledged; }
    bool failed() const { return m_failed; }
    void setIndications(bool acknowledged, bool failed);
    // While on, fingerprint data is an enrolment, not an access.
    bool digitalTerminalPendente = false;

    // TCP silence after which every channel is reset and a waiting send loop fails. The same
    // silence on one channel alone, while others talk, drops what that channel was in the
    // middle of receiving.
    void setWatchdogInterval(int ms) { m_watchdogMs = ms; }
    bool watchdogRunning() const { return m_tmrTimerCom.isActive(); }
    void stopWatchdog() { m_tmrTimerCom.stop(); }

signals:
    void indicationsChanged();
    // A TCP channel stopped receiving its transfer before the end mark (its silence, every
    // channel reset): whoever keeps what came so far must close it.
    void transferDropped(int channel);

private:
    enum class Transport { Serial, Tcp };

    void textChunk(Transport transport, int channel, ReceiveState &state, const QByteArray &chunk);
    bool bulkUnit(Transport transport, int channel, ReceiveState &state, const QByteArray &chunk);
    void normalMessages(Transport transport, int channel, ReceiveState &state, const QByteArray &chunk);
    void fingerprintComplete(int terminal, int channel, ReceiveState &state, const QString &hex);
    void watchdogFired();
    void watchChannelSilence(const ReceiveState &state);
    void channelSilenceFired();
    static CaptureChannel logChannel(Transport transport, int channel);
    void logReceived(Transport transport, int channel, const QByteArray &bytes);

    LinkReceiver *m_receiver;
    TrafficLog &m_log;
    const Clock &m_clock;
    TrafficLog::ReceivedStamp m_receivedStamp;
    std::function<void(int)> m_sendTerminator;
    std::array<ReceiveState, 2> m_serial;
    std::array<ReceiveState, kTcpChannels> m_tcp;
    bool m_acknowledged = false;
    bool m_failed = false;
    void restartWatchdog();

    QTimer m_tmrTimerCom;
    int m_watchdogMs = kWatchdogMs;
    // The watchdog counts from the end of the last TCP receive event. Rather than restart
    // its timer on every chunk, it notes the moment and looks again when the timer fires.
    QElapsedTimer m_sinceTcpData;
    // One timer for the silence of single channels, due at the earliest channel's deadline.
    QTimer m_channelSilence;
    QElapsedTimer m_uptime;
};
