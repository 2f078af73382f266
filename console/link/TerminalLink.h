#pragma once

#include "link/Reassembler.h"
#include "link/SerialPort.h"
#include "link/TcpListener.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

class Clock;
class LinkReceiver;
class Operator;
class Settings;
class TrafficLog;

// The console's connections to its terminals: two serial lines or a TCP listener, the
// one send operation every packet leaves through, the choice of the terminal the
// operator's commands address, and the two auxiliary links of the firmware upload.
class TerminalLink : public QObject {
    Q_OBJECT

public:
    using PortFactory = std::function<std::unique_ptr<SerialPort>()>;

    static constexpr int kSerialBaudRate = 9600;
    static constexpr int kDateTimePauseMs = 1000; // after the wake-up of a new connection
    static constexpr int kAckPauseMs = 20;
    static constexpr int kConnectTimeoutMs = 2500; // five pauses of 500 ms
    static constexpr int kLoaderWaitMs = 5000;
    static inline const QString kStopped = QStringLiteral("Iniciar Comunicação");
    static inline const QString kRunning = QStringLiteral("Parar Comunicação");

    TerminalLink(Settings &settings, Operator &op, TrafficLog &log, const Clock &clock,
        LinkReceiver &receiver, PortFactory makePort = {}, QObject *parent = nullptr);
    ~TerminalLink() override;

    bool isEthernet() const;
    bool isRunning() const;

    QString terminalPrefix() const { return m_prefix; }
    void setTerminalPrefix(const QString &prefix) { m_prefix = prefix; }
    // The serial terminal choice changed: the prefix becomes its equipment number.
    void terminalChoiceChanged();
    // The operator left the terminal number field of the Ethernet panel.
    void terminalNumberLeft();

    void EscrevePorta(const QByteArray &packet, int channel);
    void EscrevePorta(const QString &packet, int channel);
    int GetComponentIndex(const QString &address) const;
    // The channel of the terminal the operator's commands address.
    int addressedChannel() const;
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
    void startCommunication();
    // Closes one serial port, as stopping communication does, so another user can take the line.
    void releaseSerialPort(int terminal);
    // "Restaurar Comunicação": the wake-up byte again.
    void restaurarComunicacao();
    // "Testar": the communication test.
    void testarComunicacao();
    // A double click on a connected terminal makes it the addressed one.
    void chooseListedTerminal(int row);
    QStringList connectedTerminals() const { return m_terminals; }

    void ConectaTerminal(std::function<void(bool connected)> done);
    void DesconectaTerminal();
    void IniciaTimerComunicacao(int intervalMs);
    bool loaderWait() const { return m_loaderWait; }

    // The receive state of a channel of the transport in force.
    ReceiveState &receiveState(int channel);
    // The terminal at this channel starts a bulk transfer: its next bytes are its records.
    void startReception(int channel, Reception mode);

    // Where messages and units go from now on.
    void setReceiver(LinkReceiver &receiver) { m_reassembler.setReceiver(receiver); }
    Reassembler &reassembly() { return m_reassembler; }
    TcpListener &listener() { return m_listener; }
    SerialPort &comPort(int terminal) { return terminal == 2 ? *m_comPort2 : *m_comPort1; }
    SerialPort &comPort3() { return *m_comPort3; }
    QTcpSocket &clientSocket() { return m_clientSocket; }

signals:
    void terminalsChanged();
    // A new terminal is on this channel (a connection accepted, a serial port opened or
    // closed): whatever was known of the one before must be forgotten.
    void channelReset(int channel);
    // The TCP connection at this channel is gone and the channels after it moved down one.
    void channelRemoved(int channel);
    // The firmware loader answered (true) or the wait ran out (false).
    void loaderWaitEnded(bool answered);

private:
    void startStopEthernet();
    void startStopSerial(int terminal);
    void setRunning(bool running);
    void connectionAccepted(int channel, const QString &address);
    void connectionClosed(int channel, const QString &address);
    void firmwarePortReadyRead();
    void loaderTimerFired();
    QString dateTimePacket(const QString &terminal) const;

    Settings &m_settings;
    Operator &m_operator;
    TrafficLog &m_log;
    const Clock &m_clock;
    Reassembler m_reassembler;
    TcpListener m_listener;
    std::unique_ptr<SerialPort> m_comPort1;
    std::unique_ptr<SerialPort> m_comPort2;
    std::unique_ptr<SerialPort> m_comPort3;
    QTcpSocket m_clientSocket;
    QTimer m_timerAtualizacao;
    bool m_loaderWait = false;
    QStringList m_terminals;
    QString m_prefix = QStringLiteral("01");
};
