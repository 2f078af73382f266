// The history journal's writer on its own, fed as a busy site feeds it: 1,000 rows every 10 ms
// (100,000 a second) for 5 s, then the time until the last is on disk. It prints what a row
// costs the window (append) and the processor time a row costs in all (mostly the writer's
// thread, which shares the machine's cores with the window and the terminals).

#include "Clock.h"
#include "SilentOperator.h"
#include "history/HistoryJournal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QThread>

#include <cstdio>
#include <ctime>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    constexpr int kRows = 500000;
    QTemporaryDir dir;
    SilentOperator op;
    SystemClock clock;
    HistoryJournal journal(clock, op);
    if (!journal.open(dir.filePath(QStringLiteral("Historico.db"))))
        return 1;
    const QDateTime at = clock.now();
    std::vector<HistoryRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.push_back({ at.addMSecs(i), QStringLiteral("%1").arg(i % 5000, 16, 10, QLatin1Char('0')),
            QStringLiteral("Liberado"), i % 256, QStringLiteral("E"), QStringLiteral("Terminal ZPT"),
            QStringLiteral("FUNCIONÁRIO %1").arg(i % 5000) });
    constexpr int kPerTick = 1000;
    const std::clock_t cpuStart = std::clock();
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 appendNs = 0;
    for (int i = 0; i < kRows; i += kPerTick) {
        QElapsedTimer append;
        append.start();
        for (int j = i; j < i + kPerTick; ++j)
            journal.append(std::move(rows[j]));
        appendNs += append.nsecsElapsed();
        QThread::msleep(10);
    }
    const qint64 fedMs = elapsed.elapsed();
    journal.close();
    const double cpuUs = double(std::clock() - cpuStart) * 1e6 / CLOCKS_PER_SEC;
    std::printf("%d rows in %lld ms: append %.2f us a row on the window's thread; the last on disk %lld ms "
                "after the last append; processor time %.1f us a row\n",
        kRows, fedMs, appendNs / 1e3 / kRows, elapsed.elapsed() - fedMs, cpuUs / kRows);
    return 0;
}
