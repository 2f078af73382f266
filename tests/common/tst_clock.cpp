// The system clock gives this computer's local time, with its offset worked out once a second.
#include "Clock.h"
#include "FixedPeriod.h"

#include <QtTest>

class TestClock : public QObject {
    Q_OBJECT

private slots:
    void systemClockIsLocalTime()
    {
        SystemClock clock;
        for (int i = 0; i < 3; ++i) {
            const QDateTime reference = QDateTime::currentDateTime();
            const QDateTime now = clock.now();
            QVERIFY(qAbs(reference.msecsTo(now)) < 2000);
            QCOMPARE(now.offsetFromUtc(), reference.offsetFromUtc());
            // The same wall-clock reading, not just the same instant.
            QVERIFY(qAbs(QDateTime(reference.date(), reference.time()).secsTo(QDateTime(now.date(), now.time()))) < 2);
            letTimePass(600); // the offset is worked out again across the readings
        }
    }

    void manualClockFiresItsTimersInOrder()
    {
        ManualClock clock(QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5)));
        QStringList fired;
        auto late = clock.createTimer();
        auto early = clock.createTimer();
        auto stopped = clock.createTimer();
        late->onTimeout([&] { fired << QStringLiteral("late@%1").arg(clock.steadyMs()); });
        early->onTimeout([&] {
            fired << QStringLiteral("early@%1").arg(clock.steadyMs());
            early->start(1000); // a timer that starts itself again runs on the same advance
        });
        stopped->onTimeout([&] { fired << QStringLiteral("stopped"); });
        late->start(2500);
        early->start(1000);
        stopped->start(500);
        stopped->stop();
        clock.advanceMs(2499);
        QCOMPARE(fired, QStringList({ "early@1000", "early@2000" }));
        QVERIFY(late->isActive());
        clock.advanceMs(1);
        QCOMPARE(fired.last(), QStringLiteral("late@2500"));
        QVERIFY(!late->isActive());
        QCOMPARE(clock.now(), QDateTime(QDate(2024, 12, 14), QTime(10, 31, 7, 500)));
        // A timer gone before its moment never fires.
        early.reset();
        clock.advanceMs(10000);
        QCOMPARE(fired.size(), 3);
    }

    void realTimersOfTheOtherClocks()
    {
        FixedClock clock(QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5)));
        auto timer = clock.createTimer();
        bool fired = false;
        timer->onTimeout([&] { fired = true; });
        const qint64 before = clock.steadyMs();
        timer->start(50);
        QTRY_VERIFY_WITH_TIMEOUT(fired, 2000);
        QVERIFY(clock.steadyMs() - before >= 50);
    }

    void fixedClockMoves()
    {
        FixedClock clock(QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5)));
        clock.advanceMs(61000);
        QCOMPARE(clock.now(), QDateTime(QDate(2024, 12, 14), QTime(10, 32, 6)));
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
