#pragma once

#include <QObject>
#include <QString>

class QDateTime;

// The one place where the console records its conversation with the terminals: every send,
// every received message and every connection notice goes through here. It keeps nothing
// itself; the window that shows the traffic listens, and so can a test.
class TrafficLog : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void appendReceived(const QString &line) { emit received(line); }
    void appendSent(const QString &line) { emit sent(line); }

    // What opens every received message in the log: "<[14/12/24 10:31:05 123] ".
    static QString receivedStamp(const QDateTime &at);

signals:
    void received(const QString &line);
    void sent(const QString &line);
};
