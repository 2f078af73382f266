// Reassembly without sockets: messages, bulk units by transport, fingerprint data, the
// acknowledgement wait, each channel's silence on the test's own clock, and noise.
#include "Clock.h"
#include "RecordingReceiver.h"
#include "link/Reassembler.h"
#include "link/TrafficLog.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using Chunks = QList<QByteArray>;
using Transport = Reassembler::Transport;

namespace {

// One simulated set of collaborators for a test. The order of the members matters: they are
// initialised from top to bottom, and the reassembler takes the receiver, the log and the clock,
// so those three must stay above it. Time moves only when a test advances the clock, so timeouts
// can be checked to the millisecond.
struct Fixture {
    RecordingReceiver receiver;
    TrafficLog log;
    // The messages test expects this exact moment in its log line, as "<[14/12/24 10:31:05 123] ".
    // Changing the start time means changing that expected text too.
    ManualClock clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5, 123)) };
    Reassembler reassembler { receiver, log, clock };
    QList<int> terminators;
    QStringList received;
    QStringList sent;

    // The lambdas keep a pointer to this fixture, so it has to stay where it was built; the tests
    // hold it as a local variable and never move it.
    Fixture()
    {
        // Only the channel number is recorded, nothing is sent. The end mark test reads this list
        // to see which channel was answered.
        reassembler.setTerminatorSender([this](int channel) { terminators.append(channel); });
        QObject::connect(&log, &TrafficLog::received, &log,
            [this](const QString &line) { received.append(line); });
        QObject::connect(&log, &TrafficLog::sent, &log, [this](const QString &line) { sent.append(line); });
    }

    const ReceiveState &state(Transport transport, int channel)
    {
        return reassembler.state(transport, channel);
    }

    // Sends a chunk to the entry point of its transport, so one test body can run the same bytes
    // over serial and over TCP. Each call stands for one arrival, which is why the way the rows
    // split their chunks matters.
    void feed(Transport transport, int channel, const QByteArray &chunk)
    {
        if (transport == Transport::Serial)
            reassembler.serialReceived(channel, chunk);
        else
            reassembler.tcpReceived(channel, chunk);
    }

    // Moves the clock on a second at a time, as the event loop would see it.
    void passSeconds(int seconds, const std::function<void()> &eachSecond = {})
    {
        // The clock moves before the callback runs, so data fed by the callback arrives at the end
        // of its second. After passSeconds(4, ...) a channel fed there was heard at 4000 ms
        // exactly, while one left alone has been silent for the full 4000 ms.
        for (int i = 0; i < seconds; ++i) {
            clock.advanceMs(1000);
            if (eachSecond)
                eachSecond();
        }
    }
};

// Makes a unit of a given length whose bytes count up from the first one and start over after ten.
// digits(12) is "012345678901", and digits(16, '5') runs from '5' to '>' and round again, so two
// units of the same length can be told apart.
QByteArray digits(int length, char first = '0')
{
    QByteArray unit;
    for (int i = 0; i < length; ++i)
        unit.append(static_cast<char>(first + i % 10));
    return unit;
}

// Turns the short name used in the data rows into a reception mode. A name that is not in the
// table gives Messages, so a new mode needs its entry here before a row can use it.
Reception receptionNamed(const QString &name)
{
    static const QHash<QString, Reception> names { { QStringLiteral("lista"), Reception::List },
        { QStringLiteral("coleta"), Reception::Collection },
        { QStringLiteral("sinaleiros"), Reception::Bells },
        { QStringLiteral("horarios"), Reception::TimeTables }, { QStringLiteral("sat"), Reception::Sat } };
    return names.value(name, Reception::Messages);
}

QByteArray fingerData()
{
    QByteArray data;
    // The cast keeps the low byte of i * 7, and since 7 is odd, every byte value turns up within
    // the first 256 bytes. The data therefore holds the bytes that mean something elsewhere: 0x06
    // at index 74, a carriage return at 75 (525 - 512 = 13) and 0xaa at 134. A finger read as
    // messages would be cut at them.
    for (int i = 0; i < Reassembler::kFingerprintBytes; ++i)
        data.append(static_cast<char>(i * 7));
    return data;
}

} // namespace

// Lets the transport be a column type for addColumn and QFETCH. The macro has to stand outside any
// namespace, hence its place after the unnamed one.
Q_DECLARE_METATYPE(Reassembler::Transport)

class TestReassembly : public QObject {
    Q_OBJECT

private slots:
    // Every row is made once for each transport, because message framing is expected to be the
    // same on both. "left" is what must still be in the channel's buffer after the last chunk.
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
            // A dollar is dropped when it is a chunk of its own. In the next row it shares a chunk
            // with a message and is passed on as part of the text.
            QTest::addRow("%s: a lone dollar is ignored", name)
                << t << Chunks { "$", "01;19;\r" } << QStringList { "01;19;" } << QByteArray();
            QTest::addRow("%s: a dollar inside stays for the dispatcher", name)
                << t << Chunks { "$01;19;\r" } << QStringList { "$01;19;" } << QByteArray();
            QTest::addRow("%s: the start of the next message waits", name)
                << t << Chunks { "01;19;\r02;0" } << QStringList { "01;19;" } << QByteArray("02;0");
            QTest::addRow("%s: empty chunks change nothing", name)
                << t << Chunks { "", "01;2", "", "4;\r" } << QStringList { "01;24;" } << QByteArray();
            // The byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1,
            // so this row fails if the text is decoded as Latin-1.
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
        // The texts are compared without their carriage return, which ends a message and is no
        // part of it.
        QCOMPARE(f.receiver.messages, dispatched);
        QCOMPARE(f.state(transport, 1).buffer, left);
        for (const QString &call : f.receiver.calls)
            QVERIFY(call.startsWith(QStringLiteral("message:1:")));
        // Each dispatched message is in the received pane with its time.
        QCOMPARE(f.received.size(), dispatched.size());
        // The count above also shows that neither a lone dollar nor an unfinished message reaches
        // the received pane; here the time in front of the text is checked as well.
        if (!dispatched.isEmpty())
            QCOMPARE(f.received.first(), QStringLiteral("<[14/12/24 10:31:05 123] ") + dispatched.first());
    }

    // A record is recognised by its length, which depends on both the mode and the transport. The
    // expected calls are written as mode, channel and data, and "logged" is the number of lines
    // the received pane gets, which is 0 for some records that are nevertheless delivered.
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
        // The buffer has to reach the record length exactly. With 38 expected, a chunk of 40 jumps
        // past it, and no record of 38 is cut from its front.
        QTest::newRow("list on TCP, 40 is never a record")
            << Transport::Tcp << "lista" << Chunks { digits(40) } << QStringList {} << 0;
        // The same 40 bytes are a whole record on serial. They come as 30 and 10, so the first
        // chunk has to wait for the second.
        QTest::newRow("list on serial, 40 is one record")
            << Transport::Serial << "lista" << Chunks { digits(30), digits(10) }
            << QStringList { "lista:2:" + QString::fromLatin1(digits(30) + digits(10)) } << 0;
        QTest::newRow("collection, 32 on serial")
            << Transport::Serial << "coleta" << Chunks { digits(32) } << QStringList { "coleta:2:" + QString::fromLatin1(digits(32)) } << 1;
        QTest::newRow("collection, 33 on serial is never a record")
            << Transport::Serial << "coleta" << Chunks { digits(33) } << QStringList {} << 0;
        QTest::newRow("bells, 8 on TCP") << Transport::Tcp << "sinaleiros" << Chunks { "0730", "0805" }
                                         << QStringList { "sinaleiros:5:07300805" } << 1;
        QTest::newRow("time tables on serial, 340")
            << Transport::Serial << "horarios" << Chunks { digits(300), digits(40) }
            << QStringList { "horarios:2:" + QString::fromLatin1(digits(300) + digits(40)) } << 1;
        QTest::newRow("time tables on TCP, 336") << Transport::Tcp << "horarios" << Chunks { digits(336) }
                                                 << QStringList { "horarios:5:" + QString::fromLatin1(digits(336)) } << 1;
        QTest::newRow("SAT on serial, 17") << Transport::Serial << "sat" << Chunks { digits(17) }
                                           << QStringList { "sat:2:" + QString::fromLatin1(digits(17)) } << 0;
        // The second record starts at '5' so that the two calls differ; a record delivered twice
        // would not pass for both.
        QTest::newRow("SAT on TCP, two records") << Transport::Tcp << "sat" << Chunks { digits(16), digits(16, '5') }
                                                 << QStringList { "sat:5:" + QString::fromLatin1(digits(16)), "sat:5:" + QString::fromLatin1(digits(16, '5')) } << 2;
        // The end mark works in the middle of an unfinished record: neither the 10 digits before
        // it nor the "0123" behind it is delivered. The literal is in two parts because a hex
        // escape takes in every hex digit that follows it, and "\xaa0123" would be one oversized
        // character.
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
        // These numbers also stand in the expected calls of the data rows, as in "lista:5:" and
        // "lista:2:", so both places have to change together.
        const int channel = transport == Transport::Serial ? 2 : 5;
        f.reassembler.startReception(transport, channel, receptionNamed(mode));
        for (const QByteArray &chunk : chunks)
            f.feed(transport, channel, chunk);
        QCOMPARE(f.receiver.calls, calls);
        QCOMPARE(f.received.size(), logged);
        // Bulk bytes must not come out a second time as messages.
        QVERIFY(f.receiver.messages.isEmpty());
    }

    void endMarkEndsOnlyItsChannel_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::newRow("serial") << Transport::Serial;
        QTest::newRow("tcp") << Transport::Tcp;
    }

    // Three channels are in a transfer at once, and the end mark comes on only one of them. The
    // others differ from it in number, in transport or in both, so state shared between channels
    // would show up here.
    void endMarkEndsOnlyItsChannel()
    {
        QFETCH(Transport, transport);
        Fixture f;
        const int channel = transport == Transport::Serial ? 1 : 3;
        f.reassembler.startReception(transport, channel, Reception::Sat);
        // Seven digits are less than a SAT record on either transport, so they are still in the
        // buffer when the end mark comes and have to be cleared with it.
        f.feed(transport, channel, digits(7));
        // Other terminals in the middle of their own transfers.
        f.reassembler.startReception(Transport::Tcp, 9, Reception::Collection);
        f.feed(Transport::Tcp, 9, "0123");
        f.reassembler.startReception(Transport::Serial, 2, Reception::List);
        f.feed(transport, channel, QByteArray("\xaa"));
        QCOMPARE(f.terminators, QList<int>({ channel }));
        QCOMPARE(f.state(transport, channel).reception, Reception::Messages);
        QVERIFY(f.state(transport, channel).buffer.isEmpty());
        QCOMPARE(f.state(Transport::Tcp, 9).reception, Reception::Collection);
        QCOMPARE(f.state(Transport::Tcp, 9).buffer, QByteArray("0123"));
        QCOMPARE(f.state(Transport::Serial, 2).reception, Reception::List);
        // The other collection goes on: its record is taken whole.
        f.feed(Transport::Tcp, 9, digits(28));
        // The 4 bytes from before the end mark and these 28 make the 32 of a collection record. It
        // comes out whole only if the other channel's end mark left both the buffer and the mode
        // alone.
        QCOMPARE(f.receiver.calls, QStringList({ "coleta:9:0123" + QString::fromLatin1(digits(28)) }));
        // Back to messages.
        f.feed(transport, channel, "01;19;\r");
        QCOMPARE(f.receiver.messages, QStringList({ "01;19;" }));
    }

    // The chunks are 100, 100, 100 and 89 bytes, 389 together, and nothing may be delivered at
    // 300. No terminal is named when the finger is expected, and the call reports 2, the channel,
    // as the terminal.
    void fingerprintOnSerialInFourChunks()
    {
        Fixture f;
        f.reassembler.expectFinger(Transport::Serial, 2, std::nullopt);
        const QByteArray data = fingerData();
        f.feed(Transport::Serial, 2, data.left(100));
        f.feed(Transport::Serial, 2, data.mid(100, 100));
        f.feed(Transport::Serial, 2, data.mid(200, 100));
        QVERIFY(f.receiver.calls.isEmpty());
        f.feed(Transport::Serial, 2, data.mid(300));
        QCOMPARE(f.receiver.calls, QStringList({ "verifica:2:2:389" }));
        QCOMPARE(f.receiver.lastImage.left(389), data);
        // The image handed on is longer than the data: five bytes of 0xff follow the 389, which
        // makes 394.
        QCOMPARE(f.receiver.lastImage.mid(389), QByteArray(5, '\xff'));
        QCOMPARE(f.state(Transport::Serial, 2).reception, Reception::Messages);
        QVERIFY(f.state(Transport::Serial, 2).buffer.isEmpty());
        f.feed(Transport::Serial, 2, "01;10;\r");
        QCOMPARE(f.receiver.messages, QStringList({ "01;10;" }));
    }

    void fingerprintTakesExactlyItsBytes_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<int>("split");
        QTest::newRow("serial, all in one chunk") << Transport::Serial << 0;
        QTest::newRow("tcp, all in one chunk") << Transport::Tcp << 0;
        QTest::newRow("serial, the end and the message together") << Transport::Serial << 300;
        QTest::newRow("tcp, the end and the message together") << Transport::Tcp << 300;
    }

    // The finger has to end after its 389 bytes even when more follow in the same chunk. With a
    // split of 300, the last chunk holds the remaining 89 bytes and a message; with 0, everything
    // comes at once.
    void fingerprintTakesExactlyItsBytes()
    {
        QFETCH(Transport, transport);
        QFETCH(int, split);
        Fixture f;
        f.reassembler.expectFinger(transport, 1, 7);
        const QByteArray data = fingerData();
        if (split > 0)
            f.feed(transport, 1, data.left(split));
        // The terminal's next message arrives in the same chunk as the last bytes of the finger.
        f.feed(transport, 1, data.mid(split) + "07;21;\r");
        // Both transports are told to expect terminal 7, but on serial the call carries the
        // channel number, 1. On TCP it carries the terminal that was given.
        const int terminal = transport == Transport::Serial ? 1 : 7;
        // The order counts: the finger is delivered first, then the message behind it. A byte
        // taken too many or too few would damage "07;21;".
        QCOMPARE(f.receiver.calls,
            QStringList({ QStringLiteral("verifica:%1:1:389").arg(terminal), "message:1:07;21;" }));
        QCOMPARE(f.receiver.lastImage.left(389), data);
    }

    // The handler calls expectFinger while the reassembler is still working through the chunk that
    // held the announcement. The new mode has to apply at once to the 200 bytes behind it; the
    // next chunk brings the other 189.
    void fingerprintOnTcpFollowsItsAnnouncement()
    {
        Fixture f;
        // The dispatcher switches to raw collection on the announcement; the data may
        // follow in the same chunk.
        f.receiver.onMessage = [&f](const QString &message, int channel) {
            if (message.startsWith(QStringLiteral("07;15;")))
                f.reassembler.expectFinger(Transport::Tcp, channel, 7);
        };
        // If the mode changed only with the next chunk, each of these bytes would end an empty
        // message.
        QByteArray data(389, '\x0d'); // carriage returns are data here, not message ends
        f.feed(Transport::Tcp, 4, "07;15;\r" + data.left(200));
        f.feed(Transport::Tcp, 4, data.mid(200));
        QCOMPARE(f.receiver.calls, QStringList({ "message:4:07;15;", "verifica:7:4:389" }));
        QCOMPARE(f.received.size(), 2); // the message, then the raw block
    }

    // The enrolment waits on channel 0 while a finger comes in on channel 1. The pending request
    // must be matched by channel, otherwise channel 1's finger would be stored under the number
    // given for channel 0.
    void enrolmentBelongsToItsChannel()
    {
        Fixture f;
        f.reassembler.expectEnrolment(Transport::Tcp, 0, QStringLiteral("0000000000000042"));
        // Another terminal's finger while the operator waits for the first one's: an access.
        f.reassembler.expectFinger(Transport::Tcp, 1, 8);
        f.feed(Transport::Tcp, 1, fingerData());
        f.reassembler.expectFinger(Transport::Tcp, 0, 7);
        f.feed(Transport::Tcp, 0, fingerData());
        // The stored finger is reported with a length of 778, twice the 389 bytes that were fed,
        // while a finger that is only verified keeps 389.
        QCOMPARE(f.receiver.calls,
            QStringList({ "verifica:8:1:389", "grava:0:0000000000000042:778" }));
        QVERIFY(!f.state(Transport::Tcp, 0).enrolmentPending());
        // Taken once: the next finger of the same terminal is an access again.
        f.reassembler.expectFinger(Transport::Tcp, 0, 7);
        f.feed(Transport::Tcp, 0, fingerData());
        QCOMPARE(f.receiver.calls.last(), QStringLiteral("verifica:7:0:389"));
    }

    // The bound is 30 seconds from the request: 29 seconds and 999 ms make 29999 ms without a
    // signal, and one more millisecond brings it. The messages fed every second must not start the
    // count again.
    void enrolmentLapsesAfterItsBound()
    {
        Fixture f;
        QSignalSpy lapsed(&f.reassembler, &Reassembler::enrolmentLapsed);
        f.reassembler.expectEnrolment(Transport::Tcp, 2, QStringLiteral("0000000000000042"));
        // The terminal talks meanwhile; its silence has nothing to do with the person's finger.
        f.passSeconds(29, [&] { f.feed(Transport::Tcp, 2, "01;19;\r"); });
        f.clock.advanceMs(999);
        QVERIFY(lapsed.isEmpty());
        f.clock.advanceMs(1);
        QCOMPARE(lapsed.size(), 1);
        QCOMPARE(lapsed[0][0].toInt(), 2);
        QCOMPARE(lapsed[0][1].toString(), QStringLiteral("0000000000000042"));
        // The finger that comes later is an access.
        f.reassembler.expectFinger(Transport::Tcp, 2, 7);
        f.feed(Transport::Tcp, 2, fingerData());
        QCOMPARE(f.receiver.calls.last(), QStringLiteral("verifica:7:2:389"));
        // The lapse is reported once. Another minute on the clock adds no second signal.
        f.clock.advanceMs(60000);
        QCOMPARE(lapsed.size(), 1);
    }

    // Follows the two flags of one channel. The 0x06 byte leaves it acknowledged and not failed; a
    // message in its place turns both round.
    void awaitingAcknowledgement()
    {
        Fixture f;
        QSignalSpy changes(&f.reassembler, &Reassembler::indicationsChanged);
        f.reassembler.awaitAcknowledgements(Transport::Tcp, 2, true);
        f.feed(Transport::Tcp, 2, QByteArray(1, '\x06'));
        QVERIFY(f.reassembler.indications(Transport::Tcp, 2).acknowledged);
        QVERIFY(!f.reassembler.indications(Transport::Tcp, 2).failed);
        // Another terminal's bytes, an acknowledgement among them, are that terminal's business.
        f.feed(Transport::Tcp, 3, "01;19;\r");
        f.feed(Transport::Tcp, 3, QByteArray(1, '\x06'));
        // Channel 3 was never told to wait, so the same byte sets nothing there.
        QVERIFY(!f.reassembler.indications(Transport::Tcp, 3).acknowledged);
        QVERIFY(f.reassembler.indications(Transport::Tcp, 2).acknowledged);
        // A message while we wait for an acknowledgement is a refusal, not a message.
        f.feed(Transport::Tcp, 2, "01;19;\r");
        QVERIFY(!f.reassembler.indications(Transport::Tcp, 2).acknowledged);
        QVERIFY(f.reassembler.indications(Transport::Tcp, 2).failed);
        QCOMPARE(f.receiver.messages, QStringList({ "01;19;" })); // terminal 3's only
        QVERIFY(f.state(Transport::Tcp, 2).buffer.isEmpty());
        // At least one change for the acknowledgement and one for the refusal. The exact number is
        // left open, so an extra notification does not fail the test.
        QVERIFY(changes.size() >= 2);
    }

    void lateAcknowledgementIsNoPartOfAMessage_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<Chunks>("chunks");
        for (Transport t : { Transport::Serial, Transport::Tcp }) {
            const char *name = t == Transport::Serial ? "serial" : "tcp";
            QTest::addRow("%s: alone, then the message", name) << t << Chunks { "\x06", "01;09;1;x\r" };
            // The literal is split after \x06 because the digits of "01" would otherwise be read
            // as part of the hex escape.
            QTest::addRow("%s: in front of the message", name) << t << Chunks { "\x06" "01;09;1;x\r" };
            QTest::addRow("%s: two in front of the message", name) << t << Chunks { "\x06\x06" "01;09;1;x\r" };
        }
    }

    // No one is waiting for an acknowledgement here, so the 0x06 bytes have to be taken off the
    // front, however many there are. Left in place, they would become the first characters of the
    // message.
    void lateAcknowledgementIsNoPartOfAMessage()
    {
        QFETCH(Transport, transport);
        QFETCH(Chunks, chunks);
        Fixture f;
        for (const QByteArray &chunk : chunks)
            f.feed(transport, 1, chunk);
        QCOMPARE(f.receiver.messages, QStringList({ "01;09;1;x" }));
        QVERIFY(f.state(transport, 1).buffer.isEmpty());
        // The traffic log still shows it came.
        QVERIFY(f.received.first().startsWith(Reassembler::kLateAckPrefix));
    }

    void silenceEndsOnlyThatChannel_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<QString>("logged");
        QTest::newRow("serial") << Transport::Serial
                                << "Erro: Terminal 1 sem dados há 5 s: recepção da lista interrompida.";
        QTest::newRow("tcp") << Transport::Tcp << "Erro: canal 1 sem dados há 5 s: recepção da lista interrompida.";
    }

    // A transfer ends when its own channel has been silent for 5000 ms: 4 seconds and 999 ms leave
    // the list reception as it was, and the next millisecond ends it. Data on other channels must
    // not put that off.
    void silenceEndsOnlyThatChannel()
    {
        QFETCH(Transport, transport);
        QFETCH(QString, logged);
        Fixture f;
        QSignalSpy dropped(&f.reassembler, &Reassembler::transferDropped);
        f.reassembler.startReception(transport, 1, Reception::List);
        f.feed(transport, 1, digits(20));
        // Another terminal keeps talking, and a third is in the middle of its collection.
        f.reassembler.startReception(Transport::Tcp, 6, Reception::Collection);
        int talked = 0;
        f.passSeconds(4, [&] {
            f.feed(Transport::Tcp, 5, "05;19;\r");
            f.feed(Transport::Tcp, 6, digits(32));
            ++talked;
        });
        QCOMPARE(f.state(transport, 1).reception, Reception::List);
        f.clock.advanceMs(999);
        QCOMPARE(f.state(transport, 1).reception, Reception::List);
        QVERIFY(f.sent.isEmpty());
        f.clock.advanceMs(1);
        QCOMPARE(f.state(transport, 1).reception, Reception::Messages);
        QVERIFY(f.state(transport, 1).buffer.isEmpty());
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped[0][0].toInt(), 1);
        QCOMPARE(f.sent, QStringList({ logged }));
        // Channel 6 was last fed at 4000 ms, so it has been quiet for only 1000 ms when channel 1
        // is ended.
        QCOMPARE(f.state(Transport::Tcp, 6).reception, Reception::Collection);
        QCOMPARE(f.receiver.messages.size(), talked);
        // The channel reads messages again.
        f.feed(transport, 1, "01;19;\r");
        QCOMPARE(f.receiver.messages.last(), QStringLiteral("01;19;"));
    }

    // The count starts again with each chunk. The second one comes at 4000 ms and the buffer is
    // still whole at 8999 ms, 4999 after it; a count from the first chunk would have dropped it at
    // 5000.
    void silenceCountsFromTheLastData()
    {
        Fixture f;
        f.feed(Transport::Tcp, 3, "01;09;");
        f.clock.advanceMs(4000);
        f.feed(Transport::Tcp, 3, "1;0000");
        f.clock.advanceMs(4999);
        QCOMPARE(f.state(Transport::Tcp, 3).buffer, QByteArray("01;09;1;0000"));
        f.clock.advanceMs(1);
        QVERIFY(f.state(Transport::Tcp, 3).buffer.isEmpty());
        QCOMPARE(f.sent, QStringList({ "Erro: canal 3 sem dados há 5 s: mensagem incompleta descartada." }));
    }

    // Both sends start at the same moment, after a minute without any traffic. Channel 4
    // acknowledges every second, channel 2 never does, and 5000 ms after the start only channel 2
    // has failed.
    void silenceFailsOnlyThatChannelsSend()
    {
        Fixture f;
        // A channel that has been quiet for a minute is waited on from the moment its send starts.
        f.clock.advanceMs(60000);
        f.reassembler.awaitAcknowledgements(Transport::Tcp, 2, true);
        f.reassembler.awaitAcknowledgements(Transport::Tcp, 4, true);
        f.passSeconds(4, [&] { f.feed(Transport::Tcp, 4, QByteArray(1, '\x06')); });
        QCOMPARE(f.reassembler.indications(Transport::Tcp, 2).failed, false);
        f.clock.advanceMs(1000);
        QCOMPARE(f.reassembler.indications(Transport::Tcp, 2).failed, true);
        // Silence sets the failure but leaves this flag up, although the channel never sent an
        // acknowledgement in this test. A refusal is different: it clears the flag.
        QCOMPARE(f.reassembler.indications(Transport::Tcp, 2).acknowledged, true);
        QCOMPARE(f.reassembler.indications(Transport::Tcp, 4).failed, false);
        QCOMPARE(f.sent, QStringList({ "Erro: canal 2 sem dados há 5 s: envio sem confirmação do terminal." }));
    }

    // A complete message leaves nothing in the buffer, and no transfer or send is open, so an idle
    // channel has nothing to time out and writes no error line.
    void nothingOwedNothingBounded()
    {
        Fixture f;
        f.feed(Transport::Tcp, 3, "01;19;\r");
        f.feed(Transport::Serial, 1, "01;19;\r");
        f.clock.advanceMs(60000);
        QVERIFY(f.sent.isEmpty());
    }

    // As with the announced finger, the mode changes from within the message handler. The 38 bytes
    // behind the message are exactly one list record on TCP and must be read as such, not as the
    // start of another message.
    void messageOpeningATransferHandsOnWhatFollows()
    {
        Fixture f;
        f.receiver.onMessage = [&f](const QString &message, int channel) {
            if (message == QLatin1String("01;41;"))
                f.reassembler.startReception(Transport::Tcp, channel, Reception::List);
        };
        const QByteArray record = digits(38);
        f.feed(Transport::Tcp, 0, "01;41;\r" + record);
        QCOMPARE(f.receiver.calls, QStringList({ "message:0:01;41;", "lista:0:" + QString::fromLatin1(record) }));
    }

    // A message that grows beyond the bound: what is fed, and the messages handled after it.
    // Whatever the pieces, the channel holds no more than the bound, says so once, and reads
    // the next message.
    void longMessagesAreDroppedAndTheChannelGoesOn_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<QStringList>("dispatched");
        QTest::addColumn<int>("dropped"); // traffic-log lines that say a message was dropped

        constexpr int kMax = Reassembler::kMaxBufferedBytes;
        const QByteArray piece(64 * 1024, 'x');
        Chunks inPieces;
        // Goes well past the bound, so that pieces also arrive while the message is already being
        // dropped. With a bound of 1048576 this makes 20 pieces of 65536 bytes.
        for (int sent = 0; sent <= kMax + 3 * piece.size(); sent += piece.size())
            inPieces << piece;
        for (Transport t : { Transport::Serial, Transport::Tcp }) {
            const char *name = t == Transport::Serial ? "serial" : "tcp";
            QTest::addRow("%s: no end, in pieces, then its end and a message", name)
                << t << (inPieces + Chunks { "yyy\r01;19;\r" }) << QStringList { "01;19;" } << 1;
            // The first chunk stays 10 bytes under the bound and the second brings 20 before the
            // carriage return. The long message is dropped, but the rest of that same chunk still
            // has to be read.
            QTest::addRow("%s: its end in the piece that crosses the bound", name)
                << t << Chunks { QByteArray(kMax - 10, 'x'), QByteArray(20, 'x') + "\r01;19;\r" }
                << QStringList { "01;19;" } << 1;
            QTest::addRow("%s: a long message and a short one in one piece", name)
                << t << Chunks { QByteArray(kMax + 1, 'x') + "\r01;19;\r" } << QStringList { "01;19;" } << 1;
            QTest::addRow("%s: a long rest after a message", name)
                << t << Chunks { "01;19;\r" + QByteArray(kMax + 1, 'x'), "z\r01;21;\r" }
                << QStringList { "01;19;", "01;21;" } << 1;
            // The lone carriage return ends the first dropped message, so the second long one is a
            // new message and gets its own line.
            QTest::addRow("%s: two long messages, two lines", name)
                << t << Chunks { QByteArray(kMax + 1, 'x'), "\r", QByteArray(kMax + 1, 'x'), "\r01;19;\r" }
                << QStringList { "01;19;" } << 2;
            // The six characters of "01;13;" and kMax - 6 zeros fill the bound exactly, and the
            // carriage return comes on its own. The bound is the largest length allowed, and only
            // one byte more is too long.
            QTest::addRow("%s: exactly the bound is a message", name)
                << t << Chunks { "01;13;" + QByteArray(kMax - 6, '0'), "\r" }
                << QStringList { "01;13;" + QString(kMax - 6, u'0') } << 0;
        }
    }

    void longMessagesAreDroppedAndTheChannelGoesOn()
    {
        QFETCH(Transport, transport);
        QFETCH(Chunks, chunks);
        QFETCH(QStringList, dispatched);
        QFETCH(int, dropped);
        Fixture f;
        // QtTest fails a test when a message it was told to ignore never comes, so this also
        // demands one warning for every message expected to be dropped.
        for (int i = 0; i < dropped; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("dropping a message")));
        for (const QByteArray &chunk : chunks) {
            f.feed(transport, 1, chunk);
            // Checked after each chunk and not only at the end, since a buffer that grew too large
            // and was emptied later would otherwise go unnoticed.
            QVERIFY(f.state(transport, 1).buffer.size() <= Reassembler::kMaxBufferedBytes);
        }
        QCOMPARE(f.receiver.messages, dispatched);
        const QString line = (transport == Transport::Tcp ? QStringLiteral("Erro: canal 1")
                                                          : QStringLiteral("Erro: Terminal 1"))
            + QStringLiteral(" enviou uma mensagem de mais de 1 MiB: descartada.");
        QCOMPARE(f.sent.count(line), dropped);
        // Together with the count above, this shows that the sent pane holds these lines and no
        // others.
        QCOMPARE(f.sent.size(), dropped);
        QVERIFY(!f.state(transport, 1).droppingMessage);
        // Another channel never noticed.
        f.feed(transport, 2, "02;19;\r");
        QCOMPARE(f.receiver.messages.last(), QStringLiteral("02;19;"));
    }

    // A dropped message whose end never comes must not hold the channel for ever: the silence has
    // to clear the dropping state. Otherwise the next message would be swallowed up to its
    // carriage return as the tail of the long one.
    void silenceEndsADroppedMessageQuietly()
    {
        Fixture f;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("dropping a message")));
        f.feed(Transport::Tcp, 1, QByteArray(Reassembler::kMaxBufferedBytes + 1, 'x'));
        QVERIFY(f.state(Transport::Tcp, 1).droppingMessage);
        // Advances in whole seconds, so the watchdog time has to be a multiple of 1000 ms for this
        // to reach it.
        f.passSeconds(Reassembler::kWatchdogMs / 1000);
        QVERIFY(!f.state(Transport::Tcp, 1).droppingMessage);
        // The dropped message was told once; its silence adds no second line.
        QCOMPARE(f.sent.size(), 1);
        // After the silence the terminal's next message is its own, not the end of the long one.
        f.feed(Transport::Tcp, 1, "01;19;\r");
        QCOMPARE(f.receiver.messages, QStringList { "01;19;" });
    }

    // The seeds are fixed, so each run feeds the same noise and a failure can be repeated.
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
            // bounded() leaves out its upper limit, so a chunk has between 1 and 65536 bytes and
            // is never empty.
            QByteArray chunk(1 + random.bounded(64 * 1024), 0);
            // Only whole groups of four bytes are filled, which keeps the write inside the chunk.
            // A chunk of 10 bytes gets 8 random ones and keeps two zeros at its end.
            random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            f.feed(transport, 1, chunk);
        }
        // A long stretch with no message end at all is dropped, not kept for ever.
        f.feed(transport, 1, QByteArray(Reassembler::kMaxBufferedBytes + 1, 'x'));
        QVERIFY(f.state(transport, 1).buffer.isEmpty());
        // The first carriage return ends the message that was being dropped; only what follows it
        // is read as a new one.
        f.feed(transport, 1, "\r01;19;\r");
        // Only the last message is compared, because the noise contains carriage returns of its
        // own and may have produced messages before.
        QCOMPARE(f.receiver.messages.last(), QStringLiteral("01;19;"));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReassembly)
#include "tst_reassembly.moc"
