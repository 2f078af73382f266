// What the traffic log costs the decision path in allocations: a traffic line is kept as its
// bytes, and the text of the line is put together only for someone who listens for it. A
// change that formats every line again, for panes nobody looks at, fails here.
//
// Allocations are counted by putting this program's own malloc, calloc and realloc in front
// of the C library's (glibc allows it); where that cannot be done, the suite says so and
// skips.
#include "Clock.h"
#include "link/TrafficLog.h"

#include <QtTest>

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define ZPT_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZPT_SANITIZED_ALLOCATOR 1
#endif
#if defined(__GLIBC__) && !defined(ZPT_SANITIZED_ALLOCATOR)
#define ZPT_COUNTS_ALLOCATIONS 1
#endif

namespace {

// Only the test's own thread is counted, and only while it asks.
thread_local bool t_counting = false;
thread_local long t_allocations = 0;

long allocationsOf(const std::function<void()> &work)
{
    t_allocations = 0;
    t_counting = true;
    work();
    t_counting = false;
    return t_allocations;
}

} // namespace

#ifdef ZPT_COUNTS_ALLOCATIONS
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);

void *malloc(std::size_t size)
{
    t_allocations += t_counting ? 1 : 0;
    return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size)
{
    t_allocations += t_counting ? 1 : 0;
    return __libc_calloc(count, size);
}
void *realloc(void *pointer, std::size_t size)
{
    t_allocations += t_counting ? 1 : 0;
    return __libc_realloc(pointer, size);
}
}
#endif

class TestLogAllocations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifndef ZPT_COUNTS_ALLOCATIONS
        QSKIP("allocations can be counted only with glibc's allocator, without a sanitizer's");
#endif
        // The counter itself must see what it is asked to count.
        QCOMPARE(allocationsOf([] { QString text(100, u'x'); }), 1);
    }

    void trafficLineCostsItsBytes_data()
    {
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("lineListener");
        QTest::addColumn<long>("allocations");
        // The bytes alone.
        QTest::newRow("received, only the panes listen") << true << false << 1L;
        QTest::newRow("sent, only the panes listen") << false << false << 1L;
        // The bytes and the line's text.
        QTest::newRow("received, a listener for the line") << true << true << 2L;
        QTest::newRow("sent, a listener for the line") << false << true << 2L;
    }
    void trafficLineCostsItsBytes()
    {
        QFETCH(bool, received);
        QFETCH(bool, lineListener);
        QFETCH(long, allocations);
        // In UTC: a local time would be converted by the C library, which allocates on its own.
        FixedClock clock(QDateTime(QDate(2027, 1, 5), QTime(10, 0), Qt::UTC));
        TrafficLog log;
        log.setClock(clock);
        qint64 entries = 0;
        qsizetype lineLength = 0;
        const auto countEntry = [&entries](const TrafficEntry &) { ++entries; };
        connect(&log, &TrafficLog::receivedEntry, this, countEntry);
        connect(&log, &TrafficLog::sentEntry, this, countEntry);
        if (lineListener) {
            const auto takeLine = [&lineLength](const QString &line) { lineLength = line.size(); };
            connect(&log, &TrafficLog::received, this, takeLine);
            connect(&log, &TrafficLog::sent, this, takeLine);
        }
        const QString prefix = QStringLiteral("<[05/01/27 10:00:00 000] ");
        const QByteArray message("01;09;1;0000000000012345;E;05;01;27;10;00;00\r");
        const auto append = [&] {
            if (received)
                log.appendReceived({ CaptureChannel::Link::Tcp, 1 }, prefix, message);
            else
                log.appendSent({ CaptureChannel::Link::Tcp, 1 }, prefix, message);
        };
        append(); // whatever is set up once, on the first line
        QCOMPARE(allocationsOf(append), allocations);
        QCOMPARE(entries, 2);
        if (lineListener)
            QCOMPARE(lineLength, prefix.size() + message.size() - 1);
    }
};

QTEST_GUILESS_MAIN(TestLogAllocations)
#include "tst_logallocations.moc"
