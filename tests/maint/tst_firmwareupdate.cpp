// The whole firmware update against the simulator's loader: over a loopback TCP connection
// and over a pseudo-terminal, in each of the loader's failure modes, with the messages shown,
// communication left stopped and the button given back.
#include "Clock.h"
#include "FirmwareLoader.h"
#include "FixedPeriod.h"
#include "FreePort.h"
#include "PseudoTerminal.h"
#include "RecordingReceiver.h"
#include "ScriptedOperator.h"
#include "SimulatedTerminal.h"
#include "link/SerialPort.h"
#include "link/TcpListener.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "maint/FirmwareUpdate.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// Lets the test tables keep a LoaderFailure in a QVariant. It has to stand outside any namespace
// and before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(LoaderFailure)

namespace
{

constexpr int kDataLines = 12;
// An upper limit, not a delay: the wait ends as soon as the update does.
constexpr int kDoneMs = 10000;

const QString kAtencao = QStringLiteral("Atenção");
const QString kConfirm = QStringLiteral("Deseja realmente atualizar o equipamento?");
const QString kDisconnectAll
    = QStringLiteral("Para este procedimento todos os Terminais serão desconectados.\n"
                     "Deseja continuar com a atualização?");
const QString kNotSent = QStringLiteral("O arquivo não pode ser enviado.");
// The end record counts as a sent line, so 12 data lines give 13 in the message.
const QString kUpdated = QStringLiteral("Firmware atualizado: %1 linhas enviadas.").arg(kDataLines + 1);

// A data record of 16 bytes at the address, with its checksum.
QByteArray dataRecord(int address)
{
    // Byte count, address high byte first, type 0, then the data. The checksum is added last
    // because it covers all of these.
    QByteArray bytes;
    bytes.append(char(16));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(0));
    // The pattern starts from the address, so records differ in their data as well, and a swapped
    // or repeated line shows when the lists are compared.
    for (int i = 0; i < 16; ++i)
        bytes.append(char((address + i * 7) & 0xFF));
    quint8 sum = 0;
    for (const char b : std::as_const(bytes))
        sum += quint8(b);
    // The negative sum cut to 8 bits brings the total to 0 modulo 256. For address 0 the bytes add
    // up to 16 + 840 = 856, which leaves 0x58, so the checksum is A8.
    bytes.append(char(quint8(-sum)));
    return ':' + bytes.toHex().toUpper();
}

// Addresses run from 0 to 176 in steps of 16, followed by the end record. Line n of the messages
// is entry n - 1 here. Tests call this again for the expected lines, so it must give the same
// result each time.
QList<QByteArray> image()
{
    QList<QByteArray> lines;
    for (int i = 0; i < kDataLines; ++i)
        lines.append(dataRecord(i * 16));
    lines.append(":00000001FF");
    return lines;
}

// The loader on the far side of a pseudo-terminal, as a terminal on the serial line.
struct SerialLoader {
    // The order of the members matters: the notifier needs the open descriptor of pty when it is
    // built, and being last it is destroyed first, before the descriptor goes away.
    PseudoTerminal pty;
    FirmwareLoader loader;
    QSocketNotifier notifier { pty.masterFd(), QSocketNotifier::Read };

    SerialLoader()
    {
        // Bytes travel only while the event loop runs, since both directions hang on signals. The
        // lambdas hold this, so the object must stay where it was built.
        QObject::connect(&notifier, &QSocketNotifier::activated, &loader,
            [this] { loader.receive(pty.readAvailable()); });
        QObject::connect(&loader, &FirmwareLoader::send, &loader,
            [this](const QByteArray &bytes) { pty.write(bytes); });
        QObject::connect(&loader, &FirmwareLoader::dropRequested, &loader, [this] {
            // The notifier is switched off before the descriptor is closed; otherwise it would go
            // on watching a number that is no longer an open file.
            notifier.setEnabled(false);
            pty.closeMaster();
        });
    }
};

} // namespace

class tst_FirmwareUpdate : public QObject
{
    Q_OBJECT

    // The console's parts the update works with, over real ports and sockets.
    struct Rig {
        Settings settings;
        ScriptedOperator op;
        TrafficLog log;
        FixedClock clock { QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)) };
        RecordingReceiver receiver;
        // The comma expression declares all settings first and then passes them on, so that the
        // link's constructor already finds them declared.
        TerminalLink link { (SettingsCatalog::declareAll(settings), settings), op, log, clock,
            receiver };
        FirmwareUpdate update { settings, link, op, log, clock };
        QTemporaryDir dir;
        // Recorded by the connections in the constructor, in the order the signals came; the
        // checks rely on that order.
        QStringList sentLog;
        QList<bool> running;
        QList<int> progress;
        int uploadsStarted = 0;

        Rig()
        {
            // Changing these waits affects noReplyToTheUpdateCommand, which expects at least 1000
            // ms to pass before the message.
            update.setBounds({ 1000, 1000, 500 });
            QObject::connect(
                &log, &TrafficLog::sent, &log, [this](const QString &l) { sentLog.append(l); });
            QObject::connect(&update, &FirmwareUpdate::runningChanged, &update,
                [this](bool on) { running.append(on); });
            QObject::connect(&update, &FirmwareUpdate::progressChanged, &update,
                [this](int value) { progress.append(value); });
            QObject::connect(
                &update, &FirmwareUpdate::uploadStarted, &update, [this] { ++uploadsStarted; });
            // Each Rig starts with a good file, so only tests about the file itself have to write
            // another.
            writeFile(image());
        }

        // Can be called again in the same test: Truncate drops the old content, so a shorter file
        // leaves no tail of the longer one. A failed QVERIFY leaves only this helper, not the test
        // that called it.
        void writeFile(const QList<QByteArray> &lines)
        {
            const QString path = dir.filePath(QStringLiteral("firmware.hex"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            for (const QByteArray &line : lines)
                file.write(line + "\r\n");
            settings.setText(Key::edArquivo, path);
        }

        // Answers are used up in the order given, one for each question. Some tests queue more
        // than are asked for, and the rest simply stay in the queue.
        void answer(const QList<bool> &answers)
        {
            for (const bool yes : answers)
                op.answers.enqueue(yes);
        }

        // Sets everything before starting, because the link reads the settings when it starts.
        // Nobody has to listen on terminalPort: tests that pass a free port get the Ethernet mode
        // too, and the failed connection shows only in the update.
        void useEthernet(quint16 terminalPort)
        {
            settings.setIndex(Key::cbInterface, 1);
            settings.setText(Key::edIP, QStringLiteral("127.0.0.1"));
            settings.setText(Key::edPortaTeminal, QString::number(terminalPort));
            // A port of the console's own, taken fresh so that tests do not collide on a fixed
            // number.
            settings.setText(Key::edPortaTCP, QString::number(freePort()));
            link.btIniciarClick();
            QVERIFY(link.state().mode == CommunicationState::Mode::Ethernet);
        }

        // Leaves port 1 open in the link. The update then has to get the link to release the same
        // device before it can open it itself.
        void useSerial(const QString &path)
        {
            settings.setIndex(Key::cbInterface, 0);
            settings.serialPort(1).port = path;
            settings.setFlag(Key::ckHabTer1, true);
            link.btIniciarClick();
            QVERIFY(link.serialPortOpen(1));
        }

        // Keeps the event loop turning, which the update needs as well as the loader, since both
        // live in this thread. A blocking wait would stop the two of them.
        void waitUntilDone() { QTRY_VERIFY_WITH_TIMEOUT(!update.isRunning(), kDoneMs); }

        // What was shown after the questions, each text once.
        QStringList messages() const
        {
            QStringList texts;
            // Questions are left out, so a test can compare the closing message without knowing
            // how many questions came before it.
            for (const ScriptedOperator::Shown &shown : op.shown)
                if (!shown.question)
                    texts.append(shown.text);
            return texts;
        }

        // The final step ran: the button is back and the bar stands at 0.
        void checkFinalStep()
        {
            QVERIFY(!update.isRunning());
            QVERIFY(!running.isEmpty());
            // Only the first and the last change are compared. An update that never started fails
            // at the check for an empty list above.
            QCOMPARE(running.first(), true);
            QCOMPARE(running.last(), false);
            QVERIFY(!progress.isEmpty());
            QCOMPARE(progress.last(), 0);
        }
    };

    // Shared by the serial and the Ethernet test, so both lines must behave alike. accepted counts
    // lines the loader took; linesReceived counts each arrival, repeats and the line that failed
    // included.
    static void addFailureRows()
    {
        QTest::addColumn<LoaderFailure>("failure");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<int>("linesReceived");

        const int all = kDataLines + 1;
        using Kind = LoaderFailure::Kind;
        QTest::newRow("loader takes every line") << LoaderFailure {} << QStringList { kUpdated } << all << all;
        // The 3 repeats arrive on top of the 13 lines, so 16 are received and 13 accepted.
        QTest::newRow("line 2 asked for again 3 times")
            << LoaderFailure { Kind::Resend, 2, 3 } << QStringList { kUpdated } << all << all + 3;
        // Here and in the next row no line is ever sent, so the message names none.
        QTest::newRow("never answers 8")
            << LoaderFailure { Kind::NeverReady } << QStringList { kNotSent } << 0 << 0;
        QTest::newRow("silent from the probe on")
            << LoaderFailure { Kind::SilentAt, 0 } << QStringList { kNotSent } << 0 << 0;
        QTest::newRow("silent at line 3")
            << LoaderFailure { Kind::SilentAt, 3 }
            << QStringList { kNotSent + QStringLiteral("\nO terminal não respondeu à linha 3.") }
            << 2 << 3;
        QTest::newRow("line 2 asked for again 11 times")
            << LoaderFailure { Kind::Resend, 2, 11 }
            << QStringList { kNotSent
                   + QStringLiteral("\nO terminal pediu a linha 2 de novo mais de 10 vezes.") }
            << 1 << 1 + 11;
        QTest::newRow("drops the connection at line 3")
            << LoaderFailure { Kind::DropAt, 3 }
            << QStringList { kNotSent
                   + QStringLiteral("\nA comunicação com o terminal caiu na linha 3.") }
            << 2 << 3;
    }

private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8()); }

    void overEthernet_data() { addFailureRows(); }

    void overEthernet()
    {
        QFETCH(LoaderFailure, failure);
        QFETCH(QStringList, messages);
        QFETCH(int, accepted);
        QFETCH(int, linesReceived);

        // Declared before the Rig, so it outlives the update that is connected to it.
        FirmwareLoader loader;
        loader.setFailure(failure);
        // Port 0 lets the system choose a free port; tcpPort() tells which one it was.
        QVERIFY(loader.listenTcp(QHostAddress::LocalHost, 0));
        Rig rig;
        rig.useEthernet(loader.tcpPort());
        // One answer for the confirmation and one for disconnecting all terminals, in that order.
        rig.answer({ true, true });

        rig.update.btAtualizarClick();
        rig.waitUntilDone();

        QCOMPARE(rig.op.shown.at(0).text, kConfirm);
        QCOMPARE(rig.op.shown.at(1).text, kDisconnectAll);
        QCOMPARE(rig.messages(), messages);
        for (const ScriptedOperator::Shown &shown : std::as_const(rig.op.shown))
            QCOMPARE(shown.title, kAtencao);
        // Whatever goes wrong later, the update command is not sent a second time.
        QCOMPARE(loader.commands(), 1);
        // Compares content and order, not just the number: with accepted at 2 these must be
        // exactly the first two lines of the image.
        QCOMPARE(loader.acceptedLines(), image().mid(0, accepted));
        QCOMPARE(loader.linesReceived(), linesReceived);
        // Connections closed first, then the update command.
        const qsizetype closing = rig.sentLog.indexOf(QStringLiteral("Fechando conexões..."));
        // indexOf gives -1 when the text is missing, and the comparison below would then pass for
        // a wrong reason.
        QVERIFY(closing >= 0);
        QVERIFY(rig.sentLog.indexOf(QStringLiteral("01;08;")) > closing);
        // Ordinary communication stays stopped and the update's connection is closed.
        QVERIFY(rig.link.state().mode != CommunicationState::Mode::Ethernet);
        QCOMPARE(rig.settings.text(Key::btIniciar), TerminalLink::kStopped);
        QCOMPARE(rig.update.terminalConnectionState(), QAbstractSocket::UnconnectedState);
        rig.checkFinalStep();
        // Our own closing of the connection is no error; the terminal's dropping it is.
        QCOMPARE(rig.sentLog.filter(QStringLiteral("Erro: ")).isEmpty(),
            failure.kind != LoaderFailure::Kind::DropAt);
        // The update gives up after a fixed number of probes. Other rows are not checked for the
        // count.
        if (failure.kind == LoaderFailure::Kind::NeverReady)
            QCOMPARE(loader.probes(), FirmwareUpdate::kMaxProbes);
        // uploadStarted belongs to the first line, not to the click: rows that fail at the probe
        // expect 0, all others exactly 1.
        QCOMPARE(rig.uploadsStarted, accepted > 0 || linesReceived > 0 ? 1 : 0);
    }

    void overSerial_data() { addFailureRows(); }

    void overSerial()
    {
        QFETCH(LoaderFailure, failure);
        QFETCH(QStringList, messages);
        QFETCH(int, accepted);
        QFETCH(int, linesReceived);

        // Must outlive the Rig, which has the other end of the pseudo-terminal open.
        SerialLoader terminal;
        QVERIFY(terminal.pty.isValid());
        terminal.loader.setFailure(failure);
        Rig rig;
        rig.useSerial(terminal.pty.slavePath());
        // One answer is enough on the serial line; the question about disconnecting all terminals
        // is checked only over Ethernet.
        rig.answer({ true });

        rig.update.btAtualizarClick();
        rig.waitUntilDone();

        QCOMPARE(rig.op.shown.at(0).text, kConfirm);
        QCOMPARE(rig.messages(), messages);
        QCOMPARE(terminal.loader.commands(), 1);
        QCOMPARE(terminal.loader.acceptedLines(), image().mid(0, accepted));
        QCOMPARE(terminal.loader.linesReceived(), linesReceived);
        // Two objects can hold the device, the link before the update and firmwarePort during it.
        // Both must have let go at the end.
        QVERIFY(!rig.link.serialPortOpen(1));
        QVERIFY(!rig.update.firmwarePort().isOpen());
        QCOMPARE(rig.settings.text(Key::btIniciar), TerminalLink::kStopped);
        rig.checkFinalStep();
    }

    void serialUsesTheChosenTerminalsPort()
    {
        SerialLoader terminal;
        Rig rig;
        rig.settings.setIndex(Key::cbInterface, 0);
        // A device that does not exist, so an update that used port 1 by mistake would fail to
        // open it.
        rig.settings.serialPort(1).port = QStringLiteral("/dev/zpt-no-such-port");
        rig.settings.serialPort(2).port = terminal.pty.slavePath();
        rig.settings.serialPort(2).baudRate = QStringLiteral("19200");
        // The index counts from 0 and serialPort() from 1, so index 1 means port 2.
        rig.settings.setIndex(Key::cbTerminal, 1);
        rig.answer({ true });

        rig.update.btAtualizarClick();
        rig.waitUntilDone();

        QCOMPARE(rig.messages(), QStringList { kUpdated });
        // QSerialPort leaves out the leading /dev/ in portName(), so only the end of the path can
        // be compared.
        QVERIFY(terminal.pty.slavePath().endsWith(rig.update.firmwarePort().portName()));
        QCOMPARE(rig.update.firmwarePort().baudRate(), 19200);
        QCOMPARE(terminal.loader.acceptedLines(), image());
    }

    void serialPortThatCannotBeOpened()
    {
        Rig rig;
        rig.settings.setIndex(Key::cbInterface, 0);
        rig.settings.serialPort(1).port = QStringLiteral("/dev/zpt-no-such-port");
        rig.answer({ true });

        // No waiting follows: the failure has to be reported before the click returns. The final
        // step runs on this early way out too.
        rig.update.btAtualizarClick();

        QCOMPARE(rig.messages(),
            QStringList { QStringLiteral(
                "Erro ao abrir a porta verifique se ela já não esta sendo utilizada.") });
        rig.checkFinalStep();
    }

    // The file is refused before the terminal hears anything, on both lines and for both
    // buttons; ordinary communication goes on.
    void fileCheckedFirst_data()
    {
        QTest::addColumn<bool>("ethernet");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QList<QByteArray>>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");

        QList<QByteArray> badSum = image();
        badSum[4].back() = badSum[4].back() == '0' ? '1' : '0';
        // Without the end record 12 lines are left, and the message names the last of them.
        QList<QByteArray> noEnd = image();
        noEnd.removeLast();
        const QString bad = QStringLiteral("Erro no arquivo informado.");
        for (const bool ethernet : { false, true }) {
            for (const bool direct : { false, true }) {
                const QString tag
                    = QStringLiteral("%1, %2, ")
                          .arg(ethernet ? QStringLiteral("Ethernet") : QStringLiteral("serial"),
                              direct ? QStringLiteral("Firmware Direto")
                                     : QStringLiteral("Atualizar"));
                QTest::newRow(qPrintable(tag + QStringLiteral("bad checksum")))
                    << ethernet << direct << badSum << bad
                    << QStringLiteral(
                           "Erro no arquivo informado, linha 5: a soma de verificação não confere");
                QTest::newRow(qPrintable(tag + QStringLiteral("no end record")))
                    << ethernet << direct << noEnd << bad
                    << QStringLiteral("Erro no arquivo informado, linha 12: falta o registro de "
                                      "fim (:00000001FF)");
                QTest::newRow(qPrintable(tag + QStringLiteral("empty first line")))
                    << ethernet << direct << (QList<QByteArray> { "" } + image()) << bad
                    << QStringLiteral(
                           "Erro no arquivo informado, linha 1: a linha não começa com \":\"");
                QTest::newRow(qPrintable(tag + QStringLiteral("no data, only the end record")))
                    << ethernet << direct << QList<QByteArray> { ":00000001FF" }
                    << QStringLiteral("O arquivo firmware.hex não contém dados de programa.") << QString();
                // The empty list is only a mark: the test then writes no file and sets a path
                // where there is none.
                QTest::newRow(qPrintable(tag + QStringLiteral("missing file")))
                    << ethernet << direct << QList<QByteArray>()
                    << QStringLiteral("Verifique se o arquivo informado realmente existe.")
                    << QString();
            }
        }
    }

    void fileCheckedFirst()
    {
        QFETCH(bool, ethernet);
        QFETCH(bool, direct);
        QFETCH(QList<QByteArray>, file);
        QFETCH(QString, message);
        QFETCH(QString, logged);

        // Both terminals exist in every row, so the checks at the end also cover the line that was
        // not chosen.
        SerialLoader serial;
        FirmwareLoader tcp;
        QVERIFY(tcp.listenTcp(QHostAddress::LocalHost, 0));
        QSignalSpy connections(&tcp, &FirmwareLoader::commandTaken);
        Rig rig;
        // The path must be set after the Rig is built, because its constructor writes a good file
        // and points the setting at it.
        if (file.isEmpty())
            rig.settings.setText(Key::edArquivo, rig.dir.filePath(QStringLiteral("none.hex")));
        else
            rig.writeFile(file);
        if (ethernet)
            rig.useEthernet(tcp.tcpPort());
        else
            rig.useSerial(serial.pty.slavePath());
        rig.answer({ true, true });

        // Both buttons check the file within the click, so the results are read without waiting.
        if (direct)
            rig.update.Button2Click();
        else
            rig.update.btAtualizarClick();

        QCOMPARE(rig.messages(), QStringList { message });
        // Button2Click asks nothing and shows one message; btAtualizarClick asks for confirmation
        // first, which makes two. The second question is not reached, although an answer to it is
        // ready.
        QCOMPARE(rig.op.shown.size(), direct ? 1 : 2);
        if (!logged.isEmpty())
            QCOMPARE(rig.sentLog.last(), logged);
        rig.checkFinalStep();
        // The button text still says running: a bad file costs no terminal its connection.
        QCOMPARE(rig.settings.text(Key::btIniciar), TerminalLink::kRunning);
        expectQuietFor(50); // nothing is on its way to either terminal
        QCOMPARE(tcp.commands(), 0);
        QCOMPARE(serial.loader.commands(), 0);
        QCOMPARE(serial.loader.linesReceived(), 0);
        QCOMPARE(tcp.linesReceived(), 0);
    }

    void noReplyToTheUpdateCommand_data()
    {
        QTest::addColumn<bool>("ethernet");
        QTest::newRow("serial") << false;
        QTest::newRow("Ethernet") << true;
    }

    void noReplyToTheUpdateCommand()
    {
        QFETCH(bool, ethernet);
        // A terminal that takes the connection (or has the line open) and never answers.
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
        PseudoTerminal pty;
        Rig rig;
        if (ethernet)
            rig.useEthernet(mute.serverPort());
        else
            rig.useSerial(pty.slavePath());
        rig.answer({ true, true });
        QElapsedTimer elapsed;
        // Started before the click, so the whole wait for the reply lies within the measured time.
        elapsed.start();

        rig.update.btAtualizarClick();
        rig.waitUntilDone();

        // Shows that the update really waited, and did not report the missing reply at once.
        QVERIFY(elapsed.elapsed() >= 1000);
        QCOMPARE(rig.messages(), QStringList { QStringLiteral("Sem resposta") });
        QCOMPARE(rig.op.shown.last().title, QStringLiteral("Atenção"));
        // Proves that the command went out, so the silence is the terminal's. Searching with
        // contains allows for other bytes written around it.
        if (!ethernet)
            QVERIFY(pty.readAvailable().contains("01;08;\r"));
        rig.checkFinalStep();
    }

    void ethernetTerminalNotReachable()
    {
        Rig rig;
        // freePort() gives a port without a listener, so the connection cannot be made.
        rig.useEthernet(freePort());
        rig.answer({ true, true });

        rig.update.btAtualizarClick();
        rig.waitUntilDone();

        QCOMPARE(rig.messages(),
            QStringList { QStringLiteral("Não foi possível conectar com o Terminal.") });
        // The connection is tried only after ordinary communication was stopped, and a failure
        // does not start it again. A file or address that is refused leaves it running.
        QVERIFY(rig.link.state().mode != CommunicationState::Mode::Ethernet);
        rig.checkFinalStep();
    }

    void questionsAnsweredNo_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("ran");
        QTest::newRow("first question") << QList<bool> { false } << false;
        // The first question comes before the update counts as running, so a No there gives no
        // runningChanged at all. A No to the second does, and then the final step has to put the
        // button back.
        QTest::newRow("second question") << QList<bool> { true, false } << true;
    }

    void questionsAnsweredNo()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, ran);
        FirmwareLoader loader;
        QVERIFY(loader.listenTcp(QHostAddress::LocalHost, 0));
        Rig rig;
        rig.useEthernet(loader.tcpPort());
        rig.answer(answers);

        rig.update.btAtualizarClick();

        // As many texts as answers: after a No there is neither another question nor a message.
        QCOMPARE(rig.op.shown.size(), answers.size());
        // Both questions lead to what cannot be undone: Enter answers "Não".
        for (const ScriptedOperator::Shown &question : std::as_const(rig.op.shown))
            QCOMPARE(question.preselected, DefaultAnswer::No);
        QCOMPARE(rig.messages(), QStringList());
        QCOMPARE(rig.running.isEmpty(), !ran);
        if (ran)
            rig.checkFinalStep();
        // Even after a Yes to the first question, communication goes on until the second is
        // answered with Yes too.
        QVERIFY(rig.link.state().mode == CommunicationState::Mode::Ethernet);
        QCOMPARE(rig.update.terminalConnectionState(), QAbstractSocket::UnconnectedState);
    }

    void addressCheckedBeforeAnyoneIsDisconnected_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QString>("message");
        const QString empty = QStringLiteral("Informe o Endereço IP do Coletor na aba Comunicação.");
        const QString invalid = QStringLiteral("O Endereço IP do Coletor \"192.168.0\" não é um endereço IPv4 válido.");
        // The address with a single blank below expects the same message, so blanks count as
        // nothing entered.
        QTest::newRow("update, empty") << "" << false << empty;
        // Three numbers instead of four; the message repeats the text as it was entered.
        QTest::newRow("update, not an address") << "192.168.0" << false << invalid;
        QTest::newRow("direct, empty") << " " << true << empty;
        QTest::newRow("direct, not an address") << "192.168.0" << true << invalid;
    }

    void addressCheckedBeforeAnyoneIsDisconnected()
    {
        QFETCH(QString, address);
        QFETCH(bool, direct);
        QFETCH(QString, message);
        Rig rig;
        rig.useEthernet(freePort());
        // Changed only after the link was started with a good address, so the update alone meets
        // the bad one.
        rig.settings.setText(Key::edIP, address);
        // Created after the start, so that it records only changes caused by the click.
        QSignalSpy changed(&rig.link, &TerminalLink::stateChanged);
        rig.answer({ true, true });
        if (direct)
            rig.update.Button2Click();
        else
            rig.update.btAtualizarClick();
        rig.waitUntilDone();
        // Only the first question was asked, and communication still runs.
        QCOMPARE(rig.op.shown.size(), direct ? 1 : 2);
        QCOMPARE(rig.messages(), QStringList { message });
        QVERIFY(rig.link.isRunning());
        // Stopping and starting again would also end in a running link; the empty spy rules that
        // out.
        QVERIFY(changed.isEmpty());
        QVERIFY(!rig.sentLog.contains(QStringLiteral("Fechando conexões...")));
        rig.checkFinalStep();
    }

    void firmwareDirectOverEthernet()
    {
        FirmwareLoader loader;
        // Puts the loader where it takes lines without an update command, which is the state the
        // direct way expects.
        loader.setWaitingForLines(true);
        QVERIFY(loader.listenTcp(QHostAddress::LocalHost, 0));
        Rig rig;
        rig.useEthernet(loader.tcpPort());

        // No answers are queued, as the direct way asks no question before it sends.
        rig.update.Button2Click();
        rig.waitUntilDone();

        QCOMPARE(rig.messages(), QStringList { kUpdated });
        QCOMPARE(loader.commands(), 0);
        QCOMPARE(loader.probes(), 0);
        QCOMPARE(loader.acceptedLines(), image());
        QVERIFY(rig.link.state().mode != CommunicationState::Mode::Ethernet);
        QCOMPARE(rig.update.terminalConnectionState(), QAbstractSocket::UnconnectedState);
        rig.checkFinalStep();
    }

    void firmwareDirectChecksTheConnection()
    {
        Rig rig;
        rig.useEthernet(freePort());

        rig.update.Button2Click();
        rig.waitUntilDone();

        QCOMPARE(rig.messages(),
            QStringList { QStringLiteral("Não foi possível conectar com o Terminal.") });
        // The connection is checked before the upload is announced, so the progress bar is never
        // set up.
        QCOMPARE(rig.uploadsStarted, 0);
        rig.checkFinalStep();
    }

    void firmwareDirectOverSerial()
    {
        SerialLoader terminal;
        terminal.loader.setWaitingForLines(true);
        terminal.loader.reset();
        Rig rig;
        // The setting differs in purpose from what is expected below: the direct way takes its
        // speed from a constant, while btAtualizarClick uses the speed set for the terminal, as
        // the test with 19200 shows.
        rig.settings.serialPort(1).baudRate = QStringLiteral("115200");
        rig.useSerial(terminal.pty.slavePath());

        rig.update.Button2Click();
        rig.waitUntilDone();

        QCOMPARE(rig.messages(), QStringList { kUpdated });
        QCOMPARE(rig.update.firmwarePort().baudRate(), FirmwareUpdate::kDirectBaudRate);
        QCOMPARE(terminal.loader.acceptedLines(), image());
        QVERIFY(!rig.link.serialPortOpen(1));
        QVERIFY(!rig.update.firmwarePort().isOpen());
        rig.checkFinalStep();
    }

    void firmwareDirectSerialPortThatCannotBeOpened()
    {
        Rig rig;
        rig.settings.setIndex(Key::cbInterface, 0);
        rig.settings.serialPort(1).port = QStringLiteral("/dev/zpt-no-such-port");

        rig.update.Button2Click();

        QCOMPARE(rig.op.shown.size(), 1);
        // Only the beginning is compared, since this test does not fix what follows it. The text
        // differs from the one btAtualizarClick shows for the same failure.
        QVERIFY(rig.op.shown.at(0).text.startsWith(
            QStringLiteral("Não foi possível abrir a porta /dev/zpt-no-such-port.")));
        rig.checkFinalStep();
    }

    void cancelStopsAfterTheLineInProgress()
    {
        FirmwareLoader loader;
        QVERIFY(loader.listenTcp(QHostAddress::LocalHost, 0));
        Rig rig;
        rig.useEthernet(loader.tcpPort());
        rig.answer({ true, true });
        QObject::connect(
            &rig.update, &FirmwareUpdate::progressChanged, &rig.update, [&rig](int line) {
                if (line == 3)
                    rig.update.cancel();
            });

        rig.update.btAtualizarClick();
        rig.waitUntilDone();

        QCOMPARE(rig.messages(), QStringList { kNotSent + QStringLiteral("\nO envio foi cancelado na linha 4.") });
        QCOMPARE(loader.acceptedLines(), image().mid(0, 4));
        rig.checkFinalStep();
    }

    void progressFollowsTheLines()
    {
        FirmwareLoader loader;
        QVERIFY(loader.listenTcp(QHostAddress::LocalHost, 0));
        Rig rig;
        QList<int> maximum;
        QObject::connect(&rig.update, &FirmwareUpdate::uploadStarted, &rig.update,
            [&maximum](int max) { maximum.append(max); });
        // Lines after the end record count for the bar, as they are part of the file.
        rig.writeFile(image() + QList<QByteArray> { "trailing", "lines" });
        rig.useEthernet(loader.tcpPort());
        rig.answer({ true, true });

        rig.update.btAtualizarClick();
        rig.waitUntilDone();

        // The file has 12 + 1 + 2 = 15 lines, and counted from 0 the last is 14. The upload stops
        // at the end record, so the bar gets no further than 12.
        QCOMPARE(maximum, QList<int> { kDataLines + 2 });
        // One 0 comes before the lines, then 0 to 12 for the 13 lines sent, then 0 from the final
        // step: 15 values in all.
        QList<int> expected { 0 };
        for (int i = 0; i <= kDataLines; ++i)
            expected.append(i);
        expected.append(0);
        QCOMPARE(rig.progress, expected);
        QCOMPARE(loader.acceptedLines(), image());
    }

    void loaderFailureSpellings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<LoaderFailure>("failure");
        using Kind = LoaderFailure::Kind;
        QTest::newRow("none") << "none" << true << LoaderFailure {};
        QTest::newRow("never-ready") << "never-ready" << true << LoaderFailure { Kind::NeverReady };
        QTest::newRow("resend") << "resend=4:12" << true << LoaderFailure { Kind::Resend, 4, 12 };
        QTest::newRow("silent-at=0")
            << "silent-at=0" << true << LoaderFailure { Kind::SilentAt, 0 };
        QTest::newRow("drop-at") << "drop-at=7" << true << LoaderFailure { Kind::DropAt, 7 };
        // In the rows that are not valid the last column is only a filler and is not compared.
        QTest::newRow("resend without count") << "resend=4" << false << LoaderFailure {};
        QTest::newRow("resend of line 0") << "resend=0:3" << false << LoaderFailure {};
        QTest::newRow("drop-at=0") << "drop-at=0" << false << LoaderFailure {};
        QTest::newRow("negative") << "silent-at=-1" << false << LoaderFailure {};
        QTest::newRow("unknown") << "sometimes" << false << LoaderFailure {};
    }

    void loaderFailureSpellings()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(LoaderFailure, failure);
        const std::optional<LoaderFailure> parsed = LoaderFailure::parse(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(*parsed, failure);
            // The text must come back unchanged, so parse() and toString() have to be changed
            // together.
            QCOMPARE(parsed->toString(), text);
        }
    }

    // The command-line program serves its loader on the port it is given.
    void updateAgainstTheSimulatorProgram()
    {
        // Chosen before the program starts, because both the program and the Rig need to know the
        // number.
        const quint16 loaderPort = freePort();
        QProcess program;
        program.start(QStringLiteral(ZPT_TERMINAL_PROGRAM),
            { QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(freePort()),
                QStringLiteral("--loader-port"), QString::number(loaderPort),
                QStringLiteral("--loader-failure"), QStringLiteral("resend=3:2") });
        QVERIFY(program.waitForStarted(5000));
        // Runs on every way out, also when a failed check returns early, so no program is left
        // behind holding the port.
        const auto cleanup = qScopeGuard([&program] {
            program.kill();
            program.waitForFinished(5000);
        });
        // Listening once the port can no longer be taken.
        QTRY_VERIFY_WITH_TIMEOUT(!QTcpSocket().bind(QHostAddress::LocalHost, loaderPort), 5000);

        Rig rig;
        rig.useEthernet(loaderPort);
        rig.answer({ true, true });
        rig.update.btAtualizarClick();
        rig.waitUntilDone();

        QCOMPARE(rig.messages(), QStringList { kUpdated });
        QCOMPARE(rig.sentLog.count(QString::fromLatin1(image().at(2))), 3);
        QCOMPARE(rig.sentLog.count(QStringLiteral(":00000001FF")), 1);
        QCOMPARE(program.state(), QProcess::Running);
        const QByteArray output = program.readAllStandardOutput();
        // The program counts accepted lines, so it says 13 although 15 were sent with the two
        // repeats.
        QVERIFY2(output.contains("-- loader: end record taken, 13 lines"), output.constData());
    }

    void simulatedTerminalHandsTheSerialLineToItsLoader()
    {
        PseudoTerminal pty;
        SimulatedTerminal terminal(QStringLiteral("07"));
        // Loader and terminal carry the same number, so a command starting with 07 concerns both.
        FirmwareLoader loader(QStringLiteral("07"));
        terminal.setFirmwareLoader(&loader);
        QVERIFY2(terminal.openSerial(pty.slavePath()), qPrintable(terminal.errorString()));
        QByteArray heard;
        // A reply may arrive in pieces, and the comparison calls this again and again. Bytes are
        // therefore collected in heard, which is cleared before each new question.
        const auto hear = [&heard, &pty] { return heard += pty.readAvailable(); };

        // Before the update command the terminal answers as always.
        pty.write("07;19;\r");
        QTRY_COMPARE_WITH_TIMEOUT(hear(), QByteArray("07;19;\r"), 2000);
        heard.clear();
        pty.write("07;08;\r");
        // The terminal's usual reply comes first and then 0x11, the ASCII code XON. From here on
        // the loader answers on this line.
        QTRY_COMPARE_WITH_TIMEOUT(hear(), QByteArray("07;08;\r\x11"), 2000);
        heard.clear();
        pty.write(QByteArray(1, FirmwareLoader::kProbe));
        QTRY_COMPARE_WITH_TIMEOUT(hear(), QByteArray("8"), 2000);
        heard.clear();
        // Two lines in one write: the loader must part them at the carriage return and answer
        // each, so the same three bytes (XOFF, ACK, XON) are expected twice.
        pty.write(image().first() + "\r07;19;\r");
        QTRY_COMPARE_WITH_TIMEOUT(hear(), QByteArray("\x13\x06\x11\x13\x06\x11"), 2000);
        // From the update command on, the lines are the loader's, commands included.
        QCOMPARE(loader.acceptedLines(), (QList<QByteArray> { image().first(), "07;19;" }));
        // The replies to 07;19; and 07;08; and no more: the second 07;19; went to the loader, and
        // the terminal did not answer it.
        QCOMPARE(terminal.replies().size(), 2);
    }
};

// Needs no display, as only a core application is created. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_FirmwareUpdate)
#include "tst_firmwareupdate.moc"
