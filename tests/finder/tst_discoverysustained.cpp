// Discovery under floods that last for seconds, against the flood helper in a network namespace
// of the suite's own (see tst_discoveryflood). At 2,000 replies a second every one of 10,000
// modules is listed and read; a flood of new senders that outlasts the limit of a phase (30
// waits) is cut there and the discovery goes on with what it has. No turn of the event loop
// takes 100 ms of this thread's time meanwhile. Labelled slow: some 14 s.
#include "FloodTestSupport.h"

class TestDiscoverySustained : public QObject
{
    Q_OBJECT

    QString m_noNetwork; // why this computer cannot give the suite a namespace

private slots:
    void initTestCase() { m_noNetwork = enterPrivateNetwork(); }

    void init()
    {
        if (!m_noNetwork.isEmpty())
            QSKIP(
                qPrintable(QStringLiteral("needs a network namespace of its own: ") + m_noNetwork));
    }

    void sustainedFloods_data()
    {
        QTest::addColumn<ModuleFlood::Plan>("plan");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("cut");

        QTest::newRow("10,000 at 2,000 a second")
            << ModuleFlood::Plan { 10000, 0, 2000 } << 500 << false;
        // 10 s of new senders against a limit of 30 x 150 ms.
        QTest::newRow("new senders beyond the limit of the phase")
            << ModuleFlood::Plan { 5000, 0, 500 } << 150 << true;
    }

    void sustainedFloods()
    {
        QFETCH(ModuleFlood::Plan, plan);
        QFETCH(int, waitMs);
        QFETCH(bool, cut);
        ModuleFlood flood(kFloodTibboPort, kFloodSafeSoftPort);
        QVERIFY2(flood.start(plan), qPrintable(flood.errorString()));
        FinderRig rig(kFloodTibboPort, kFloodSafeSoftPort, waitMs);
        FloodRun run;
        QVERIFY(run.discover(rig, 60000));

        const int listed = rig.finder.coletores().size();
        if (cut) {
            QCOMPARE(run.figures.cutShort, 1);
            // The phase ended at its limit, with about as many modules as had answered by then;
            // the SafeSoft phase then ended with its wait.
            const int byTheLimit = Discovery::kPhaseLimitWaits * waitMs * plan.rate / 1000;
            QVERIFY2(listed > byTheLimit / 2 && listed < plan.tibbo,
                qPrintable(QString::number(listed)));
            QCOMPARE(run.figures.expiredWaits, 1);
        } else {
            QCOMPARE(listed, plan.tibbo);
            QCOMPARE(run.figures.cutShort, 0);
            QCOMPARE(run.figures.expiredWaits, 2);
        }
        QCOMPARE(addressesOf(rig.finder.coletores().rows()), floodAddresses(1, listed));
        for (const Coletor &row : rig.finder.coletores().rows())
            QCOMPARE(row.gateway, QStringLiteral("127.0.0.1"));
        QVERIFY2(run.longestCpuMs < kLongestTurnMs, qPrintable(QString::number(run.longestCpuMs)));
        run.checkClosingLines(rig);
    }
};

QTEST_GUILESS_MAIN(TestDiscoverySustained)
#include "tst_discoverysustained.moc"
