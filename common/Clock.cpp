/*
 * Real timers wrap a single-shot QTimer, and the steady count comes from one process-wide elapsed
 * timer, so neither follows a change of the computer's date. Manual timers instead register with
 * their clock, and advanceMs() searches that list, moving the steady count up to each due moment
 * before firing.
 */
#include "Clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

class RealTimer final : public ClockTimer {
public:
    RealTimer()
    {
        m_timer.setSingleShot(true);
        // Bounds are told to the operator and to terminals: a coarse timer could end one early.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { fire(); });
    }
    void start(qint64 ms) override
    {
        m_timer.start(static_cast<int>(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

qint64 Clock::steadyMs() const
{
    // Starts on the first call and is shared by the whole process, so only differences between
    // readings mean anything.
    static const QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since.elapsed();
}

std::unique_ptr<ClockTimer> Clock::createTimer() const
{
    return std::make_unique<RealTimer>();
}

QDateTime SystemClock::now() const
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = ms / 1000;
    // Readings at 1500 ms and 1999 ms both fall in second 1, so the later one reuses the offset.
    if (second != m_offsetSecond) {
        m_offsetSeconds = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        m_offsetSecond = second;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, m_offsetSeconds);
}

class ManualClock::Timer final : public ClockTimer {
public:
    explicit Timer(const ManualClock &clock) : m_clock(&clock) { clock.m_timers.append(this); }
    ~Timer() override
    {
        if (m_clock)
            m_clock->m_timers.removeOne(this);
    }
    void start(qint64 ms) override
    {
        m_active = true;
        m_due = (m_clock ? m_clock->m_steadyMs : 0) + qMax<qint64>(0, ms);
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    qint64 due() const { return m_due; }
    void expire()
    {
        // Cleared before firing, so that a start() made inside the callback stays in force.
        m_active = false;
        fire();
    }
    void clockGone() { m_clock = nullptr; }

private:
    const ManualClock *m_clock;
    bool m_active = false;
    qint64 m_due = 0;
};

ManualClock::~ManualClock()
{
    // A timer may outlive its clock; without this its destructor would reach into a destroyed
    // list.
    for (Timer *timer : std::as_const(m_timers))
        timer->clockGone();
}

std::unique_ptr<ClockTimer> ManualClock::createTimer() const
{
    return std::make_unique<Timer>(*this);
}

void ManualClock::advanceMs(qint64 ms)
{
    const qint64 target = m_steadyMs + qMax<qint64>(0, ms);
    // From 0, advancing 10000 with a timer that restarts itself for 3000 fires it at 3000, 6000
    // and 9000, and the count ends at 10000.
    for (;;) {
        // A timer may start, stop or destroy others when it fires: look again each time.
        Timer *next = nullptr;
        for (Timer *timer : std::as_const(m_timers)) {
            if (timer->isActive() && timer->due() <= target && (!next || timer->due() < next->due()))
                next = timer;
        }
        if (!next)
            break;
        m_steadyMs = qMax(m_steadyMs, next->due());
        next->expire();
    }
    m_steadyMs = target;
}
