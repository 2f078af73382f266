#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

// Lines typed or piped into standard input, delivered from the event loop so that the
// simulated terminals keep answering while nobody types. This is a test tool for Linux
// machines, so it watches file descriptor 0 directly.
class StdinLines : public QObject
{
    Q_OBJECT

public:
    explicit StdinLines(QObject *parent = nullptr);

    static bool isInteractive();

signals:
    void lineRead(const QString &line);
    void endOfInput();

private:
    void readAvailable();

    QSocketNotifier m_notifier;
    QByteArray m_pending;
};
