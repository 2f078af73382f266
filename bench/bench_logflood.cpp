// Timing harness for the traffic log window (not a test). A 1 ms timer notes the gaps in the
// event loop, which is how long a terminal's request would wait for its answer, both on the
// wall clock and in the thread's own CPU time: the machine is shared, and a gap in which the
// thread did not run is another program's doing. Phases:
//  - memory: a hundred 3 MB messages logged while the window is hidden, then shown, as a
//    terminal sending garbage without carriage returns would; resident memory before and after;
//  - flood: 20,000 lines per second for a few seconds, without a window (what the bench itself
//    costs), then with the window shown and hidden;
//  - append: the cost of one append into panes already holding their full count of lines.
// Linux only: it reads its resident memory from /proc.

#include "link/TrafficLog.h"
#include "link/ui/TformLog.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include <time.h>

namespace
{

constexpr int kFloodLinesPerSecond = 20000;
constexpr int kFloodSeconds = 4;
// Lines go out in bursts every few milliseconds, like chunks arriving from the terminals.
constexpr int kBurstEveryMs = 5;
constexpr int kSpikeMs = 5;
constexpr int kHugeMessages = 100;
constexpr int kHugeMessageBytes = 3 * 1000 * 1000;
constexpr int kPaneLines = 20000;
constexpr int kAppendLines = 100000;
// Long enough after the last append for every batch to reach the panes.
constexpr int kSettleMs = TformLog::kFlushDelayMs * 4;

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Spread {
    double max = 0;
    double p99 = 0;
    long long over = 0;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    return { values.back(), values[values.size() * 99 / 100],
        std::count_if(values.begin(), values.end(), [](double v) { return v > kSpikeMs; }) };
}

// Notes every gap between ticks of a 1 ms timer while it runs.
class GapProbe
{
public:
    GapProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_gaps.push_back(m_since.nsecsElapsed() / 1e6);
            m_since.restart();
            const double cpu = threadCpuMs();
            m_busy.push_back(cpu - m_cpu);
            m_cpu = cpu;
        });
    }

    void start()
    {
        m_gaps.clear();
        m_busy.clear();
        m_since.start();
        m_cpu = threadCpuMs();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }

    void print(const char *what) const
    {
        const Spread wall = spread(m_gaps);
        const Spread busy = spread(m_busy);
        std::printf("  %s, %zu ticks: wall gap max %.1f ms, p99 %.1f ms, %lld over %d ms; "
                    "busy max %.1f ms, p99 %.1f ms, %lld over %d ms\n",
            what, m_gaps.size(), wall.max, wall.p99, wall.over, kSpikeMs, busy.max, busy.p99,
            busy.over, kSpikeMs);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_cpu = 0;
    std::vector<double> m_gaps;
    std::vector<double> m_busy;
};

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString receivedLine(long long n)
{
    return TrafficLog::receivedStamp(QDateTime::currentDateTime())
        + QStringLiteral("01;09;1;0000000000%1;0;14/12/24;10:31:05;")
              .arg(n % 1000000, 6, 10, QLatin1Char('0'));
}

QString sentLine(long long n)
{
    return QStringLiteral("[127.0.0.1]01;02;1;05;   LIBERADO   ;%1;\r").arg(n);
}

void fill(TrafficLog &log, int lines)
{
    for (int i = 0; i < lines; ++i) {
        log.appendReceived(receivedLine(i));
        log.appendSent(sentLine(i));
    }
}

enum class Window { None, Shown, Hidden };

void hugeMessages(Window mode)
{
    TrafficLog log;
    TformLog window(&log);
    if (mode == Window::Shown)
        window.show();
    runEventLoop(kSettleMs);
    const double before = residentMiB();
    GapProbe probe;
    probe.start();
    QElapsedTimer elapsed;
    elapsed.start();
    QByteArray bytes(kHugeMessageBytes, 'A');
    qint64 longestAppendNs = 0;
    for (int i = 0; i < kHugeMessages; ++i) {
        bytes[0] = char('0' + i % 10);
        const QString message
            = TrafficLog::receivedStamp(QDateTime::currentDateTime()) + QString::fromLatin1(bytes);
        QElapsedTimer appending;
        appending.start();
        log.appendReceived(message);
        longestAppendNs = std::max(longestAppendNs, appending.nsecsElapsed());
        // One message per turn of the event loop, as the terminal's chunks would arrive.
        runEventLoop(0);
    }
    runEventLoop(kSettleMs);
    probe.stop();
    std::printf("memory: %d messages of %d bytes into the %s window, %.1f s\n", kHugeMessages,
        kHugeMessageBytes, mode == Window::Shown ? "shown" : "hidden", elapsed.elapsed() / 1000.0);
    std::printf("  resident %.0f MiB before, %.0f MiB after; longest append %.2f ms\n", before,
        residentMiB(), longestAppendNs / 1e6);
    // The gaps include building each message, a few milliseconds of the bench's own.
    probe.print("while building and logging them");
}

void flood(Window mode)
{
    TrafficLog log;
    std::optional<TformLog> window;
    if (mode != Window::None)
        window.emplace(&log);
    if (mode == Window::Shown)
        window->show();
    fill(log, kPaneLines);
    runEventLoop(kSettleMs);

    GapProbe probe;
    QElapsedTimer run;
    long long sentLines = 0;
    const long long totalLines = static_cast<long long>(kFloodLinesPerSecond) * kFloodSeconds;
    QEventLoop loop;
    QTimer burst;
    burst.setTimerType(Qt::PreciseTimer);
    burst.setInterval(kBurstEveryMs);
    // Paced against the clock, so a slow window is not hidden by a slower flood.
    QObject::connect(&burst, &QTimer::timeout, [&] {
        const long long due = std::min(totalLines, run.elapsed() * kFloodLinesPerSecond / 1000);
        for (; sentLines < due; ++sentLines) {
            if (sentLines % 2 == 0)
                log.appendReceived(receivedLine(sentLines));
            else
                log.appendSent(sentLine(sentLines));
        }
        if (sentLines >= totalLines) {
            burst.stop();
            QTimer::singleShot(kSettleMs, &loop, &QEventLoop::quit);
        }
    });
    const double cpuBefore = cpuSeconds();
    run.start();
    probe.start();
    burst.start();
    loop.exec();
    probe.stop();
    const double wall = run.elapsed() / 1000.0;
    const char *what = mode == Window::None ? "no window"
        : mode == Window::Shown             ? "window shown"
                                            : "window hidden";
    std::printf("flood, %s: %lld lines in %.2f s (%d lines/s asked), CPU %.0f %%\n", what,
        sentLines, wall, kFloodLinesPerSecond, 100.0 * (cpuSeconds() - cpuBefore) / wall);
    probe.print("while flooding");
}

void appendCost()
{
    TrafficLog log;
    TformLog window(&log);
    fill(log, kPaneLines);
    runEventLoop(kSettleMs);
    std::vector<QString> lines;
    lines.reserve(kAppendLines);
    for (int i = 0; i < kAppendLines; ++i)
        lines.push_back(i % 2 == 0 ? receivedLine(i) : sentLine(i));

    QElapsedTimer appending;
    appending.start();
    for (int i = 0; i < kAppendLines; ++i) {
        if (i % 2 == 0)
            log.appendReceived(lines[i]);
        else
            log.appendSent(lines[i]);
    }
    const qint64 appendNs = appending.nsecsElapsed();
    GapProbe probe;
    probe.start();
    runEventLoop(kSettleMs);
    probe.stop();
    std::printf("append: %d lines into full panes of the hidden window: %.0f ns per append\n",
        kAppendLines, double(appendNs) / kAppendLines);
    probe.print("handing them to the panes");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    hugeMessages(Window::Hidden);
    hugeMessages(Window::Shown);
    flood(Window::None);
    flood(Window::Shown);
    flood(Window::Hidden);
    appendCost();
    return 0;
}
