#pragma once

#include <QByteArray>

// The bulk transfers from a terminal that a channel can be receiving.
enum class Reception { Collection, List, Bells, TimeTables, Sat };

// What one channel has received and not yet taken, and how its next bytes are to be read.
struct ReceiveState {
    QByteArray buffer;
    // The next bytes are a terminal's fingerprint data, not text.
    bool rawCollection = false;
    QByteArray image; // the fingerprint data as bytes after conversion
    quint16 byteCount = 0;
    int announcedTerminal = 0; // terminal number of the channel's last fingerprint notice
    // The console is streaming rows to this channel's terminal and waits for each 0x06.
    bool awaitingAck = false;
    // Bulk records of the terminal's tables are arriving.
    bool listReception = false;
    bool satReception = false;
    bool timeTableReception = false;
    bool collectionReception = false;
    bool bellReception = false;
    // When the channel's last bytes arrived, on the reassembly's own monotonic count (ms).
    qint64 lastDataMs = 0;

    bool &receptionFlag(Reception mode)
    {
        switch (mode) {
        case Reception::Collection:
            return collectionReception;
        case Reception::List:
            return listReception;
        case Reception::Bells:
            return bellReception;
        case Reception::TimeTables:
            return timeTableReception;
        case Reception::Sat:
            break;
        }
        return satReception;
    }

    // Drops what is half received and every mode; the last fingerprint data and the
    // announced terminal stay.
    void reset()
    {
        dropReception();
        awaitingAck = false;
    }

    // Drops what the terminal was in the middle of sending: half a message or unit, a
    // transfer, fingerprint data. What the console waits for from it stays.
    void dropReception()
    {
        buffer.clear();
        rawCollection = false;
        listReception = false;
        satReception = false;
        timeTableReception = false;
        collectionReception = false;
        bellReception = false;
    }

    // The terminal's bytes are a transfer or fingerprint data, not messages.
    bool transferring() const
    {
        return rawCollection || listReception || satReception || timeTableReception
            || collectionReception || bellReception;
    }

    // The terminal is in the middle of sending something.
    bool receiving() const { return !buffer.isEmpty() || transferring(); }
};
