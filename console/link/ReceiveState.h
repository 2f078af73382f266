#pragma once

#include <QByteArray>
#include <QString>

// What a channel's next bytes are. A channel is in exactly one reception at a time: messages,
// or one that a terminal's message started and that ends with its end mark, its completion,
// the channel's silence or the terminal leaving.
enum class Reception {
    Messages, // carriage-return-ended messages, for the dispatcher
    Finger, // a terminal's raw fingerprint data after its message 15, for the verification or an enrolment
    Collection, // stored access records after message 45 or 46, for the record collection
    List, // offline-list rows after message 41
    Bells, // bell schedules after message 49
    TimeTables, // time tables after message 43
    Sat, // SAT-list rows after message 61
};

// What a transfer carries, in the operator's words ("Coleta", "Lista Offline"); empty for
// messages.
inline QString receptionName(Reception reception)
{
    switch (reception) {
    case Reception::Messages:
        break;
    case Reception::Finger:
        return QStringLiteral("Digital");
    case Reception::Collection:
        return QStringLiteral("Coleta");
    case Reception::List:
        return QStringLiteral("Lista Offline");
    case Reception::Bells:
        return QStringLiteral("Sinaleiros");
    case Reception::TimeTables:
        return QStringLiteral("Horários");
    case Reception::Sat:
        return QStringLiteral("Lista SAT");
    }
    return {};
}

// The console's pacing of its own bulk send to a channel's terminal.
struct Indications {
    bool acknowledged = false;
    bool failed = false;
};

// What one channel has received and not yet taken, how its next bytes are to be read, and
// what the console waits for from its terminal. Belongs to that channel alone.
struct ReceiveState {
    QByteArray buffer;
    Reception reception = Reception::Messages;
    QByteArray image; // the last fingerprint data as bytes after conversion
    quint16 byteCount = 0;
    int announcedTerminal = 0; // terminal number of the channel's last fingerprint notice
    // The operator asked this terminal for a finger to enrol for this badge: its next
    // fingerprint data, until the moment below (steady milliseconds), is that finger.
    QString enrolmentBadge;
    qint64 enrolmentUntilMs = 0;
    // The console is streaming rows to this channel's terminal and waits for each 0x06.
    bool awaitingAck = false;
    Indications indications;
    // Where the channel's silence is counted from: its last bytes, or the moment it began to
    // be waited on (steady milliseconds of the clock).
    qint64 silenceFromMs = 0;
    // A message grew too long and was dropped: its bytes up to its carriage return go too.
    bool droppingMessage = false;

    // A new terminal on the channel, or none: nothing of the last one stays but its last
    // fingerprint data and announced number.
    void reset()
    {
        dropReception();
        awaitingAck = false;
        enrolmentBadge.clear();
        indications = {};
    }

    // Drops what the terminal was in the middle of sending: half a message or unit, a
    // transfer, fingerprint data. What the console waits for from it stays.
    void dropReception()
    {
        buffer.clear();
        droppingMessage = false;
        reception = Reception::Messages;
    }

    bool enrolmentPending() const { return !enrolmentBadge.isEmpty(); }

    // The terminal's bytes are a transfer or fingerprint data, not messages.
    bool transferring() const { return reception != Reception::Messages; }

    // Something is owed on this channel, so its silence is bounded: the rest of a message or
    // a transfer, or an acknowledgement.
    bool waitedOn() const
    {
        return !buffer.isEmpty() || droppingMessage || transferring() || awaitingAck;
    }
};
