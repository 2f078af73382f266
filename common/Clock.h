#pragma once

#include <QDateTime>
#include <QList>

#include <functional>
#include <memory>

// A single-shot timer that runs on a clock's time, so that a test can drive a five-second
// silence by moving the clock instead of sleeping.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    // (Re)starts the timer: it fires once, `ms` from now.
    virtual void start(qint64 ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    void onTimeout(std::function<void()> timeout) { m_timeout = std::move(timeout); }

protected:
    void fire()
    {
        if (m_timeout)
            m_timeout();
    }

private:
    std::function<void()> m_timeout;
};

// "Now" for everything that stamps, dates or times: injected so that tests can fix the
// date, the time and the day of the week.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The same moment as milliseconds since 1970 UTC: what stamps many entries a second, so
    // the system clock answers it without building a date and time.
    virtual qint64 nowMSecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
    // Milliseconds that only ever go forward, for bounds and watchdogs: a change of the
    // computer's date must neither fire nor hold back a wait on a terminal.
    virtual qint64 steadyMs() const;
    // A timer on this clock: a real one, unless the clock is a test's.
    virtual std::unique_ptr<ClockTimer> createTimer() const;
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

// A fixed date and time; its timers are real ones.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now) : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }
    void setNow(const QDateTime &now) { m_now = now; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

// A clock that moves only when told: its date, its steady count and its timers all follow
// advanceMs(), which fires every timer that falls due on the way, in order of their moments.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start) : m_start(std::move(start)) {}
    ~ManualClock() override;

    QDateTime now() const override { return m_start.addMSecs(m_steadyMs); }
    qint64 steadyMs() const override { return m_steadyMs; }
    std::unique_ptr<ClockTimer> createTimer() const override;
    void advanceMs(qint64 ms);

private:
    class Timer;
    friend class Timer;

    QDateTime m_start;
    qint64 m_steadyMs = 0;
    mutable QList<Timer *> m_timers;
};
