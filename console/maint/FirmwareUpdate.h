#pragma once

#include "link/SerialPort.h"
#include "maint/FirmwareFile.h"
#include "maint/FirmwareUpload.h"
#include "maint/TerminalConnection.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class Clock;
class Operator;
class Settings;
class TerminalLink;
class TrafficLog;
class UpdateChannel;

// Replaces a terminal's firmware with a HEX file, over the serial line or over Ethernet.
// "Atualizar Firmware" asks, stops ordinary communication (it stays stopped), opens the
// update channel, tells the terminal to enter its loader (";08;"), waits for its reply,
// probes with 0x00 until the loader answers "8" and then uploads the file. "Firmware Direto"
// uploads to a loader that already waits. The file is checked before the terminal hears
// anything, and every wait on the terminal is bounded. Built as a state machine driven by
// the channel's bytes and single-shot timers: the window never waits on it.
class FirmwareUpdate : public QObject
{
    Q_OBJECT

public:
    static constexpr int kReplyTimeoutMs = 6000;
    static constexpr int kProbeWindowMs = 5000;
    static constexpr int kMaxProbes = 101;
    static constexpr int kSerialReplyBytes = 7;
    static constexpr int kAfterProbingMs = 10;
    static constexpr int kBeforeEthernetUploadMs = 100;
    static constexpr int kAfterConnectMs = 100;
    static constexpr int kDirectBaudRate = 9600;
    static constexpr char kProbe = 0x00;
    static constexpr char kLoaderReady = '8';
    static constexpr char kWakeUp = '$';

    // The bounds of the waits on the terminal; tests shorten them.
    struct Bounds {
        int replyMs = kReplyTimeoutMs;
        int probeMs = kProbeWindowMs;
        int answerMs = FirmwareUpload::kAnswerTimeoutMs;
    };

    // The update's own serial port comes from the factory (a real port when none is given).
    FirmwareUpdate(Settings &settings, TerminalLink &link, Operator &op, TrafficLog &log,
        const Clock &clock, std::function<std::unique_ptr<SerialPort>()> makePort = {},
        QObject *parent = nullptr);
    ~FirmwareUpdate() override;

    void setBounds(const Bounds &bounds) { m_bounds = bounds; }

    // "Atualizar Firmware".
    void btAtualizarClick();
    // "Firmware Direto".
    void Button2Click();
    // "Cancelar" of the progress window: the upload stops after the line in progress.
    void cancel();

    bool isRunning() const { return m_step != Step::Idle; }
    // "Restaurar Comunicação" on serial wakes the terminal on the update's port too.
    void restaurarComunicacao();

    // The update's own links: the serial port of the terminal being updated and the
    // connection to its update port.
    const SerialPort &firmwarePort() const { return *m_comPort3; }
    QAbstractSocket::SocketState terminalConnectionState() const { return m_clientSocket.state(); }

signals:
    // "Atualizar Firmware" is disabled while an update runs.
    void runningChanged(bool running);
    // The progress window opens with a bar from 0 to `maximum`, follows the lines and closes.
    void uploadStarted(int maximum);
    void progressChanged(int value);
    void uploadEnded();

private:
    enum class Step {
        Idle,
        Connecting,
        AwaitingReply,
        AwaitingLoaderStart,
        Probing,
        Pausing,
        Uploading
    };

    bool begin();
    bool fileAccepted();
    bool addressAccepted();
    void stopCommunication();
    bool openSerialChannel(const QString &portName, int baudRate);
    void connectEthernet(std::function<void()> connected);
    void sendUpdateCommand();
    void received(const QByteArray &bytes);
    void replyReceived(const QByteArray &rest);
    void probeAnswered(char byte);
    void probingEnded(bool ready);
    void upload();
    void uploadFinished(FirmwareUpload::Outcome outcome);
    void attention(const QString &text);
    void closeChannel();
    void finalStep();

    Settings &m_settings;
    TerminalLink &m_link;
    Operator &m_operator;
    TrafficLog &m_log;
    const Clock &m_clock;
    Bounds m_bounds;

    Step m_step = Step::Idle;
    bool m_ethernet = false;
    FirmwareFile m_file;
    std::unique_ptr<SerialPort> m_comPort3;
    TerminalConnection m_clientSocket;
    std::unique_ptr<UpdateChannel> m_channel;
    std::unique_ptr<FirmwareUpload> m_upload;
    QByteArray m_pending;
    int m_probes = 0;
    QTimer m_replyTimer; // the wait for the reply to ";08;"
    QTimer m_probeTimer; // the loader wait
};
