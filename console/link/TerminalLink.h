#pragma once

#include "link/CommunicationState.h"
#include "link/Reassembler.h"
#include "link/SerialPort.h"
#include "link/TcpListener.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class LinkReceiver;
class Operator;
class Settings;
class TrafficLog;

// The console's connections to its terminals: two serial lines or a TCP listener. It owns
// communication (start, stop, its state), the one send operation every packet leaves through,
// the choice of the terminal the operator's commands address, and each channel's reception.
// Nothing else holds its ports, its listener or its sockets: other parts ask it to stop,
// release a line or start again.
class TerminalLink : public QObject {
    Q_OBJECT

public:
    using PortFactory = std::function<std::unique_ptr<SerialPort>()>;

    static constexpr int kSerialBaudRate = 9600;
    static constexpr int kDateTimePauseMs = 1000; // after the wake-up of a new connection
    static constexpr int kAckPauseMs = 20;
    static inline const QString kStopped = QStringLiteral("Iniciar Comunicação");
    static inline const QString kRunning = QStringLiteral("Parar Comunicação");

    TerminalLink(Settings &settings, Operator &op, TrafficLog &log, const Clock &clock,
        LinkReceiver &receiver, PortFactory makePort = {}, QObject *parent = nullptr);
    ~TerminalLink() override;

    bool isEthernet() const;
    bool isRunning() const { return m_state.mode != CommunicationState::Mode::Stopped; }
    const CommunicationState &state() const { return m_state; }

    QString terminalPrefix() const { return m_prefix; }
    void setTerminalPrefix(const QString &prefix) { m_prefix = prefix; }
    // The serial terminal choice changed: the prefix becomes its equipment number.
    void terminalChoiceChanged();
    // The operator left the terminal number field of the Ethernet panel.
    void terminalNumberLeft();

    // The one send operation; false, with the operator told why, when nothing left.
    bool EscrevePorta(const QByteArray &packet, int channel);
    bool EscrevePorta(const QString &packet, int channel);
    // The same send, for a caller that reports a failure its own way: false when nothing
    // left, and the operator is told nothing.
    bool write(const QByteArray &packet, int channel);
    int GetComponentIndex(const QString &address) const;
    // The channel of the connected terminal at this address; none when no terminal has it.
    std::optional<int> channelOfAddress(const QString &address) const;
    // The channel that replies to a terminal's own requests go to: the connection from
    // "Endereço IP do Coletor", or the first one.
    int addressedChannel() const;
    // The channel of the terminal the operator's commands address: on serial the chosen
    // terminal (channel 0), on Ethernet the connection from "Endereço IP do Coletor". None
    // when no terminal has that address: the operator has been told, and nothing may be sent.
    std::optional<int> operatorChannel();
    // Sends an operator's command to that terminal; false when it went nowhere.
    bool sendToAddressed(const QString &packet);
    // Where the terminal at this channel is, in the operator's words: its address on Ethernet,
    // its serial port otherwise.
    QString whereIs(int channel) const;
    // The same with the terminal's own TCP port: "192.168.0.21:50123".
    QString endpoint(int channel) const;
    void Informa(const QString &text);
    void FechaConexoes();
    void EnviaAck(int channel);
    // Runs the action after the pause with the channel the same terminal has then: TCP
    // channels move down when a terminal before them leaves. Dropped when the terminal has
    // gone meanwhile.
    void afterPause(int channel, int pauseMs, QObject *context, std::function<void(int channel)> action);
    void EnviaTerminador(int channel);

    // "Iniciar Comunicação" / "Parar Comunicação".
    void btIniciarClick();
    // Starts what is stopped, as the start button does from a stopped state: the listener on
    // Ethernet, every enabled serial port still closed on serial.
    void start();
    // Stops whatever runs: every connection and the listener, or both serial ports.
    void stop();
    // Closes one serial port, as stopping communication does, so another user can take the line.
    void releaseSerialPort(int terminal);
    // "Restaurar Comunicação": the wake-up byte again.
    void restaurarComunicacao();
    // "Testar": the communication test.
    void testarComunicacao();
    // A double click on a connected terminal makes it the addressed one.
    void chooseListedTerminal(int row);
    QStringList connectedTerminals() const { return m_terminals; }
    // The port the listener took (useful when the settings asked for any free one).
    quint16 listeningPort() const { return m_listener.serverPort(); }
    bool serialPortOpen(int terminal) const { return comPort(terminal).isOpen(); }

    // Each channel's reception. On serial, channel 0 is the terminal the operator chose.
    const ReceiveState &receiveState(int channel) const;
    // The terminal at this channel starts a bulk transfer: its next bytes are its records.
    void startReception(int channel, Reception mode);
    // The operator gives up the transfer this channel is receiving: what came so far is kept,
    // the rest stays in the terminal, unacknowledged.
    void cancelReception(int channel);
    // The terminal's fingerprint data follows; on TCP its message named the terminal.
    void expectFinger(int channel, std::optional<int> announcedTerminal);
    // The operator asked this channel's terminal for a finger to enrol for the badge.
    void expectEnrolment(int channel, const QString &badge);
    // A send loop streams rows to this channel's terminal and waits for each acknowledgement.
    void awaitAcknowledgements(int channel, bool on);
    Indications indications(int channel) const;
    void setIndications(int channel, Indications indications);
    // How long a channel that owes something may stay silent (5 s).
    void setSilenceBound(int ms) { m_reassembler.setSilenceBound(ms); }

    // Where messages and units go from now on.
    void setReceiver(LinkReceiver &receiver) { m_reassembler.setReceiver(receiver); }
    // The reassembly of every channel's bytes, for tests and fuzzers that feed it directly;
    // the console itself reaches channels only through the calls above.
    Reassembler &reassembly() { return m_reassembler; }

signals:
    // Communication started or stopped, or the terminals connected changed.
    void stateChanged();
    void terminalsChanged();
    // A new terminal is on this channel (a connection accepted, a serial port opened or
    // closed): whatever was known of the one before must be forgotten.
    void channelReset(int channel);
    // The TCP connection at this channel is gone and the channels after it moved down one.
    void channelRemoved(int channel);
    // A channel's acknowledged or failed indication changed.
    void indicationsChanged();
    // A channel stopped receiving its transfer before the end mark; `why` in the operator's words.
    void transferDropped(int channel, Reception mode, const QString &why);
    // The terminal at this channel starts sending a transfer.
    void receptionStarted(int channel, Reception mode);
    // The terminal at this channel ended its transfer with the end mark.
    void transferEnded(int channel, Reception mode);
    // The finger asked of this channel's terminal did not come in time.
    void enrolmentLapsed(int channel, const QString &badge);

private:
    Reassembler::Transport transport() const;
    int receiveChannel(int channel) const;
    int chosenSerialTerminal() const;
    SerialPort &comPort(int terminal) const { return terminal == 2 ? *m_comPort2 : *m_comPort1; }
    void startStopEthernet();
    void startStopSerial(int terminal);
    void updateState();
    void connectionAccepted(int channel, const QString &address);
    void connectionClosed(int channel, const QString &address);
    QString dateTimePacket(const QString &terminal) const;
    QString channelName(Reassembler::Transport transport, int channel) const;

    Settings &m_settings;
    Operator &m_operator;
    TrafficLog &m_log;
    const Clock &m_clock;
    Reassembler m_reassembler;
    TcpListener m_listener;
    std::unique_ptr<SerialPort> m_comPort1;
    std::unique_ptr<SerialPort> m_comPort2;
    // Each serial port's name as the settings gave it when it was opened.
    std::array<QString, 2> m_serialNames;
    QStringList m_terminals;
    QString m_prefix = QStringLiteral("01");
    CommunicationState m_state;
};
