// Floods a shown traffic log window with 10,000 lines per second for 5 seconds, as a terminal
// stuck in a send loop would, and measures how long the event loop stalls meanwhile: a 1 ms
// timer notes the gap between its ticks. Prints the longest gap and the 99th percentile.

#include "link/TrafficLog.h"
#include "link/ui/TformLog.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

constexpr int kLinesPerSecond = 10000;
constexpr int kSeconds = 5;
// Lines go out in small bursts every few milliseconds, like chunks arriving from a port.
constexpr int kBurstEveryMs = 5;
constexpr int kLinesPerBurst = kLinesPerSecond * kBurstEveryMs / 1000;
constexpr int kProbeMs = 1;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TrafficLog log;
    TformLog window(&log);
    window.show();

    std::vector<double> gaps;
    gaps.reserve(kSeconds * 1000 / kProbeMs);
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeMs);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        gaps.push_back(sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });

    // Paced against the clock, so a slow window is not hidden by a slower flood.
    QElapsedTimer run;
    long long sentLines = 0;
    qint64 floodMs = 0;
    const long long totalLines = static_cast<long long>(kLinesPerSecond) * kSeconds;
    QTimer flood;
    flood.setTimerType(Qt::PreciseTimer);
    flood.setInterval(kBurstEveryMs);
    QObject::connect(&flood, &QTimer::timeout, [&] {
        const long long due = std::min(totalLines, run.elapsed() * kLinesPerSecond / 1000);
        for (; sentLines < due; ++sentLines) {
            if (sentLines % 2 == 0)
                log.appendReceived(TrafficLog::receivedStamp(QDateTime::currentDateTime())
                    + QStringLiteral("01;09;1;0000000000%1;0;14/12/24;10:31:05;")
                          .arg(sentLines % 1000000, 6, 10, QLatin1Char('0')));
            else
                log.appendSent(
                    QStringLiteral("[127.0.0.1] 01;02;1;05;   LIBERADO   ;%1;").arg(sentLines));
        }
        if (sentLines >= totalLines) {
            floodMs = run.elapsed();
            flood.stop();
            probe.stop();
            // Let the last batch paint before quitting.
            QTimer::singleShot(TformLog::kFlushDelayMs * 2, &app, &QCoreApplication::quit);
        }
    });

    QTimer::singleShot(0, [&] {
        run.start();
        sinceTick.start();
        probe.start();
        flood.start();
    });
    app.exec();

    const double seconds = floodMs / 1000.0;
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const double maxGap = sorted.empty() ? 0.0 : sorted.back();
    const double p99 = sorted.empty() ? 0.0 : sorted[sorted.size() * 99 / 100];
    const auto *received = window.findChild<QPlainTextEdit *>(QStringLiteral("memoRecebidos"));
    const auto *sent = window.findChild<QPlainTextEdit *>(QStringLiteral("MemoEnviados"));
    std::printf("traffic log flood: %lld lines in %.2f s (%d lines/s asked)\n", sentLines, seconds,
        kLinesPerSecond);
    std::printf("  event loop gap over %zu ticks of %d ms: max %.1f ms, p99 %.1f ms\n", gaps.size(),
        kProbeMs, maxGap, p99);
    std::printf("  panes hold %d and %d lines (bound %d each)\n", received->blockCount(),
        sent->blockCount(), TformLog::kMaxLines);
    return 0;
}
