#pragma once

#include "Clock.h"
#include "link/TrafficEntry.h"

#include <QObject>
#include <QString>

class QDateTime;

// The one place where the console records its conversation with the terminals: every send,
// every received message and every connection notice goes through here. It keeps nothing
// itself; the window that shows the traffic listens, and so can a test.
//
// Traffic is appended with its channel and its bytes as on the wire, so that the window can
// save a capture that a replay plays back byte for byte; everything else is a note.
class TrafficLog : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The clock that stamps the entries; the computer's own until one is set.
    void setClock(const Clock &clock) { m_clock = &clock; }

    void appendReceived(const QString &line) { emitReceived(CaptureDirection::Note, {}, {}, line); }
    void appendSent(const QString &line) { emitSent(CaptureDirection::Note, {}, {}, line); }
    void appendReceived(CaptureChannel channel, const QByteArray &bytes, const QString &line)
    {
        emitReceived(CaptureDirection::Received, channel, bytes, line);
    }
    void appendSent(CaptureChannel channel, const QByteArray &bytes, const QString &line)
    {
        emitSent(CaptureDirection::Sent, channel, bytes, line);
    }

    // What opens every received message in the log: "<[14/12/24 10:31:05 123] ".
    static QString receivedStamp(const QDateTime &at);

signals:
    void received(const QString &line);
    void sent(const QString &line);
    // The same lines with their time, order, channel and bytes.
    void receivedEntry(const TrafficEntry &entry);
    void sentEntry(const TrafficEntry &entry);

private:
    void emitReceived(CaptureDirection direction, CaptureChannel channel, const QByteArray &bytes,
        const QString &line);
    void emitSent(CaptureDirection direction, CaptureChannel channel, const QByteArray &bytes,
        const QString &line);
    TrafficEntry entry(CaptureDirection direction, CaptureChannel channel, const QByteArray &bytes,
        const QString &line);

    SystemClock m_systemClock;
    const Clock *m_clock = &m_systemClock;
    qint64 m_sequence = 0;
};
