#pragma once

#include "TrafficCapture.h"

#include "Win1252.h"

#include <QByteArray>
#include <QString>

// One line of the traffic log with what a capture file needs besides its text: when it was
// appended, in what order, on which channel, which way, and the bytes as on the wire. A line
// that is not traffic (a notice, an error) is a note and has no bytes.
//
// Traffic lines show the wire bytes decoded after a prefix (a time stamp, the peer), and
// Windows-1252 gives every byte back from its character: so the bytes are worked out from the
// line when a capture is saved rather than kept twice for every line of a busy log. Only a
// line the pane had to change (one cut to its longest length) keeps its bytes.
struct TrafficEntry {
    QString line;
    // The wire bytes when they cannot be worked out from the line.
    QByteArray bytes;
    // Where the decoded wire bytes begin in the line; -1 for a note.
    qsizetype wireStart = -1;
    // The bytes ended with a carriage return, which the line leaves out.
    bool wireEndsWithCr = false;
    // When it was appended, in milliseconds since 1970 UTC: a time with a local offset would
    // cost every line an allocation of its own.
    qint64 msecsSinceEpoch = 0;
    // Counts every entry of the log, both panes together: the order of appending.
    qint64 sequence = 0;
    CaptureChannel channel;
    CaptureDirection direction = CaptureDirection::Note;

    bool hasWire() const { return wireStart >= 0 || !bytes.isEmpty(); }
    QByteArray wireBytes() const
    {
        if (!bytes.isEmpty() || wireStart < 0)
            return bytes;
        QByteArray wire = Win1252::encode(QStringView(line).sliced(qMin(wireStart, line.size())));
        if (wireEndsWithCr)
            wire += '\r';
        return wire;
    }
};
