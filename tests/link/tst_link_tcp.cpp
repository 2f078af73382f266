// The link over loopback TCP: terminals connecting, channel numbers, the wake-up and the
// clock, the send operation and its messages, start and stop.
#include "Clock.h"
#include "FixedPeriod.h"
#include "RawTerminal.h"
#include "RecordingReceiver.h"
#include "ScriptedOperator.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Has to stay well above the one second that passes between the wake-up and the clock message,
// since readUntil() waits for both.
constexpr int kWaitMs = 5000;

// Friday 15 March 2024, 14:05:09.
const QByteArray kDateTime = "01;01;15;03;24;14;05;09;06;\r";

// Unlike the serial tests, everything here runs over loopback sockets in one thread, so the link
// moves forward only while a test processes events.
struct Fixture {
    Settings settings;
    ScriptedOperator op;
    TrafficLog log;
    FixedClock clock { QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)) };
    RecordingReceiver receiver;
    // The link is built before the constructor's body runs, so the settings are declared inside
    // its first argument: the comma operator calls declareAll() and then yields settings itself.
    TerminalLink link { (SettingsCatalog::declareAll(settings), settings), op, log, clock, receiver };
    QStringList sent;
    // Held through unique_ptr so that the plain pointers given out by connectTerminal() stay valid
    // when the vector grows.
    std::vector<std::unique_ptr<QTcpSocket>> terminals;

    Fixture()
    {
        QObject::connect(&log, &TrafficLog::sent, &log, [this](const QString &line) { sent.append(line); });
        settings.setIndex(Key::cbInterface, 1);
        // Port 0 lets the system pick a free one, so tests do not collide over a fixed number. The
        // port picked is known only once the link listens.
        settings.setText(Key::edPortaTCP, QStringLiteral("0"));
    }

    // The cast lets a const method call listeningPort() on the link.
    quint16 port() const { return const_cast<TerminalLink &>(link).listeningPort(); }

    // The link must be started first, or there is no port to connect to. connectToHost() returns
    // before the connection exists, so tests wait for state().connections before relying on it.
    QTcpSocket *connectTerminal()
    {
        terminals.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *terminal = terminals.back().get();
        terminal->connectToHost(QHostAddress::LocalHost, port());
        return terminal;
    }
};

// Adds to what the caller already holds, so one buffer can follow a terminal over several calls.
// waitForReadyRead() serves this socket alone; processEvents() is what lets the link accept and
// send. If the bytes are already in the buffer it returns true without reading.
bool readUntil(QTcpSocket *socket, QByteArray &into, const QByteArray &expected)
{
    QDeadlineTimer deadline(kWaitMs);
    while (!into.contains(expected) && !deadline.hasExpired()) {
        if (!socket->bytesAvailable())
            socket->waitForReadyRead(50);
        into.append(socket->readAll());
        QCoreApplication::processEvents();
    }
    return into.contains(expected);
}

} // namespace

class TestLinkTcp : public QObject {
    Q_OBJECT

private slots:
    void twoTerminalsGetChannelsInOrder()
    {
        Fixture f;
        QSignalSpy changed(&f.link, &TerminalLink::stateChanged);
        f.link.btIniciarClick();
        QVERIFY(f.link.isRunning());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.link.state().mode, CommunicationState::Mode::Ethernet);
        QCOMPARE(f.link.state().port, f.link.listeningPort());
        QVERIFY(f.link.listeningPort() != 0);
        QCOMPARE(f.settings.text(Key::btIniciar), QStringLiteral("Parar Comunicação"));
        QVERIFY(!f.settings.isEnabled(Key::cbInterface));

        QTcpSocket *first = f.connectTerminal();
        QTRY_COMPARE_WITH_TIMEOUT(f.link.state().connections, 1, kWaitMs);
        QTcpSocket *second = f.connectTerminal();
        QTRY_COMPARE_WITH_TIMEOUT(f.link.state().connections, 2, kWaitMs);
        QCOMPARE(f.link.connectedTerminals(), QStringList({ "127.0.0.1", "127.0.0.1" }));
        // One change for the start plus one for each of the two connections.
        QCOMPARE(changed.size(), 3); // each connection changes the state
        QVERIFY(f.sent.contains(QStringLiteral("Terminal ZPT Conectado! Endereço IP:127.0.0.1")));

        // Each gets the wake-up at once and its clock a second later.
        QByteArray got1;
        QByteArray got2;
        QVERIFY(readUntil(first, got1, "$"));
        QCOMPARE(got1, QByteArray("$"));
        QVERIFY(readUntil(first, got1, kDateTime));
        // The whole buffer is compared, so a second wake-up or anything else between the two would
        // fail.
        QCOMPARE(got1, "$" + kDateTime);
        QVERIFY(readUntil(second, got2, kDateTime));
        QCOMPARE(got2, "$" + kDateTime);
        QVERIFY(f.sent.contains(QStringLiteral("[127.0.0.1]$")));

        // Messages arrive with their channel.
        second->write("01;19;\r");
        QTRY_COMPARE_WITH_TIMEOUT(f.receiver.calls.size(), 1, kWaitMs);
        QCOMPARE(f.receiver.calls.first(), QStringLiteral("message:1:01;19;"));

        // The first goes away: the second moves down to channel 0.
        first->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(f.link.state().connections, 1, kWaitMs);
        QCOMPARE(f.link.connectedTerminals(), QStringList({ "127.0.0.1" }));
        second->write("01;10;\r");
        QTRY_COMPARE_WITH_TIMEOUT(f.receiver.calls.size(), 2, kWaitMs);
        QCOMPARE(f.receiver.calls.last(), QStringLiteral("message:0:01;10;"));
        // Channel 0 belonged to the first terminal until it left. A packet sent there now has to
        // reach the second.
        f.link.EscrevePorta(QByteArray("01;24;\r"), 0);
        QByteArray more;
        QVERIFY(readUntil(second, more, "01;24;\r"));
    }

    void sendingWithoutAnyTerminal()
    {
        Fixture f;
        f.link.btIniciarClick();
        f.link.EscrevePorta(QByteArray("01;19;\r"), 0);
        // The link is listening, so this is not the stopped case: the operator is told that no
        // terminal is connected.
        QCOMPARE(f.op.shown.size(), 1);
        QCOMPARE(f.op.shown[0].title, QStringLiteral("Atenção"));
        QCOMPARE(f.op.shown[0].text, QStringLiteral("Não Existe nenhum terminal Conectado."));
        QCOMPARE(f.op.shown[0].icon, MessageIcon::Information);
    }

    void addressedChannel_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("known");
        QTest::newRow("known address with spaces") << " 127.0.0.1 " << 0 << true;
        // The two lookups part here: addressedChannel() answers 0, while channelOfAddress() has no
        // value.
        QTest::newRow("unknown address goes to the first") << "10.9.9.9" << 0 << false;
        QTest::newRow("empty goes to the first") << "" << 0 << false;
    }

    void addressedChannel()
    {
        QFETCH(QString, typed);
        QFETCH(int, channel);
        QFETCH(bool, known);
        Fixture f;
        f.link.btIniciarClick();
        f.connectTerminal();
        QTRY_COMPARE_WITH_TIMEOUT(f.link.state().connections, 1, kWaitMs);
        f.settings.setText(Key::edIP, typed);
        QCOMPARE(f.link.addressedChannel(), channel);
        // A caller that must not fall back to the first terminal is told there is none.
        QCOMPARE(f.link.channelOfAddress(typed).has_value(), known);
    }

    void operatorCommandsReachOnlyTheAddressedTerminal_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("reached"); // which terminal gets the command, -1 none
        QTest::addColumn<QString>("told");
        // An empty text in the last column means that the operator is shown nothing.
        QTest::newRow("the second terminal's address") << " 127.0.0.3 " << 1 << QString();
        QTest::newRow("the first terminal's address") << "127.0.0.2" << 0 << QString();
        QTest::newRow("an address no terminal has")
            << "192.0.2.55" << -1 << "Nenhum terminal conectado com o endereço 192.0.2.55.";
        QTest::newRow("no address") << "  " << -1 << "Informe o Endereço IP do Coletor na aba Comunicação.";
    }

    void operatorCommandsReachOnlyTheAddressedTerminal()
    {
        QFETCH(QString, typed);
        QFETCH(int, reached);
        QFETCH(QString, told);
        Fixture f;
        f.link.btIniciarClick();
        // Each terminal gets a loopback address of its own, so that the typed address can tell
        // them apart. They connect one after the other, which makes terminals[0] the first in the
        // list, where a wrong fallback would land.
        RawTerminal terminals[2];
        QVERIFY(terminals[0].connectTo(f.port(), QStringLiteral("127.0.0.2")));
        QTRY_COMPARE_WITH_TIMEOUT(f.link.state().connections, 1, kWaitMs);
        QVERIFY(terminals[1].connectTo(f.port(), QStringLiteral("127.0.0.3")));
        QTRY_COMPARE_WITH_TIMEOUT(f.link.state().connections, 2, kWaitMs);
        f.settings.setText(Key::edIP, typed);
        f.link.testarComunicacao();
        f.link.restaurarComunicacao();
        if (reached >= 0) {
            // Only the end is compared, because the wake-up and perhaps the clock message came
            // earlier. The test's packet must come before the restoring "$".
            QTRY_VERIFY_WITH_TIMEOUT(terminals[reached].received.endsWith("01;19;\r$"), kWaitMs);
            QVERIFY(f.op.shown.isEmpty());
        } else {
            // Two messages, one for each of the two commands: neither is sent to another terminal
            // instead.
            QCOMPARE(f.op.shown.size(), 2);
            QCOMPARE(f.op.shown[0].title, QStringLiteral("Atenção"));
            QCOMPARE(f.op.shown[0].text, told);
        }
        // Gives a packet sent to the wrong terminal time to arrive before its absence is checked.
        // The "$" is not looked for, since each terminal gets one on connecting anyway.
        expectQuietFor(100);
        for (int i = 0; i < 2; ++i) {
            if (i != reached)
                QVERIFY(!terminals[i].received.contains("01;19;"));
        }
    }

    void testAndRestore()
    {
        Fixture f;
        f.link.btIniciarClick();
        QTcpSocket *terminal = f.connectTerminal();
        QTRY_COMPARE_WITH_TIMEOUT(f.link.state().connections, 1, kWaitMs);
        QByteArray got;
        // Waits until the wake-up and the clock have both come in. If the clock arrived after the
        // clear() below, the exact comparison at the end would fail.
        QVERIFY(readUntil(terminal, got, kDateTime));
        got.clear();
        f.settings.setText(Key::edIP, QStringLiteral("127.0.0.1"));
        f.link.testarComunicacao();
        // Read before any event is processed, so it shows the label as the test leaves it while no
        // answer has come.
        QCOMPARE(f.settings.text(Key::lbOnline), QStringLiteral("OFF-LINE"));
        QVERIFY(readUntil(terminal, got, "01;19;\r"));
        f.link.restaurarComunicacao();
        QVERIFY(readUntil(terminal, got, "01;19;\r$"));
        QCOMPARE(got, QByteArray("01;19;\r$"));
    }

    void doubleClickAddressesAListedTerminal()
    {
        Fixture f;
        f.link.btIniciarClick();
        f.connectTerminal();
        QTRY_COMPARE_WITH_TIMEOUT(f.link.connectedTerminals().size(), 1, kWaitMs);
        f.link.chooseListedTerminal(0);
        QCOMPARE(f.settings.text(Key::edIP), QStringLiteral("127.0.0.1"));
        // The list has one entry, so 5 lies past its end.
        f.link.chooseListedTerminal(5); // nothing there: nothing changes
        QCOMPARE(f.settings.text(Key::edIP), QStringLiteral("127.0.0.1"));
    }

    void stopClosesEveryConnection()
    {
        Fixture f;
        f.link.btIniciarClick();
        QTcpSocket *a = f.connectTerminal();
        QTcpSocket *b = f.connectTerminal();
        QTRY_COMPARE_WITH_TIMEOUT(f.link.state().connections, 2, kWaitMs);
        f.link.btIniciarClick();
        QVERIFY(!f.link.isRunning());
        QVERIFY(f.settings.isEnabled(Key::cbInterface));
        QCOMPARE(f.link.state().mode, CommunicationState::Mode::Stopped);
        // The list is empty as soon as the click returns, while the terminals' own sockets learn
        // of the closing through the event loop and have to be waited for.
        QVERIFY(f.link.connectedTerminals().isEmpty());
        QVERIFY(f.sent.contains(QStringLiteral("Fechando conexões...")));
        QTRY_COMPARE_WITH_TIMEOUT(a->state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(b->state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.link.state().connections, 0, kWaitMs);
    }

    void portInUseIsReported()
    {
        QTcpServer other;
        // This server keeps the port for the whole test, so the link's attempt to listen on it
        // must fail.
        QVERIFY(other.listen(QHostAddress::Any, 0));
        Fixture f;
        f.settings.setText(Key::edPortaTCP, QString::number(other.serverPort()));
        f.link.btIniciarClick();
        QVERIFY(!f.link.isRunning());
        QCOMPARE(f.settings.text(Key::btIniciar), QStringLiteral("Iniciar Comunicação"));
        QCOMPARE(f.op.shown.size(), 1);
        QCOMPARE(f.op.shown[0].title, QStringLiteral("Erro"));
        QVERIFY(!f.op.shown[0].text.isEmpty());
    }

    void terminalLeavingMidMessage()
    {
        Fixture f;
        f.link.btIniciarClick();
        QTcpSocket *a = f.connectTerminal();
        QTRY_COMPARE_WITH_TIMEOUT(f.link.state().connections, 1, kWaitMs);
        // With no carriage return the message is incomplete, so it stays in the buffer of channel
        // 0 and nothing reaches the receiver.
        a->write("01;09;1;00000");
        a->flush();
        QTRY_VERIFY_WITH_TIMEOUT(!f.link.reassembly().tcpState(0).buffer.isEmpty(), kWaitMs);
        a->abort();
        QTRY_COMPARE_WITH_TIMEOUT(f.link.state().connections, 0, kWaitMs);
        // The half message leaves with its terminal: the next one on the place starts clean.
        QVERIFY(f.link.reassembly().tcpState(0).buffer.isEmpty());
        QTcpSocket *b = f.connectTerminal();
        QTRY_COMPARE_WITH_TIMEOUT(f.link.state().connections, 1, kWaitMs);
        b->write("02;19;\r");
        // Had the half message stayed, the receiver would get "01;09;1;0000002;19;" as one message
        // instead of "02;19;".
        QTRY_COMPARE_WITH_TIMEOUT(f.receiver.messages, QStringList({ "02;19;" }), kWaitMs);
    }

    void oneMoreThanTheMostIsTurnedAway()
    {
        Fixture f;
        f.link.btIniciarClick();
        // The <= is meant: it opens one connection more than the link accepts.
        for (int i = 0; i <= TcpListener::kMaxConnections; ++i)
            f.connectTerminal();
        QTRY_COMPARE_WITH_TIMEOUT(f.link.state().connections, TcpListener::kMaxConnections, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(f.sent.cbegin(), f.sent.cend(),
                                     [](const QString &line) { return line.contains(QLatin1String("refused")); }),
            kWaitMs);
        int closed = 0;
        // The macro evaluates its expression again on each try, so the count is taken afresh every
        // time. It must be exactly one; which terminal it is does not matter. Sockets still
        // connecting are not counted, as their state is a different one.
        QTRY_VERIFY_WITH_TIMEOUT((closed = static_cast<int>(std::count_if(f.terminals.cbegin(), f.terminals.cend(),
                                      [](const auto &t) { return t->state() == QAbstractSocket::UnconnectedState; })))
                == 1,
            kWaitMs);
        QCOMPARE(f.link.connectedTerminals().size(), TcpListener::kMaxConnections);
    }
};

QTEST_GUILESS_MAIN(TestLinkTcp)
#include "tst_link_tcp.moc"
