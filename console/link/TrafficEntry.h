#pragma once

#include "TrafficCapture.h"

#include <QByteArray>
#include <QString>

// One line of the traffic log with what a capture file needs besides its text: when it was
// appended, in what order, on which channel, which way, and the bytes as on the wire. A line
// that is not traffic (a notice, an error) is a note and has no bytes.
struct TrafficEntry {
    QString line;
    QByteArray bytes;
    // When it was appended, in milliseconds since 1970 UTC: a time with a local offset would
    // cost every line an allocation of its own.
    qint64 msecsSinceEpoch = 0;
    // Counts every entry of the log, both panes together: the order of appending.
    qint64 sequence = 0;
    CaptureChannel channel;
    CaptureDirection direction = CaptureDirection::Note;
};
