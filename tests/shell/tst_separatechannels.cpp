// Several terminals at once, wired to the whole console (link, tables, collection, module
// maintenance, firmware): what one terminal sends, or its silence, never changes what another
// is in the middle of; late acknowledgements and the bytes after a finger are read as they
// are meant; those who take the line stop communication through the link.
//
// The silences run on the test's own clock: a 5 s silence costs no waiting.
#include "Clock.h"
#include "FixedPeriod.h"
#include "FreePort.h"
#include "MemorySerialPort.h"
#include "RawTerminal.h"
#include "ReleasedBadge.h"
#include "ScriptedOperator.h"
#include "SimulatedFinger.h"
#include "SimulatedTerminal.h"
#include "TerminalPair.h"
#include "shell/Console.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kWaitMs = 5000;
constexpr char kAck = 0x06;
constexpr char kEndMark = char(0xAA);
const QString kBadge = QStringLiteral("0000000000012345");

// A stored access record as the terminal streams it, and the line the file gets for it.
QByteArray record(int n)
{
    return QByteArray("0000000000001234141224083005") + QByteArray::number(n % 100).rightJustified(2, '0')
        + "02";
}

int linesIn(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : -1;
}

// The SAT rows a terminal received: each a badge on a line of its own.
int satRowsIn(const QByteArray &received)
{
    static const QRegularExpression row(QStringLiteral("^\\$?\\d+$"));
    int rows = 0;
    for (const QByteArray &line : received.split('\r'))
        rows += row.match(QString::fromLatin1(line)).hasMatch() ? 1 : 0;
    return rows;
}

} // namespace

class TestSeparateChannels : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScriptedOperator m_operator;
    ManualClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(8, 30, 5)) };
    QList<MemorySerialPort *> m_ports;
    std::unique_ptr<Console> m_console;
    std::vector<std::unique_ptr<RawTerminal>> m_terminals;
    QStringList m_sentLog;
    quint16 m_port = 0;

    TerminalLink &link() { return m_console->link(); }
    Settings &settings() { return m_console->settings(); }
    QString dataPath(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    void startConsole()
    {
        m_console = std::make_unique<Console>(m_dir.path(), m_operator, m_clock, [this] {
            auto port = std::make_unique<MemorySerialPort>();
            m_ports.append(port.get());
            return port;
        });
        QVERIFY(m_console->start());
        connect(&m_console->trafficLog(), &TrafficLog::sent, this,
            [this](const QString &line) { m_sentLog.append(line); });
        settings().setIndex(Key::cbTipoTeminal, 2); // a Catraca ZPT II: tables and collections
    }

    void startEthernet()
    {
        startConsole();
        m_port = listenForTerminals(settings(), link());
        QVERIFY(m_port != 0);
    }

    // A terminal connected from its own loopback address.
    RawTerminal *connectTerminal(const QString &from = QString())
    {
        auto terminal = connectedTerminal(link(), from, kWaitMs);
        if (!terminal)
            return nullptr;
        m_terminals.push_back(std::move(terminal));
        return m_terminals.back().get();
    }


    static bool terminated(RawTerminal &terminal)
    {
        const int before = terminal.count(kEndMark);
        terminal.send(QByteArray(1, kEndMark));
        return QTest::qWaitFor([&] { return terminal.count(kEndMark) == before + 1; }, kWaitMs);
    }

    void addBadge() { addReleasedBadge(m_console->tables().lista(), kBadge); }

private slots:
    void cleanup()
    {
        m_terminals.clear();
        m_console.reset();
        m_ports.clear();
        m_sentLog.clear();
        m_operator = ScriptedOperator();
        QFile::remove(dataPath("ColetaTotalZPT2.txt"));
    }

    void collectionGoesOnWhileAnotherEndsItsList()
    {
        startEthernet();
        RawTerminal *collecting = connectTerminal();
        RawTerminal *listing = connectTerminal();
        RawTerminal *third = connectTerminal();
        QVERIFY(collecting && listing && third);
        collecting->send("01;45;\r");
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(0).reception, Reception::Collection, kWaitMs);
        QVERIFY(collecting->sendAcknowledged(record(1)));

        // The second terminal hands over its offline list and ends it with its end mark.
        listing->send("02;41;\r");
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(1).reception, Reception::List, kWaitMs);
        QVERIFY(listing->sendAcknowledged("00000000000000770000000000000000FULANO"));
        QVERIFY(terminated(*listing));
        QCOMPARE(link().receiveState(1).reception, Reception::Messages);

        // The first terminal's collection is untouched: each record is still taken and
        // acknowledged, and its own end mark closes a whole file.
        QCOMPARE(link().receiveState(0).reception, Reception::Collection);
        for (int n = 2; n <= 5; ++n)
            QVERIFY2(collecting->sendAcknowledged(record(n)), qPrintable(QStringLiteral("record %1").arg(n)));
        QVERIFY(terminated(*collecting));
        QCOMPARE(linesIn(dataPath("ColetaTotalZPT2.txt")), 5);
        QCOMPARE(third->count(kAck) + third->count(kEndMark), 0);
    }

    void collectionGoesOnWhileAnotherGoesQuiet()
    {
        startEthernet();
        RawTerminal *collecting = connectTerminal();
        RawTerminal *quiet = connectTerminal();
        QVERIFY(collecting && quiet);
        collecting->send("01;45;\r");
        quiet->send("02;41;\r");
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(1).reception, Reception::List, kWaitMs);
        quiet->send("0000000000"); // a third of a row, and then nothing
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(1).buffer.size(), 10, kWaitMs);
        // Six seconds pass; the collecting terminal sends a record every second.
        for (int second = 1; second <= 6; ++second) {
            m_clock.advanceMs(1000);
            QVERIFY(collecting->sendAcknowledged(record(second)));
        }
        QCOMPARE(link().receiveState(1).reception, Reception::Messages);
        QVERIFY(link().receiveState(1).buffer.isEmpty());
        QCOMPARE(m_sentLog.filter(QStringLiteral("Erro: canal 1 (127.0.0.1) sem dados há 5 s: "
                                                 "recepção da lista interrompida."))
                     .size(),
            1);
        QCOMPARE(link().receiveState(0).reception, Reception::Collection);
        QVERIFY(terminated(*collecting));
        QCOMPARE(linesIn(dataPath("ColetaTotalZPT2.txt")), 6);
        // The quiet terminal is heard again.
        settings().setText(Key::lbOnline, QStringLiteral("OFF-LINE"));
        quiet->send("02;19;\r");
        QTRY_COMPARE_WITH_TIMEOUT(settings().text(Key::lbOnline), QStringLiteral("ON-LINE"), kWaitMs);
    }

    void lateAcknowledgementOfASatSend_data()
    {
        QTest::addColumn<bool>("sameChunk");
        QTest::newRow("with the request in one chunk") << true;
        QTest::newRow("alone, then the request") << false;
    }

    void lateAcknowledgementOfASatSend()
    {
        QFETCH(bool, sameChunk);
        startEthernet();
        addBadge();
        m_console->tableTransfers().satList().generate(QStringLiteral("3"));
        RawTerminal *terminal = connectTerminal();
        RawTerminal *other = connectTerminal();
        QVERIFY(terminal && other);
        // The terminal asks for the SAT list and acknowledges each row but the last at once.
        terminal->send("01;60;\r");
        for (int row = 1; row <= 3; ++row) {
            QTRY_COMPARE_WITH_TIMEOUT(satRowsIn(terminal->received), row, kWaitMs);
            if (row < 3)
                terminal->send(QByteArray(1, kAck));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_console->tableTransfers().sender().isRunning(), kWaitMs);
        expectQuietFor(200); // the send is over: the acknowledgement comes late
        const QByteArray request = QStringLiteral("01;09;1;%1;E;14;12;24;08;30;05\r").arg(kBadge).toLatin1();
        if (sameChunk) {
            terminal->send(QByteArray(1, kAck) + request);
        } else {
            // The console reads the acknowledgement as a chunk of its own before the request.
            QSignalSpy read(&m_console->trafficLog(), &TrafficLog::received);
            terminal->send(QByteArray(1, kAck));
            QVERIFY(read.wait(kWaitMs));
            terminal->send(request);
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            terminal->replies().contains(QStringLiteral("01;02;E;05;     Acesso     ;    Liberado    ;")), kWaitMs);
        QVERIFY(terminal->replies().filter(QStringLiteral(";02;")).size() == 1);
        // Nothing of it reached the other terminal.
        QCOMPARE(other->replies(), QStringList());
    }

    void fingerAndTheNextMessageInOneChunk()
    {
        startEthernet();
        RawTerminal *terminal = connectTerminal();
        QVERIFY(terminal);
        terminal->send("01;15;E\r");
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(0).reception, Reception::Finger, kWaitMs);
        settings().setText(Key::lbOnline, QStringLiteral("OFF-LINE"));
        // A finger nobody has, and in the same chunk the terminal's communication test.
        terminal->send(QByteArray(Reassembler::kFingerprintBytes, '\x11') + "01;19;\r");
        QTRY_COMPARE_WITH_TIMEOUT(settings().text(Key::lbOnline), QStringLiteral("ON-LINE"), kWaitMs);
        QCOMPARE(link().receiveState(0).image.left(4), QByteArray(4, '\x11'));
        QCOMPARE(link().receiveState(0).byteCount, Reassembler::kFingerprintBytes);
        QCOMPARE(link().receiveState(0).reception, Reception::Messages);
    }

    void fingerIsStoredForTheBadgeAskedFor()
    {
        startEthernet();
        Table &lista = m_console->tables().lista();
        addReleasedBadge(lista, QStringLiteral("0000000000000042"));
        addReleasedBadge(lista, QStringLiteral("0000000000000043"));
        QVERIFY(lista.locate(QStringLiteral("Cracha"), QStringLiteral("0000000000000042")));
        settings().setText(Key::edIP, QStringLiteral("127.0.0.2"));
        RawTerminal *asked = connectTerminal(QStringLiteral("127.0.0.2"));
        RawTerminal *other = connectTerminal(QStringLiteral("127.0.0.3"));
        QVERIFY(asked && other);
        m_console->fingerprints().verification().btnDigitalTerminalClick();
        QTRY_VERIFY_WITH_TIMEOUT(asked->replies().contains(QStringLiteral("01;16;")), kWaitMs);
        // Meanwhile the other terminal's badge is answered and the grid's current row moves.
        other->send("02;09;1;0000000000000043;E;14;12;24;08;30;05\r");
        QTRY_VERIFY_WITH_TIMEOUT(!other->replies().filter(QStringLiteral("02;02;")).isEmpty(), kWaitMs);
        QVERIFY(lista.locate(QStringLiteral("Cracha"), QStringLiteral("0000000000000043")));
        // The other terminal's finger is an access, not the enrolment.
        const Table &digitais = m_console->tables().digitais();
        other->send("02;15;E\r");
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(1).reception, Reception::Finger, kWaitMs);
        other->send(SimulatedTerminal::makeFingerprintBlock(SimulatedFinger::capture(9, 1)));
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(1).reception, Reception::Messages, kWaitMs);
        QCOMPARE(digitais.recordCount(), 0);
        QVERIFY(other->replies().filter(QStringLiteral("Digital Cadastra")).isEmpty());
        // The asked terminal's finger is stored for the badge current at the click.
        asked->send("01;15;E\r");
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(0).reception, Reception::Finger, kWaitMs);
        asked->send(SimulatedTerminal::makeFingerprintBlock(SimulatedFinger::capture(7, 1)));
        QTRY_COMPARE_WITH_TIMEOUT(digitais.recordCount(), 1, kWaitMs);
        QCOMPARE(digitais.text("Cracha"), QStringLiteral("0000000000000042"));
        QTRY_VERIFY_WITH_TIMEOUT(!asked->replies().filter(QStringLiteral("Digital Cadastra")).isEmpty(), kWaitMs);
    }

    void enrolmentLapsesAfterThirtySeconds()
    {
        startEthernet();
        addReleasedBadge(m_console->tables().lista(), QStringLiteral("0000000000000042"));
        settings().setText(Key::edIP, QStringLiteral("127.0.0.2"));
        RawTerminal *asked = connectTerminal(QStringLiteral("127.0.0.2"));
        QVERIFY(asked);
        m_console->fingerprints().verification().btnDigitalTerminalClick();
        QTRY_VERIFY_WITH_TIMEOUT(asked->replies().contains(QStringLiteral("01;16;")), kWaitMs);
        m_clock.advanceMs(29999);
        QVERIFY(m_operator.shown.isEmpty());
        m_clock.advanceMs(1);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Atenção"));
        QCOMPARE(m_operator.shown[0].text,
            QStringLiteral("A digital do crachá 0000000000000042 não chegou do terminal 01 (127.0.0.2) "
                           "em 30 segundos. Pressione \"Cadastrar Digital Terminal\" de novo."));
        QVERIFY(!m_operator.shown[0].waited);
        // A finger that comes after that is an access: nothing is stored.
        asked->send("01;15;E\r");
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(0).reception, Reception::Finger, kWaitMs);
        asked->send(SimulatedTerminal::makeFingerprintBlock(SimulatedFinger::capture(7, 1)));
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(0).reception, Reception::Messages, kWaitMs);
        QCOMPARE(m_console->tables().digitais().recordCount(), 0);
    }

    void serialTerminalThatStopsMidTransfer()
    {
        startConsole();
        settings().setFlag(Key::ckHabTer2, true);
        link().btIniciarClick();
        QCOMPARE(link().state().mode, CommunicationState::Mode::Serial);
        MemorySerialPort &one = *m_ports[0];
        MemorySerialPort &two = *m_ports[1];
        one.feed("01;45;\r");
        QCOMPARE(link().receiveState(1).reception, Reception::Collection);
        one.written.clear();
        one.feed(record(1));
        QTRY_COMPARE_WITH_TIMEOUT(one.written, QByteArray(1, kAck), kWaitMs);
        one.feed(record(2).left(10)); // and the line goes quiet
        // Terminal 2 is in the middle of its bells and keeps talking.
        two.feed("02;49;\r");
        QCOMPARE(link().receiveState(2).reception, Reception::Bells);
        for (int second = 1; second <= 4; ++second) {
            m_clock.advanceMs(1000);
            two.feed("07");
        }
        QCOMPARE(link().receiveState(1).reception, Reception::Collection);
        m_clock.advanceMs(1000);
        QCOMPARE(link().receiveState(1).reception, Reception::Messages);
        QVERIFY(link().receiveState(1).buffer.isEmpty());
        QVERIFY(!m_console->recordCollection().streamed().isRunning());
        QCOMPARE(m_sentLog.filter(QStringLiteral("Erro: Terminal 1 (COM1) sem dados há 5 s: coleta de registros "
                                                 "interrompida."))
                     .size(),
            1);
        QCOMPARE(m_sentLog.filter(QStringLiteral("1 registro(s) gravado(s)")).size(), 1);
        QCOMPARE(linesIn(dataPath("ColetaTotalZPT2.txt")), 1);
        QCOMPARE(link().receiveState(2).reception, Reception::Bells);
        // The line is free for the terminal's next message.
        settings().setText(Key::lbOnline, QStringLiteral("OFF-LINE"));
        one.feed("01;19;\r");
        QCOMPARE(settings().text(Key::lbOnline), QStringLiteral("ON-LINE"));
    }

    void moduleMaintenanceAsksOnlyTheAddressedTerminal()
    {
        startEthernet();
        addBadge();
        const quint16 modulePort = 2051;
        settings().setText(Key::edIP, QStringLiteral("127.0.0.3"));
        settings().setText(Key::edPortaTeminal, QString::number(modulePort));
        settings().setText(Key::edLocalBackup, m_dir.path());
        m_console->fingerprintModule().setFingers(
            SimulatedFingerprintModule::tcpLink(QStringLiteral("127.0.0.3"), modulePort), {});
        m_console->moduleBackup().setTiming({ 3000, 20, 50 });
        RawTerminal *a = connectTerminal(QStringLiteral("127.0.0.2"));
        RawTerminal *b = connectTerminal(QStringLiteral("127.0.0.3"));
        RawTerminal *c = connectTerminal(QStringLiteral("127.0.0.4"));
        QVERIFY(a && b && c);
        QSignalSpy finished(&m_console->moduleBackup(), &ModuleBackup::finished);
        QSignalSpy changed(&link(), &TerminalLink::stateChanged);
        m_console->moduleBackup().BitBtn1Click(ModuleBackup::Operation::Backup);
        QTRY_VERIFY_WITH_TIMEOUT(b->replies().contains(QStringLiteral("01;11;")), kWaitMs);
        // While the console waits for that terminal's module, the others are answered.
        a->send(QStringLiteral("02;09;1;%1;E;14;12;24;08;30;05\r").arg(kBadge).toLatin1());
        QTRY_VERIFY_WITH_TIMEOUT(
            a->replies().contains(QStringLiteral("02;02;E;05;     Acesso     ;    Liberado    ;")), kWaitMs);
        QVERIFY(!a->replies().contains(QStringLiteral("01;11;")));
        QVERIFY(!c->replies().contains(QStringLiteral("01;11;")));
        QVERIFY(m_console->moduleBackup().isBusy());
        // The terminal hands its module over: the link stops, then starts again.
        b->send("03;11;\r");
        QVERIFY(finished.wait(kWaitMs));
        QVERIFY(changed.size() >= 2);
        QCOMPARE(link().state().mode, CommunicationState::Mode::Ethernet);
        QVERIFY(m_sentLog.contains(QStringLiteral("Fechando conexões...")));
        QTRY_COMPARE_WITH_TIMEOUT(a->socket.state(), QAbstractSocket::UnconnectedState, kWaitMs);
    }

    void firmwareStopsCommunicationThroughTheLink()
    {
        startEthernet();
        RawTerminal *a = connectTerminal();
        RawTerminal *b = connectTerminal();
        QVERIFY(a && b);
        const QString hex = dataPath(QStringLiteral("firmware.hex"));
        QFile file(hex);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(":0400000001020304F2\r\n:00000001FF\r\n");
        file.close();
        settings().setText(Key::edArquivo, hex);
        settings().setText(Key::edIP, QStringLiteral("127.0.0.1"));
        settings().setText(Key::edPortaTeminal, QString::number(freePort())); // nobody listens there
        m_operator.answers.enqueue(true);
        m_operator.answers.enqueue(true);
        QSignalSpy changed(&link(), &TerminalLink::stateChanged);
        FirmwareUpdate &update = m_console->firmwareUpdate();
        update.btAtualizarClick();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!link().isRunning());
        QCOMPARE(link().state().mode, CommunicationState::Mode::Stopped);
        QCOMPARE(settings().text(Key::btIniciar), TerminalLink::kStopped);
        QVERIFY(settings().isEnabled(Key::cbInterface));
        QTRY_VERIFY_WITH_TIMEOUT(!update.isRunning(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(a->socket.state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(b->socket.state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QCOMPARE(m_operator.shown.last().text, QStringLiteral("Não foi possível conectar com o Terminal."));
        // It stays stopped.
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSeparateChannels)
#include "tst_separatechannels.moc"
