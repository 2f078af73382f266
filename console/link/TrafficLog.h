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

    void appendReceived(const QString &line)
    {
        emit received(line);
        emit receivedEntry(note(line));
    }
    void appendSent(const QString &line)
    {
        emit sent(line);
        emit sentEntry(note(line));
    }
    // Traffic: the line shows the prefix, then the bytes decoded (a carriage return that ends
    // them left out).
    // The line itself is put together only for a listener of received() or sent().
    void appendReceived(CaptureChannel channel, const QString &prefix, QByteArrayView bytes);
    void appendSent(CaptureChannel channel, const QString &prefix, QByteArrayView bytes);

    // What opens every received message in the log: "<[14/12/24 10:31:05 123] ".
    static QString receivedStamp(const QDateTime &at);
    // The same for the clock's present moment, formatted once per millisecond: a busy site
    // receives dozens of messages in each.
    class ReceivedStamp
    {
    public:
        const QString &now(const Clock &clock)
        {
            const qint64 msecs = clock.nowMSecsSinceEpoch();
            if (msecs != m_msecs || m_text.isEmpty()) {
                m_msecs = msecs;
                m_text = receivedStamp(clock.now());
            }
            return m_text;
        }

    private:
        qint64 m_msecs = 0;
        QString m_text;
    };

signals:
    void received(const QString &line);
    void sent(const QString &line);
    // The same lines with their time, order, channel and bytes.
    void receivedEntry(const TrafficEntry &entry);
    void sentEntry(const TrafficEntry &entry);

private:
    TrafficEntry note(const QString &line);
    TrafficEntry traffic(CaptureDirection direction, CaptureChannel channel, const QString &prefix,
        QByteArrayView bytes);

    SystemClock m_systemClock;
    const Clock *m_clock = &m_systemClock;
    qint64 m_sequence = 0;
};
