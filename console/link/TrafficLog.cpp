/*
 * Turns messages into log entries and hands them on by signal, storing none. Both directions build
 * an entry through traffic(), which starts from note() so that notes and traffic share one clock
 * and one sequence.
 */
#include "link/TrafficLog.h"

#include "Win1252.h"

#include <QDateTime>
#include <QMetaMethod>

#include <cstdio>

QString TrafficLog::receivedStamp(const QDateTime &at)
{
    // Fixed digits, independent of the desktop's locale: technicians compare these lines
    // across machines. Formatted by hand: every received message gets one, and the
    // general date formatter costs more than the rest of the message's handling.
    const QDate date = at.date();
    const QTime time = at.time();
    char stamp[32];
    // The year is cut to two digits, so 2024 prints as 24. A usual stamp takes 25 characters and
    // its terminator, within the 32 bytes.
    const int length = std::snprintf(stamp, sizeof stamp, "<[%02d/%02d/%02d %02d:%02d:%02d %03d] ",
        date.day(), date.month(), date.year() % 100, time.hour(), time.minute(), time.second(),
        time.msec());
    return QString::fromLatin1(stamp, length);
}

void TrafficLog::appendReceived(CaptureChannel channel, const QString &prefix, QByteArrayView bytes)
{
    static const QMetaMethod lineSignal = QMetaMethod::fromSignal(&TrafficLog::received);
    const TrafficEntry e = traffic(CaptureDirection::Received, channel, prefix, bytes);
    // Decoding the whole line is skipped when nobody listens for text; the entry is emitted
    // regardless.
    if (isSignalConnected(lineSignal))
        emit received(e.line());
    emit receivedEntry(e);
}

void TrafficLog::appendSent(CaptureChannel channel, const QString &prefix, QByteArrayView bytes)
{
    static const QMetaMethod lineSignal = QMetaMethod::fromSignal(&TrafficLog::sent);
    const TrafficEntry e = traffic(CaptureDirection::Sent, channel, prefix, bytes);
    if (isSignalConnected(lineSignal))
        emit sent(e.line());
    emit sentEntry(e);
}

TrafficEntry TrafficLog::note(const QString &line)
{
    TrafficEntry e;
    e.text = line;
    e.msecsSinceEpoch = m_clock->nowMSecsSinceEpoch();
    e.sequence = m_sequence++;
    return e;
}

TrafficEntry TrafficLog::traffic(
    CaptureDirection direction, CaptureChannel channel, const QString &prefix, QByteArrayView bytes)
{
    TrafficEntry e = note(prefix);
    e.isTraffic = true;
    e.channel = channel;
    e.direction = direction;
    // Only one carriage return is taken off: "AB\r" is kept as "AB" with the flag set, and
    // wireBytes() puts it back.
    e.wireEndsWithCr = bytes.endsWith('\r');
    if (e.wireEndsWithCr)
        bytes.chop(1);
    e.wire = bytes.toByteArray();
    return e;
}
