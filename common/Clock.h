#pragma once

#include <QDateTime>

// "Now" for everything that stamps, dates or times: injected so that tests can fix the
// date, the time and the day of the week.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The same moment as milliseconds since 1970 UTC: what stamps many entries a second, so
    // the system clock answers it without building a date and time.
    virtual qint64 nowMSecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
};

// Local time of this computer. Working out the local offset costs a look at the time-zone
// file on every call (several microseconds, more than a whole access decision), so the offset
// is taken at most once a second.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    qint64 nowMSecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }

private:
    mutable qint64 m_offsetSecond = -1;
    mutable int m_offsetSeconds = 0;
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now) : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }
    void setNow(const QDateTime &now) { m_now = now; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};
