#pragma once

#include "Clock.h"
#include "FailureMode.h"
#include "ModuleHandOver.h"
#include "ParameterMemory.h"
#include "TableMemory.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>

#include <optional>

class FirmwareLoader;
class QIODevice;
class RecordMemory;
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
// - "NN;15;": the go-ahead for fingerprint data; answered with the 389-byte block when a
//   fingerprint has been announced and is waiting for it, recorded only otherwise.
// - "NN;40;<count>;" (also 42, 48, 60): answered with "<own number>;<code>;", then the next
//   <count> lines are rows, each answered according to the failure mode. Without a readable
//   count the rows last until the next line shaped like a command. A count of 0 is answered
//   and no row is expected.
// - "NN;07;<33 fields>" and "NN;47;<40 fields>": the parameter block, kept when every field
//   has its width (parametersStored), refused otherwise (parametersRejected), never answered.
// - "NN;11;": the fingerprint module is put on the line; answered with "<own number>;11;"
//   unless moduleHandOver() is set silent.
// - "NN;28;": answered with "<own number>;28;" and the block it keeps, laid out by position.
// - 0x06 and 0xAA: the console's acknowledgement and terminator while units are streamed.
// - any other line: recorded only.
// A line "shaped like a command" is decimal digits, ";", decimal digits, then ";" or the end;
// every such line is also kept as one of the console's replies (replies(), lastReply()).
//
// What it sends on request: the messages of a terminal's access flows (badge, passage, exit
// request and button, door, counters, version, ticket, printer, fingerprint), written as
// "<own number>;<two-digit code>;<fields>" with the fields separated by ";" and no final one,
// the way a terminal writes its access request; a message without fields ends with the code's
// ";" ("05;18;"), the way the terminal answers the communication test.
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

    // Fingerprint data: a 384-byte template, the sum of its bytes (unsigned, 32-bit,
    // little-endian) and one trailing byte that the console does not examine.
    static constexpr int kTemplateSize = 384;
    static constexpr int kChecksumSize = 4;
    static constexpr int kFingerprintBlockSize = kTemplateSize + kChecksumSize + 1;
    static constexpr char kFingerprintTrailer = 0x00;
    static constexpr quint32 kDefaultFingerprintSeed = 20241214;
    // How long an announced fingerprint waits for the console's go-ahead before giving up.
    static constexpr int kGoAheadMs = 5000;

    enum class Transport { None, Tcp, Serial };

    // The door and state letters of a door status message.
    enum class Door : char { Both = 'D', Main = 'P', Secondary = 'S' };
    enum class DoorState : char { Open = 'A', Closed = 'F' };
    // The ticket printer's status codes; Ready asks the console to release the terminal.
    enum class PrinterStatus { Ready = 0, NotResponding = 1, Unlocked = 2, NoPaper = 3, Ok = 4 };
    enum class FingerprintChecksum { Good, Bad };

    // A packet from the console, read the way the console reads a terminal's message.
    struct Reply {
        QString terminal;
        int code = 0;
        QStringList fields;
        QByteArray raw; // the line as it came, without its carriage return
    };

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
    // "Now" for the date and time of an access request and for lastDateTimeAt(); the system
    // clock until set. The clock must outlive the terminal or be replaced first.
    void setClock(const Clock &clock) { m_clock = &clock; }
    void setGoAheadTimeoutMs(int ms);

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

    // Sends "<own number>;<code>;<fields>" as described above. Returns false, sending
    // nothing, when a field holds ";" or a carriage return (the console would read the fields
    // shifted) or when nothing is connected.
    bool sendMessage(int code, const QStringList &fields = {});

    // The messages of the access flows. Each returns false when nothing was sent.
    // Message 09: reader, the badge left-filled with "0" to 16 digits, direction, and the date
    // and time as dd;mm;yy;hh;mm;ss, from the clock or as given.
    bool presentBadge(int reader, const QString &badge, const QString &direction);
    bool presentBadge(
        int reader, const QString &badge, const QString &direction, const QDateTime &at);
    // Message 10: a filler field the console does not read ("X"), then the direction.
    bool completePassage(const QString &direction);
    bool requestExit(); // 18
    bool pressExitButton(); // 21
    bool reportDoor(Door door, DoorState state); // 12
    bool reportCounters(const QString &first, const QString &second); // 24
    bool reportVersion(const QString &version); // 29
    bool requestTicket(); // 26
    bool reportPrinter(PrinterStatus status); // 27, the status as two digits

    // Message 15 with the direction text; the 389-byte block follows only once the
    // console's go-ahead ("NN;15;") has arrived. Ends with fingerprintSent() or, when no
    // go-ahead comes within the go-ahead time or the connection ends, fingerprintFailed().
    // Returns false (and nothing is sent) while another fingerprint waits or when the
    // announcement could not be sent.
    bool sendFingerprint(
        const QString &direction, FingerprintChecksum checksum = FingerprintChecksum::Good);
    bool isAwaitingGoAhead() const { return m_awaitingGoAhead; }
    // The template the terminal reads from its finger; generated from the default seed until
    // set. Only a template of exactly kTemplateSize bytes is taken.
    bool setFingerprintTemplate(const QByteArray &bytes);
    QByteArray fingerprintTemplate() const { return m_template; }
    // A template of kTemplateSize bytes from a seed: a 32-bit linear congruential generator
    // (state = state * 1664525 + 1013904223, starting from the seed) whose top byte after
    // each step is the next template byte. Any seed gives the same bytes on every machine.
    static QByteArray makeFingerprintTemplate(quint32 seed);
    // The block sent after the go-ahead: the template, the sum of its bytes as a 32-bit
    // little-endian number (one more than the sum for Bad, so the console's test fails),
    // and kFingerprintTrailer. A template of another size is cut or filled with 0x00 first.
    static QByteArray makeFingerprintBlock(const QByteArray &templateBytes,
        FingerprintChecksum checksum = FingerprintChecksum::Good);

    // Streams fixed-length units to the console: the first at once, each next one after the
    // console's 0x06, and after the last acknowledgement the terminator 0xAA, which the
    // console answers with its own 0xAA. An empty list sends the terminator at once.
    // Ends with streamFinished() or streamFailed().
    void streamUnits(const QList<QByteArray> &units);
    bool isStreaming() const { return m_stream != StreamState::Idle; }

    // On the serial line the update command "NN;08;" hands the line to this loader, which
    // answers everything after it; nothing until set.
    void setFirmwareLoader(FirmwareLoader *loader);

    // The parameter block it keeps; a test or --params may set it before the console asks.
    ParameterMemory &parameters() { return m_parameters; }
    ModuleHandOver &moduleHandOver() { return m_moduleHandOver; }
    const ParameterMemory &parameters() const { return m_parameters; }
    // The records it stored while working alone, collected with 13, 45 and 46.
    RecordMemory &records() { return *m_records; }

    // The offline tables it keeps: each announced transfer replaces its table with the rows it
    // acknowledges; a request (41, 43, 49, 61) is answered with its code and the table's
    // records, streamed as by streamUnits.
    TableMemory &tables() { return m_tables; }
    // The SAT transfers a terminal starts by itself: message 60 (the console then sends its
    // list, taken as rows until the next command) and message 61 followed by the stored list.
    bool startSatSend();
    void startSatReceive() { sendTable(TableMemory::Kind::Sat); }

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
    // Every packet from the console, in arrival order, and the last one (of a given code).
    QList<Reply> replies() const { return m_replies; }
    std::optional<Reply> lastReply() const;
    std::optional<Reply> lastReply(int code) const;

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
    // Each packet from the console, before the terminal acts on it.
    void replyReceived(int code, const QStringList &fields, const QByteArray &raw);
    void communicationTested();
    void parametersStored(int code, const QStringList &fields);
    void parametersRejected(const QString &reason);
    void rowsAnnounced(int code, int count); // count -1 when the command gave none
    // After the reply (if any) has been written; `row` counts from 1 within the transfer.
    void rowReceived(int row, const QByteArray &text);

    void unitAcknowledged(int index);
    void streamFinished();
    void streamFailed(const QString &reason);

    // The block has been written after the go-ahead.
    void fingerprintSent(const QByteArray &block);
    void fingerprintFailed(const QString &reason);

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
    void sendTable(TableMemory::Kind kind);
    QByteArray rowReply(int row);
    void sendStreamStep();
    void failStream(const QString &reason);
    bool answering() const { return !m_silent; }
    QByteArray reply(int code) const;
    void failFingerprint(const QString &reason);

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
    QList<Reply> m_replies;
    QHash<int, qsizetype> m_lastReplyOfCode; // index into m_replies

    SystemClock m_systemClock;
    const Clock *m_clock = &m_systemClock;

    ParameterMemory m_parameters;
    RecordMemory *m_records; // a child of this terminal
    QPointer<FirmwareLoader> m_loader;
    ModuleHandOver m_moduleHandOver;

    QByteArray m_template = makeFingerprintTemplate(kDefaultFingerprintSeed);
    bool m_awaitingGoAhead = false;
    QByteArray m_pendingBlock;
    QTimer m_goAheadTimer;

    TableMemory m_tables;
    std::optional<TableMemory::Kind> m_rowsKind;
    bool m_receivingRows = false;
    int m_rowsAnnounced = -1; // -1: until the next command
    int m_rowInTransfer = 0;

    StreamState m_stream = StreamState::Idle;
    QList<QByteArray> m_units;
    int m_nextUnit = 0;
    QTimer m_streamWatchdog;
};
