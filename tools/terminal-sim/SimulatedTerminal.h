#pragma once

#include "FailureMode.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>

class QIODevice;
class QSerialPort;
class QTcpSocket;

// One access-control terminal as the console sees it: a real peer that speaks the protocol
// over a TCP connection to the console or over a serial line, for tests, demos and
// screenshots. It answers what a terminal must answer on its own (communication test,
// readiness for a bulk transfer, each bulk row), records everything it is told, and sends
// messages and record units when asked to.
//
// What it does with what arrives:
// - "$" alone: the wake-up byte; counted, no reply.
// - "NN;01;<fields>": the date and time; the fields and the moment they came are kept.
// - "NN;19;": answered with "<own number>;19;", whatever NN is, since on TCP the console
//   addresses every terminal with its one prefix.
// - "NN;40;<count>;" (also 42, 48, 60): answered with "<own number>;<code>;", then the next
//   <count> lines are rows, each answered according to the failure mode. Without a readable
//   count the rows last until the next line shaped like a command. A count of 0 is answered
//   and no row is expected.
// - 0x06 and 0xAA: the console's acknowledgement and terminator while units are streamed.
// - any other line: recorded only.
// A line "shaped like a command" is decimal digits, ";", decimal digits, then ";" or the end.
class SimulatedTerminal : public QObject
{
    Q_OBJECT

public:
    static constexpr char kWakeUp = '$';
    static constexpr char kAck = 0x06;
    static constexpr char kNak = 0x15;
    static constexpr char kTerminator = char(0xAA);
    static constexpr char kLineEnd = '\r';

    static constexpr int kRetryMs = 200; // between TCP connection attempts
    static constexpr int kSerialBaud = 9600;
    // A stream gives up when the console has not acknowledged a unit (or answered the
    // terminator) for this long.
    static constexpr int kStreamWatchdogMs = 10000;
    static constexpr quint32 kDefaultGarbageSeed = 20241214;
    static constexpr int kGarbageLength = 3;

    enum class Transport { None, Tcp, Serial };

    explicit SimulatedTerminal(
        const QString &number = QStringLiteral("01"), QObject *parent = nullptr);
    ~SimulatedTerminal() override;

    QString number() const { return m_number; }

    // Takes effect for the next row; restarts the row count, lifts a silence and reseeds the
    // garbage, so the same mode always misbehaves the same way.
    void setFailureMode(FailureMode mode);
    FailureMode failureMode() const { return m_failure; }
    void setGarbageSeed(quint32 seed);
    void setStreamWatchdogMs(int ms);

    // Connects to the console at host:port, trying again every kRetryMs until it listens.
    // giveUpMs < 0 tries for ever; otherwise gaveUp() is emitted once that much time has
    // passed without a connection. When the console closes the connection the terminal tries
    // again the same way, as a real terminal does.
    void connectTcp(const QString &host, quint16 port, int giveUpMs = -1);
    // Opens a serial device (a path such as /dev/pts/3 or a port name) at 9600 8N1 without
    // flow control. Returns false and sets errorString() when it cannot be opened.
    bool openSerial(const QString &path);
    // Closes the transport and stops trying to connect.
    void close();

    Transport transport() const { return m_transport; }
    bool isConnected() const;
    int connectAttempts() const { return m_attempts; }
    QString errorString() const { return m_error; }

    // Sends a message line: the text in Windows-1252 followed by a carriage return.
    bool sendLine(const QString &text);
    // Sends bytes as they are. Returns false when nothing is connected.
    bool sendRaw(const QByteArray &bytes);

    // Streams fixed-length units to the console: the first at once, each next one after the
    // console's 0x06, and after the last acknowledgement the terminator 0xAA, which the
    // console answers with its own 0xAA. An empty list sends the terminator at once.
    // Ends with streamFinished() or streamFailed().
    void streamUnits(const QList<QByteArray> &units);
    bool isStreaming() const { return m_stream != StreamState::Idle; }

    // Complete lines received, without their carriage return, and the control bytes "$",
    // 0x06 and 0xAA that arrived on their own, each as a one-byte entry, in arrival order.
    QList<QByteArray> receivedLines() const { return m_lines; }
    // Bulk rows received, in order, over all transfers.
    QList<QByteArray> rows() const { return m_rows; }
    bool isReceivingRows() const { return m_receivingRows; }
    // Everything the terminal has written, in order.
    QByteArray sentBytes() const { return m_sent; }
    int wakeUps() const { return m_wakeUps; }
    // The fields of the last date and time (message 01) and when it came; empty and invalid
    // before the first.
    QStringList lastDateTimeFields() const { return m_dateTimeFields; }
    QDateTime lastDateTimeAt() const { return m_dateTimeAt; }

signals:
    void connectAttempted(int attempt);
    void connected();
    void disconnected();
    void gaveUp();
    void transportError(const QString &message);

    void received(const QByteArray &chunk);
    void lineReceived(const QByteArray &line);
    void controlByteReceived(char byte);
    void sent(const QByteArray &bytes);

    void wokeUp();
    void dateTimeSet(const QStringList &fields);
    void communicationTested();
    void rowsAnnounced(int code, int count); // count -1 when the command gave none
    // After the reply (if any) has been written; `row` counts from 1 within the transfer.
    void rowReceived(int row, const QByteArray &text);

    void unitAcknowledged(int index);
    void streamFinished();
    void streamFailed(const QString &reason);

private:
    enum class StreamState { Idle, AwaitingAck, AwaitingTerminator };

    QIODevice *device() const;
    void attemptConnection();
    void onTcpError();
    void onTcpDisconnected();
    void onReadyRead();
    void handleIncoming(const QByteArray &chunk);
    void handleControl(char byte);
    void handleLine(const QByteArray &line);
    void handleCommand(const QByteArray &line);
    void handleRow(const QByteArray &line);
    void leaveRows();
    QByteArray rowReply(int row);
    void sendStreamStep();
    void failStream(const QString &reason);
    bool answering() const { return !m_silent; }
    QByteArray reply(int code) const;

    QString m_number;
    FailureMode m_failure;
    quint32 m_garbageSeed = kDefaultGarbageSeed;
    QRandomGenerator m_garbage { kDefaultGarbageSeed };
    bool m_silent = false;

    Transport m_transport = Transport::None;
    QPointer<QTcpSocket> m_socket;
    QPointer<QSerialPort> m_serial;
    QString m_host;
    quint16 m_port = 0;
    int m_giveUpMs = -1;
    int m_attempts = 0;
    bool m_wasConnected = false;
    QTimer m_retryTimer;
    QTimer m_giveUpTimer;
    QString m_error;

    QByteArray m_lineBuffer;
    QList<QByteArray> m_lines;
    QList<QByteArray> m_rows;
    QByteArray m_sent;
    int m_wakeUps = 0;
    QStringList m_dateTimeFields;
    QDateTime m_dateTimeAt;

    bool m_receivingRows = false;
    int m_rowsAnnounced = -1; // -1: until the next command
    int m_rowInTransfer = 0;

    StreamState m_stream = StreamState::Idle;
    QList<QByteArray> m_units;
    int m_nextUnit = 0;
    QTimer m_streamWatchdog;
};
