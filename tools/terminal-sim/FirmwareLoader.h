#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <optional>

class QTcpServer;
class QTcpSocket;

// How a simulated loader misbehaves; lines are counted from 1 among the lines it is sent
// (a line sent again keeps its number).
struct LoaderFailure {
    enum class Kind {
        None, // answers everything
        NeverReady, // answers every probe with 0x15, never with "8"
        Resend, // asks for line `line` again `times` times, then takes it
        SilentAt, // says nothing more from line `line` on (0: from the first probe on)
        DropAt, // drops the connection when line `line` arrives
    };
    Kind kind = Kind::None;
    int line = 0;
    int times = 0;

    // The command-line spelling: none, never-ready, resend=N:K, silent-at=N, drop-at=N.
    static std::optional<LoaderFailure> parse(QStringView text);
    QString toString() const;

    friend bool operator==(const LoaderFailure &, const LoaderFailure &) = default;
};

// The firmware loader of a terminal. It takes the update command ("NN;08;") and answers it
// (on a serial line with exactly 7 bytes, "NN;08;" and a carriage return, followed by 0x11
// as the loader starts; on TCP with the line alone), answers each probe byte 0x00 with "8",
// and then each HEX line (ended by a carriage return) with the flow-control bytes: 0x13 0x06
// 0x11 for a line taken, 0x13 0x11 for "send it again". It keeps the lines it took, so a
// test can compare them with the file. Transport-free: bytes go in through receive() and
// out through send(); listenTcp() serves it on the connections the console opens to the
// terminal's own port.
class FirmwareLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr char kProbe = 0x00;
    static constexpr char kReady = '8';
    static constexpr char kNotReady = 0x15;
    static constexpr char kPause = 0x13;
    static constexpr char kAccepted = 0x06;
    static constexpr char kResume = 0x11;
    static constexpr char kLineEnd = '\r';

    enum class Transport { Serial, Tcp };
    enum class State { AwaitingCommand, Probing, Receiving, Complete, Silent };

    explicit FirmwareLoader(
        const QString &number = QStringLiteral("01"), QObject *parent = nullptr);
    ~FirmwareLoader() override;

    void setFailure(const LoaderFailure &failure) { m_failure = failure; }
    // The shape of the reply to the update command when receive() reads it; a served TCP
    // connection sets Tcp.
    void setTransport(Transport transport) { m_transport = transport; }
    // A loader left waiting by an update that did not end: it takes lines at once, without
    // the update command and the probe (what "Firmware Direto" talks to). Applies from the
    // next reset() or connection.
    void setWaitingForLines(bool waiting) { m_waitingForLines = waiting; }
    LoaderFailure failure() const { return m_failure; }

    // Serves the loader to each connection made to this address and port, one at a time;
    // a new connection starts it again from the update command. Port 0 picks a free one.
    bool listenTcp(const QHostAddress &address, quint16 port);
    quint16 tcpPort() const;
    QString errorString() const { return m_error; }

    // A line the terminal read on its ordinary line: true when it is the update command,
    // which the loader has answered, and the bytes that follow belong to the loader.
    bool takeCommand(const QByteArray &line, Transport transport);
    // Bytes from the console: lines until the update command, then probes and HEX lines.
    void receive(const QByteArray &bytes);
    // Back to waiting for the update command; the lines taken are forgotten.
    void reset();

    State state() const { return m_state; }
    bool isEngaged() const { return m_state != State::AwaitingCommand; }
    // The lines taken, in order, without their carriage return.
    QList<QByteArray> acceptedLines() const { return m_accepted; }
    // Every line that arrived, those asked for again included.
    int linesReceived() const { return m_received; }
    int probes() const { return m_probes; }
    int commands() const { return m_commands; }

signals:
    void send(const QByteArray &bytes);
    void commandTaken();
    void ready();
    void lineAccepted(int number, const QByteArray &line);
    void lineRequestedAgain(int number);
    // The end-of-file record has been taken.
    void complete();
    // The failure mode drops the connection here.
    void dropRequested();

private:
    void lineArrived(const QByteArray &line);
    void serve(QTcpSocket *socket);

    QString m_number;
    LoaderFailure m_failure;
    Transport m_transport = Transport::Serial;
    bool m_waitingForLines = false;
    State m_state = State::AwaitingCommand;
    QByteArray m_buffer;
    QList<QByteArray> m_accepted;
    int m_received = 0;
    int m_probes = 0;
    int m_commands = 0;
    int m_resendsDone = 0;

    QTcpServer *m_server = nullptr;
    QPointer<QTcpSocket> m_socket;
    QString m_error;
};
