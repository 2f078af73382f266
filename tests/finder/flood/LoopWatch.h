#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <time.h>

// The longest time between two turns of the event loop while it runs: a 10 ms timer notes how
// long it was kept waiting, on the wall clock and in this thread's own CPU time, which a busy
// machine cannot inflate. With nothing holding the loop the longest wall gap is the timer's own
// 10 ms; a turn that works for t ms shows as at most 10 + t.
class LoopWatch
{
public:
    LoopWatch()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(10);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
        m_wall.start();
        m_cpu = threadCpuNs();
        m_ticker.start();
    }
    qint64 longestWallMs() const { return m_longestWallNs / 1000000; }
    qint64 longestCpuMs() const { return m_longestCpuNs / 1000000; }

private:
    static qint64 threadCpuNs()
    {
        timespec ts {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    void tick()
    {
        m_longestWallNs = std::max(m_longestWallNs, m_wall.nsecsElapsed());
        const qint64 cpu = threadCpuNs();
        m_longestCpuNs = std::max(m_longestCpuNs, cpu - m_cpu);
        m_cpu = cpu;
        m_wall.restart();
    }

    QTimer m_ticker;
    QElapsedTimer m_wall;
    qint64 m_cpu = 0;
    qint64 m_longestWallNs = 0;
    qint64 m_longestCpuNs = 0;
};
