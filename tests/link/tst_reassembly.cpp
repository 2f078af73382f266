// Reassembly without sockets: messages, bulk units by transport, fingerprint data, the
// acknowledgement wait, the watchdog, and noise.
#include "Clock.h"
#include "RecordingReceiver.h"
#include "link/Reassembler.h"
#include "link/TrafficLog.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using Chunks = QList<QByteArray>;

namespace {

// The two transports keep separate states and differ in record lengths and in what an end mark
// resets, so many tests run once for each.
enum class Transport { Serial, Tcp };

struct Fixture {
    RecordingReceiver receiver;
    TrafficLog log;
    // The milliseconds are set because they appear in the time stamp of the received log.
    FixedClock clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5, 123)) };
    Reassembler reassembler { receiver, log, clock };
    // The channels for which the reassembler asked for a terminator, in order. Recording them
    // replaces sending anything.
    QList<int> terminators;
    QStringList received;

    Fixture()
    {
        reassembler.setTerminatorSender([this](int channel) { terminators.append(channel); });
        QObject::connect(&log, &TrafficLog::received, &log,
            [this](const QString &line) { received.append(line); });
    }

    // Serial and TCP channels are numbered independently: serial channel 1 and TCP channel 1 share
    // nothing. Tests use the reference to switch on a mode and to look at the buffer.
    ReceiveState &state(Transport transport, int channel)
    {
        return transport == Transport::Serial ? reassembler.serialState(channel)
                                              : reassembler.tcpState(channel);
    }

    void feed(Transport transport, int channel, const QByteArray &chunk)
    {
        if (transport == Transport::Serial)
            reassembler.serialReceived(channel, chunk);
        else
            reassembler.tcpReceived(channel, chunk);
    }
};

// Counts up in tens, so a lost or moved byte shows in a comparison: digits(12) is "012345678901".
// With '5' as the first character it runs past the digits, "56789:;<=>" and then '5' again, which
// tells a second record from the first.
QByteArray digits(int length, char first = '0')
{
    QByteArray unit;
    for (int i = 0; i < length; ++i)
        unit.append(static_cast<char>(first + i % 10));
    return unit;
}

} // namespace

// Lets Transport be a column of the test tables. The macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Transport)

class TestReassembly : public QObject {
    Q_OBJECT

private slots:
    // A carriage return ends a message and is not part of it. Each row lists the chunks as they
    // arrive, the messages expected and the bytes that must stay buffered for the next chunk.
    void messages_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<QStringList>("dispatched");
        QTest::addColumn<QByteArray>("left");

        for (Transport t : { Transport::Serial, Transport::Tcp }) {
            const char *name = t == Transport::Serial ? "serial" : "tcp";
            QTest::addRow("%s: split over two chunks", name)
                << t << Chunks { "01;1", "9;\r" } << QStringList { "01;19;" } << QByteArray();
            QTest::addRow("%s: two messages in one chunk", name)
                << t << Chunks { "01;10;\r01;21;\r" } << QStringList { "01;10;", "01;21;" } << QByteArray();
            QTest::addRow("%s: a lone dollar is ignored", name)
                << t << Chunks { "$", "01;19;\r" } << QStringList { "01;19;" } << QByteArray();
            QTest::addRow("%s: a dollar inside stays for the dispatcher", name)
                << t << Chunks { "$01;19;\r" } << QStringList { "$01;19;" } << QByteArray();
            QTest::addRow("%s: the start of the next message waits", name)
                << t << Chunks { "01;19;\r02;0" } << QStringList { "01;19;" } << QByteArray("02;0");
            QTest::addRow("%s: empty chunks change nothing", name)
                << t << Chunks { "", "01;2", "", "4;\r" } << QStringList { "01;24;" } << QByteArray();
            // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so
            // this row tells the two decodings apart.
            QTest::addRow("%s: Windows-1252 text", name)
                << t << Chunks { "01;12;1;Aberta \xe9\x80\r" } << QStringList { "01;12;1;Aberta é€" } << QByteArray();
        }
    }

    void messages()
    {
        QFETCH(Transport, transport);
        QFETCH(Chunks, chunks);
        QFETCH(QStringList, dispatched);
        QFETCH(QByteArray, left);
        Fixture f;
        for (const QByteArray &chunk : chunks)
            f.feed(transport, 1, chunk);
        QCOMPARE(f.receiver.messages, dispatched);
        QCOMPARE(f.state(transport, 1).buffer, left);
        // Nothing but messages may be reported, and those on the channel that was fed.
        for (const QString &call : f.receiver.calls)
            QVERIFY(call.startsWith(QStringLiteral("message:1:")));
        // Each dispatched message is in the received pane with its time.
        QCOMPARE(f.received.size(), dispatched.size());
        if (!dispatched.isEmpty())
            QCOMPARE(f.received.first(), QStringLiteral("<[14/12/24 10:31:05 123] ") + dispatched.first());
    }

    // In a bulk mode records have no end mark of their own; the number of buffered bytes decides.
    // The expected calls read kind, channel and record, and "logged" counts lines in the received
    // log.
    void bulkUnits_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("logged");

        const QByteArray list = digits(38);
        QTest::newRow("list on TCP, exactly 38") << Transport::Tcp << "lista" << Chunks { list.left(20), list.mid(20) }
                                                 << QStringList { "lista:5:" + QString::fromLatin1(list) } << 1;
        // The length must be met exactly at the end of a chunk. Here the buffer goes from 0 to 40
        // and passes 38, so no record comes out.
        QTest::newRow("list on TCP, 40 is never a record")
            << Transport::Tcp << "lista" << Chunks { digits(40) } << QStringList {} << 0;
        // The same list record is 40 bytes long on serial, made here of 30 and 10, and it is not
        // logged, while on TCP it is.
        QTest::newRow("list on serial, 40 is one record")
            << Transport::Serial << "lista" << Chunks { digits(30), digits(10) }
            << QStringList { "lista:2:" + QString::fromLatin1(digits(30) + digits(10)) } << 0;
        QTest::newRow("collection, 32 on serial")
            << Transport::Serial << "coleta" << Chunks { digits(32) } << QStringList { "coleta:2:" + QString::fromLatin1(digits(32)) } << 1;
        QTest::newRow("collection, 33 on serial is never a record")
            << Transport::Serial << "coleta" << Chunks { digits(33) } << QStringList {} << 0;
        QTest::newRow("bells, 8 on TCP") << Transport::Tcp << "sinaleiros" << Chunks { "0730", "0805" }
                                         << QStringList { "sinaleiros:5:07300805" } << 1;
        // Serial takes 340 bytes for the time tables, TCP 336.
        QTest::newRow("time tables on serial, 340")
            << Transport::Serial << "horarios" << Chunks { digits(300), digits(40) }
            << QStringList { "horarios:2:" + QString::fromLatin1(digits(300) + digits(40)) } << 1;
        QTest::newRow("time tables on TCP, 336") << Transport::Tcp << "horarios" << Chunks { digits(336) }
                                                 << QStringList { "horarios:5:" + QString::fromLatin1(digits(336)) } << 1;
        QTest::newRow("SAT on serial, 17") << Transport::Serial << "sat" << Chunks { digits(17) }
                                           << QStringList { "sat:2:" + QString::fromLatin1(digits(17)) } << 0;
        // The buffer has to be emptied after the first 16 bytes, or the second chunk would make 32
        // and match nothing.
        QTest::newRow("SAT on TCP, two records") << Transport::Tcp << "sat" << Chunks { digits(16), digits(16, '5') }
                                                 << QStringList { "sat:5:" + QString::fromLatin1(digits(16)), "sat:5:" + QString::fromLatin1(digits(16, '5')) } << 2;
        // The 0xaa byte ends the collection; the ten digits before it and the four after it are
        // dropped. The literal is split because a hex escape would otherwise swallow the digits
        // that follow it.
        QTest::newRow("collection end mark with trailing bytes")
            << Transport::Tcp << "coleta" << Chunks { digits(10), QByteArray("\xaa" "0123") }
            << QStringList { "fim-coleta" } << 0;
    }

    void bulkUnits()
    {
        QFETCH(Transport, transport);
        QFETCH(QString, mode);
        QFETCH(Chunks, chunks);
        QFETCH(QStringList, calls);
        QFETCH(int, logged);
        Fixture f;
        const int channel = transport == Transport::Serial ? 2 : 5;
        ReceiveState &state = f.state(transport, channel);
        // Switches the channel to the mode by hand, as a receiver does from its message callback
        // in later tests.
        if (mode == QLatin1String("lista"))
            state.listReception = true;
        else if (mode == QLatin1String("coleta"))
            state.collectionReception = true;
        else if (mode == QLatin1String("sinaleiros"))
            state.bellReception = true;
        else if (mode == QLatin1String("horarios"))
            state.timeTableReception = true;
        else
            state.satReception = true;
        for (const QByteArray &chunk : chunks)
            f.feed(transport, channel, chunk);
        QCOMPARE(f.receiver.calls, calls);
        QCOMPARE(f.received.size(), logged);
        // While a bulk mode is on, incoming bytes must not be taken for messages.
        QVERIFY(f.receiver.messages.isEmpty());
    }

    void endMarkEndsTheTransfer_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::newRow("serial") << Transport::Serial;
        QTest::newRow("tcp") << Transport::Tcp;
    }

    void endMarkEndsTheTransfer()
    {
        QFETCH(Transport, transport);
        Fixture f;
        const int channel = transport == Transport::Serial ? 1 : 3;
        f.state(transport, channel).satReception = true;
        // Part of a record, which the end mark has to discard.
        f.feed(transport, channel, digits(7));
        // Another channel's transfer in progress.
        f.reassembler.tcpState(9).listReception = true;
        f.reassembler.tcpState(9).buffer = "123";
        f.feed(transport, channel, QByteArray("\xaa"));
        // Exactly one terminator is asked for, and on the channel that received the end mark.
        QCOMPARE(f.terminators, QList<int>({ channel }));
        QVERIFY(!f.state(transport, channel).satReception);
        QVERIFY(f.state(transport, channel).buffer.isEmpty());
        // On TCP an end mark resets every channel.
        const bool tcp = transport == Transport::Tcp;
        // After an end mark on serial, the transfer on TCP channel 9 goes on with its "123"
        // intact.
        QCOMPARE(f.reassembler.tcpState(9).listReception, !tcp);
        QCOMPARE(f.reassembler.tcpState(9).buffer.isEmpty(), tcp);
        // Back to messages.
        f.feed(transport, channel, "01;19;\r");
        QCOMPARE(f.receiver.messages, QStringList({ "01;19;" }));
    }

    void fingerprintOnSerialInFourChunks()
    {
        Fixture f;
        ReceiveState &state = f.reassembler.serialState(2);
        state.rawCollection = true;
        QByteArray data;
        // The cast keeps the low byte, so byte 36 is 252 and byte 37 is 3. Over 389 bytes this
        // runs through all 256 values, including the carriage return and the 0xaa end mark, which
        // must count as plain data here.
        for (int i = 0; i < 389; ++i)
            data.append(static_cast<char>(i * 7));
        f.feed(Transport::Serial, 2, data.left(100));
        f.feed(Transport::Serial, 2, data.mid(100, 100));
        f.feed(Transport::Serial, 2, data.mid(200, 100));
        QVERIFY(f.receiver.calls.isEmpty());
        // The last 89 bytes bring the total from 300 to 389, and only then is the block handed
        // over.
        f.feed(Transport::Serial, 2, data.mid(300));
        // The recorded call gives terminal, channel and length.
        QCOMPARE(f.receiver.calls, QStringList({ "verifica:2:2:389" }));
        QCOMPARE(f.receiver.lastImage.left(389), data);
        // The image is filled up with 0xff to 394 bytes, five more than were received.
        QCOMPARE(f.receiver.lastImage.mid(389), QByteArray(5, '\xff'));
        QVERIFY(!state.rawCollection);
        QVERIFY(state.buffer.isEmpty());
        f.feed(Transport::Serial, 2, "01;10;\r");
        QCOMPARE(f.receiver.messages, QStringList({ "01;10;" }));
    }

    void fingerprintOnTcpFollowsItsAnnouncement()
    {
        Fixture f;
        // The dispatcher switches to raw collection on the announcement; the data may
        // follow in the same chunk.
        f.receiver.onMessage = [&f](const QString &message, int channel) {
            // The callback runs inside feed, between the message and the bytes behind it, so the
            // mode set here already applies to the rest of that chunk.
            if (message.startsWith(QStringLiteral("07;15;"))) {
                f.reassembler.tcpState(channel).rawCollection = true;
                f.reassembler.tcpState(channel).announcedTerminal = 7;
            }
        };
        QByteArray data(389, '\x0d'); // carriage returns are data here, not message ends
        f.feed(Transport::Tcp, 4, "07;15;\r" + data.left(200));
        // The first chunk carried 200 data bytes behind the message; these 189 complete the 389.
        // The terminal reported is the announced 7, not the channel 4.
        f.feed(Transport::Tcp, 4, data.mid(200));
        QCOMPARE(f.receiver.calls, QStringList({ "message:4:07;15;", "verifica:7:4:389" }));
        QCOMPARE(f.received.size(), 2); // the message, then the raw block
    }

    void fingerprintEnrolment()
    {
        Fixture f;
        f.reassembler.tcpState(0).rawCollection = true;
        // With this flag set the data goes to enrolment instead of verification. The flag serves
        // one block and is cleared with it.
        f.reassembler.digitalTerminalPendente = true;
        f.feed(Transport::Tcp, 0, QByteArray(400, 'A'));
        // The recorded length is 800 for the 400 bytes fed, two for each byte.
        QCOMPARE(f.receiver.calls, QStringList({ "grava:800" }));
        QVERIFY(!f.reassembler.digitalTerminalPendente);
    }

    void awaitingAcknowledgement()
    {
        Fixture f;
        QSignalSpy changes(&f.reassembler, &Reassembler::indicationsChanged);
        ReceiveState &state = f.reassembler.tcpState(2);
        state.awaitingAck = true;
        // 0x06 is the ASCII acknowledge character. It does not end the waiting mode, as the next
        // chunk shows.
        f.feed(Transport::Tcp, 2, QByteArray(1, '\x06'));
        QVERIFY(f.reassembler.acknowledged());
        QVERIFY(!f.reassembler.failed());
        // A message while we wait for an acknowledgement is a refusal, not a message.
        f.feed(Transport::Tcp, 2, "01;19;\r");
        QVERIFY(!f.reassembler.acknowledged());
        QVERIFY(f.reassembler.failed());
        QVERIFY(f.receiver.messages.isEmpty());
        QVERIFY(state.buffer.isEmpty());
        // One change at least for the acknowledgement and one for the refusal.
        QVERIFY(changes.size() >= 2);
    }

    void watchdogClearsEveryChannel()
    {
        Fixture f;
        f.reassembler.setWatchdogInterval(50);
        // This channel and the serial one below receive no data in this test; they are filled by
        // hand to show that the watchdog clears more than the channel that started it.
        f.reassembler.tcpState(200).listReception = true;
        f.reassembler.serialState(1).buffer = "01;0";
        f.feed(Transport::Tcp, 3, "01;09;1;00000000");
        // Created after the data was fed, so the change it waits for can only come from the
        // watchdog.
        QSignalSpy changes(&f.reassembler, &Reassembler::indicationsChanged);
        QVERIFY(changes.wait(2000));
        QVERIFY(f.reassembler.failed());
        // After a timeout both indications are up, so acknowledged() alone does not mean success;
        // failed() has to be read with it.
        QVERIFY(f.reassembler.acknowledged());
        QVERIFY(f.reassembler.tcpState(3).buffer.isEmpty());
        QVERIFY(!f.reassembler.tcpState(200).listReception);
        QVERIFY(f.reassembler.serialState(1).buffer.isEmpty());
        // The next TCP data clears the failure again, and starts the watchdog again.
        f.feed(Transport::Tcp, 3, "01;19;\r");
        QVERIFY(!f.reassembler.failed());
        QVERIFY(f.reassembler.watchdogRunning());
        QCOMPARE(f.receiver.messages, QStringList({ "01;19;" }));
    }

    // The second chunk comes about 500 ms after the first, and the look at the buffer about 800 ms
    // after that. A watchdog counting from the first chunk would have fired at 1000 ms, before the
    // look at about 1300 ms.
    void watchdogCountsFromTheLastData()
    {
        Fixture f;
        f.reassembler.setWatchdogInterval(1000);
        QElapsedTimer clock;
        clock.start();
        f.feed(Transport::Tcp, 3, "01;09;");
        QTest::qWait(500);
        f.feed(Transport::Tcp, 3, "1;0000");
        const qint64 secondChunk = clock.elapsed();
        QTest::qWait(800);
        // On a slow machine the wait can run past the interval, and the buffer may then be gone
        // rightly; the check is made only while the time has not run out.
        if (clock.elapsed() - secondChunk < 1000)
            QCOMPARE(f.reassembler.tcpState(3).buffer, QByteArray("01;09;1;0000"));
        QTRY_VERIFY_WITH_TIMEOUT(f.reassembler.tcpState(3).buffer.isEmpty(), 5000);
        QVERIFY(clock.elapsed() - secondChunk >= 1000);
    }

    // Serial data leaves the watchdog stopped, although a run started by TCP data clears the
    // serial buffers too.
    void serialDataDoesNotFeedTheWatchdog()
    {
        Fixture f;
        f.feed(Transport::Serial, 1, "01;1");
        QVERIFY(!f.reassembler.watchdogRunning());
    }

    void messageOpeningATransferHandsOnWhatFollows()
    {
        Fixture f;
        f.receiver.onMessage = [&f](const QString &message, int channel) {
            if (message == QLatin1String("01;41;"))
                f.reassembler.tcpState(channel).listReception = true;
        };
        const QByteArray record = digits(38);
        // The seven bytes of the message are taken off first, which leaves exactly the 38 of a
        // list record in the same chunk.
        f.feed(Transport::Tcp, 0, "01;41;\r" + record);
        QCOMPARE(f.receiver.calls, QStringList({ "message:0:01;41;", "lista:0:" + QString::fromLatin1(record) }));
    }

    // The seeds are fixed and printed, so a failing run can be repeated with the same bytes.
    void noiseNeverBreaksTheChannel_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("serial") << Transport::Serial << 20241214u;
        QTest::newRow("tcp") << Transport::Tcp << 1234u;
    }

    void noiseNeverBreaksTheChannel()
    {
        QFETCH(Transport, transport);
        QFETCH(quint32, seed);
        qInfo("noise seed %u", seed);
        Fixture f;
        QRandomGenerator random(seed);
        for (int i = 0; i < 64; ++i) {
            // Between 1 and 65536 bytes, since bounded() excludes its upper limit.
            QByteArray chunk(1 + random.bounded(64 * 1024), 0);
            // Fills whole 32-bit words only; up to three bytes at the end of the chunk stay zero.
            random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            f.feed(transport, 1, chunk);
        }
        // A long stretch with no message end at all is dropped, not kept for ever.
        f.feed(transport, 1, QByteArray(Reassembler::kMaxBufferedBytes + 1, 'x'));
        QVERIFY(f.state(transport, 1).buffer.isEmpty());
        // The leading carriage return closes off whatever may be left, so that the message starts
        // clean. Noise can contain message ends of its own, hence the look at the last message
        // only.
        f.feed(transport, 1, "\r01;19;\r");
        QCOMPARE(f.receiver.messages.last(), QStringLiteral("01;19;"));
    }
};

QTEST_GUILESS_MAIN(TestReassembly)
#include "tst_reassembly.moc"
