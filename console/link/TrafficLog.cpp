#include "link/TrafficLog.h"

#include "Win1252.h"

#include <QDateTime>

#include <cstdio>

QString TrafficLog::receivedStamp(const QDateTime &at)
{
    // Fixed digits, independent of the desktop's locale: technicians compare these lines
    // across machines. Formatted by hand: every received message gets one, and the
    // general date formatter costs more than the rest of the message's handling.
    const QDate date = at.date();
    const QTime time = at.time();
    char stamp[32];
    const int length = std::snprintf(stamp, sizeof stamp, "<[%02d/%02d/%02d %02d:%02d:%02d %03d] ",
        date.day(), date.month(), date.year() % 100, time.hour(), time.minute(), time.second(),
        time.msec());
    return QString::fromLatin1(stamp, length);
}

TrafficEntry TrafficLog::note(const QString &line)
{
    TrafficEntry e;
    e.line = line;
    e.msecsSinceEpoch = m_clock->nowMSecsSinceEpoch();
    e.sequence = m_sequence++;
    return e;
}

TrafficEntry TrafficLog::traffic(
    CaptureDirection direction, CaptureChannel channel, const QString &prefix, QByteArrayView bytes)
{
    TrafficEntry e = note({});
    e.channel = channel;
    e.direction = direction;
    e.wireEndsWithCr = bytes.endsWith('\r');
    if (e.wireEndsWithCr)
        bytes.chop(1);
    e.line.reserve(prefix.size() + bytes.size());
    e.line += prefix;
    Win1252::appendDecoded(e.line, bytes);
    e.wireStart = prefix.size();
    return e;
}
