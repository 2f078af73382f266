// The system clock gives this computer's local time, with its offset worked out once a second.
#include "Clock.h"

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
            QTest::qWait(600);
        }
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
