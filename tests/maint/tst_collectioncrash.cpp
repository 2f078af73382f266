// A console killed in the middle of a collection keeps, on the disk, every record it has
// acknowledged: the terminal may have forgotten them already.
#include "FreePort.h"
#include "ListeningConsole.h"
#include "SimulatedTerminal.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

constexpr int kWaitMs = 5000;
constexpr char kAck = 0x06;

// Packs record n as 32 digits: a 16-digit number, the date and time, then 0102. unit(1) is
// 0000000000001001, 141224083005 and 0102; line(1) is the same record as the console must write
// it.
QByteArray unit(int n)
{
    return "000000000000" + QByteArray::number(1000 + n) + "141224083005" + "0102";
}

QByteArray line(int n)
{
    return "0,000000000000" + QByteArray::number(1000 + n) + ",14/12/24,08:30:05,01,02\r\n";
}

} // namespace

class TestCollectionCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedAfterAcknowledgedUnits_data()
    {
        QTest::addColumn<int>("acknowledged");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("twenty") << 20;
    }

    void killedAfterAcknowledgedUnits()
    {
        QFETCH(int, acknowledged);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const quint16 port = freePort();
        ListeningConsole console(QStringLiteral(COLLECTION_CONSOLE), dir.path(), port);
        QVERIFY(console.listening());

        SimulatedTerminal terminal(QStringLiteral("01"));
        QSignalSpy clockSet(&terminal, &SimulatedTerminal::dateTimeSet);
        terminal.connectTcp(QStringLiteral("127.0.0.1"), port, kWaitMs);
        QVERIFY(clockSet.wait(kWaitMs));

        QSignalSpy controls(&terminal, &SimulatedTerminal::controlByteReceived);
        terminal.sendLine(QStringLiteral("01;45;"));
        QByteArray expected;
        for (int n = 1; n <= acknowledged; ++n) {
            terminal.sendRaw(unit(n));
            QTRY_COMPARE_WITH_TIMEOUT(controls.size(), n, kWaitMs);
            QCOMPARE(controls.last().at(0).value<char>(), kAck);
            expected += line(n);
        }
        // Matters most for the row with no units: no acknowledgement was awaited there, so the
        // kill could otherwise come before the file is created.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(QDir(dir.path()).filePath("ColetaTotalZPT2.txt")), kWaitMs);

        QVERIFY(console.killed());
        QFile file(QDir(dir.path()).filePath("ColetaTotalZPT2.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
    }
};

QTEST_GUILESS_MAIN(TestCollectionCrash)
#include "tst_collectioncrash.moc"
