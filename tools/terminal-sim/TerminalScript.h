#pragma once

#include "SimulatedTerminal.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>

#include <optional>

// Plays lines of a script (or typed on standard input) through one simulated terminal, one
// after another. A line is one of:
//   # anything           a comment; blank lines are skipped too
//   wait <ms>            pause before the next line
//   raw <hex bytes>      send bytes as they are, e.g. "raw 24" or "raw 06 AA"
//   units <len> <count>  stream <count> units of <len> digits (unit i is i, zero-filled) and
//                        go on once the console has answered the terminator
//   badge <reader> <digits> <direction> [dd/mm/yy hh:mm:ss]
//                        an access request; without a date and time, the terminal's clock
//   passage <direction>  passage completed
//   exit-request, exit-button, ticket
//   door <D|P|S> <A|F>   door status
//   counters <a> <b>     the two display counter values, digits as they are to be sent
//   version <text>       the firmware version (the rest of the line)
//   printer <0..4>       the ticket printer status, sent as two digits
//   fingerprint <direction> good|bad
//                        announce a finger, send its block after the console's go-ahead and
//                        go on once it is sent or has given up
//   table <name> <record>
//                        add a record to the terminal's table (list, timetables, bells, sat),
//                        sent back when the console asks for that table
//   sat-send             message 60: the console sends its SAT list, taken as rows
//   sat-receive          message 61 and the stored SAT list, streamed as units
//   anything else        a message line, sent with a carriage return; "{N}" in it becomes the
//                        terminal's own number
// Nothing is sent while the terminal is not connected: the script holds until it is.
class TerminalScript : public QObject
{
    Q_OBJECT

public:
    struct Step {
        enum class Kind {
            Message,
            Wait,
            Raw,
            Units,
            Badge,
            Passage,
            ExitRequest,
            ExitButton,
            Door,
            Counters,
            Version,
            Ticket,
            Printer,
            Fingerprint,
            TableRecord,
            SatSend,
            SatReceive,
        };
        Kind kind = Kind::Message;
        QString line; // as written, for the messages about it
        QString text; // Message; Version: the version; Badge, Passage, Fingerprint: direction
        QByteArray bytes; // Raw
        int ms = 0; // Wait
        int length = 0; // Units
        int count = 0; // Units
        int reader = 0; // Badge
        QString badge; // Badge
        QDateTime at; // Badge: as given; invalid for the terminal's clock
        SimulatedTerminal::Door door = SimulatedTerminal::Door::Main;
        SimulatedTerminal::DoorState doorState = SimulatedTerminal::DoorState::Closed;
        QStringList values; // Counters
        TableMemory::Kind table = TableMemory::Kind::List; // TableRecord
        SimulatedTerminal::PrinterStatus printer = SimulatedTerminal::PrinterStatus::Ok;
        SimulatedTerminal::FingerprintChecksum checksum
            = SimulatedTerminal::FingerprintChecksum::Good;
    };

    struct Parsed {
        std::optional<Step> step; // nothing for a comment or a blank line
        QString error; // not empty when the line is wrong
    };

    explicit TerminalScript(SimulatedTerminal &terminal, QObject *parent = nullptr);

    static Parsed parseLine(const QString &line);
    // count units of `length` digits: unit i (from 1) is i zero-filled on the left, or its
    // last `length` digits when longer.
    static QList<QByteArray> makeUnits(int length, int count);

    // Queues a line and runs it when its turn comes. A wrong line is not queued.
    bool addLine(const QString &line, QString *error = nullptr);
    // Reads a whole script: every line must be right ("line N: why" otherwise) or nothing is
    // queued.
    bool loadFile(const QString &path, QString *error = nullptr);

    bool isIdle() const { return !m_busy && m_queue.isEmpty(); }

signals:
    // The last queued line has run.
    void idle();
    void stepFailed(const QString &reason);

private:
    void runNext();
    bool run(const Step &step);
    void stepDone();

    SimulatedTerminal &m_terminal;
    QQueue<Step> m_queue;
    bool m_busy = false; // a wait, a stream or a fingerprint is in progress
    Step::Kind m_busyWith = Step::Kind::Message;
    bool m_pendingIdle = false; // lines were queued since the last idle()
    bool m_running = false; // guards runNext against re-entry
    QTimer m_wait;
};
