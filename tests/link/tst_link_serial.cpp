// The link over serial lines: a pseudo-terminal pair for the real port, and an in-memory
// port for what a pseudo-terminal cannot show.
#include "Clock.h"
#include "FixedPeriod.h"
#include "MemorySerialPort.h"
#include "PseudoTerminal.h"
#include "RecordingReceiver.h"
#include "ScriptedOperator.h"
#include "link/QtSerialPort.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "link/UnsentBound.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"

#include <QtTest>

#include <ctime>

namespace {

// The most that one wait may last. The waits end as soon as their condition holds, so a passing
// test seldom comes near it.
constexpr int kWaitMs = 5000;
// Day, month, two-digit year, hour, minute, second and weekday, where Friday is 06 because the
// count starts with Sunday as 01. Tests put the terminal's number and "01;" in front of it.
const QByteArray kFields = "15;03;24;14;05;09;06;\r"; // Friday 15 March 2024, 14:05:09

// The link is declared after the settings, operator, log, clock and receiver handed to its
// constructor. Members are destroyed in reverse order, so it goes before them.
struct Fixture {
    Settings settings;
    ScriptedOperator op;
    TrafficLog log;
    FixedClock clock { QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)) };
    RecordingReceiver receiver;
    // Plain pointers for looking on: the unique_ptr that the factory returns gives the port itself
    // away. Entry 0 is terminal 1's port and entry 1 is terminal 2's, in the order the link asks
    // for them.
    QList<MemorySerialPort *> memoryPorts;
    std::unique_ptr<TerminalLink> link;
    QStringList sent;

    // With memory false the factory stays empty and the link works on real ports. With it true the
    // ports exist once the link is constructed, so a test can set one up before the start button
    // opens it.
    explicit Fixture(bool memory)
    {
        SettingsCatalog::declareAll(settings);
        TerminalLink::PortFactory factory;
        if (memory) {
            factory = [this] {
                auto port = std::make_unique<MemorySerialPort>();
                memoryPorts.append(port.get());
                return port;
            };
        }
        link = std::make_unique<TerminalLink>(settings, op, log, clock, receiver, factory);
        // Connected after the link is built, so the list starts with what is logged from then on.
        // The lambda keeps this, so a fixture must stay where it was made.
        QObject::connect(&log, &TrafficLog::sent, &log, [this](const QString &line) { sent.append(line); });
    }
};

// Link and test share one thread, so events are processed between reads or the link could not
// send. On a timeout it returns what has arrived, and the caller's comparison then shows it. The
// result may run past the awaited bytes.
QByteArray readFrom(PseudoTerminal &pty, const QByteArray &until)
{
    QByteArray all;
    QDeadlineTimer deadline(kWaitMs);
    while (!all.contains(until) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        all.append(pty.readAvailable());
    }
    return all;
}

} // namespace

class TestLinkSerial : public QObject {
    Q_OBJECT

private slots:
    void startOnAPseudoTerminal()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        Fixture f(false);
        f.settings.serialPort(1).port = pty.slavePath();
        f.settings.serialPort(1).baudRate = QStringLiteral("115200");
        f.settings.setText(Key::edEquipamento, QStringLiteral("7"));
        f.link->btIniciarClick();
        QVERIFY2(f.op.shown.isEmpty(), f.op.shown.isEmpty() ? "" : qPrintable(f.op.shown[0].text));
        QVERIFY(f.link->serialPortOpen(1));
        QVERIFY(f.link->isRunning());
        QCOMPARE(f.link->state().mode, CommunicationState::Mode::Serial);
        QCOMPARE(f.link->state().serialPorts, QStringList({ pty.slavePath() }));
        QVERIFY(!f.settings.isEnabled(Key::cbInterface));
        pty.releaseSlave();

        // The equipment number typed as "7" goes out padded to two digits, as "07".
        QCOMPARE(readFrom(pty, "\r"), "07;01;" + kFields);
        // The log line shows the packet without the carriage return that ends it.
        QCOMPARE(f.sent, QStringList({ "Terminal 1: 07;01;" + QString::fromLatin1(kFields).chopped(1) }));

        // A message from the terminal reaches the dispatcher with the port's channel.
        pty.write("07;19;\r");
        // Over serial lines the channel is the terminal's number, so terminal 1 reports 1. The
        // carriage return that ended the message is gone.
        QTRY_COMPARE_WITH_TIMEOUT(f.receiver.calls, QStringList({ "message:1:07;19;" }), kWaitMs);

        // The same button stops a running link, so this second click closes the port.
        f.link->btIniciarClick();
        QVERIFY(!f.link->serialPortOpen(1));
        QVERIFY(!f.link->isRunning());
    }

    void peerGoingAwayClosesThePort()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        Fixture f(false);
        f.settings.serialPort(1).port = pty.slavePath();
        f.link->btIniciarClick();
        QVERIFY(f.link->serialPortOpen(1));
        pty.releaseSlave();
        // The clock message is read first, up to its carriage return, so the terminal leaves after
        // the start has been seen to work.
        readFrom(pty, "\r");
        pty.closeMaster();
        QTRY_VERIFY_WITH_TIMEOUT(!f.link->serialPortOpen(1), kWaitMs);
        // Closed, and quiet: the event loop does not spin on the dead port, so waiting
        // costs next to no processor time.
        const std::clock_t before = std::clock();
        expectQuietFor(300);
        // std::clock counts processor time, not elapsed time. A loop spinning through the 300 ms
        // would add about 300 here, well over the limit of 100, while a sleeping one adds almost
        // nothing.
        const double cpuMs = 1000.0 * double(std::clock() - before) / CLOCKS_PER_SEC;
        QVERIFY2(cpuMs < 100, qPrintable(QStringLiteral("%1 ms of processor time").arg(cpuMs)));
    }

    void terminalThatReadsNothingLosesItsPort()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        Fixture f(false);
        f.settings.serialPort(1).port = pty.slavePath();
        f.link->btIniciarClick();
        QVERIFY(f.link->serialPortOpen(1));
        pty.releaseSlave();
        readFrom(pty, "\r");
        // The terminal reads no more: what the console sends piles up behind the line.
        const QByteArray answer(64 * 1024, 'x');
        int written = 0;
        // 64 answers of 64 KiB offer 4 MiB, four times the 1 MiB named in the log line, so the
        // limit is reached long before the loop runs out. The loop ends early once the port
        // closes.
        for (int i = 0; i < 64 && f.link->serialPortOpen(1); ++i) {
            if (f.link->write(answer, 0))
                ++written;
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!f.link->serialPortOpen(1), kWaitMs);
        // Only accepted writes count. One answer of slack is allowed, because the write that
        // crosses the limit may still have been taken whole.
        QVERIFY(written * answer.size() <= kMaxUnsentBytes + answer.size());
        QVERIFY2(f.sent.last().startsWith(
                     QStringLiteral("Terminal 1: porta fechada (o terminal deixou mais de 1 MiB sem ler (")),
            qPrintable(f.sent.last()));
        QVERIFY(!f.link->isRunning());
    }

    void onlySecondTerminalEnabled()
    {
        Fixture f(true);
        f.settings.setFlag(Key::ckHabTer1, false);
        f.settings.setFlag(Key::ckHabTer2, true);
        // The choice counts from zero, so 1 means terminal 2.
        f.settings.setIndex(Key::cbTerminal, 1);
        f.settings.serialPort(2).port = QStringLiteral("/dev/ttyS9");
        f.link->btIniciarClick();
        MemorySerialPort *one = f.memoryPorts[0];
        MemorySerialPort *two = f.memoryPorts[1];
        QCOMPARE(one->opens, 0);
        QCOMPARE(two->opens, 1);
        QCOMPARE(two->portName(), QStringLiteral("/dev/ttyS9"));
        QCOMPARE(two->baudRate(), 9600);
        // The number 02 and the speed of 9600 were not set here: they come from the declared
        // defaults.
        QCOMPARE(two->written, "02;01;" + kFields);
    }

    void packetsGoToTheChosenTerminal()
    {
        Fixture f(true);
        f.settings.setFlag(Key::ckHabTer2, true);
        f.link->btIniciarClick();
        MemorySerialPort *one = f.memoryPorts[0];
        MemorySerialPort *two = f.memoryPorts[1];
        // Both clocks leave through terminal 1's port, the chosen one.
        QCOMPARE(one->written, "01;01;" + kFields + "02;01;" + kFields);
        QVERIFY(two->written.isEmpty());
        // So does the answer to terminal 2's message.
        f.link->EscrevePorta(QByteArray("02;03;05;x;y;\r"), 2);
        QVERIFY(one->written.endsWith("02;03;05;x;y;\r"));
    }

    void equipmentNumbers_data()
    {
        QTest::addColumn<QString>("equipment");
        QTest::addColumn<QByteArray>("terminal");
        QTest::newRow("one digit") << "1" << QByteArray("01");
        QTest::newRow("three digits") << "123" << QByteArray("123");
        // Text that is no number does not stop the start: the clock message goes out addressed to
        // 00.
        QTest::newRow("not a number") << "abc" << QByteArray("00");
    }

    void equipmentNumbers()
    {
        QFETCH(QString, equipment);
        QFETCH(QByteArray, terminal);
        Fixture f(true);
        f.settings.setText(Key::edEquipamento, equipment);
        f.link->btIniciarClick();
        QCOMPARE(f.memoryPorts[0]->written, terminal + ";01;" + kFields);
    }

    void portThatCannotOpen()
    {
        Fixture f(true);
        // Has to be set before the click, which is what tries to open the port.
        f.memoryPorts[0]->failOpen = true;
        f.settings.serialPort(1).port = QStringLiteral("COM1");
        f.link->btIniciarClick();
        QVERIFY(!f.link->isRunning());
        QCOMPARE(f.op.shown.size(), 1);
        // The system's reason alone would not say which port or terminal it concerns.
        QCOMPARE(f.op.shown[0].text,
            QStringLiteral("Não foi possível abrir a porta serial COM1 do Terminal 1.\nAccess denied: COM1"));
        QVERIFY(f.memoryPorts[0]->written.isEmpty());
    }

    // A real port that does not open says why in Portuguese, with the port and the terminal.
    void realPortThatCannotOpen_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such port") << "/dev/zpt-nenhuma-porta"
                                      << "a porta não existe neste computador";
    }

    void realPortThatCannotOpen()
    {
        QFETCH(QString, port);
        QFETCH(QString, reason);
        Fixture f(false);
        f.settings.serialPort(1).port = port;
        f.link->btIniciarClick();
        QVERIFY(!f.link->isRunning());
        QCOMPARE(f.op.shown.size(), 1);
        // arg() with two texts fills both places in one pass, so a percent sign inside the port's
        // name would not be taken for a place of its own.
        QCOMPARE(f.op.shown[0].text,
            QStringLiteral("Não foi possível abrir a porta serial %1 do Terminal 1.\n%2").arg(port, reason));
    }

    void writeFailureIsReported()
    {
        Fixture f(true);
        f.link->EscrevePorta(QByteArray("01;19;\r"), 0); // no port open
        QCOMPARE(f.op.shown.size(), 1);
        QCOMPARE(f.op.shown[0].text,
            QStringLiteral("Erro ao enviar os dados, verifique se a porta está aberta,\nou se já está sendo utilizada."));
        // The packet is logged as sent even though no port took it, so a line in the log does not
        // prove delivery.
        QCOMPARE(f.sent, QStringList({ "Terminal 1: 01;19;" }));
    }

    void restoreWithNoPortOpenDoesNothing()
    {
        Fixture f(true);
        // Unlike EscrevePorta() with no port open, which shows an error, restoring stays silent
        // and logs nothing.
        f.link->restaurarComunicacao();
        QVERIFY(f.op.shown.isEmpty());
        QVERIFY(f.sent.isEmpty());
        for (MemorySerialPort *port : f.memoryPorts)
            QVERIFY(port->written.isEmpty());
    }

    void restoreWritesTheWakeUpToEachOpenPort()
    {
        Fixture f(true);
        f.settings.setFlag(Key::ckHabTer2, true);
        f.link->btIniciarClick();
        // Only port 1 needs clearing: both clock messages went through it, as terminal 1 is the
        // chosen one, and port 2 has received nothing yet.
        f.memoryPorts[0]->written.clear();
        f.link->restaurarComunicacao();
        QCOMPARE(f.memoryPorts[0]->written, QByteArray("$"));
        QCOMPARE(f.memoryPorts[1]->written, QByteArray("$"));
    }

    void prefixFollowsTheTerminalChoice_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("equipment1");
        QTest::addColumn<QString>("equipment2");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("terminal 1") << 0 << "7" << "2" << "07";
        QTest::newRow("terminal 2") << 1 << "7" << "12" << "12";
        // The prefix for terminal 2 falls back to 01 here, unlike the clock message of terminal 1,
        // which goes out with 00 for the same text.
        QTest::newRow("terminal 2 not a number") << 1 << "7" << "abc" << "01";
    }

    void prefixFollowsTheTerminalChoice()
    {
        QFETCH(int, choice);
        QFETCH(QString, equipment1);
        QFETCH(QString, equipment2);
        QFETCH(QString, prefix);
        Fixture f(true);
        f.settings.setText(Key::edEquipamento, equipment1);
        f.settings.setText(Key::edEquipamento2, equipment2);
        f.settings.setIndex(Key::cbTerminal, choice);
        // The settings are all in place before this call, which is what makes the link take up the
        // new choice.
        f.link->terminalChoiceChanged();
        QCOMPARE(f.link->terminalPrefix(), prefix);
    }

    void terminalNumberFieldOnEthernet()
    {
        Fixture f(true);
        f.settings.setText(Key::edNumeroTerminal, QStringLiteral("5"));
        f.link->terminalNumberLeft();
        QCOMPARE(f.link->terminalPrefix(), QStringLiteral("05"));
        // The padded number is also written back to the field, so the operator sees 05 after
        // typing 5.
        QCOMPARE(f.settings.text(Key::edNumeroTerminal), QStringLiteral("05"));
    }

    void lostLineIsLogged()
    {
        Fixture f(true);
        f.link->btIniciarClick();
        // The spy is made after the start, so the one change counted below belongs to the lost
        // line.
        QSignalSpy changed(f.link.get(), &TerminalLink::stateChanged);
        f.memoryPorts[0]->dropLine();
        QVERIFY(!f.link->serialPortOpen(1));
        QVERIFY(f.sent.last().startsWith(QStringLiteral("Terminal 1:")));
        // Nothing else runs: the state says so, and the start button offers to start again.
        QCOMPARE(changed.size(), 1);
        QVERIFY(!f.link->isRunning());
        QCOMPARE(f.settings.text(Key::btIniciar), TerminalLink::kStopped);
    }

};

QTEST_GUILESS_MAIN(TestLinkSerial)
#include "tst_link_serial.moc"
