// The listener's connections on loopback: answers kept in order while a terminal does not read,
// closing after pending answers, terminals vanishing while answers are queued, channel numbers.
#include "link/TcpConnection.h"
#include "link/TcpListener.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr int kWaitMs = 10000;
// More than loopback's send and receive buffers hold together, so part of it must wait.
constexpr int kBulkBytes = 16 * 1024 * 1024;
constexpr int kChunkBytes = 4096;

// Chunk number i: its number then filler, so that a lost, doubled or reordered chunk shows.
QByteArray chunk(int i)
{
    QByteArray bytes = QByteArray::number(i).rightJustified(8, '0');
    bytes.append(kChunkBytes - bytes.size(), static_cast<char>('a' + i % 26));
    return bytes;
}

QByteArray allChunks()
{
    QByteArray bytes;
    for (int i = 0; i < kBulkBytes / kChunkBytes; ++i)
        bytes.append(chunk(i));
    return bytes;
}

struct Fixture {
    TcpListener listener;
    std::vector<std::unique_ptr<QTcpSocket>> terminals;
    QSignalSpy closedSpy { &listener, &TcpListener::closed };
    QSignalSpy dataSpy { &listener, &TcpListener::dataReceived };

    Fixture() { listener.listen(0); }

    // A terminal whose own buffer holds only a little, so that the console's output piles up
    // in the network until the terminal reads again.
    QTcpSocket *connectTerminal(bool reading = true)
    {
        terminals.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *terminal = terminals.back().get();
        if (!reading)
            terminal->setReadBufferSize(1024);
        const int before = listener.count();
        terminal->connectToHost(QHostAddress::LocalHost, listener.serverPort());
        if (!QTest::qWaitFor([&] { return listener.count() == before + 1; }, kWaitMs))
            return nullptr;
        return terminal;
    }

    // Sends everything of allChunks(); true when some of it had to wait for the terminal.
    bool sendBulk(int channel)
    {
        bool waited = false;
        for (int i = 0; i < kBulkBytes / kChunkBytes; ++i) {
            if (!listener.send(channel, chunk(i)))
                return false;
            waited = waited || listener.connection(channel)->pendingBytes() > 0;
        }
        return waited;
    }
};

QByteArray readAll(QTcpSocket *terminal, qsizetype expected)
{
    terminal->setReadBufferSize(0);
    QByteArray into;
    QDeadlineTimer deadline(kWaitMs);
    while (into.size() < expected && !deadline.hasExpired()) {
        QTest::qWait(1);
        into.append(terminal->readAll());
    }
    return into;
}

} // namespace

class TestTcpListener : public QObject {
    Q_OBJECT

private slots:
    void outputWaitsForATerminalThatStopsReading()
    {
        Fixture f;
        QTcpSocket *slow = f.connectTerminal(false);
        QVERIFY(slow);
        QVERIFY(f.sendBulk(0));
        // Still accepted behind the waiting bytes, and kept after them.
        QVERIFY(f.listener.send(0, "tail"));
        const QByteArray expected = allChunks() + "tail";
        const QByteArray got = readAll(slow, expected.size());
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
        QTRY_COMPARE_WITH_TIMEOUT(f.listener.connection(0)->pendingBytes(), 0, kWaitMs);
        QCOMPARE(f.closedSpy.count(), 0);
    }

    void closingAllWritesPendingOutputFirst()
    {
        Fixture f;
        QTcpSocket *slow = f.connectTerminal(false);
        QVERIFY(slow);
        QVERIFY(f.sendBulk(0));
        f.listener.closeAll();
        QVERIFY(!f.listener.send(0, "after close"));
        const QByteArray expected = allChunks();
        const QByteArray got = readAll(slow, expected.size());
        QVERIFY(got == expected);
        QTRY_COMPARE_WITH_TIMEOUT(f.closedSpy.count(), 1, kWaitMs);
        QCOMPARE(f.listener.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(slow->state(), QAbstractSocket::UnconnectedState, kWaitMs);
    }

    void terminalVanishingWithOutputPending()
    {
        Fixture f;
        QTcpSocket *slow = f.connectTerminal(false);
        QTcpSocket *other = f.connectTerminal();
        QVERIFY(slow && other);
        QVERIFY(f.sendBulk(0));
        slow->abort();
        // Sends keep being taken or refused, never crash, until the end is heard.
        QTRY_VERIFY_WITH_TIMEOUT(f.closedSpy.count() == 1 || !f.listener.send(0, chunk(0)), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.closedSpy.count(), 1, kWaitMs);
        QCOMPARE(f.closedSpy.at(0).at(0).toInt(), 0);
        QCOMPARE(f.closedSpy.at(0).at(1).toString(), QStringLiteral("127.0.0.1"));
        // The other terminal has moved down to channel 0 and is still served.
        QCOMPARE(f.listener.count(), 1);
        QVERIFY(f.listener.send(0, "still here"));
        QCOMPARE(readAll(other, 10), QByteArray("still here"));
    }

    void endIsNeverHeardInsideAHandler()
    {
        Fixture f;
        QTcpSocket *gone = f.connectTerminal(false);
        QVERIFY(gone);
        QVERIFY(f.listener.send(0, "answer"));
        QCOMPARE(f.listener.connection(0)->pendingBytes(), 0);
        gone->abort();
        // Without a turn of the event loop, as inside a handler: the send meets the reset,
        // yet the channel holds until control returns.
        QDeadlineTimer deadline(kWaitMs);
        while (f.closedSpy.isEmpty() && f.listener.connection(0)->isOpen() && !deadline.hasExpired())
            f.listener.send(0, chunk(1));
        QCOMPARE(f.closedSpy.count(), 0);
        QCOMPARE(f.listener.count(), 1);
        QVERIFY(!f.listener.connection(0)->isOpen());
        QVERIFY(!f.listener.send(0, chunk(2)));
        QTRY_COMPARE_WITH_TIMEOUT(f.closedSpy.count(), 1, kWaitMs);
        QCOMPARE(f.listener.count(), 0);
    }

    void channelsMoveDownWhenOneLeaves()
    {
        Fixture f;
        QTcpSocket *a = f.connectTerminal();
        QTcpSocket *b = f.connectTerminal();
        QTcpSocket *c = f.connectTerminal();
        QVERIFY(a && b && c);
        b->write("half a mess");
        QTRY_COMPARE_WITH_TIMEOUT(f.dataSpy.count(), 1, kWaitMs);
        QCOMPARE(f.dataSpy.at(0).at(0).toInt(), 1);
        b->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(f.closedSpy.count(), 1, kWaitMs);
        QCOMPARE(f.closedSpy.at(0).at(0).toInt(), 1);
        QCOMPARE(f.listener.count(), 2);
        c->write("from c");
        a->write("from a");
        QTRY_COMPARE_WITH_TIMEOUT(f.dataSpy.count(), 3, kWaitMs);
        QMap<int, QByteArray> byChannel;
        for (int i = 1; i < 3; ++i)
            byChannel[f.dataSpy.at(i).at(0).toInt()] += f.dataSpy.at(i).at(1).toByteArray();
        QCOMPARE(byChannel.value(0), QByteArray("from a"));
        QCOMPARE(byChannel.value(1), QByteArray("from c"));
        QVERIFY(f.listener.send(1, "to c"));
        QCOMPARE(readAll(c, 4), QByteArray("to c"));
    }
};

QTEST_GUILESS_MAIN(TestTcpListener)
#include "tst_tcplistener.moc"
