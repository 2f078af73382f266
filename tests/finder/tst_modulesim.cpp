// The module simulator itself: its configuration file, what each module answers, and the
// command-line program found by the finder core.
#include "FinderTestSupport.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

namespace
{

// Tests in this process and the separately started program are given these same two numbers, so a
// simulator must be gone before the next one starts at the same address.
constexpr quint16 kTibboPort = 47121;
constexpr quint16 kSafeSoftPort = 47122; // and the next two ports for a second simulator

// A plain UDP peer for asking one module at a time.
class Peer
{
public:
    // Port 0 lets the system pick a free port, so two peers count as two senders even on one
    // machine. The socket stays bound for the life of the peer, which keeps a login made in one
    // ask() valid for the next.
    Peer() { m_socket.bind(QHostAddress::AnyIPv4, 0); }

    // The answers to one datagram; empty when none came within the wait.
    QList<QByteArray> ask(const QByteArray &data, const QString &to, quint16 port, int count = 1)
    {
        m_socket.writeDatagram(data, QHostAddress(to), port);
        QList<QByteArray> answers;
        QElapsedTimer clock;
        clock.start();
        // Stops at the wanted number of answers or after about one second, so a test that expects
        // silence costs that whole second.
        while (answers.size() < count && clock.elapsed() < 1000) {
            // Pending datagrams are checked first because readyRead may already have fired for
            // them and would not come again. The wait runs the event loop, which sockets living in
            // this thread need in order to get their own events.
            if (!m_socket.hasPendingDatagrams()
                && !QSignalSpy(&m_socket, &QUdpSocket::readyRead).wait(200))
                continue;
            // Takes everything queued, even beyond count, so an unexpected second answer that is
            // already there shows up in the comparison.
            while (m_socket.hasPendingDatagrams())
                answers.append(m_socket.receiveDatagram().data());
        }
        return answers;
    }

private:
    QUdpSocket m_socket;
};

} // namespace

class TestModuleSim : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Writes to one fixed name, so each call replaces the previous configuration. The file is
    // closed when the function returns, which flushes the text before anyone reads the path.
    QString write(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("modules.ini"));
        QFile file(path);
        // QVERIFY cannot be used here, because on failure it returns without a value; qFatal ends
        // the run instead.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(text);
        return path;
    }

private slots:
    void configFile_data()
    {
        // The texts below must be QByteArray values: a bare literal would be stored as a QString
        // and not match this column.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error"); // a part of the message; empty when read

        // Valid by itself and ending inside section [a], so a row can append a key to that section
        // or open a section [b].
        const QByteArray tibbo = "[a]\nkind=tibbo\nmac=1.2.3\nip=127.0.0.10\n";
        QTest::newRow("a Tibbo module") << tibbo << "";
        // One address may serve two modules when their kinds differ; the same address with the
        // same kind is refused further down.
        QTest::newRow("both kinds") << tibbo + "[b]\nkind=safesoft\nip=127.0.0.10\nname=P\nform=2\n"
                                    << "";
        QTest::newRow("unknown kind")
            << QByteArray("[a]\nkind=serial\nip=127.0.0.10\n") << "[a] kind";
        QTest::newRow("address not dotted")
            << QByteArray("[a]\nkind=tibbo\nip=localhost\n") << "[a] ip";
        QTest::newRow("two Tibbo modules at one address")
            << tibbo + "[b]\nkind=tibbo\nip=127.0.0.10\n"
            << "[b] another tibbo";
        QTest::newRow("bad DHCP") << tibbo + "dhcp=maybe\n"
                                  << "[a] dhcp";
        QTest::newRow("bad mask") << tibbo + "mask=255.255.255\n"
                                  << "[a] 255.255.255";
        // The slash separates the fields of the echo reply, so one inside the owner would shift
        // the fields after it.
        QTest::newRow("a slash in the owner") << tibbo + "owner=a/b\n"
                                              << "[a] mac, owner";
        QTest::newRow("bad failure") << tibbo + "failure=sometimes\n"
                                     << "[a] unknown failure";
        QTest::newRow("bad form") << QByteArray("[b]\nkind=safesoft\nip=127.0.0.10\nform=3\n")
                                  << "[b] form";
        QTest::newRow("long separator")
            << QByteArray("[b]\nkind=safesoft\nip=127.0.0.10\nseparator=;;\n") << "[b] separator";
        // A file without sections is an error, not a successful result with an empty list.
        QTest::newRow("empty") << QByteArray("; nothing\n") << "no module";
    }

    void configFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const ModuleConfigResult result = readModuleConfig(write(text));
        if (error.isEmpty()) {
            QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
            QVERIFY(!result.modules.isEmpty());
        } else {
            // A failed read must also leave no modules behind, even when, as with the duplicate
            // address, section [a] was valid by itself.
            QVERIFY2(result.error.contains(error), qPrintable(result.error));
            QVERIFY(result.modules.isEmpty());
        }
    }

    void configValues()
    {
        // Sets nearly every key to a value that can be recognised later, so that a key which is
        // ignored or mixed up changes one of the replies compared below.
        const ModuleConfigResult result = readModuleConfig(
            write("[portaria]\nkind=tibbo\nmac=0.36.119.1.2.3\nip=127.0.0.10\nmask=255.255.255.0\n"
                  "gateway=127.0.0.1\ndestination=127.0.0.2\ndhcp=unreported\npassword=123456\n"
                  "owner=Portaria\ndevice=ZPT Coletor 2\nport=1002\nfailure=noisy\n"
                  "[porta]\nkind=safesoft\nmac=00-11\nip=127.0.0.20\nname=Porta1\nform="
                  "2\nseparator=|\n"));
        QVERIFY(result.error.isEmpty());
        // A failed check returns from the test, so the indexing below is reached only with two
        // modules present.
        QCOMPARE(result.modules.size(), 2);
        // Modules keep the order of the file: "portaria" comes first although "porta" would sort
        // before it.
        const SimulatedModuleConfig &t = result.modules[0];
        QCOMPARE(t.dhcp, SimulatedModuleConfig::Dhcp::Unreported);
        QCOMPARE(t.failure, ModuleFailure::Noisy);
        QCOMPARE(ModuleSimulator::echoReply(t),
            QByteArray("A0.36.119.1.2.3/1002/000-/0/Portaria/ZPT Coletor 2"));
        // The configured separator follows the "Found:" prefix and each field, including the last
        // one.
        QCOMPARE(
            ModuleSimulator::announceReply(result.modules[1]), QByteArray("Found:|Porta1|00-11|"));
    }

    void generated()
    {
        // 127.0.0.254 is the last address there is room for.
        QVERIFY(!generateModules(3, 2, QStringLiteral("127.0.0.251")));
        // Five modules from .250 end at .254; from .251 the fifth would need .255, so the whole
        // request is refused.
        QVERIFY(generateModules(3, 2, QStringLiteral("127.0.0.250")));
        const auto ok = generateModules(3, 2, QStringLiteral("127.0.0.10"));
        QVERIFY(ok);
        QCOMPARE(ok->size(), 5);
        QCOMPARE(ok->at(0).ip, QStringLiteral("127.0.0.10"));
        QCOMPARE(ok->at(4).ip, QStringLiteral("127.0.0.14"));
        // Tibbo modules take the first indexes and addresses, then the SafeSoft ones. Numbering
        // starts at 1 within each kind, so index 2 is the third Tibbo module and index 3 is
        // "Porta1".
        QCOMPARE(ok->at(2).device, QStringLiteral("ZPT Coletor 3"));
        QCOMPARE(ok->at(3).name, QStringLiteral("Porta1"));
        QCOMPARE(ok->at(3).form, 1);
        QCOMPARE(ok->at(4).form, 2);
    }

    // Logins belong to one sender; queries and settings need one; "E" ends it; the address
    // assignment checks the password and moves the module.
    void tibboAnswers()
    {
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        QVERIFY(sim.start({ tibboModule("127.0.0.30", "0.36.119.1.2.3", "ZPT Coletor 2") }));
        Peer a;
        Peer b;
        const QString at = QStringLiteral("127.0.0.30");
        // "D" is the refusal: without a login even a query is turned down. An accepted request
        // starts with "A", followed by the value if there is one.
        QCOMPARE(a.ask("GNM", at, kTibboPort), QList<QByteArray> { "D" });
        QCOMPARE(a.ask("L000000", at, kTibboPort), QList<QByteArray> { "D" });
        QCOMPARE(a.ask("L591470", at, kTibboPort), QList<QByteArray> { "A" });
        QCOMPARE(a.ask("GNM", at, kTibboPort), QList<QByteArray> { "A255.255.255.0" });
        // The login of peer a does not cover b, which sends from another port.
        QCOMPARE(b.ask("GNM", at, kTibboPort), QList<QByteArray> { "D" });
        // Refused for its three-part mask, since a is logged in at this point.
        QCOMPARE(a.ask("SNM255.0.0", at, kTibboPort), QList<QByteArray> { "D" });
        QCOMPARE(a.ask("SGI127.0.0.9", at, kTibboPort), QList<QByteArray> { "A" });
        QCOMPARE(a.ask("SDH1", at, kTibboPort), QList<QByteArray> { "A" });
        // Settings must reach the module's state, not merely be acknowledged.
        QCOMPARE(sim.module(0).gateway, QStringLiteral("127.0.0.9"));
        QCOMPARE(sim.module(0).dhcp, SimulatedModuleConfig::Dhcp::On);
        QCOMPARE(a.ask("E", at, kTibboPort), QList<QByteArray> { "A" });
        QCOMPARE(a.ask("GGI", at, kTibboPort), QList<QByteArray> { "D" });

        // Sent to the loopback broadcast address after the logout, so the request carries its own
        // password. The MAC picks the module: a matching one with a wrong password answers "D",
        // while an unknown MAC gets silence.
        QCOMPARE(a.ask("A0.36.119.1.2.3/111111/127.0.0.31", "127.255.255.255", kTibboPort),
            QList<QByteArray> { "D" });
        QCOMPARE(a.ask("A0.36.119.9.9.9/591470/127.0.0.31", "127.255.255.255", kTibboPort),
            QList<QByteArray> {});
        QCOMPARE(a.ask("A0.36.119.1.2.3/591470/127.0.0.31", "127.255.255.255", kTibboPort),
            QList<QByteArray> { "A" });
        QCOMPARE(sim.module(0).ip, QStringLiteral("127.0.0.31"));
        // The old address must fall silent once the module has moved.
        QCOMPARE(a.ask("X", "127.0.0.30", kTibboPort), QList<QByteArray> {});
        QCOMPARE(a.ask("X", "127.0.0.31", kTibboPort),
            QList<QByteArray> { "A0.36.119.1.2.3/1001/000I/0/Portaria/ZPT Coletor 2" });
    }

    void garbageIsNeverAnAnswer()
    {
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        auto module = tibboModule("127.0.0.30", "0.36.119.1.2.3", "ZPT Coletor 2");
        module.failure = ModuleFailure::Garbage;
        QVERIFY(sim.start({ module }));
        Peer peer;
        QSet<QByteArray> distinct;
        for (int i = 0; i < 40; ++i) {
            // Each query must get exactly one answer, whatever its content.
            const QList<QByteArray> answers = peer.ask("X", "127.0.0.30", kTibboPort);
            QCOMPARE(answers.size(), 1);
            const QByteArray &g = answers[0];
            QVERIFY(g.size() >= ModuleSimulator::kGarbageMin
                && g.size() <= ModuleSimulator::kGarbageMax);
            // Real Tibbo replies begin with "A" or "D", so garbage starting that way could be
            // mistaken for one.
            QVERIFY(g[0] != 'A' && g[0] != 'a' && g[0] != 'D');
            distinct.insert(g);
        }
        // Random answers may repeat now and then, so 31 different ones out of 40 are enough.
        QVERIFY(distinct.size() > 30);

        // The same seed gives the same bytes.
        ModuleSimulator again(kTibboPort, kSafeSoftPort);
        // Frees the address and port before the next simulator starts on them. The comparison
        // needs two fresh simulators, because this one has already given 40 answers.
        sim.stop();
        QVERIFY(again.start({ module }));
        // Plays the same module at the same address, so only the ports can tell the two apart. The
        // offset of 2 skips kSafeSoftPort, which is kTibboPort + 1.
        ModuleSimulator reference(kTibboPort + 2, kSafeSoftPort + 2);
        QVERIFY(reference.start({ module }));
        QCOMPARE(
            peer.ask("X", "127.0.0.30", kTibboPort), peer.ask("X", "127.0.0.30", kTibboPort + 2));
    }

    // The program, as a separate process, found by the finder core.
    void commandLineProgram()
    {
        // One module comes from the file and two are generated by the options, so the run also
        // checks that both sources are combined.
        const QString config
            = write("[portaria]\nkind=tibbo\nmac=0.36.119.1.2.3\nip=127.0.0.30\n"
                    "mask=255.255.255.0\ngateway=127.0.0.1\ndestination=127.0.0.2\n"
                    "owner=Portaria\ndevice=ZPT Coletor 2\n");
        QProcess program;
        program.setProgram(QStringLiteral(ZPT_MODULE_SIM_PROGRAM));
        program.setArguments(
            { "--config", config, "--safesoft", "2", "--first-ip", "127.0.0.40", "--tibbo-port",
                QString::number(kTibboPort), "--safesoft-port", QString::number(kSafeSoftPort) });
        program.start();
        QVERIFY(program.waitForStarted(5000));
        QByteArray output;
        // A started process is not yet ready to answer, so discovery waits for its message. The
        // macro evaluates the expression repeatedly and each read empties the pipe, hence the
        // accumulation: the word may arrive in pieces.
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += program.readAllStandardOutput()).contains("listening"), 5000);

        FinderRig rig(kTibboPort, kSafeSoftPort, 300);
        QVERIFY(rig.discover());
        QCOMPARE(rig.finder.coletores().size(), 1);
        QCOMPARE(rig.finder.coletores().at(0).netmask, QStringLiteral("255.255.255.0"));
        QCOMPARE(rig.finder.modulos().size(), 2);
        QStringList names;
        for (const Modulo &m : rig.finder.modulos().rows())
            names.append(m.Equipamento);
        // Answers may arrive in either order.
        names.sort();
        QCOMPARE(names, (QStringList { "Porta1", "Porta2" }));

        program.terminate();
        // Waiting for the exit makes sure the ports are free for the next test.
        QVERIFY(program.waitForFinished(5000));
    }

    // Two programs play modules at one address, as two modules copied from one set-up do on a
    // network: the finder flags both rows. The second program also plays again a module of the
    // first (one module that answers twice): it is listed once, and not flagged.
    void twoProgramsAtOneAddress()
    {
        const QString config = write("[outro]\nkind=tibbo\nmac=0.36.119.9.9.9\nip=127.0.0.60\n"
                                     "device=ZPT Coletor 9\n"
                                     "[eco]\nkind=tibbo\nmac=0.36.119.0.0.2\nip=127.0.0.61\n"
                                     "device=ZPT Coletor 2\n");
        const QStringList ports { "--tibbo-port", QString::number(kTibboPort), "--safesoft-port",
            QString::number(kSafeSoftPort) };
        QProcess first;
        QProcess second;
        first.start(QStringLiteral(ZPT_MODULE_SIM_PROGRAM),
            QStringList { "--tibbo", "2", "--first-ip", "127.0.0.60" } + ports);
        second.start(
            QStringLiteral(ZPT_MODULE_SIM_PROGRAM), QStringList { "--config", config } + ports);
        for (QProcess *program : { &first, &second }) {
            QVERIFY(program->waitForStarted(5000));
            QByteArray output;
            QTRY_VERIFY_WITH_TIMEOUT(
                (output += program->readAllStandardOutput()).contains("listening"), 5000);
        }

        // Two processes on a busy machine: a wait long enough for both to answer.
        FinderRig rig(kTibboPort, kSafeSoftPort, 1000);
        QVERIFY(rig.discover());
        const ColetoresTable &table = rig.finder.coletores();
        QCOMPARE(table.size(), 3);
        // Heard twice, counted once.
        QCOMPARE(rig.finder.discovery().figures().repeated, 1);
        QStringList rows;
        for (int row = 0; row < table.size(); ++row) {
            const QModelIndex cell = table.index(row, ColetoresTable::ColIp);
            const bool flagged
                = cell.data(AddressChecks::kRole).toInt() == int(AddressProblem::Duplicate);
            rows.append(table.at(row).ip + u' ' + table.at(row).MACaddress
                + (flagged ? QStringLiteral(" flagged: ") + cell.data(Qt::ToolTipRole).toString()
                           : QString()));
        }
        rows.sort();
        QCOMPARE(rows,
            (QStringList {
                QString::fromUtf8("127.0.0.60 0.36.119.0.0.1 flagged: Outro módulo informa o mesmo "
                                  "endereço IP (MAC-Address 0.36.119.9.9.9)"),
                QString::fromUtf8("127.0.0.60 0.36.119.9.9.9 flagged: Outro módulo informa o mesmo "
                                  "endereço IP (MAC-Address 0.36.119.0.0.1)"),
                "127.0.0.61 0.36.119.0.0.2" }));

        for (QProcess *program : { &first, &second }) {
            program->terminate();
            QVERIFY(program->waitForFinished(5000));
        }
    }

    void commandLineErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing to play") << QStringList {};
        QTest::newRow("unknown failure") << QStringList { "--tibbo", "1", "--failure", "often" };
        // Nine modules from .250 would run to .258, past the last usable .254.
        QTest::newRow("no room for the addresses")
            << QStringList { "--tibbo", "9", "--first-ip", "127.0.0.250" };
        QTest::newRow("bad port") << QStringList { "--tibbo", "1", "--tibbo-port", "0" };
        QTest::newRow("missing file") << QStringList { "--config", "/nonexistent/modules.ini" };
    }

    void commandLineErrors()
    {
        QFETCH(QStringList, arguments);
        QProcess program;
        program.start(QStringLiteral(ZPT_MODULE_SIM_PROGRAM), arguments);
        // The program must end by itself: if it accepted the arguments and kept running, this wait
        // would time out.
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitCode(), 1);
        // The message must be the first thing on standard error, so other output before it fails
        // the test.
        QVERIFY(program.readAllStandardError().startsWith("zpt-module-sim: "));
    }
};

// Provides an event loop without a GUI, which the sockets and processes need. The .moc include
// follows because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestModuleSim)
#include "tst_modulesim.moc"
