// Discovery under floods and hostile modules: the finder core against the flood helper
// (zpt-module-flood), which plays thousands of modules, each from its own 127.x address, inside
// a network namespace this suite makes for itself. The floods that last for seconds are in
// tst_discoverysustained.
//
// Every module that answers is listed once, with its settings read; repeated, malformed and
// oversized datagrams are dropped and counted on the debug line before "discovery done"; a
// module that never stops talking does not hold a discovery open; and no turn of the event
// loop takes 100 ms of this thread's time.
#include "FloodTestSupport.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace
{

// How many replies of the flood's length a socket with the finder's receive buffer holds here,
// unread, of `wanted` sent at once (Linux stops the buffer at net.core.rmem_max).
int repliesTheBufferHolds(int wanted)
{
    QUdpSocket receiver;
    QUdpSocket sender;
    if (!receiver.bind(QHostAddress::LocalHost, 0))
        return 0;
    receiver.setSocketOption(
        QAbstractSocket::ReceiveBufferSizeSocketOption, Discovery::kFloodReceiveBufferBytes);
    const QByteArray reply("A0.36.119.0.11.184/1001/000M/0/Portaria 3000/ZPT Coletor 3000");
    for (int i = 0; i < wanted; ++i)
        sender.writeDatagram(reply, QHostAddress::LocalHost, receiver.localPort());
    int held = 0;
    while (receiver.hasPendingDatagrams() && receiver.receiveDatagram(0).isValid())
        ++held;
    return held;
}

} // namespace

class TestDiscoveryFlood : public QObject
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

    // Thousands of modules at once, and modules that repeat themselves, answer junk or send
    // datagrams far too long: every real module is listed once with its settings read, every
    // datagram that is not one is counted, and the discovery costs its two waits.
    void floods_data()
    {
        QTest::addColumn<ModuleFlood::Plan>("plan");
        QTest::addColumn<int>("repeated");
        QTest::addColumn<int>("malformed");
        QTest::addColumn<int>("oversized");

        QTest::newRow("1,000 Tibbo at once") << ModuleFlood::Plan { 1000, 0 } << 0 << 0 << 0;
        QTest::newRow("1,000 SafeSoft at once") << ModuleFlood::Plan { 0, 1000 } << 0 << 0 << 0;
        QTest::newRow("3,000 at once") << ModuleFlood::Plan { 3000, 0 } << 0 << 0 << 0;
        // These fit, unread, in the buffer a stock Linux grants (about 500 short replies, or
        // fewer when 4,000-byte datagrams are among them), so only the finder can lose any.
        QTest::newRow("each reply four times from its address")
            << ModuleFlood::Plan { 100, 50, 0, 4 } << 3 * 150 << 0 << 0;
        QTest::newRow("malformed replies among them")
            << ModuleFlood::Plan { 150, 50, 0, 1, 250 } << 0 << 2 * 250 << 0;
        QTest::newRow("oversized datagrams that begin like replies")
            << ModuleFlood::Plan { 100, 20, 0, 1, 0, 40 } << 0 << 0 << 2 * 40;
    }

    void floods()
    {
        QFETCH(ModuleFlood::Plan, plan);
        const int atOnce = plan.tibbo + plan.safeSoft;
        // A thousand must fit whatever the system; more only where its buffer can hold them.
        if (atOnce > 1000) {
            const int held = repliesTheBufferHolds(atOnce);
            if (held < atOnce)
                QSKIP(qPrintable(QStringLiteral("the receive buffer this system grants holds %1 "
                                                "of %2 replies sent at once (net.core.rmem_max)")
                                     .arg(held)
                                     .arg(atOnce)));
        }

        ModuleFlood flood(kFloodTibboPort, kFloodSafeSoftPort);
        QVERIFY2(flood.start(plan), qPrintable(flood.errorString()));
        FinderRig rig(kFloodTibboPort, kFloodSafeSoftPort, 300);
        FloodRun run;
        QVERIFY(run.discover(rig, 15000));

        QCOMPARE(addressesOf(rig.finder.coletores().rows()), floodAddresses(1, plan.tibbo));
        QCOMPARE(addressesOf(rig.finder.modulos().rows()),
            floodAddresses(plan.tibbo + 1, plan.safeSoft));
        // Every Tibbo module's settings were read.
        for (const Coletor &row : rig.finder.coletores().rows())
            QCOMPARE(row.ipDestino, QStringLiteral("127.0.0.2"));
        QTEST(run.figures.repeated, "repeated");
        QTEST(run.figures.malformed, "malformed");
        QTEST(run.figures.oversized, "oversized");
        QCOMPARE(run.figures.overLimit, 0);
        QCOMPARE(run.figures.cutShort, 0);
        // Nothing of the flood held a phase open: the echo and the SafeSoft phase each ended
        // with one wait.
        QCOMPARE(run.figures.expiredWaits, 2);
        // Rows that came together went in together: one insertion per batch read, never one
        // per row. How many a batch holds depends on how fast the flood's sender is scheduled
        // (on a quiet machine 9 SafeSoft or 500 Tibbo rows an insertion; 7 Tibbo rows with
        // fifteen suites sharing two cores), so the bound only asks for more than one.
        if (atOnce >= 1000)
            QVERIFY2(run.insertions * 2 <= atOnce, qPrintable(QString::number(run.insertions)));
        QVERIFY2(run.longestCpuMs < kLongestTurnMs, qPrintable(QString::number(run.longestCpuMs)));
        run.checkClosingLines(rig);
        QVERIFY(rig.op.shown.isEmpty());
    }

    // A module that never stops: every millisecond it sends its reply again to whoever
    // broadcast, and junk to whoever queried it. Each phase still ends after its wait, the
    // module is listed once and its settings are read, discovery after discovery.
    void chattyModule()
    {
        const ModuleFlood::Plan plan { 50, 10, 0, 1, 0, 0, true };
        constexpr int kWaitMs = 300;
        ModuleFlood flood(kFloodTibboPort, kFloodSafeSoftPort);
        QVERIFY2(flood.start(plan), qPrintable(flood.errorString()));
        FinderRig rig(kFloodTibboPort, kFloodSafeSoftPort, kWaitMs);

        for (int discovery = 0; discovery < 2; ++discovery) {
            FloodRun run;
            QVERIFY(run.discover(rig, 10000));
            QCOMPARE(addressesOf(rig.finder.coletores().rows()), floodAddresses(1, plan.tibbo));
            QCOMPARE(addressesOf(rig.finder.modulos().rows()), floodAddresses(51, plan.safeSoft));
            for (const Coletor &row : rig.finder.coletores().rows())
                QCOMPARE(row.netmask, QStringLiteral("255.0.0.0"));
            QCOMPARE(run.figures.expiredWaits, 2);
            QCOMPARE(run.figures.cutShort, 0);
            QVERIFY2(run.figures.repeated > 0, qPrintable(QString::number(run.figures.repeated)));
            // Two waits and the round trips, far from the limit of a phase.
            QVERIFY2(run.figures.elapsedMs < 2 * kWaitMs + 2000,
                qPrintable(QString::number(run.figures.elapsedMs)));
            run.checkClosingLines(rig);
        }
    }
};

QTEST_GUILESS_MAIN(TestDiscoveryFlood)
#include "tst_discoveryflood.moc"
