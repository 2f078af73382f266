// The terminal simulator against a plain TCP server standing in for the console (and a
// pseudo-terminal for the serial line): what it answers, byte for byte, in each failure mode,
// how it streams units, the messages of its access flows and the fingerprint exchange, how it
// reads the console's packets, how it plays scripts, and its command-line program.
#include "Clock.h"
#include "FailureMode.h"
#include "SimulatedTerminal.h"
#include "TerminalScript.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <functional>
#include <memory>

// One call of the terminal's API, for tables that compare it with its script line.
using TerminalAction = std::function<bool(SimulatedTerminal &)>;

// Test tables store their cells by meta type, so the types used as table columns are declared
// here. The macro has to stand at global scope, which is why these lines come before the anonymous
// namespace.
Q_DECLARE_METATYPE(FailureMode)
Q_DECLARE_METATYPE(TerminalAction)
Q_DECLARE_METATYPE(SimulatedTerminal::FingerprintChecksum)

namespace
{

// The ceiling for a wait, not a delay: the condition waits return as soon as they hold, so a long
// value costs time just when something fails. Where a test must not run into a limit of the
// terminal's own, it sets that limit to a multiple of this, such as 10 * kWaitMs.
constexpr int kWaitMs = 5000;
// The protocol's single bytes as arrays, so that they can be appended to an expected byte string
// and compared with a received line. They travel bare, with no carriage return after them.
const QByteArray kAck(1, SimulatedTerminal::kAck);
const QByteArray kNak(1, SimulatedTerminal::kNak);
const QByteArray kTerminator(1, SimulatedTerminal::kTerminator);

// The console's side of one or more terminal connections, on the loopback only.
class FakeConsole
{
public:
    // The backlog has to be set before listen(), which is why it is done in the constructor.
    FakeConsole() { m_server.setListenBacklogSize(512); }

    // Port 0 lets the system choose a free port, which port() then reports. The test of a late
    // console passes a fixed port instead, because its terminal is already trying that one.
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }

    // Waits for the next terminal to connect.
    QTcpSocket *accept()
    {
        // qWaitFor runs the event loop, so a terminal living in this same thread can get on with
        // its connection meanwhile. On a time-out the caller gets a null pointer, which the tests
        // turn into a failure with QVERIFY.
        if (!QTest::qWaitFor([this] { return m_server.hasPendingConnections(); }, kWaitMs))
            return nullptr;
        // The server is the parent of the sockets it hands out and deletes them with itself;
        // m_peers merely refers to them.
        QTcpSocket *peer = m_server.nextPendingConnection();
        // The index is taken before the append, so it is this peer's place in both lists: 0 for
        // the first connection, 1 for the next one or for a terminal that came back. Entries are
        // not removed, so an index stays right for the console's whole life.
        const int index = int(m_peers.size());
        m_peers.append(peer);
        m_in.append(QByteArray());
        // The handler holds the index and not a reference to the buffer, since a later accept()
        // appends to m_in and may move its elements.
        QObject::connect(peer, &QTcpSocket::readyRead, peer,
            [this, peer, index] { m_in[index] += peer->readAll(); });
        return peer;
    }

    void send(const QByteArray &bytes, int peer = 0)
    {
        m_peers.at(peer)->write(bytes);
        // Flushing hands the bytes to the system now instead of at the next turn of the event
        // loop. The test that sends a line in two pieces needs them to leave one by one.
        m_peers.at(peer)->flush();
    }

    // The closed socket stays in the list, so the terminal's next connection gets a new index and
    // an empty buffer instead of taking over this one.
    void drop(int peer) { m_peers.at(peer)->close(); }

    // What this connection has received so far.
    QByteArray in(int peer = 0) const { return m_in.value(peer); }

    bool waitForIn(const QByteArray &expected, int peer = 0)
    {
        // Waits by length and then compares the whole buffer. The expected bytes are therefore
        // everything since the connection began, not the latest answer: after "05;19;\r" a
        // following "end\r" is awaited as "05;19;\rend\r". Wrong bytes of sufficient length fail
        // at once, and so do surplus bytes that have already arrived.
        return QTest::qWaitFor([&] { return m_in.value(peer).size() >= expected.size(); }, kWaitMs)
            && m_in.value(peer) == expected;
    }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_peers;
    QList<QByteArray> m_in;
};

// A terminal connected to a fresh fake console.
struct Link {
    // Members are destroyed in reverse order, so the terminal goes first, while the console it is
    // connected to still exists.
    FakeConsole console;
    SimulatedTerminal terminal;

    // Tests that pass no number get 05, which is why so many expected answers below begin with
    // "05;".
    explicit Link(const QString &number = QStringLiteral("05"))
        : terminal(number)
    {
    }

    bool open()
    {
        // The console listens before the terminal tries, so that the first attempt can succeed and
        // no retry pause slows the test.
        if (!console.listen())
            return false;
        terminal.connectTcp(QStringLiteral("127.0.0.1"), console.port(), kWaitMs);
        // Both ends are awaited, because the server may have the connection before the terminal
        // has handled its own connected event. A test that sent something in between could be
        // refused as unconnected.
        return console.accept()
            && QTest::qWaitFor([this] { return terminal.isConnected(); }, kWaitMs);
    }

    // Sends a line and waits until the terminal has taken it in.
    bool sendLine(const QByteArray &line)
    {
        // The number of recorded lines is the sign that this one has arrived, so it is read before
        // sending. Callers look at sentBytes() as soon as this returns; they thus also count on
        // the terminal answering a line in the same step in which it records it.
        const qsizetype before = terminal.receivedLines().size();
        console.send(line + '\r');
        return QTest::qWaitFor([&] { return terminal.receivedLines().size() > before; }, kWaitMs);
    }
};

QByteArray row(int length, int i)
{
    // Pads on the left, so row(8, 2) is "00000002". Rows of one transfer differ in their last
    // digits, which shows a lost or swapped row. A number with more digits than the length would
    // not be cut.
    return QByteArray::number(i).rightJustified(length, '0');
}

// The console's test of a fingerprint block, done here on its own: the template bytes summed
// as unsigned values against the four little-endian bytes that follow them.
quint32 templateSum(const QByteArray &block)
{
    quint32 sum = 0;
    // Plain char may be signed, and 0xFF would then count as -1. The conversion to quint8 makes it
    // 255, as the checksum needs. The largest sum, 384 * 255 = 97920, fits the 32 bits easily.
    for (qsizetype i = 0; i < SimulatedTerminal::kTemplateSize; ++i)
        sum += quint8(block.at(i));
    return sum;
}

quint32 storedChecksum(const QByteArray &block)
{
    // Reads the four bytes at offsets 384 to 387 without a size check, so the block must hold at
    // least 388 bytes. Lowest byte first, BC C1 00 00 gives 0xC1BC, which is 49596.
    return qFromLittleEndian<quint32>(block.constData() + SimulatedTerminal::kTemplateSize);
}

// Saturday 14 December 2024, 10:31:05: the moment of the access request in the protocol's
// own example.
QDateTime exampleMoment()
{
    // Fixed parts instead of the system clock make the badge messages predictable: this moment has
    // to come out as 14;12;24;10;31;05.
    return QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5));
}

using Checksum = SimulatedTerminal::FingerprintChecksum;

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot whose name ends in _data fills
// the table for its namesake, which then runs once per row. The class has no members, so the tests
// don't depend on their order. Terminal and fake console mostly share this thread and move while a
// wait runs the event loop; the last tests start the command-line program as a separate process.
class TestTerminalSim : public QObject
{
    Q_OBJECT

private slots:
    void connectsOnceTheConsoleListensLate()
    {
        // A port that nobody listens on yet.
        quint16 port = 0;
        {
            // Binding to port 0 finds a free port, and the end of this block releases it.
            // Connections to it are then refused until the console below listens there.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        SimulatedTerminal terminal(QStringLiteral("01"));
        QSignalSpy connected(&terminal, &SimulatedTerminal::connected);
        QElapsedTimer clock;
        clock.start();
        // The limit of 20 seconds is well beyond the 5 seconds allowed for the three attempts, so
        // the terminal is still trying when the console finally appears.
        terminal.connectTcp(QStringLiteral("127.0.0.1"), port, 4 * kWaitMs);
        QVERIFY(QTest::qWaitFor([&] { return terminal.connectAttempts() >= 3; }, kWaitMs));
        // Three attempts are two retry pauses apart at least (timers may fire 5% early).
        QVERIFY2(clock.elapsed() >= 2 * SimulatedTerminal::kRetryMs * 9 / 10,
            qPrintable(QString::number(clock.elapsed())));
        // Attempts alone must not count as a connection, neither in the state nor in the signal.
        QVERIFY(!terminal.isConnected());
        QCOMPARE(connected.count(), 0);

        FakeConsole console;
        // The same port number the terminal has been trying, so that its next attempt succeeds
        // without another call to connectTcp().
        QVERIFY(console.listen(port));
        QVERIFY(console.accept());
        // The server's side can be ready before the terminal has emitted its signal, hence a check
        // that retries instead of a plain comparison.
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kWaitMs);
        QVERIFY(terminal.isConnected());
    }

    void givesUpWhenNoConsoleListens()
    {
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        SimulatedTerminal terminal;
        QSignalSpy gaveUp(&terminal, &SimulatedTerminal::gaveUp);
        QSignalSpy attempts(&terminal, &SimulatedTerminal::connectAttempted);
        // A limit of three retry pauses leaves room for at least two attempts, so the test sees
        // the terminal retry before it gives up.
        terminal.connectTcp(QStringLiteral("127.0.0.1"), port, 3 * SimulatedTerminal::kRetryMs);
        QVERIFY(gaveUp.wait(kWaitMs));
        QVERIFY(attempts.count() >= 2);
        // The count is frozen here because the next step waits for the absence of a signal: wait()
        // returns false when nothing comes for three more retry pauses, and the number of attempts
        // must then still be this one.
        const qsizetype tried = attempts.count();
        // Having given up, it stays quiet.
        QVERIFY(!attempts.wait(3 * SimulatedTerminal::kRetryMs));
        QCOMPARE(attempts.count(), tried);
        QCOMPARE(gaveUp.count(), 1);
        // Giving up leaves a text saying why, which is what a caller has to show.
        QVERIFY(!terminal.errorString().isEmpty());
    }

    void reconnectsAfterTheConsoleCloses()
    {
        Link link;
        QVERIFY(link.open());
        // The spies are made after open(), so they miss the first connection; a count of 1 further
        // down means the reconnection.
        QSignalSpy disconnected(&link.terminal, &SimulatedTerminal::disconnected);
        QSignalSpy connected(&link.terminal, &SimulatedTerminal::connected);
        // Five rows are announced and none is sent, so the transfer is still open when the
        // connection drops. Were that state kept, the first command on the new connection could be
        // taken for part of the old transfer.
        QVERIFY(link.sendLine("01;40;00005;"));
        QVERIFY(link.terminal.isReceivingRows());

        // The console stops: the terminal forgets the transfer and comes back.
        link.console.drop(0);
        QVERIFY(disconnected.wait(kWaitMs));
        QVERIFY(!link.terminal.isReceivingRows());
        QVERIFY(link.console.accept());
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kWaitMs);
        // The second connection is peer 1 with a buffer of its own, so the answer is compared
        // without anything from the first connection.
        link.console.send("01;19;\r", 1);
        QVERIFY(link.console.waitForIn("05;19;\r", 1));
    }

    void wakeUpAndDateTimeAreRecorded()
    {
        Link link;
        QVERIFY(link.open());
        QSignalSpy woke(&link.terminal, &SimulatedTerminal::wokeUp);
        QSignalSpy dated(&link.terminal, &SimulatedTerminal::dateTimeSet);
        // The wake-up is a single byte with no carriage return. The terminal has to act on it at
        // once, for no line end will follow.
        link.console.send("$");
        QVERIFY(woke.wait(kWaitMs));
        // The two readings enclose the arrival of the message. lastDateTimeAt() must lie between
        // them, so it is the moment of reception and not the moment in 2024 that the message
        // names.
        const QDateTime before = QDateTime::currentDateTime();
        link.console.send("01;01;14;12;24;10;31;05;07;\r");
        QVERIFY(dated.wait(kWaitMs));
        const QDateTime after = QDateTime::currentDateTime();

        QCOMPARE(link.terminal.wakeUps(), 1);
        // The fields are kept as the text that came, leading zeros included: "05" and "07", not 5
        // and 7.
        const QStringList fields { "14", "12", "24", "10", "31", "05", "07" };
        QCOMPARE(link.terminal.lastDateTimeFields(), fields);
        // The signal carries the same list as its first argument, so a listener need not ask the
        // terminal for it.
        QCOMPARE(dated.at(0).at(0).toStringList(), fields);
        QVERIFY(link.terminal.lastDateTimeAt() >= before);
        QVERIFY(link.terminal.lastDateTimeAt() <= after);
        QCOMPARE(link.terminal.receivedLines(),
            QList<QByteArray>({ "$", "01;01;14;12;24;10;31;05;07;" }));
        // Neither asks for an answer.
        QCOMPARE(link.terminal.sentBytes(), QByteArray());

        // Every field but the year differs from the first message, which shows that a new message
        // replaces the old fields instead of adding to them.
        link.console.send("01;01;15;03;24;14;05;09;06;\r");
        QVERIFY(dated.wait(kWaitMs));
        QCOMPARE(link.terminal.lastDateTimeFields(),
            QStringList({ "15", "03", "24", "14", "05", "09", "06" }));
    }

    void answersTheCommunicationTest_data()
    {
        QTest::addColumn<QString>("number");
        // The pieces in which the console writes its bytes; several entries mean one line cut in
        // the middle.
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QByteArray>("reply");

        // The answer bears the terminal's own number: a terminal 05 that is asked with "01;19;"
        // replies "05;19;".
        QTest::newRow("own number, not the console's")
            << "05" << QByteArrayList { "01;19;\r" } << QByteArray("05;19;\r");
        QTest::newRow("same number")
            << "01" << QByteArrayList { "01;19;\r" } << QByteArray("01;19;\r");
        // The separator after the code may be missing in the question, but the answer has it. The
        // number's width is taken as given, so 123 is not cut to two digits.
        QTest::newRow("three-digit number, no final separator")
            << "123" << QByteArrayList { "07;19\r" } << QByteArray("123;19;\r");
        // The wake-up byte is taken off before the line is read. It is not announced as a line of
        // its own either: the test expects a single lineReceived for this row.
        QTest::newRow("wake-up byte in front")
            << "02" << QByteArrayList { "$01;19;\r" } << QByteArray("02;19;\r");
        QTest::newRow("split over two chunks")
            << "03" << QByteArrayList { "01;1", "9;\r" } << QByteArray("03;19;\r");
        // The code is compared as a whole field. A match on its beginning alone would take 190 for
        // 19 and answer.
        QTest::newRow("another code is not answered")
            << "04" << QByteArrayList { "01;190;\r" } << QByteArray();
        QTest::newRow("a release is not answered")
            << "04" << QByteArrayList { "01;02;E;05;     Acesso     ;    Liberado    ;\r" }
            << QByteArray();
    }
    void answersTheCommunicationTest()
    {
        QFETCH(QString, number);
        QFETCH(QByteArrayList, chunks);
        QFETCH(QByteArray, reply);

        Link link(number);
        QVERIFY(link.open());
        QSignalSpy lines(&link.terminal, &SimulatedTerminal::lineReceived);
        // Counts raw bytes instead of lines, because a first piece such as "01;1" completes no
        // line and a wait for one would run out.
        qsizetype arrived = 0;
        connect(&link.terminal, &SimulatedTerminal::received, this,
            [&arrived](const QByteArray &chunk) { arrived += chunk.size(); });
        qsizetype sent = 0;
        for (const QByteArray &chunk : chunks) {
            // One chunk at a time, so that a split really arrives split.
            link.console.send(chunk);
            sent += chunk.size();
            QVERIFY(QTest::qWaitFor([&] { return arrived == sent; }, kWaitMs));
        }
        // Two pieces still make one line, so the terminal has to keep the unfinished part until
        // the carriage return arrives.
        QCOMPARE(lines.count(), 1);
        QCOMPARE(link.terminal.sentBytes(), reply);
        // Send a line the console can see arrive after the reply, so "nothing" is checked too.
        QVERIFY(link.terminal.sendLine(QStringLiteral("end")));
        // The connection keeps the order of bytes, so once "end\r" is here anything sent before it
        // is here too. With an empty reply the buffer must be exactly "end\r".
        QVERIFY(link.console.waitForIn(reply + "end\r"));
    }

    void rowsInEachFailureMode_data()
    {
        QTest::addColumn<FailureMode>("mode");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("rowLength");
        // This list does two jobs: its size is the number of rows announced and sent, and each
        // entry is the answer expected to the row at that place.
        QTest::addColumn<QByteArrayList>("replies"); // one per row; empty: no answer
        QTest::addColumn<bool>("answersAfterwards");

        // Appending an empty array leaves the expected bytes unchanged, so a silent row needs no
        // special case in the test.
        const QByteArray none;
        QTest::newRow("none, offline list")
            << FailureMode::None() << 40 << 38 << QByteArrayList { kAck, kAck, kAck } << true;
        QTest::newRow("none, time tables")
            << FailureMode::None() << 42 << 336 << QByteArrayList { kAck, kAck } << true;
        QTest::newRow("none, bell schedules")
            << FailureMode::None() << 48 << 8 << QByteArrayList { kAck, kAck, kAck, kAck } << true;
        QTest::newRow("none, SAT list")
            << FailureMode::None() << 60 << 16 << QByteArrayList { kAck } << true;
        // This mode holds back the acknowledgements alone: the announcement and the later
        // communication test are still answered. That sets it apart from the silent modes below.
        QTest::newRow("no ack") << FailureMode::NoAck() << 40 << 38
                                << QByteArrayList { none, none, none } << true;
        // One row is refused and the next is acknowledged again, so the refusal applies to that
        // row number and doesn't last.
        QTest::newRow("nak on row 2")
            << FailureMode::NakOnRow(2) << 40 << 38 << QByteArrayList { kAck, kNak, kAck } << true;
        QTest::newRow("nak on row 1")
            << FailureMode::NakOnRow(1) << 60 << 16 << QByteArrayList { kNak, kAck } << true;
        // Three rows are sent and the mode names the fifth, so the terminal behaves as if it had
        // no failure set.
        QTest::newRow("nak on a row never sent")
            << FailureMode::NakOnRow(5) << 48 << 8 << QByteArrayList { kAck, kAck, kAck } << true;
        // Rows 1 and 2 are acknowledged, rows 3 and 4 are not, and the communication test
        // afterwards stays unanswered as well, hence false in the last column.
        QTest::newRow("silent after 2") << FailureMode::SilentAfter(2) << 48 << 8
                                        << QByteArrayList { kAck, kAck, none, none } << false;
        QTest::newRow("silent after 0")
            << FailureMode::SilentAfter(0) << 42 << 336 << QByteArrayList { none, none } << false;
    }
    void rowsInEachFailureMode()
    {
        QFETCH(FailureMode, mode);
        QFETCH(int, code);
        QFETCH(int, rowLength);
        QFETCH(QByteArrayList, replies);
        QFETCH(bool, answersAfterwards);

        Link link;
        QVERIFY(link.open());
        // The mode is set before the announcement, so the rows are counted under it from the first
        // one on.
        link.terminal.setFailureMode(mode);
        const int rows = int(replies.size());
        // The count is padded to five digits: 3 rows of code 40 give "01;40;00003;".
        QVERIFY(link.sendLine(
            QStringLiteral("01;%1;%2;").arg(code).arg(rows, 5, 10, QLatin1Char('0')).toLatin1()));
        // The announcement is answered in all the modes of this table, even when the terminal is
        // to fall silent after 0 rows: silence begins with the rows. From here on this string
        // grows into the full record of what was sent.
        QByteArray expected = QStringLiteral("05;%1;\r").arg(code).toLatin1();
        QVERIFY(link.console.waitForIn(expected));
        QVERIFY(link.terminal.isReceivingRows());

        QSignalSpy received(&link.terminal, &SimulatedTerminal::rowReceived);
        for (int i = 0; i < rows; ++i) {
            QVERIFY(link.sendLine(row(rowLength, i + 1)));
            QCOMPARE(received.count(), i + 1);
            // Rows are numbered from 1 in the signal, the same way NakOnRow counts them.
            QCOMPARE(received.at(i).at(0).toInt(), i + 1);
            expected += replies.at(i);
            // Each answer goes out with its row, before the next row is sent.
            QCOMPARE(link.terminal.sentBytes(), expected);
        }
        // Refused and unanswered rows count towards the announced number too. The transfer
        // therefore ends after the last row in every mode, with no row waiting to be repeated, and
        // all of them are kept.
        QVERIFY(!link.terminal.isReceivingRows());
        QCOMPARE(link.terminal.rows().size(), rows);
        QCOMPARE(link.terminal.rows().back(), row(rowLength, rows));

        // The communication test shows whether the terminal still answers at all.
        QVERIFY(link.sendLine("01;19;"));
        if (answersAfterwards)
            expected += "05;19;\r";
        QCOMPARE(link.terminal.sentBytes(), expected);
        QVERIFY(link.console.waitForIn(expected));
    }

    void silenceLastsUntilTheModeIsSetAgain()
    {
        Link link;
        QVERIFY(link.open());
        // With a limit of 1 the first row is acknowledged and the second is the first to meet
        // silence.
        link.terminal.setFailureMode(FailureMode::SilentAfter(1));
        QVERIFY(link.sendLine("01;60;00002;"));
        QVERIFY(link.sendLine(row(16, 1)));
        QVERIFY(link.sendLine(row(16, 2)));
        QVERIFY(link.sendLine("01;60;00001;")); // a new transfer is not answered either
        QVERIFY(link.sendLine(row(16, 1)));
        // Five lines went in and two were answered: the first announcement and its first row.
        // Announcing a new transfer didn't start a new count of rows.
        QCOMPARE(link.terminal.sentBytes(), QByteArray("05;60;\r") + kAck);

        // Setting a mode, even the harmless one, ends the silence; no new connection is needed.
        link.terminal.setFailureMode(FailureMode::None());
        QVERIFY(link.sendLine("01;19;"));
        QCOMPARE(link.terminal.sentBytes(), QByteArray("05;60;\r") + kAck + "05;19;\r");
    }

    void garbageIsRepeatableAndNeverAnAck()
    {
        Link link;
        QVERIFY(link.open());
        // Runs one transfer of three rows and returns the answer to each. QVERIFY can't be used in
        // a lambda that returns a value, as it leaves with a bare return, so a failure shows as an
        // empty list and the size check below catches it.
        const auto transfer = [&link]() -> QByteArrayList {
            const QByteArray before = link.terminal.sentBytes();
            QByteArrayList answers;
            if (!link.sendLine("01;40;00003;"))
                return {};
            for (int i = 1; i <= 3; ++i) {
                // The length before the row marks where its answer begins, so mid(start) cuts out
                // that answer alone. The answer to the announcement lies before the first mark.
                const qsizetype start = link.terminal.sentBytes().size();
                if (!link.sendLine(row(38, i)))
                    return {};
                answers.append(link.terminal.sentBytes().mid(start));
            }
            return answers;
        };

        link.terminal.setFailureMode(FailureMode::GarbageReply());
        const QByteArrayList first = transfer();
        QCOMPARE(first.size(), 3);
        for (const QByteArray &answer : first) {
            // The fixed length lets the console's side see a complete but meaningless answer.
            QCOMPARE(answer.size(), SimulatedTerminal::kGarbageLength);
            QVERIFY(answer != kAck);
        }
        // At least two of the three answers must differ, so the bytes go on from row to row and
        // are not one fixed pattern.
        QVERIFY(first.at(0) != first.at(1) || first.at(1) != first.at(2));

        // Setting the mode again starts the byte sequence over. Without this the second transfer
        // would continue it and its answers would differ from the first.
        link.terminal.setFailureMode(FailureMode::GarbageReply());
        QCOMPARE(transfer(), first);

        // The new seed is followed by setting the mode, as in the repetition above, so that this
        // transfer too is compared from the start of its sequence.
        link.terminal.setGarbageSeed(SimulatedTerminal::kDefaultGarbageSeed + 1);
        link.terminal.setFailureMode(FailureMode::GarbageReply());
        QVERIFY(transfer() != first);
    }

    void rowsEndWithTheirCount_data()
    {
        // Columns: the command that opens the transfer, the lines that follow it, those of them
        // that must be kept as rows, all bytes the terminal must send, and whether it still
        // expects rows at the end.
        QTest::addColumn<QByteArray>("announcement");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QByteArrayList>("rows");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("stillReceiving");

        // With a count of 2 the third line falls outside the transfer: it is neither stored nor
        // acknowledged, so two acknowledgements follow the answer to the announcement.
        QTest::newRow("a line after the announced rows is not a row")
            << QByteArray("01;40;00002;") << QByteArrayList { "r1", "r2", "r3" }
            << QByteArrayList { "r1", "r2" } << QByteArray("05;40;\r") + kAck + kAck << false;
        // A transfer of nothing is over as soon as it is announced. The announcement itself is
        // still answered, and "r1" is ignored.
        QTest::newRow("count 0 is answered, no rows follow")
            << QByteArray("01;48;00000;") << QByteArrayList { "r1" } << QByteArrayList {}
            << QByteArray("05;48;\r") << false;
        // With no count there is nothing to end the transfer, so each line is a row and the
        // terminal is still receiving after the third.
        QTest::newRow("without a count rows last until a command")
            << QByteArray("01;42;") << QByteArrayList { "r1", "r2", "r3" }
            << QByteArrayList { "r1", "r2", "r3" } << QByteArray("05;42;\r") + kAck + kAck + kAck
            << true;
        // A command in the middle wins over the remaining count: it is carried out, here with the
        // answer "05;19;", and "r2" afterwards is no longer a row although four were still due.
        QTest::newRow("a command ends the rows")
            << QByteArray("01;60;00005;") << QByteArrayList { "r1", "01;19;", "r2" }
            << QByteArrayList { "r1" } << QByteArray("05;60;\r") + kAck + "05;19;\r" << false;
        // Treated like a missing count: rows are accepted until a command comes. That command is
        // the date message, which has no answer, so nothing follows the one acknowledgement.
        QTest::newRow("a count that is not a number")
            << QByteArray("01;40;abc;") << QByteArrayList { "r1", "01;01;", "r2" }
            << QByteArrayList { "r1" } << QByteArray("05;40;\r") + kAck << false;
    }
    void rowsEndWithTheirCount()
    {
        QFETCH(QByteArray, announcement);
        QFETCH(QByteArrayList, lines);
        QFETCH(QByteArrayList, rows);
        QFETCH(QByteArray, sent);
        QFETCH(bool, stillReceiving);

        Link link;
        QVERIFY(link.open());
        QVERIFY(link.sendLine(announcement));
        for (const QByteArray &line : lines)
            QVERIFY(link.sendLine(line));
        QCOMPARE(link.terminal.rows(), rows);
        // The bytes are checked at the terminal first and at the console last, so a failure tells
        // whether the terminal answered wrongly or the bytes got lost on their way.
        QCOMPARE(link.terminal.sentBytes(), sent);
        QCOMPARE(link.terminal.isReceivingRows(), stillReceiving);
        QVERIFY(link.console.waitForIn(sent));
    }

    void streamsUnitsOneAckAtATime_data()
    {
        // Length of a unit and number of units. A count of 0 tests the closing exchange by itself.
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("count");
        QTest::newRow("three collection records") << 32 << 3;
        QTest::newRow("one list record") << 38 << 1;
        QTest::newRow("nothing to send") << 16 << 0;
    }
    void streamsUnitsOneAckAtATime()
    {
        QFETCH(int, length);
        QFETCH(int, count);

        Link link;
        QVERIFY(link.open());
        QList<QByteArray> units;
        // Multiplying by 11 makes the units end in 11, 22 and 33, so they are all different and a
        // unit sent twice or out of order is noticed.
        for (int i = 1; i <= count; ++i)
            units.append(row(length, i * 11));
        QSignalSpy acked(&link.terminal, &SimulatedTerminal::unitAcknowledged);
        QSignalSpy finished(&link.terminal, &SimulatedTerminal::streamFinished);
        QSignalSpy failed(&link.terminal, &SimulatedTerminal::streamFailed);

        link.terminal.streamUnits(units);
        // Streaming begins with the call and also holds for an empty list, because the closing
        // exchange is still to come.
        QVERIFY(link.terminal.isStreaming());
        QByteArray expected;
        for (int i = 0; i < count; ++i) {
            // With three units the string grows unit by unit: the first is awaited, acknowledged,
            // then the second, and so on. Units follow one another without a separator or carriage
            // return.
            expected += units.at(i);
            QVERIFY(link.console.waitForIn(expected));
            // Nothing more leaves before the console's acknowledgement.
            QCOMPARE(link.terminal.sentBytes(), expected);
            link.console.send(kAck);
            QVERIFY(QTest::qWaitFor([&] { return acked.count() == i + 1; }, kWaitMs));
            // Acknowledged units are numbered from 0 here, unlike received rows, which start at 1.
            QCOMPARE(acked.at(i).at(0).toInt(), i);
        }
        // The terminator follows the last acknowledgement. With no units it is the first thing
        // sent.
        expected += kTerminator;
        QVERIFY(link.console.waitForIn(expected));
        // Sending the terminator doesn't finish the stream; the console has to send one back
        // first. Reporting success earlier would hide a console that never closes the exchange.
        QCOMPARE(finished.count(), 0);
        QVERIFY(link.terminal.isStreaming());

        link.console.send(kTerminator);
        QVERIFY(finished.wait(kWaitMs));
        QVERIFY(!link.terminal.isStreaming());
        QCOMPARE(failed.count(), 0);
        QCOMPARE(link.terminal.sentBytes(), expected);
        // Acknowledgements and the terminator are recorded among the received lines as one-byte
        // entries, although no carriage return ends them.
        QCOMPARE(link.terminal.receivedLines().count(kAck), count);
        QCOMPARE(link.terminal.receivedLines().count(kTerminator), 1);
    }

    void streamStopsWithoutAnAck()
    {
        Link link;
        QVERIFY(link.open());
        // A short watchdog keeps the test quick; it has to be set before the stream starts.
        link.terminal.setStreamWatchdogMs(300);
        QSignalSpy failed(&link.terminal, &SimulatedTerminal::streamFailed);
        // Two units are queued, so a second one would be there to leave if the terminal took the
        // wrong thing for an acknowledgement.
        link.terminal.streamUnits({ row(32, 1), row(32, 2) });
        // A line is not an acknowledgement.
        QVERIFY(link.sendLine("01;19;"));
        QVERIFY(failed.wait(kWaitMs));
        QVERIFY(!link.terminal.isStreaming());
        // The communication test is answered in the middle of a stream, after the first unit, and
        // the second unit stays back.
        QCOMPARE(link.terminal.sentBytes(), row(32, 1) + "05;19;\r");
        // A late acknowledgement no longer moves anything.
        link.console.send(kAck);
        QVERIFY(QTest::qWaitFor(
            [&] { return link.terminal.receivedLines().count(kAck) == 1; }, kWaitMs));
        // The late byte is recorded as received, as the wait above shows, but the abandoned stream
        // doesn't resume: row(32, 2) is still missing from the sent bytes.
        QCOMPARE(link.terminal.sentBytes(), row(32, 1) + "05;19;\r");
    }

    void scriptPlaysInOrderOnceConnected()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("access.txt"));
        {
            // The inner block closes the file when it ends, which writes its contents out before
            // the script reads them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // What this has to become: {N} turns into 07, the comment and the blank line produce
            // nothing, "raw 24 0d" sends $ and a carriage return, and "units 8 2" streams 00000001
            // and 00000002. One line ends in \r\n to show that both kinds of line end are
            // accepted.
            file.write("# an access request, a pause, a wake-up, two records\n"
                       "\n"
                       "{N};09;1;0000000000012345;E;14;12;24;10;31;05\n"
                       "wait 150\r\n"
                       "raw 24 0d\n"
                       "units 8 2\n"
                       "{N};10;\n");
        }
        FakeConsole console;
        QVERIFY(console.listen());
        SimulatedTerminal terminal(QStringLiteral("07"));
        TerminalScript script(terminal);
        QSignalSpy idle(&script, &TerminalScript::idle);
        QString error;
        // Loading happens before connecting on purpose: the steps must be kept until there is a
        // connection instead of being lost.
        QVERIFY2(script.loadFile(path, &error), qPrintable(error));
        QVERIFY(!script.isIdle()); // held until connected
        QCOMPARE(terminal.sentBytes(), QByteArray());

        terminal.connectTcp(QStringLiteral("127.0.0.1"), console.port(), kWaitMs);
        QVERIFY(console.accept());
        QByteArray expected = "07;09;1;0000000000012345;E;14;12;24;10;31;05\r";
        QVERIFY(console.waitForIn(expected));
        QElapsedTimer pause;
        // Timing starts when the console has seen the first message, which may be a little after
        // the script began its pause. The check below therefore asks for 135 ms of the 150.
        pause.start();
        // Raw bytes go out as they are, without an added carriage return, and the script doesn't
        // wait after them. The first unit follows directly.
        expected += "$\r00000001";
        QVERIFY(console.waitForIn(expected));
        QVERIFY2(pause.elapsed() >= 150 * 9 / 10, qPrintable(QString::number(pause.elapsed())));
        console.send(kAck);
        expected += "00000002";
        QVERIFY(console.waitForIn(expected));
        // The stream as a whole is one step of the script: this acknowledgement brings the
        // terminator, and the step ends when the console returns it.
        console.send(kAck);
        expected += kTerminator;
        QVERIFY(console.waitForIn(expected));
        QCOMPARE(idle.count(), 0); // the last line waits for the stream to end
        console.send(kTerminator);
        expected += "07;10;\r";
        QVERIFY(console.waitForIn(expected));
        // The last bytes can reach the console before the script reports that it is idle, so this
        // check retries. The count of 1 also shows that it didn't report idle between steps.
        QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
        QVERIFY(script.isIdle());
    }

    void wrongScriptLoadsNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.txt"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The first line is correct and the second is not. Nothing at all may be queued, since
            // half a script would put the terminal in a state nobody asked for.
            file.write("01;19;\nwait soon\n");
        }
        SimulatedTerminal terminal;
        TerminalScript script(terminal);
        QString error;
        QVERIFY(!script.loadFile(path, &error));
        // The message has to name the line, counted from 1 as an editor does.
        QVERIFY2(error.contains(QStringLiteral("line 2")), qPrintable(error));
        QVERIFY(script.isIdle());
        // A file that can't be opened is reported through the same return value as one with a
        // wrong line.
        QVERIFY(!script.loadFile(dir.filePath(QStringLiteral("missing.txt")), &error));
    }

    void scriptLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        // The value -1 stands for a line that yields no step. That covers two cases, told apart by
        // the column before it: comments and blank lines are valid, malformed commands are not.
        QTest::addColumn<int>("kind"); // -1: no step
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("number"); // ms, or length * 1000 + count

        using K = TerminalScript::Step::Kind;
        QTest::newRow("message") << "01;19;" << true << int(K::Message) << "01;19;" << QByteArray()
                                 << 0;
        QTest::newRow("message with line end")
            << "01;19;\r\n"
            << true << int(K::Message) << "01;19;" << QByteArray() << 0;
        // Display texts are padded with blanks that the console and terminal count on, so a
        // message must not be trimmed or have its spaces merged.
        QTest::newRow("message keeps its spaces")
            << "01;03;05;     Acesso     ;" << true << int(K::Message)
            << "01;03;05;     Acesso     ;" << QByteArray() << 0;
        // The comment sign decides before any command word is looked at, so this line doesn't
        // become a pause of 5 ms.
        QTest::newRow("comment") << "# wait 5" << true << -1 << "" << QByteArray() << 0;
        QTest::newRow("indented comment") << "   # x" << true << -1 << "" << QByteArray() << 0;
        QTest::newRow("blank") << "  \t " << true << -1 << "" << QByteArray() << 0;
        QTest::newRow("wait") << "wait 250" << true << int(K::Wait) << "" << QByteArray() << 250;
        QTest::newRow("wait zero") << "wait 0" << true << int(K::Wait) << "" << QByteArray() << 0;
        // Once the first word is a known command, a wrong remainder is an error. Treating it as a
        // message instead would send the word "wait" to the console.
        QTest::newRow("wait without time") << "wait" << false << -1 << "" << QByteArray() << 0;
        QTest::newRow("wait negative") << "wait -5" << false << -1 << "" << QByteArray() << 0;
        QTest::newRow("wait two numbers") << "wait 5 6" << false << -1 << "" << QByteArray() << 0;
        // The length is given because the bytes are data, not text. Pairs of digits may be spaced,
        // as here, or joined, as in the next row.
        QTest::newRow("raw spaced")
            << "raw 06 aa" << true << int(K::Raw) << "" << QByteArray("\x06\xAA", 2) << 0;
        QTest::newRow("raw joined")
            << "raw 240D" << true << int(K::Raw) << "" << QByteArray("$\r") << 0;
        QTest::newRow("raw odd digits") << "raw 0" << false << -1 << "" << QByteArray() << 0;
        QTest::newRow("raw not hex") << "raw zz" << false << -1 << "" << QByteArray() << 0;
        QTest::newRow("raw nothing") << "raw" << false << -1 << "" << QByteArray() << 0;
        // Two numbers share one column: 32 * 1000 + 10 = 32010. The packing is unambiguous as long
        // as the count stays below 1000.
        QTest::newRow("units") << "units 32 10" << true << int(K::Units) << "" << QByteArray()
                               << 32010;
        // No units is a valid stream, consisting of the closing exchange alone, while a unit of no
        // length is refused in the next row.
        QTest::newRow("units zero count")
            << "units 8 0" << true << int(K::Units) << "" << QByteArray() << 8000;
        QTest::newRow("units zero length") << "units 0 3" << false << -1 << "" << QByteArray() << 0;
        QTest::newRow("units one number") << "units 16" << false << -1 << "" << QByteArray() << 0;
    }
    void scriptLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, valid);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(int, number);

        const TerminalScript::Parsed parsed = TerminalScript::parseLine(line);
        // Validity and the presence of a step are checked apart, since a comment has neither an
        // error nor a step.
        QCOMPARE(parsed.error.isEmpty(), valid);
        QCOMPARE(parsed.step.has_value(), kind >= 0);
        if (!parsed.step)
            return;
        const TerminalScript::Step &step = *parsed.step;
        QCOMPARE(int(step.kind), kind);
        QCOMPARE(step.text, text);
        QCOMPARE(step.bytes, bytes);
        // The number column has a meaning for these two kinds alone; the other rows hold 0 there,
        // which is not compared.
        switch (step.kind) {
        case TerminalScript::Step::Kind::Wait:
            QCOMPARE(step.ms, number);
            break;
        case TerminalScript::Step::Kind::Units:
            QCOMPARE(step.length * 1000 + step.count, number);
            break;
        default:
            break;
        }
    }

    void generatedUnits_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArrayList>("units");
        QTest::newRow("16 digits")
            << 16 << 3
            << QByteArrayList { "0000000000000001", "0000000000000002", "0000000000000003" };
        // With a length of 1 the tenth unit is "0", the eleventh "1" and the twelfth "2": the
        // leading digits are dropped so that the units keep their fixed length. Numbering starts
        // at 1.
        QTest::newRow("longer numbers keep their last digits")
            << 1 << 12
            << QByteArrayList { "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2" };
        // A count of 0 gives an empty list, the case a script line such as "units 8 0" needs.
        QTest::newRow("none") << 8 << 0 << QByteArrayList {};
    }
    void generatedUnits()
    {
        QFETCH(int, length);
        QFETCH(int, count);
        QFETCH(QByteArrayList, units);
        QCOMPARE(TerminalScript::makeUnits(length, count), units);
    }

    void failureModeNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<FailureMode>("mode");
        QTest::newRow("none") << "none" << true << FailureMode::None();
        QTest::newRow("no-ack") << "no-ack" << true << FailureMode::NoAck();
        QTest::newRow("nak-on-row=3") << "nak-on-row=3" << true << FailureMode::NakOnRow(3);
        // Zero is allowed here, meaning silence from the first row on, but not for nak-on-row
        // below, because rows are numbered from 1 and a row 0 would never come.
        QTest::newRow("silent-after=0") << "silent-after=0" << true << FailureMode::SilentAfter(0);
        QTest::newRow("silent-after=12")
            << "silent-after=12" << true << FailureMode::SilentAfter(12);
        QTest::newRow("garbage") << "garbage" << true << FailureMode::GarbageReply();
        // From here on the texts are invalid. The mode in these rows merely fills the column and
        // is not compared.
        QTest::newRow("nak on row 0") << "nak-on-row=0" << false << FailureMode();
        QTest::newRow("nak without row") << "nak-on-row=" << false << FailureMode();
        QTest::newRow("nak on row x") << "nak-on-row=x" << false << FailureMode();
        QTest::newRow("silent negative") << "silent-after=-1" << false << FailureMode();
        QTest::newRow("silent without =") << "silent-after" << false << FailureMode();
        // The option spelling is the one accepted form; the name used in the code is not an alias
        // for it.
        QTest::newRow("enum spelling") << "NoAck" << false << FailureMode();
        QTest::newRow("empty") << "" << false << FailureMode();
    }
    void failureModeNames()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(FailureMode, mode);
        const std::optional<FailureMode> parsed = FailureMode::parse(text);
        QCOMPARE(parsed.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(parsed->kind, mode.kind);
        QCOMPARE(parsed->row, mode.row);
        // Writing the mode out must give the text it was read from, so the two directions can't
        // drift apart unnoticed.
        QCOMPARE(parsed->toString(), text);
    }

    void accessMessagesFromTheApiAndTheScript_data()
    {
        // Each row names the same message three ways: as a call, as a script line and as the bytes
        // both must produce.
        QTest::addColumn<TerminalAction>("action");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("bytes");

        using T = SimulatedTerminal;
        // With no date given the terminal asks its clock, which the test fixes to the example
        // moment. The badge 12345 is padded with zeros to 16 digits.
        QTest::newRow("badge, date and time from the clock")
            << TerminalAction([](T &t) { return t.presentBadge(1, "12345", "E"); })
            << "badge 1 12345 E"
            << QByteArray("05;09;1;0000000000012345;E;14;12;24;10;31;05\r");
        // The script takes day/month/year with two digits for the year; in the message the six
        // parts become separate fields in the same order.
        QTest::newRow("badge, date and time given")
            << TerminalAction([](T &t) {
                   return t.presentBadge(
                       2, "7", "S", QDateTime(QDate(2025, 2, 1), QTime(23, 59, 58)));
               })
            << "badge 2 7 S 01/02/25 23:59:58"
            << QByteArray("05;09;2;0000000000000007;S;01;02;25;23;59;58\r");
        // Hour 0 must appear as "00", not as 12 or an empty field, and a badge that already has 16
        // digits gets no more zeros.
        QTest::newRow("badge just after midnight, 24-hour clock")
            << TerminalAction([](T &t) {
                   return t.presentBadge(
                       6, "0000000000000042", "E", QDateTime(QDate(2024, 3, 9), QTime(0, 5, 9)));
               })
            << "badge 6 0000000000000042 E 09/03/24 00:05:09"
            << QByteArray("05;09;6;0000000000000042;E;09;03;24;00;05;09\r");
        QTest::newRow("badge in the afternoon")
            << TerminalAction([](T &t) {
                   return t.presentBadge(
                       4, "99", "S", QDateTime(QDate(2024, 12, 31), QTime(15, 0, 0)));
               })
            << "badge 4 99 S 31/12/24 15:00:00"
            << QByteArray("05;09;4;0000000000000099;S;31;12;24;15;00;00\r");
        // Padding sets a least width, not a greatest: these 20 digits are sent in full, because
        // cutting them would present a different badge.
        QTest::newRow("badge longer than 16 digits stays whole")
            << TerminalAction(
                   [](T &t) { return t.presentBadge(1, "12345678901234567890", "E"); })
            << "badge 1 12345678901234567890 E"
            << QByteArray("05;09;1;12345678901234567890;E;14;12;24;10;31;05\r");
        // The X is a fixed part of this message; the direction is the field behind it. Messages
        // with fields end without a separator, whereas those with none, such as "05;18;", keep one
        // after the code.
        QTest::newRow("passage, entry")
            << TerminalAction([](T &t) { return t.completePassage("E"); }) << "passage E"
            << QByteArray("05;10;X;E\r");
        QTest::newRow("passage, exit")
            << TerminalAction([](T &t) { return t.completePassage("S"); }) << "passage S"
            << QByteArray("05;10;X;S\r");
        QTest::newRow("exit request")
            << TerminalAction([](T &t) { return t.requestExit(); }) << "exit-request"
            << QByteArray("05;18;\r");
        QTest::newRow("exit button")
            << TerminalAction([](T &t) { return t.pressExitButton(); }) << "exit-button"
            << QByteArray("05;21;\r");
        // The letters on the line are the ones sent: P, S and D choose the door, A means open and
        // F closed.
        QTest::newRow("main door open")
            << TerminalAction([](T &t) { return t.reportDoor(T::Door::Main, T::DoorState::Open); })
            << "door P A" << QByteArray("05;12;P;A\r");
        QTest::newRow("secondary door closed")
            << TerminalAction(
                   [](T &t) { return t.reportDoor(T::Door::Secondary, T::DoorState::Closed); })
            << "door S F" << QByteArray("05;12;S;F\r");
        QTest::newRow("both doors open, typed in lower case")
            << TerminalAction([](T &t) { return t.reportDoor(T::Door::Both, T::DoorState::Open); })
            << "door d a" << QByteArray("05;12;D;A\r");
        // Counters are handed over as text and not as numbers, so their leading zeros survive.
        QTest::newRow("counters")
            << TerminalAction([](T &t) { return t.reportCounters("000125", "000090"); })
            << "counters 000125 000090" << QByteArray("05;24;000125;000090\r");
        QTest::newRow("version")
            << TerminalAction([](T &t) { return t.reportVersion("2.2.15"); }) << "version 2.2.15"
            << QByteArray("05;29;2.2.15\r");
        // The version is the rest of the line, trimmed at both ends, with the blanks inside it
        // kept.
        QTest::newRow("version with spaces")
            << TerminalAction([](T &t) { return t.reportVersion("ZPT II 3.1"); })
            << "version   ZPT II 3.1  " << QByteArray("05;29;ZPT II 3.1\r");
        QTest::newRow("ticket request")
            << TerminalAction([](T &t) { return t.requestTicket(); }) << "ticket"
            << QByteArray("05;26;\r");
        QTest::newRow("printer ready")
            << TerminalAction([](T &t) { return t.reportPrinter(T::PrinterStatus::Ready); })
            << "printer 00" << QByteArray("05;27;00\r");
        // A single digit is accepted from the script, but the message always carries two: 3
        // becomes "03".
        QTest::newRow("printer without paper, one digit typed")
            << TerminalAction([](T &t) { return t.reportPrinter(T::PrinterStatus::NoPaper); })
            << "printer 3" << QByteArray("05;27;03\r");
        QTest::newRow("printer ok")
            << TerminalAction([](T &t) { return t.reportPrinter(T::PrinterStatus::Ok); })
            << "printer 04" << QByteArray("05;27;04\r");
    }
    void accessMessagesFromTheApiAndTheScript()
    {
        QFETCH(TerminalAction, action);
        QFETCH(QString, line);
        QFETCH(QByteArray, bytes);

        // Declared before the link, so the clock is destroyed after the terminal that was given
        // it.
        FixedClock clock(exampleMoment());
        Link link;
        // The clock has to be in place before the action runs, as a badge without a date takes its
        // fields from it at that moment.
        link.terminal.setClock(clock);
        QVERIFY(link.open());
        QVERIFY(action(link.terminal));
        QVERIFY(link.console.waitForIn(bytes));
        QCOMPARE(link.terminal.sentBytes(), bytes);

        // The script line sends exactly what the call sent.
        TerminalScript script(link.terminal);
        QSignalSpy failed(&script, &TerminalScript::stepFailed);
        QString error;
        // The terminal is connected and no step is pending, so the line is played inside this
        // call. That is why the script is expected to be idle straight afterwards.
        QVERIFY2(script.addLine(line, &error), qPrintable(error));
        QVERIFY(script.isIdle());
        // The call's bytes and the script's bytes lie one after the other in the console's buffer,
        // hence twice the same string.
        QVERIFY(link.console.waitForIn(bytes + bytes));
        QCOMPARE(failed.count(), 0);
    }

    void wrongAccessLinesAreRefused_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("badge with a letter") << "badge 1 12a45 E";
        QTest::newRow("badge reader not a number") << "badge x 12345 E";
        QTest::newRow("badge without direction") << "badge 1 12345";
        // A separator inside a field would turn one field into two, so the console would read the
        // date from the wrong place.
        QTest::newRow("badge direction with a separator") << "badge 1 12345 E;S";
        // Date and time belong together: both are given or neither is.
        QTest::newRow("badge with a date and no time") << "badge 1 12345 E 14/12/24";
        QTest::newRow("badge on the 32nd") << "badge 1 12345 E 32/12/24 10:31:05";
        QTest::newRow("badge at 24 o'clock") << "badge 1 12345 E 14/12/24 24:00:00";
        // Refused instead of shortened, so that a script holds dates in one form.
        QTest::newRow("badge with a four-digit year") << "badge 1 12345 E 14/12/2024 10:31:05";
        QTest::newRow("passage without direction") << "passage";
        QTest::newRow("passage with two") << "passage E S";
        QTest::newRow("exit request with more") << "exit-request now";
        QTest::newRow("exit button with more") << "exit-button 1";
        QTest::newRow("ticket with more") << "ticket 2";
        QTest::newRow("door letter") << "door X A";
        QTest::newRow("door state") << "door P O";
        QTest::newRow("door without state") << "door P";
        QTest::newRow("counters, one value") << "counters 000125";
        QTest::newRow("counters not digits") << "counters 000125 abc";
        QTest::newRow("version without text") << "version  ";
        QTest::newRow("version with a separator") << "version 2;2";
        QTest::newRow("printer status 05") << "printer 05";
        // One or two digits are accepted for a status, three are not, even though the value would
        // be 4.
        QTest::newRow("printer status 004") << "printer 004";
        QTest::newRow("printer without status") << "printer";
        QTest::newRow("fingerprint without check") << "fingerprint E";
        QTest::newRow("fingerprint with another check") << "fingerprint E maybe";
        // The order of the words is fixed: direction first, then the kind of checksum.
        QTest::newRow("fingerprint check first") << "fingerprint good E";
    }
    void wrongAccessLinesAreRefused()
    {
        QFETCH(QString, line);
        // parseLine() needs no terminal, so the refusal itself is tested first and the script that
        // uses it afterwards.
        const TerminalScript::Parsed parsed = TerminalScript::parseLine(line);
        QVERIFY(!parsed.error.isEmpty());
        QVERIFY(!parsed.step.has_value());
        // Nor is a wrong line queued and sent as a message.
        SimulatedTerminal terminal;
        TerminalScript script(terminal);
        QString error;
        QVERIFY(!script.addLine(line, &error));
        QCOMPARE(error, parsed.error);
        // This terminal is unconnected, so a line that had been accepted would still be held here
        // and the script would not be idle.
        QVERIFY(script.isIdle());
    }

    void fieldsThatWouldShiftAreNotSent_data()
    {
        // These calls go past the script's own checks, so the terminal has to refuse the values
        // itself. A badge of "12;45" would add a field, and a carriage return would end the packet
        // early and leave its rest as a second one.
        QTest::addColumn<TerminalAction>("action");
        using T = SimulatedTerminal;
        QTest::newRow("direction with a separator")
            << TerminalAction([](T &t) { return t.presentBadge(1, "12345", "E;S"); });
        QTest::newRow("badge with a separator")
            << TerminalAction([](T &t) { return t.presentBadge(1, "12;45", "E"); });
        QTest::newRow("passage direction with a line end")
            << TerminalAction([](T &t) { return t.completePassage("E\r"); });
        QTest::newRow("counter with a separator")
            << TerminalAction([](T &t) { return t.reportCounters("1;2", "3"); });
        QTest::newRow("version with a separator")
            << TerminalAction([](T &t) { return t.reportVersion("2;2"); });
        QTest::newRow("fingerprint direction with a separator")
            << TerminalAction([](T &t) { return t.sendFingerprint("E;"); });
        QTest::newRow("badge without a date")
            << TerminalAction([](T &t) { return t.presentBadge(1, "12345", "E", QDateTime()); });
    }
    // Runs each call on a live connection, so a refusal can't be explained by a missing console.
    void fieldsThatWouldShiftAreNotSent()
    {
        QFETCH(TerminalAction, action);
        Link link;
        // The announcement of the expected warning has to come before the call. Qt Test fails the
        // test if the warning doesn't appear, so the refusal must be logged along with the
        // terminal's number.
        QVERIFY(link.open());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("05")));
        QVERIFY(!action(link.terminal));
        // A refused fingerprint must not leave the terminal waiting, or the next go-ahead would
        // release a block that was never announced.
        QVERIFY(!link.terminal.isAwaitingGoAhead());
        // The next message is the first thing the console sees.
        QVERIFY(link.terminal.requestExit());
        // Exact comparison from the start of the connection: a partial packet sent before the
        // refusal would show up in front of this one.
        QVERIFY(link.console.waitForIn("05;18;\r"));
    }

    void nothingIsSentWhileUnconnected()
    {
        SimulatedTerminal terminal;
        // One call covers one message, so it is repeated before the second refused action.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not connected")));
        QVERIFY(!terminal.requestTicket());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not connected")));
        QVERIFY(!terminal.sendFingerprint(QStringLiteral("E")));
        // The wait for a go-ahead begins with a sent announcement; without a connection there was
        // none.
        QVERIFY(!terminal.isAwaitingGoAhead());
        QCOMPARE(terminal.sentBytes(), QByteArray());
    }

    void fingerprintWaitsForTheGoAhead_data()
    {
        // The direction is put into the announcement as it stands, so it may be a letter or a
        // whole word.
        QTest::addColumn<QString>("direction");
        QTest::addColumn<Checksum>("checksum");
        QTest::addColumn<QByteArrayList>("before"); // console packets ahead of the go-ahead
        QTest::addColumn<QByteArray>("answers"); // what the terminal answers to those
        QTest::addColumn<QByteArray>("goAhead");

        // The two kinds of checksum follow the same exchange. The terminal doesn't report the
        // damage; it is for the console to find.
        QTest::newRow("good checksum, go-ahead at once")
            << "E" << Checksum::Good << QByteArrayList {} << QByteArray() << QByteArray("05;15;");
        QTest::newRow("damaged checksum, go-ahead at once")
            << "S" << Checksum::Bad << QByteArrayList {} << QByteArray() << QByteArray("05;15;");
        // The four packets test near misses: another code, a display text and 150, which begins
        // with the right digits. The communication test among them is still answered. The go-ahead
        // itself comes with a wake-up byte in front and no final separator.
        QTest::newRow("other packets are not the go-ahead")
            << "E" << Checksum::Good
            << QByteArrayList { "01;19;", "05;16;", "05;03;05;     Acesso     ;", "05;150;" }
            << QByteArray("05;19;\r") << QByteArray("$05;15");
        // The number in front of the go-ahead is not checked against the terminal's own, so 01
        // releases the block of terminal 05.
        QTest::newRow("direction text, go-ahead with the console's number")
            << "Entrada" << Checksum::Bad << QByteArrayList { "05;14;00012345;" } << QByteArray()
            << QByteArray("01;15;");
    }
    void fingerprintWaitsForTheGoAhead()
    {
        QFETCH(QString, direction);
        QFETCH(Checksum, checksum);
        QFETCH(QByteArrayList, before);
        QFETCH(QByteArray, answers);
        QFETCH(QByteArray, goAhead);

        Link link;
        QVERIFY(link.open());
        // Far beyond this test's own waits: here the go-ahead always comes.
        link.terminal.setGoAheadTimeoutMs(10 * kWaitMs);
        QSignalSpy sent(&link.terminal, &SimulatedTerminal::fingerprintSent);
        QSignalSpy failed(&link.terminal, &SimulatedTerminal::fingerprintFailed);
        QVERIFY(link.terminal.sendFingerprint(direction, checksum));
        QVERIFY(link.terminal.isAwaitingGoAhead());
        // With the direction "Entrada" the announcement is "05;15;Entrada\r", without a separator
        // at its end.
        QByteArray expected = "05;15;" + direction.toLatin1() + '\r';
        QVERIFY(link.console.waitForIn(expected));
        // Only one finger at a time.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("already waiting")));
        QVERIFY(!link.terminal.sendFingerprint(QStringLiteral("S")));

        for (const QByteArray &packet : before)
            QVERIFY(link.sendLine(packet));
        expected += answers;
        // The refused second call has left no trace: the sent bytes hold one announcement and the
        // answers to the packets in between.
        QCOMPARE(link.terminal.sentBytes(), expected);
        QVERIFY(link.terminal.isAwaitingGoAhead());
        QCOMPARE(sent.count(), 0);

        // The go-ahead sends the block in the same step in which the line is recorded, so the
        // signal can be counted right away without a further wait.
        QVERIFY(link.sendLine(goAhead));
        QCOMPARE(sent.count(), 1);
        QVERIFY(!link.terminal.isAwaitingGoAhead());
        const QByteArray block = sent.at(0).at(0).toByteArray();
        // The size is 384 template bytes, 4 checksum bytes and 1 trailer byte. It is written as a
        // number so that a changed constant is noticed here.
        QCOMPARE(block.size(), 389);
        QCOMPARE(block.left(SimulatedTerminal::kTemplateSize), link.terminal.fingerprintTemplate());
        QCOMPARE(block.back(), SimulatedTerminal::kFingerprintTrailer);
        // The sum is computed by this test's own helpers, not by the terminal, so an error shared
        // by writer and checker can't hide.
        if (checksum == Checksum::Good)
            QCOMPARE(storedChecksum(block), templateSum(block));
        else
            QVERIFY(storedChecksum(block) != templateSum(block));
        // The block follows the announcement as raw bytes with no carriage return after it; the
        // console has to go by its length.
        expected += block;
        QVERIFY(link.console.waitForIn(expected));
        QCOMPARE(link.terminal.sentBytes(), expected);

        // A second go-ahead sends nothing more.
        QVERIFY(link.sendLine(goAhead));
        QCOMPARE(link.terminal.sentBytes(), expected);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(failed.count(), 0);
    }

    void fingerprintGivesUpWithoutAGoAhead_data()
    {
        QTest::addColumn<bool>("consoleCloses");
        // The limit belongs to the case. When the console closes, it is 50 seconds, far beyond the
        // test's waits, so a failure that arrives in time can't come from the limit.
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no go-ahead in time") << false << 300 << "no go-ahead within 300 ms";
        QTest::newRow("the console closes the connection")
            << true << 10 * kWaitMs << "connection closed";
    }
    void fingerprintGivesUpWithoutAGoAhead()
    {
        QFETCH(bool, consoleCloses);
        QFETCH(int, limitMs);
        QFETCH(QString, reason);

        Link link;
        QVERIFY(link.open());
        link.terminal.setGoAheadTimeoutMs(limitMs);
        QSignalSpy sent(&link.terminal, &SimulatedTerminal::fingerprintSent);
        QSignalSpy failed(&link.terminal, &SimulatedTerminal::fingerprintFailed);
        // Started before the announcement, so the measured time includes the whole limit and can't
        // come out short.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(link.terminal.sendFingerprint(QStringLiteral("E")));
        const QByteArray announcement = "05;15;E\r";
        QVERIFY(link.console.waitForIn(announcement));
        // Dropping after the announcement has arrived makes sure that the terminal was already
        // waiting when the connection went.
        if (consoleCloses)
            link.console.drop(0);

        QVERIFY(failed.wait(kWaitMs));
        QCOMPARE(failed.count(), 1);
        // The reason tells the two cases apart, and the first one quotes the limit that was set.
        QCOMPARE(failed.at(0).at(0).toString(), reason);
        if (!consoleCloses)
            QVERIFY2(clock.elapsed() >= limitMs * 9 / 10,
                qPrintable(QString::number(clock.elapsed())));
        // Both ways of failing must end the wait, or the terminal would refuse the next finger as
        // a second one.
        QVERIFY(!link.terminal.isAwaitingGoAhead());
        QCOMPARE(link.terminal.sentBytes(), announcement);
        // The remaining checks talk over the first connection, which no longer exists in this
        // case.
        if (consoleCloses)
            return;

        // A late go-ahead finds nothing to send.
        QVERIFY(link.sendLine("05;15;"));
        QCOMPARE(link.terminal.sentBytes(), announcement);
        QCOMPARE(sent.count(), 0);
        QVERIFY(link.terminal.requestExit());
        // The exit request directly after the announcement shows that the terminal goes on working
        // and that the late go-ahead released no byte in between.
        QVERIFY(link.console.waitForIn(announcement + "05;18;\r"));
    }

    void fingerprintBlockLayout_data()
    {
        QTest::addColumn<QByteArray>("templateBytes");
        QTest::addColumn<Checksum>("checksum");
        QTest::addColumn<quint32>("stored");

        using T = SimulatedTerminal;
        const QByteArray seeded = T::makeFingerprintTemplate(T::kDefaultFingerprintSeed);
        // The stored value for a bad checksum is the correct sum plus one, as this row and the
        // next show with 49596 and 49597.
        QTest::newRow("default template, good") << seeded << Checksum::Good << quint32(49596);
        QTest::newRow("default template, bad") << seeded << Checksum::Bad << quint32(49597);
        // 384 times 255 needs three bytes: the order of all four is seen.
        const QByteArray full(SimulatedTerminal::kTemplateSize, char(0xFF));
        // The sum 97920 is 0x17E80 and is stored as 80 7E 01 00. A smaller sum would leave the
        // upper two bytes zero and not show whether they are in their place.
        QTest::newRow("all 0xFF, good") << full << Checksum::Good << quint32(384 * 255);
        QTest::newRow("all 0xFF, bad") << full << Checksum::Bad << quint32(384 * 255 + 1);
        const QByteArray zero(SimulatedTerminal::kTemplateSize, '\0');
        QTest::newRow("all zero, good") << zero << Checksum::Good << quint32(0);
        // The damage is an addition, so even a sum of 0 becomes a wrong value, namely 1.
        QTest::newRow("all zero, bad") << zero << Checksum::Bad << quint32(1);
        QByteArray oneHigh = zero;
        // Index 383 is the last template byte, which a loop ending one too early would miss. The
        // value 0x80 would count as -128 if taken as signed, and the sum would be 0xFFFFFF80
        // instead of 128.
        oneHigh[383] = char(0x80);
        QTest::newRow("last template byte counts") << oneHigh << Checksum::Good << quint32(0x80);
    }
    void fingerprintBlockLayout()
    {
        QFETCH(QByteArray, templateBytes);
        QFETCH(Checksum, checksum);
        QFETCH(quint32, stored);

        // The block is built without a terminal or connection, so the layout is tested apart from
        // the exchange that sends it.
        const QByteArray block = SimulatedTerminal::makeFingerprintBlock(templateBytes, checksum);
        QCOMPARE(block.size(), SimulatedTerminal::kFingerprintBlockSize);
        QCOMPARE(block.left(384), templateBytes);
        QCOMPARE(storedChecksum(block), stored);
        // Compares two truth values: the stored number must match the sum when the checksum is
        // good and must miss it when it is bad.
        QCOMPARE(storedChecksum(block) == templateSum(block), checksum == Checksum::Good);
        // The trailer stands at offset 388, after 384 template bytes and 4 checksum bytes.
        QCOMPARE(block.at(388), SimulatedTerminal::kFingerprintTrailer);

        // The two kinds differ in the checksum bytes only.
        const Checksum other = checksum == Checksum::Good ? Checksum::Bad : Checksum::Good;
        const QByteArray twin = SimulatedTerminal::makeFingerprintBlock(templateBytes, other);
        QCOMPARE(twin.left(384), block.left(384));
        QCOMPARE(twin.back(), block.back());
        // The other kind must really differ, otherwise a damaged block would pass as a good one.
        QVERIFY(twin.mid(384, 4) != block.mid(384, 4));
    }

    void fingerprintTemplates()
    {
        using T = SimulatedTerminal;
        const QByteArray first = T::makeFingerprintTemplate(T::kDefaultFingerprintSeed);
        QCOMPARE(first.size(), T::kTemplateSize);
        // The generator as documented, from its first steps.
        QCOMPARE(first.left(8), QByteArray::fromHex("C4997CDA884A27CB"));
        // The same seed gives the same template, so a test or a second process can work out the
        // block that a terminal will send.
        QCOMPARE(T::makeFingerprintTemplate(T::kDefaultFingerprintSeed), first);
        QVERIFY(T::makeFingerprintTemplate(T::kDefaultFingerprintSeed + 1) != first);
        // A byte has 256 possible values, and more than half of them must occur among the 384
        // bytes.
        QSet<char> values(first.begin(), first.end());
        QVERIFY(values.size() > 128); // not a constant or a short cycle

        SimulatedTerminal terminal;
        // A terminal that was given nothing uses the template of the default seed.
        QCOMPARE(terminal.fingerprintTemplate(), first);
        const QByteArray own = T::makeFingerprintTemplate(7);
        QVERIFY(terminal.setFingerprintTemplate(own));
        QCOMPARE(terminal.fingerprintTemplate(), own);
        // One byte too few and one too many are both refused, and the refusal leaves the earlier
        // template in place, as the comparison after them shows.
        QVERIFY(!terminal.setFingerprintTemplate(own.left(383)));
        QVERIFY(!terminal.setFingerprintTemplate(own + 'x'));
        QCOMPARE(terminal.fingerprintTemplate(), own);
        // A short template is filled to its size before the checksum.
        const QByteArray block = T::makeFingerprintBlock(QByteArray(10, char(1)));
        QCOMPARE(block.size(), T::kFingerprintBlockSize);
        // Ten bytes of value 1 give a sum of 10, so the filling consists of zero bytes. The
        // builder is thus more lenient than the setter above, which refuses a short template.
        QCOMPARE(storedChecksum(block), quint32(10));
    }

    void consolePacketsAreReadAsReplies_data()
    {
        QTest::addColumn<QByteArray>("packet");
        // The prefix stays text, so that "01" and "123" keep their width, while the code becomes a
        // number: 02 is read as 2.
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("fields");

        // The blanks around the texts are part of the fields. The separator at the end closes the
        // last field and doesn't open an empty fifth one.
        QTest::newRow("grant") << QByteArray("01;02;E;05;     Acesso     ;    Liberado    ;")
                               << "01" << 2
                               << QStringList { "E", "05", "     Acesso     ", "    Liberado    " };
        QTest::newRow("not listed")
            << QByteArray("05;04;05;0000000000012345; Nao Cadastrado  ;") << "05" << 4
            << QStringList { "05", "0000000000012345", " Nao Cadastrado  " };
        // The last field counts even when no separator closes it.
        QTest::newRow("relay without a final separator")
            << QByteArray("01;06;01") << "01" << 6 << QStringList { "01" };
        QTest::newRow("go-ahead") << QByteArray("05;15;") << "05" << 15 << QStringList {};
        QTest::newRow("finger at the terminal")
            << QByteArray("05;14;00012345;") << "05" << 14 << QStringList { "00012345" };
        // An empty field in the middle must be kept. Dropping it would move "x" from the second
        // place to the first, where it would be taken for something else.
        QTest::newRow("empty field kept")
            << QByteArray("05;03;;x;") << "05" << 3 << QStringList { "", "x" };
        QTest::newRow("three-digit prefix")
            << QByteArray("123;19;") << "123" << 19 << QStringList {};
    }
    void consolePacketsAreReadAsReplies()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QString, terminal);
        QFETCH(int, code);
        QFETCH(QStringList, fields);

        Link link;
        QVERIFY(link.open());
        QSignalSpy replies(&link.terminal, &SimulatedTerminal::replyReceived);
        QVERIFY(link.sendLine(packet));
        QCOMPARE(replies.count(), 1);
        // The signal's arguments are the code, the fields and the packet as it came, in this
        // order.
        QCOMPARE(replies.at(0).at(0).toInt(), code);
        QCOMPARE(replies.at(0).at(1).toStringList(), fields);
        QCOMPARE(replies.at(0).at(2).toByteArray(), packet);
        // Without an argument this returns the latest reply of any kind, as an optional that is
        // empty until one has arrived.
        const auto last = link.terminal.lastReply();
        QVERIFY(last.has_value());
        QCOMPARE(last->terminal, terminal);
        QCOMPARE(last->code, code);
        QCOMPARE(last->fields, fields);
        // The packet is kept untouched beside its parts, without the carriage return that ended
        // it.
        QCOMPARE(last->raw, packet);
        QCOMPARE(link.terminal.receivedLines(), QByteArrayList { packet });
    }

    void repliesAreKeptPerKind()
    {
        Link link;
        QVERIFY(link.open());
        QSignalSpy replies(&link.terminal, &SimulatedTerminal::replyReceived);
        // Before any packet both forms are empty: the one for the latest reply and the one for a
        // given code.
        QVERIFY(!link.terminal.lastReply().has_value());
        QVERIFY(!link.terminal.lastReply(2).has_value());

        // Two packets share code 2 but differ in direction and texts, so it can be seen which of
        // them is returned later.
        const QByteArray first = "01;02;E;05;     Acesso     ;    Liberado    ;";
        const QByteArray second = "01;02;S;07;     Saida      ;    Liberada    ;";
        QVERIFY(link.sendLine(first));
        QVERIFY(link.sendLine("01;03;05;    Por favor   ; Identifique-se ;"));
        // Sent without sendLine(), which would add a carriage return. The wake-up comes between
        // two replies to show that it is not counted as one.
        link.console.send("$");
        QVERIFY(QTest::qWaitFor([&] { return link.terminal.wakeUps() == 1; }, kWaitMs));
        QVERIFY(link.sendLine(second));
        QVERIFY(link.sendLine("01;06;01;"));
        // Rows of a bulk transfer are not replies.
        QVERIFY(link.sendLine("01;48;00001;"));
        QVERIFY(link.sendLine("12345678"));

        // Seven things were received, and five of them are replies: the wake-up and the row are
        // left out, while the announcement of the transfer is included.
        QCOMPARE(replies.count(), 5);
        const QList<SimulatedTerminal::Reply> all = link.terminal.replies();
        QCOMPARE(all.size(), 5);
        QList<int> codes;
        for (const SimulatedTerminal::Reply &reply : all)
            codes.append(reply.code);
        QCOMPARE(codes, QList<int>({ 2, 3, 2, 6, 48 }));
        QCOMPARE(link.terminal.lastReply()->code, 48);
        // For a code that came twice the later packet is returned, though the earlier one is still
        // in the full list.
        QCOMPARE(link.terminal.lastReply(2)->raw, second);
        QCOMPARE(link.terminal.lastReply(2)->fields.at(0), QStringLiteral("S"));
        QCOMPARE(link.terminal.lastReply(3)->fields.at(2), QStringLiteral(" Identifique-se "));
        QCOMPARE(link.terminal.lastReply(6)->fields, QStringList { "01" });
        // A code that never arrived gives an empty result, not the latest reply of another kind.
        QVERIFY(!link.terminal.lastReply(4).has_value());
        QCOMPARE(link.terminal.rows(), QByteArrayList { "12345678" });
        // Three packets before the third code, the wake-up and the row included, make 7: two
        // releases, the display text, the wake-up byte, the relay command, the announcement and
        // its row.
        QCOMPARE(link.terminal.receivedLines().size(), 7);
    }

    void scriptWaitsForTheFingerprintBlock_data()
    {
        QTest::addColumn<bool>("goAheadComes");
        QTest::newRow("go-ahead") << true;
        QTest::newRow("no go-ahead") << false;
    }
    void scriptWaitsForTheFingerprintBlock()
    {
        QFETCH(bool, goAheadComes);

        Link link;
        QVERIFY(link.open());
        // The limit is either out of reach or short enough to be met, so each case has one
        // possible outcome.
        link.terminal.setGoAheadTimeoutMs(goAheadComes ? 10 * kWaitMs : 300);
        // What had left when the terminal gave up, seen before the script moves on.
        QByteArray sentAtFailure;
        // Qt calls handlers in the order in which they were connected. This one is connected
        // before the script object exists, so it runs ahead of any that the script adds to the
        // same signal.
        connect(&link.terminal, &SimulatedTerminal::fingerprintFailed, this,
            [&] { sentAtFailure = link.terminal.sentBytes(); });
        TerminalScript script(link.terminal);
        QSignalSpy idle(&script, &TerminalScript::idle);
        QSignalSpy failed(&script, &TerminalScript::stepFailed);
        QVERIFY(script.addLine(QStringLiteral("fingerprint S bad")));
        // Queued behind the fingerprint. When this message leaves shows when the script considers
        // the fingerprint step finished.
        QVERIFY(script.addLine(QStringLiteral("exit-button")));
        QByteArray expected = "05;15;S\r";
        QVERIFY(link.console.waitForIn(expected));

        if (goAheadComes) {
            QVERIFY(!script.isIdle());
            // The next line waits for the block: a packet that is not the go-ahead moves
            // nothing.
            QVERIFY(link.sendLine("05;19;"));
            expected += "05;19;\r";
            QCOMPARE(link.terminal.sentBytes(), expected);
            // The go-ahead releases the block, and the end of that step lets the queued line
            // follow without another event from the console.
            QVERIFY(link.sendLine("05;15;"));
            expected += SimulatedTerminal::makeFingerprintBlock(
                link.terminal.fingerprintTemplate(), Checksum::Bad);
        } else {
            // A fingerprint without a go-ahead is reported as a failed step, but the script
            // doesn't stop there: it goes on with the next line.
            QVERIFY(failed.wait(kWaitMs));
            QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("no go-ahead within 300 ms"));
            QCOMPARE(sentAtFailure, expected);
        }
        // Both ways lead here. The exit button follows the block in one case and the bare
        // announcement in the other.
        expected += "05;21;\r";
        QVERIFY(link.console.waitForIn(expected));
        QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
        QCOMPARE(failed.count(), goAheadComes ? 0 : 1);
    }

    void serialLineOverAPseudoTerminal()
    {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        // Yields a connected pair of descriptors and the path of the slave side. The terminal
        // opens that path as its serial port, and the test plays the console on the master side.
        QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
        // QVERIFY leaves the function at once on a failure, so the descriptors are closed by a
        // guard. The test on master is needed because the console's end is closed early further
        // down.
        const auto closeFds = qScopeGuard([&] {
            if (master >= 0)
                ::close(master);
            ::close(slave);
        });
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

        SimulatedTerminal terminal(QStringLiteral("02"));
        QVERIFY2(
            terminal.openSerial(QString::fromLocal8Bit(name)), qPrintable(terminal.errorString()));
        QVERIFY(terminal.isConnected());
        QCOMPARE(terminal.transport(), SimulatedTerminal::Transport::Serial);

        QByteArray fromTerminal;
        // Reports readable data from within the event loop, so the terminal's answers are
        // collected while qWaitFor is waiting for them.
        QSocketNotifier readable(master, QSocketNotifier::Read);
        connect(&readable, &QSocketNotifier::activated, this, [&] {
            char buffer[256];
            // The descriptor is non-blocking, so a call with nothing to read returns a negative
            // value instead of stopping the loop; such results add nothing.
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                fromTerminal.append(buffer, n);
        });
        const auto write = [&](const QByteArray &bytes) {
            // A partial write counts as a failure, because the terminal would wait for the rest of
            // the line.
            return ::write(master, bytes.constData(), size_t(bytes.size())) == bytes.size();
        };

        QVERIFY(write("02;19;\r"));
        // The lengths add up: 7 bytes for "02;19;\r", 14 with the answer to the announcement, and
        // 15 with the acknowledgement of its row.
        QVERIFY(QTest::qWaitFor([&] { return fromTerminal.size() >= 7; }, kWaitMs));
        QCOMPARE(fromTerminal, QByteArray("02;19;\r"));
        QVERIFY(write("02;60;00001;\r"));
        QVERIFY(QTest::qWaitFor([&] { return fromTerminal.size() >= 14; }, kWaitMs));
        QVERIFY(write("0000000000000042\r"));
        QVERIFY(QTest::qWaitFor([&] { return fromTerminal.size() >= 15; }, kWaitMs));
        // The serial line gives the same answers as a TCP connection, with nothing added or
        // translated on the way, neither the carriage return nor the bare acknowledgement.
        QCOMPARE(fromTerminal, QByteArray("02;19;\r02;60;\r") + kAck);
        QCOMPARE(terminal.rows(), QByteArrayList { "0000000000000042" });

        // The console's end of the line goes away: the port is closed, not polled for ever.
        QSignalSpy disconnected(&terminal, &SimulatedTerminal::disconnected);
        ::close(master);
        // Marks the descriptor as closed for the guard above. Closing the number twice could hit
        // another file that has received it in the meantime.
        master = -1;
        QVERIFY(disconnected.wait(kWaitMs));
        QVERIFY(!terminal.isConnected());
    }

    void serialPathThatDoesNotExist()
    {
        SimulatedTerminal terminal;
        QVERIFY(!terminal.openSerial(QStringLiteral("/dev/zpt-no-such-port")));
        // A failed open returns false and leaves a text, just as giving up on a TCP connection
        // does.
        QVERIFY(!terminal.errorString().isEmpty());
        QVERIFY(!terminal.isConnected());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not connected")));
        // Sending after the failed open is refused with a warning, as on a terminal that was never
        // connected.
        QVERIFY(!terminal.sendLine(QStringLiteral("01;19;")));
    }

    void programSendsStandardInputAndExitsAtItsEnd()
    {
        FakeConsole console;
        QVERIFY(console.listen());
        QProcess program;
        // The program's path comes from a macro set by the build. The number 7 is passed with one
        // digit and appears as 07 in the messages.
        program.start(QStringLiteral(ZPT_TERMINAL_PROGRAM),
            { QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(console.port()),
                QStringLiteral("--number"), QStringLiteral("7"), QStringLiteral("--stdin"),
                QStringLiteral("--exit-on-eof"), QStringLiteral("--give-up"),
                QString::number(kWaitMs) });
        QVERIFY(program.waitForStarted(kWaitMs));
        QVERIFY(console.accept());
        // A whole question and answer come before the first input line, so the program must serve
        // the connection while its standard input is open and silent.
        console.send("01;19;\r");
        QVERIFY(console.waitForIn("07;19;\r"));
        program.write("{N};09;1;0000000000012345;E;14;12;24;10;31;05\n");
        // Closing the channel is the end of input for the program. The line written just before it
        // still has to go out, so the program may not leave the moment it sees the end.
        program.closeWriteChannel();
        QVERIFY(console.waitForIn("07;19;\r07;09;1;0000000000012345;E;14;12;24;10;31;05\r"));
        // The check runs the event loop while it waits, and the timeout catches a program that
        // stays after the end of its input.
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, kWaitMs);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        // What it received and sent, with time stamps.
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        // With the multiline option ^ and $ match at the line ends inside the output, so one whole
        // log line is tested: a time with milliseconds, the terminal's number and the received
        // text without its carriage return.
        const QRegularExpression receivedLine(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[07\\] << 01;19;$"),
            QRegularExpression::MultilineOption);
        QVERIFY2(receivedLine.match(out).hasMatch(), qPrintable(out));
        // Sent bytes are logged in full, so the carriage return is visible as <0D>.
        QVERIFY2(out.contains(QStringLiteral("[07] >> 07;19;<0D>")), qPrintable(out));
    }

    void programPlaysManyTerminals()
    {
        FakeConsole console;
        QVERIFY(console.listen());
        QProcess program;
        program.start(QStringLiteral(ZPT_TERMINAL_PROGRAM),
            { QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(console.port()),
                QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--number"),
                QStringLiteral("5"), QStringLiteral("--quiet"), QStringLiteral("--exit-on-eof"),
                QStringLiteral("--give-up"), QString::number(kWaitMs) });
        QVERIFY(program.waitForStarted(kWaitMs));
        for (int i = 0; i < 3; ++i)
            QVERIFY(console.accept());
        // Three terminals may connect in any order, so peer 0 need not be number 05. A set
        // compares the answers without regard to that order, and a number used twice would leave
        // it one short.
        QSet<QByteArray> replies;
        for (int i = 0; i < 3; ++i) {
            console.send("01;19;\r", i);
            // Seven bytes are one complete answer such as "06;19;\r"; reading earlier could catch
            // half of it.
            QVERIFY(QTest::qWaitFor([&] { return console.in(i).size() >= 7; }, kWaitMs));
            replies.insert(console.in(i));
        }
        // The numbers count up from the one given: 5 with a count of 3 makes 05, 06 and 07.
        QCOMPARE(replies, QSet<QByteArray>({ "05;19;\r", "06;19;\r", "07;19;\r" }));
        // The end of input closes the program here too, although it was not told to read commands
        // from it.
        program.closeWriteChannel();
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, kWaitMs);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }

    void programPlaysAccessFlows()
    {
        FakeConsole console;
        QVERIFY(console.listen());
        QProcess program;
        program.start(QStringLiteral(ZPT_TERMINAL_PROGRAM),
            { QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(console.port()),
                QStringLiteral("--number"), QStringLiteral("7"), QStringLiteral("--stdin"),
                QStringLiteral("--exit-on-eof"), QStringLiteral("--fingerprint-seed"),
                QStringLiteral("99"), QStringLiteral("--go-ahead"), QString::number(kWaitMs),
                QStringLiteral("--give-up"), QString::number(kWaitMs) });
        QVERIFY(program.waitForStarted(kWaitMs));
        QVERIFY(console.accept());
        // All four lines and the end of input are there before the console has given its go-ahead.
        // The program has to finish its queue first and exit afterwards.
        program.write("badge 1 12345 E 14/12/24 10:31:05\n"
                      "door P A\n"
                      "fingerprint S good\n"
                      "ticket\n");
        program.closeWriteChannel();
        QByteArray expected = "07;09;1;0000000000012345;E;14;12;24;10;31;05\r07;12;P;A\r07;15;S\r";
        QVERIFY(console.waitForIn(expected));
        // The ticket request waits behind the block, and the block behind the go-ahead.
        console.send("07;15;\r");
        // The block is worked out here from the same seed that was passed to the program, so the
        // two processes must agree on all 389 bytes.
        const QByteArray block = SimulatedTerminal::makeFingerprintBlock(
            SimulatedTerminal::makeFingerprintTemplate(99), Checksum::Good);
        expected += block + "07;26;\r";
        QVERIFY(console.waitForIn(expected));
        // The exit comes after the ticket request, so the end of input didn't cut off the steps
        // that were still waiting.
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, kWaitMs);
        QCOMPARE(program.exitCode(), 0);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("[07] -- fingerprint block of 389 bytes sent")),
            qPrintable(out));
    }

    void programRefusesWrongOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no transport") << QStringList {} << 1;
        // One transport is required, and exactly one: none and both are refused alike.
        QTest::newRow("both transports")
            << QStringList { "--tcp", "127.0.0.1:2050", "--serial", "/dev/null" } << 1;
        QTest::newRow("no port") << QStringList { "--tcp", "127.0.0.1" } << 1;
        // A port has 16 bits, so 65535 is the highest; 70000 must be refused and not wrapped to
        // 4464.
        QTest::newRow("port out of range") << QStringList { "--tcp", "127.0.0.1:70000" } << 1;
        QTest::newRow("unknown failure")
            << QStringList { "--tcp", "127.0.0.1:2050", "--failure", "sometimes" } << 1;
        // A serial line has room for one terminal, so a count above 1 makes sense with TCP alone.
        QTest::newRow("many terminals on a serial line")
            << QStringList { "--serial", "/dev/null", "--count", "2" } << 1;
        QTest::newRow("no such script")
            << QStringList { "--tcp", "127.0.0.1:2050", "--script", "/nonexistent/zpt.txt" } << 1;
        QTest::newRow("no such serial port")
            << QStringList { "--serial", "/dev/zpt-no-such-port" } << 1;
        QTest::newRow("go-ahead time negative")
            << QStringList { "--tcp", "127.0.0.1:2050", "--go-ahead", "-1" } << 1;
        QTest::newRow("fingerprint seed not a number")
            << QStringList { "--tcp", "127.0.0.1:2050", "--fingerprint-seed", "x" } << 1;
    }
    void programRefusesWrongOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QProcess program;
        program.start(QStringLiteral(ZPT_TERMINAL_PROGRAM), arguments);
        program.closeWriteChannel();
        // No console is listening in these cases. The program has to refuse by itself within the
        // wait, not after trying to connect.
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, kWaitMs);
        QCOMPARE(program.exitCode(), exitCode);
        // A refusal also has to say something on standard error, since the exit code is the same
        // for all of these cases.
        QVERIFY(!program.readAllStandardError().isEmpty());
    }

    void programGivesUp()
    {
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        QProcess program;
        // The limit of 400 ms is passed on the command line, so the end has to come from the
        // program's own give-up and not from the test's longer wait.
        program.start(QStringLiteral(ZPT_TERMINAL_PROGRAM),
            { QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port),
                QStringLiteral("--give-up"), QStringLiteral("400"), QStringLiteral("--quiet") });
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, kWaitMs);
        // Code 2 tells a console that never answered from wrong options, which give 1.
        QCOMPARE(program.exitCode(), 2);
    }
};

// The guiless form creates a core application with an event loop, which sockets and timers need,
// but asks for no display. The class is declared in this source file, so its generated meta-object
// code has to be included after it.
QTEST_GUILESS_MAIN(TestTerminalSim)
#include "tst_terminalsim.moc"
