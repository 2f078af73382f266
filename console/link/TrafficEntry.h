#pragma once

#include "TrafficCapture.h"

#include "Win1252.h"

#include <QByteArray>
#include <QString>

// One line of the traffic log with what a capture file needs besides its text: when it was
// appended, in what order, on which channel, which way, and the bytes as on the wire. A line
// that is not traffic (a notice, an error) is a note and has no bytes.
//
// A traffic line shows its wire bytes decoded after a prefix (a time stamp, the peer). It is
// kept as those two parts and put together only when someone reads it: the prefix is shared by
// every line of one millisecond or one connection, and the bytes take a byte a character where
// the line would take two. A busy site's log is mostly lines nobody ever scrolls to.
struct TrafficEntry {
    // A note's whole line; a traffic line's prefix.
    QString text;
    // Traffic: the bytes as on the wire, without the carriage return that ended them.
    QByteArray wire;
    bool isTraffic = false;
    // The bytes ended with a carriage return, which the line leaves out.
    bool wireEndsWithCr = false;
    // When it was appended, in milliseconds since 1970 UTC: a time with a local offset would
    // cost every line an allocation of its own.
    qint64 msecsSinceEpoch = 0;
    // Counts every entry of the log, both panes together: the order of appending.
    qint64 sequence = 0;
    CaptureChannel channel;
    CaptureDirection direction = CaptureDirection::Note;

    bool hasWire() const { return isTraffic; }
    // The characters of the whole line.
    qsizetype lineLength() const { return text.size() + (isTraffic ? wire.size() : 0); }
    // The whole line, or its first `length` characters.
    QString line(qsizetype length = -1) const
    {
        if (!isTraffic)
            return length < 0 || length >= text.size() ? text : text.first(length);
        const qsizetype prefix = length < 0 ? text.size() : qMin(length, text.size());
        const qsizetype bytes = length < 0 ? wire.size() : qMin(length - prefix, wire.size());
        QString whole;
        whole.reserve(prefix + bytes);
        whole.append(QStringView(text).first(prefix));
        Win1252::appendDecoded(whole, QByteArrayView(wire).first(bytes));
        return whole;
    }
    QByteArray wireBytes() const
    {
        if (!isTraffic || !wireEndsWithCr)
            return isTraffic ? wire : QByteArray();
        return wire + '\r';
    }
};
