#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>

#include <optional>

class SimulatedTerminal;

// Plays lines of a script (or typed on standard input) through one simulated terminal, one
// after another. A line is one of:
//   # anything           a comment; blank lines are skipped too
//   wait <ms>            pause before the next line
//   raw <hex bytes>      send bytes as they are, e.g. "raw 24" or "raw 06 AA"
//   units <len> <count>  stream <count> units of <len> digits (unit i is i, zero-filled) and
//                        go on once the console has answered the terminator
//   anything else        a message line, sent with a carriage return; "{N}" in it becomes the
//                        terminal's own number
// Nothing is sent while the terminal is not connected: the script holds until it is.
class TerminalScript : public QObject
{
    Q_OBJECT

public:
    struct Step {
        enum class Kind { Message, Wait, Raw, Units };
        Kind kind = Kind::Message;
        QString text; // Message
        QByteArray bytes; // Raw
        int ms = 0; // Wait
        int length = 0; // Units
        int count = 0; // Units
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
    void stepDone();

    SimulatedTerminal &m_terminal;
    QQueue<Step> m_queue;
    bool m_busy = false; // a wait or a stream is in progress
    Step::Kind m_busyWith = Step::Kind::Message;
    bool m_pendingIdle = false; // lines were queued since the last idle()
    bool m_running = false; // guards runNext against re-entry
    QTimer m_wait;
};
