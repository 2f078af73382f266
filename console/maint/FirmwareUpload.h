#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

class TrafficLog;
class UpdateChannel;

// Sends a checked firmware file to a terminal's loader, one line at a time. After each line
// the loader answers with flow-control bytes, and only then does the next line go:
//   0x13 0x06 <any byte>  line taken, go on
//   0x13 0x11             send the same line again
//   anything else         go on (a lone 0x06 included)
// The end-of-file record is the last line sent. Never blocks: bytes are fed in as they
// arrive, and a watchdog bounds the wait for each answer.
class FirmwareUpload : public QObject
{
    Q_OBJECT

public:
    static constexpr char kPause = 0x13;
    static constexpr char kAccepted = 0x06;
    static constexpr char kResume = 0x11;
    static constexpr char kLineEnd = '\r';
    static constexpr int kAnswerTimeoutMs = 5000;
    // A line asked for again more often than this in a row ends the upload.
    static constexpr int kMaxResends = 10;

    enum class Outcome {
        Sent, // every line up to the end record answered
        Cancelled, // "Cancelar": stopped after the line in progress
        NoAnswer, // the loader did not answer a line in time
        TooManyResends,
        LineLost, // the channel refused a line or went away
    };
    Q_ENUM(Outcome)

    FirmwareUpload(UpdateChannel &channel, TrafficLog &log, QObject *parent = nullptr);

    void setAnswerTimeoutMs(int ms) { m_watchdog.setInterval(ms); }

    // Sends the first line; the rest follow the loader's answers. Ends with finished().
    void start(const QList<QByteArray> &lines);
    // Takes effect once the line in progress has been answered.
    void cancel() { m_cancelRequested = true; }
    bool isRunning() const { return m_await != Await::Nothing; }

    // The line the outcome concerns, counted from 1 (the last one sent when all went well).
    int lineNumber() const { return m_index + 1; }
    int resendsOfLine() const { return m_resends; }

signals:
    // A line has been answered; its index (from 0) is where the progress bar stands.
    void progress(int index);
    void finished(FirmwareUpload::Outcome outcome);

private:
    enum class Await { Nothing, First, Second, Third };

    void received(const QByteArray &bytes);
    void answerByte(char byte);
    void lineAnswered(bool again);
    void sendLine();
    void finish(Outcome outcome);

    UpdateChannel &m_channel;
    TrafficLog &m_log;
    QList<QByteArray> m_lines;
    int m_index = 0;
    int m_resends = 0;
    bool m_cancelRequested = false;
    Await m_await = Await::Nothing;
    QTimer m_watchdog;
};
