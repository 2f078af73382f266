// The listener's connections on loopback: answers kept in order while a terminal does not read,
// a terminal that reads nothing cut off at the bound, closing after pending answers, terminals
// vanishing while answers are queued, channel numbers.
#include "link/TcpConnection.h"
#include "link/TcpListener.h"
#include "link/UnsentBound.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr int kWaitMs = 10000;
constexpr int kChunkBytes = 4096;
// What is sent after loopback's send and receive buffers are full: it must wait in the console,
// and stays under the bound past which a terminal is given up.
constexpr int kWaitingBytes = kMaxUnsentBytes / 2;
// Enough to fill those buffers many times over; a send that never waits is a fault.
constexpr int kMostChunks = 64 * 1024 * 1024 / kChunkBytes;

// Chunk number i: its number then filler, so that a lost, doubled or reordered chunk shows.
QByteArray chunk(int i)
{
    QByteArray bytes = QByteArray::number(i).rightJustified(8, '0');
    bytes.append(kChunkBytes - bytes.size(), static_cast<char>('a' + i % 26));
    return bytes;
}

QByteArray chunks(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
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

    // Sends chunks until the network holds no more and kWaitingBytes wait in the console;
    // the number of chunks sent, 0 when the bytes never had to wait or a send was refused.
    int sendBulk(int channel)
    {
        int sent = 0;
        qsizetype waitingFrom = -1;
        while (sent < kMostChunks) {
            if (!listener.send(channel, chunk(sent++)))
                return 0;
            const qsizetype pending = listener.connection(channel)->pendingBytes();
            if (pending > 0 && waitingFrom < 0)
                waitingFrom = sent;
            if (waitingFrom >= 0 && (sent - waitingFrom) * kChunkBytes >= kWaitingBytes)
                return sent;
        }
        return 0;
    }
};

QByteArray readAll(QTcpSocket *terminal, qsizetype expected)
{
    terminal->setReadBufferSize(0);
    // What came within the wait, complete or not: the caller compares it.
    QByteArray into;
    static_cast<void>(QTest::qWaitFor([&] {
        into.append(terminal->readAll());
        return into.size() >= expected;
    }, kWaitMs));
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
        const int sent = f.sendBulk(0);
        QVERIFY(sent > 0);
        // Still accepted behind the waiting bytes, and kept after them.
        QVERIFY(f.listener.send(0, "tail"));
        const QByteArray expected = chunks(sent) + "tail";
        const QByteArray got = readAll(slow, expected.size());
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
        QTRY_COMPARE_WITH_TIMEOUT(f.listener.connection(0)->pendingBytes(), 0, kWaitMs);
        QCOMPARE(f.closedSpy.count(), 0);
    }

    void terminalThatReadsNothingIsCutOffAtTheBound_data()
    {
        QTest::addColumn<int>("sendBytes");
        QTest::newRow("answer after answer") << kChunkBytes;
        QTest::newRow("one send larger than the bound") << int(2 * kMaxUnsentBytes);
    }

    void terminalThatReadsNothingIsCutOffAtTheBound()
    {
        QFETCH(int, sendBytes);
        Fixture f;
        QTcpSocket *deaf = f.connectTerminal(false);
        QTcpSocket *other = f.connectTerminal();
        QVERIFY(deaf && other);
        QSignalSpy overflowed(&f.listener, &TcpListener::overflowed);
        const QByteArray bytes(sendBytes, 'x');
        qsizetype mostWaiting = 0;
        for (int i = 0; i * qsizetype(sendBytes) < kMostChunks * qsizetype(kChunkBytes); ++i) {
            if (!f.listener.send(0, bytes) || !f.listener.connection(0)->isOpen())
                break;
            mostWaiting = std::max(mostWaiting, f.listener.connection(0)->pendingBytes());
        }
        // Given up at the bound, never holding more for it.
        QVERIFY(mostWaiting <= kMaxUnsentBytes);
        QCOMPARE(overflowed.count(), 1);
        QCOMPARE(overflowed.at(0).at(0).toInt(), 0);
        QCOMPARE(overflowed.at(0).at(1).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(overflowed.at(0).at(2).value<quint16>(), deaf->localPort());
        QVERIFY(overflowed.at(0).at(3).value<qsizetype>() > kMaxUnsentBytes);
        QVERIFY(!f.listener.connection(0)->isOpen());
        QVERIFY(!f.listener.send(0, "more"));
        QTRY_COMPARE_WITH_TIMEOUT(f.closedSpy.count(), 1, kWaitMs);
        QCOMPARE(f.closedSpy.at(0).at(0).toInt(), 0);
        // Reset rather than closed in order: once it reads again, the terminal learns that the
        // rest never comes.
        deaf->setReadBufferSize(0);
        QTRY_COMPARE_WITH_TIMEOUT(deaf->state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QCOMPARE(deaf->error(), QAbstractSocket::RemoteHostClosedError);
        // The other terminal, now at channel 0, is served as before.
        QCOMPARE(f.listener.count(), 1);
        QVERIFY(f.listener.send(0, "still here"));
        QCOMPARE(readAll(other, 10), QByteArray("still here"));
    }

    void closingAllWritesPendingOutputFirst()
    {
        Fixture f;
        QTcpSocket *slow = f.connectTerminal(false);
        QVERIFY(slow);
        const int sent = f.sendBulk(0);
        QVERIFY(sent > 0);
        f.listener.closeAll();
        QVERIFY(!f.listener.send(0, "after close"));
        const QByteArray expected = chunks(sent);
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
        QVERIFY(f.sendBulk(0) > 0);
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
