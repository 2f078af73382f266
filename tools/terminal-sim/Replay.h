#pragma once

#include "TrafficCapture.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

class QIODevice;

// Plays the terminal's side of one channel of a traffic capture against a console: the bytes
// the console received, at their times in the capture (optionally faster), and compares what
// the console answers with what it answered then. A problem seen at a site thus becomes a
// test case that runs again on the bench.
//
// Replies are compared as messages, not as network segments: a carriage-return-ended packet,
// or one of the bytes "$", 0x06 and 0xAA that travel alone. They are matched in order, but a
// reply may come a few places before or after its recorded place: the console sends some
// packets on its own timers (the clock one second after a connection), and those shift
// against its answers when the capture is played faster. The console puts its clock into
// the date-and-time packet (code 01) and the ticket (code 26); unless the comparison is exact,
// those seven two-digit fields are compared by form only, since they differ on every run.
class Replay : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRetryMs = 200;
    // How long the console may take, after the capture's last record, for its last replies.
    static constexpr int kDefaultSettleMs = 2000;
    // Once every expected reply is in, what may still come is waited for this long, so that an
    // unexpected extra reply is seen.
    static constexpr int kExtraReplyMs = 300;

    // How far, in replies, one may come before or after its place in the capture.
    static constexpr qsizetype kReorderWindow = 16;

    enum ExitCode { kSame = 0, kDifferent = 1, kFailed = 2 };

    struct Difference {
        int line = 0; // of the expected reply in the file; 0 for a reply nobody expected
        std::optional<QByteArray> expected;
        std::optional<QByteArray> got;
    };

    explicit Replay(QObject *parent = nullptr);
    ~Replay() override;

    // Takes the records of one channel of a capture: `channel` by number, or the first
    // channel with traffic. False, with the reason in `error`, for a bad file or a channel
    // that is not in it.
    bool load(const TrafficCapture::Reading &capture, std::optional<int> channel, QString *error);
    void setSpeed(double speed) { m_speed = speed; }
    void setSettleMs(int ms) { m_settleMs = ms; }
    void setExactClock(bool exact) { m_exactClock = exact; }

    // Connects to the console (tried again every kRetryMs for up to giveUpMs) and plays.
    void startTcp(const QString &host, quint16 port, int giveUpMs);
    // Opens the serial line at 9600 8N1 and plays; false with the reason in `error`.
    bool startSerial(const QString &path, QString *error);

    CaptureChannel channel() const { return m_channel; }
    const QList<Difference> &differences() const { return m_differences; }
    int exitCode() const { return m_exitCode; }
    // What a person reads: the channel, the counts and every difference with its line.
    QString report() const;

signals:
    void finished(int exitCode);

private:
    struct Frame {
        QByteArray bytes;
        int line = 0;
    };

    // When a record of the file is due, in milliseconds after the start of the replay.
    qint64 playedAt(qint64 offsetMs) const;
    void begin();
    void sendDue();
    void received();
    void finish();
    void fail(const QString &why);
    bool sameReply(const QByteArray &expected, const QByteArray &got) const;

    CaptureChannel m_channel;
    QList<CaptureRecord> m_toSend; // the terminal's bytes, rx in the capture
    QList<Frame> m_expected;
    QList<QByteArray> m_got;
    QByteArray m_partial; // of a reply not yet ended
    qint64 m_firstOffsetMs = 0;
    qint64 m_lastOffsetMs = 0;
    qsizetype m_nextToSend = 0;
    double m_speed = 1.0;
    int m_settleMs = kDefaultSettleMs;
    bool m_exactClock = false;

    std::unique_ptr<QIODevice> m_device;
    QString m_host;
    quint16 m_port = 0;
    QElapsedTimer m_sinceStart;
    QTimer m_sendTimer;
    QTimer m_deadline;
    QTimer m_retry;
    QElapsedTimer m_connecting;
    int m_giveUpMs = 0;
    bool m_done = false;
    int m_exitCode = kFailed;
    QString m_failure;
    QList<Difference> m_differences;
};
