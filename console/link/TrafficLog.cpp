#include "link/TrafficLog.h"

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

TrafficEntry TrafficLog::entry(CaptureDirection direction, CaptureChannel channel,
    const QByteArray &bytes, const QString &line)
{
    return { line, bytes, m_clock->now().toMSecsSinceEpoch(), m_sequence++, channel, direction };
}

void TrafficLog::emitReceived(CaptureDirection direction, CaptureChannel channel,
    const QByteArray &bytes, const QString &line)
{
    emit received(line);
    emit receivedEntry(entry(direction, channel, bytes, line));
}

void TrafficLog::emitSent(CaptureDirection direction, CaptureChannel channel,
    const QByteArray &bytes, const QString &line)
{
    emit sent(line);
    emit sentEntry(entry(direction, channel, bytes, line));
}
