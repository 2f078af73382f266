// "Efetuar Backup" and "Restaurar Backup" against the simulated module, with a simulated
// terminal that answers NN;11; over loopback TCP, or a terminal played on a pseudo-terminal.
#include "Clock.h"
#include "FixedPeriod.h"
#include "FreePort.h"
#include "PseudoTerminal.h"
#include "ScriptedOperator.h"
#include "SimulatedTerminal.h"
#include "bio/ModuleDatabaseFile.h"
#include "shell/Console.h"

#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An upper limit for waits on the event loop, not a delay: the waits return as soon as their
// condition holds.
constexpr int kWaitMs = 5000;
const QString kAddress = QStringLiteral("127.0.0.1");
// The port of the fingerprint module, apart from m_port, on which the console listens for
// terminals.
const quint16 kModulePort = 2051;
// Milliseconds, kept far below kWaitMs so that a whole run, including a step that times out, ends
// within one wait.
const ModuleBackup::Timing kFast { 400, 20, 50 };

// The badge is 1000 plus the id, padded to 16 digits: id 7 gives "0000000000001007". The seed
// determines the template.
EnrolledFinger finger(quint32 id, quint32 seed)
{
    EnrolledFinger f;
    f.id = id;
    f.badge = QStringLiteral("%1").arg(1000 + id, 16, 10, QLatin1Char('0'));
    f.templateBytes = SimulatedTerminal::makeFingerprintTemplate(seed);
    return f;
}

// The two sets share no id and no seed, so comparing with them tells whether the module or the
// file holds its old or its new content.
const QList<EnrolledFinger> kInModule { finger(1, 11), finger(2, 12), finger(7, 13) };
const QList<EnrolledFinger> kInFile { finger(3, 21), finger(4, 22) };

// QSaveFile puts the content in place only at commit(), so a failed or short write returns false
// and leaves an existing file as it was.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// A missing file and an empty one both give an empty array; tests that need to tell them apart ask
// QFile::exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A module library that notes each call, when it came and whether the console still held the
// line at that moment.
class RecordingModule final : public FingerprintModule {
public:
    struct Call {
        QString what;
        qint64 atMs;
        // Sampled during the call itself, since the console may take the line back before the test
        // looks at the list.
        bool consoleListening;
    };

    // Times count from construction. The test reads the same clock through elapsed(), so its own
    // marks can be compared with those of the calls.
    explicit RecordingModule(TerminalLink &link)
        : m_link(link)
    {
        m_clock.start();
    }

    QList<Call> calls;

    bool openSerial(const QString &port, int baud) override
    {
        note(QStringLiteral("openSerial %1 %2").arg(port).arg(baud));
        return true;
    }
    bool openTcp(const QString &address, quint16 port) override
    {
        note(QStringLiteral("openTcp %1 %2").arg(address).arg(port));
        return true;
    }
    // Reports success without writing a file. Only the file name is noted, as the folder is a
    // temporary one that differs from run to run.
    int saveDatabase(const QString &path) override
    {
        note(QStringLiteral("save ") + QFileInfo(path).fileName());
        return kOk;
    }
    int loadDatabase(const QString &path) override
    {
        note(QStringLiteral("load ") + QFileInfo(path).fileName());
        return kOk;
    }
    void closeSerial() override { note(QStringLiteral("closeSerial")); }
    void closeTcp() override { note(QStringLiteral("closeTcp")); }

    qint64 elapsed() const { return m_clock.elapsed(); }

private:
    void note(const QString &what)
    {
        // Ethernet mode stands for the console holding the line, so this recorder suits only runs
        // over TCP.
        calls.append({ what, m_clock.elapsed(), m_link.state().mode == CommunicationState::Mode::Ethernet });
    }

    // Held by reference: the link must outlive the recorder.
    TerminalLink &m_link;
    QElapsedTimer m_clock;
};

} // namespace

class TestModuleBackup : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_data;
    // Both directories last for the whole test class, so a file left by one test would be met by
    // the next; init() removes it.
    QTemporaryDir m_backup;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)) };
    std::unique_ptr<Console> m_console;
    std::unique_ptr<SimulatedTerminal> m_terminal;
    quint16 m_port = 0;

    Settings &settings() { return m_console->settings(); }
    SimulatedFingerprintModule &module() { return m_console->fingerprintModule(); }
    QString tcpModule() const { return SimulatedFingerprintModule::tcpLink(kAddress, kModulePort); }
    // Settings hold just the folder; the file name is fixed and added by the backup itself.
    QString backupFile() const { return m_backup.filePath(QStringLiteral("BKD.DB")); }

    // A console on Ethernet whose terminal 127.0.0.1 is connected when `connected`.
    void startConsole(bool connected)
    {
        // Built without a port factory, so the console uses real sockets and ports.
        m_console = std::make_unique<Console>(m_data.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        m_console->moduleBackup().setTiming(kFast);
        // Chosen anew for each console, so that a test does not depend on a fixed port being free.
        m_port = freePort();
        settings().setIndex(Key::cbInterface, 1);
        settings().setText(Key::edPortaTCP, QString::number(m_port));
        settings().setText(Key::edIP, kAddress);
        settings().setText(Key::edLocalBackup, m_backup.path());
        // The simulated module keeps its fingers under a link name made of address and port; a run
        // that opened another link would not meet this set.
        module().setFingers(tcpModule(), kInModule);
        // Without a connection, communication stays stopped and m_terminal stays null, which
        // callers have to allow for.
        if (!connected)
            return;
        m_console->link().btIniciarClick();
        QVERIFY(m_console->link().isRunning());
        connectTerminal();
    }

    void connectTerminal()
    {
        m_terminal = std::make_unique<SimulatedTerminal>(QStringLiteral("05"));
        m_terminal->connectTcp(kAddress, m_port, kWaitMs);
        // The console accepts the connection in the event loop, so the list is polled rather than
        // compared once.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_console->link().connectedTerminals(), QStringList { kAddress }, kWaitMs);
    }

    // Presses a button and returns once the run has ended.
    void press(ModuleBackup::Operation operation)
    {
        // The spy is set before the click because a run that is refused at once can finish inside
        // it. Waiting is needed only when no signal has come yet; wait() would otherwise look for
        // a second one and time out.
        QSignalSpy finished(&m_console->moduleBackup(), &ModuleBackup::finished);
        m_console->moduleBackup().BitBtn1Click(operation);
        if (finished.isEmpty())
            QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!m_console->moduleBackup().isBusy());
    }

    // One "title|text" string per message, in the order shown. Questions appear in it as well as
    // notices, so a test that compares the whole list also proves that nothing else was asked.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto &s : m_operator.shown)
            texts << s.title + QLatin1Char('|') + s.text;
        return texts;
    }

private slots:
    void init()
    {
        QVERIFY(m_data.isValid());
        QVERIFY(m_backup.isValid());
        QFile::remove(backupFile());
        // Drops messages shown and answers left over from the previous test.
        m_operator = ScriptedOperator();
    }

    void cleanup()
    {
        // The terminal goes first, while the console's link still exists to see the connection
        // close.
        m_terminal.reset();
        m_console.reset();
    }

    void backupWritesTheModuleIntoTheFolderAndRestartsCommunication()
    {
        startConsole(true);
        // A console that could not start leaves nothing to test.
        if (QTest::currentTestFailed())
            return;
        QSignalSpy status(&m_console->moduleBackup(), &ModuleBackup::statusShown);
        // The spies are in place before the press, since signals sent earlier are not recorded.
        QSignalSpy closed(&m_console->moduleBackup(), &ModuleBackup::statusClosed);
        QSignalSpy asked(m_terminal.get(), &SimulatedTerminal::replyReceived);
        press(ModuleBackup::Operation::Backup);

        QCOMPARE(shownTexts(), QStringList { "Atenção|Operação concluída!!" });
        QCOMPARE(m_operator.shown.first().icon, MessageIcon::Information);
        // The folder was typed without its final separator: completed in the field too.
        QCOMPARE(settings().text(Key::edLocalBackup), m_backup.path() + QDir::separator());
        // Message 11 is the request to hand the module over; the terminal must have received it
        // before the module could be read.
        QCOMPARE(m_terminal->lastReply(11)->raw, QByteArray("01;11;"));
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toString(), "Aguarde efetuando backup das Digitais...");
        QCOMPARE(closed.size(), 1);
        const auto saved = ModuleDatabaseFile::decode(readFile(backupFile()));
        QVERIFY(saved);
        // Compares ids, badges and templates as read back from the file, so it covers the coding
        // as well as the reading of the module.
        QCOMPARE(*saved, kInModule);
        // The module must be closed again, or the console and the library would share the line.
        QVERIFY(module().openLink().isEmpty());
        // Communication runs again and the terminal comes back to it.
        QVERIFY(m_console->link().isRunning());
        // The terminal reconnects by itself; the test makes no new connection and only waits until
        // the console lists it.
        QTRY_COMPARE_WITH_TIMEOUT(m_console->link().connectedTerminals(), QStringList { kAddress }, kWaitMs);
    }

    // Given up before the module is read or written, a run changes nothing and communication
    // comes back; once the module is being read or written there is nothing to give up.
    void cancelBeforeTheModuleIsTouched_data()
    {
        QTest::addColumn<ModuleBackup::Operation>("operation");
        // This picks the moment of the cancel: a silent terminal keeps the run waiting for its
        // answer, an answering one lets it go on until the console has stopped communication.
        QTest::addColumn<bool>("terminalAnswers");
        QTest::addColumn<QString>("message");
        const QString backupCancelled = QStringLiteral("Atenção|Backup das digitais cancelado: o arquivo %1 não foi alterado.");
        QTest::newRow("backup, waiting for the terminal") << ModuleBackup::Operation::Backup << false << backupCancelled;
        QTest::newRow("backup, line handed over") << ModuleBackup::Operation::Backup << true << backupCancelled;
        QTest::newRow("restore, line handed over")
            << ModuleBackup::Operation::Restore << true
            << QStringLiteral("Atenção|Restore das digitais cancelado: o módulo não foi alterado.");
    }

    void cancelBeforeTheModuleIsTouched()
    {
        QFETCH(ModuleBackup::Operation, operation);
        QFETCH(bool, terminalAnswers);
        QFETCH(QString, message);
        startConsole(true);
        if (QTest::currentTestFailed())
            return;
        // Kept as bytes, so that the later comparison shows the file untouched and not merely
        // equivalent.
        const QByteArray before = ModuleDatabaseFile::encode(kInFile);
        QVERIFY(writeFile(backupFile(), before));
        m_operator.answers.enqueue(true); // the overwrite or the restore question
        m_terminal->moduleHandOver().setAnswering(terminalAnswers);
        ModuleBackup &run = m_console->moduleBackup();
        QSignalSpy finished(&run, &ModuleBackup::finished);
        QSignalSpy closed(&run, &ModuleBackup::statusClosed);
        run.BitBtn1Click(operation);
        // Stopped communication marks the line as handed over. The module is not yet opened at
        // that point, so the run can still be given up.
        if (terminalAnswers)
            QTRY_VERIFY_WITH_TIMEOUT(!m_console->link().isRunning(), kWaitMs);
        QVERIFY(run.isCancellable());
        // Removes the question asked at the start, so that the list then holds just the notice of
        // the cancel.
        m_operator.shown.clear();
        run.cancel();
        QCOMPARE(closed.size(), 1);
        // The backup message has a %1 for the path. The restore message has none, and QString::arg
        // then returns it unchanged, apart from a warning in the test log.
        QCOMPARE(shownTexts(), QStringList { message.arg(QDir::toNativeSeparators(backupFile())) });
        QVERIFY(!m_operator.shown.first().waited);
        // The end may come inside cancel() or later in the event loop, once communication is back;
        // both are accepted, but it must come exactly once.
        QVERIFY(finished.size() == 1 || finished.wait(kWaitMs));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!run.isBusy());
        // Nothing was read from or written to the module, and the file is as it was.
        QCOMPARE(module().fingers(tcpModule()), kInModule);
        QCOMPARE(readFile(backupFile()), before);
        QVERIFY(module().openLink().isEmpty());
        QVERIFY(m_console->link().isRunning());
        // A second cancel, or one after the end, does nothing.
        run.cancel();
        QCOMPARE(m_operator.shown.size(), 1);
    }

    void restoreLoadsTheFileIntoTheModule()
    {
        startConsole(true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(writeFile(backupFile(), ModuleDatabaseFile::encode(kInFile)));
        // The answer is queued before the press because the question is asked during the click.
        m_operator.answers.enqueue(true);
        QSignalSpy status(&m_console->moduleBackup(), &ModuleBackup::statusShown);
        press(ModuleBackup::Operation::Restore);

        QCOMPARE(shownTexts(),
            (QStringList { "Atenção|Atenção todas a digitais cadastradas no módulo biométrico "
                           "serão substituidas.\nDeseja continuar com o Restore?",
                "Atenção|Operação concluída!!" }));
        QCOMPARE(m_operator.shown.first().icon, MessageIcon::Warning);
        QCOMPARE(status.first().first().toString(), "Aguarde efetuando restore das Digitais...");
        // The module now holds exactly the file's fingers: 1, 2 and 7 are gone, 3 and 4 are in. A
        // restore replaces the set and does not merge.
        QCOMPARE(module().fingers(tcpModule()), kInFile);
        QVERIFY(m_console->link().isRunning());
    }

    void noAnswerFromTheTerminal_data()
    {
        QTest::addColumn<ModuleBackup::Operation>("operation");
        QTest::newRow("backup") << ModuleBackup::Operation::Backup;
        QTest::newRow("restore") << ModuleBackup::Operation::Restore;
    }

    void noAnswerFromTheTerminal()
    {
        QFETCH(ModuleBackup::Operation, operation);
        startConsole(true);
        if (QTest::currentTestFailed())
            return;
        const QByteArray before = ModuleDatabaseFile::encode(kInFile);
        // A restore needs a file and a yes to its question. A backup finds no file, as init()
        // removed it, and therefore asks nothing.
        if (operation == ModuleBackup::Operation::Restore) {
            QVERIFY(writeFile(backupFile(), before));
            m_operator.answers.enqueue(true);
        }
        m_terminal->moduleHandOver().setAnswering(false);
        QElapsedTimer waited;
        waited.start();
        press(operation);

        // Shows that the run waited for the terminal before giving up: for a wait of 400 ms the
        // bound is 380 ms.
        QVERIFY(waited.elapsed() >= kFast.stepWaitMs * 95 / 100); // a coarse timer may fire 5 % early
        QCOMPARE(m_terminal->moduleHandOver().requests(), 1);
        // The last message, because the restore has shown its question before it.
        QCOMPARE(shownTexts().last(), "Erro|Sem resposta do equipamento");
        QCOMPARE(m_operator.shown.last().icon, MessageIcon::Error);
        // The module was never reached and the console kept its terminal.
        QCOMPARE(module().fingers(tcpModule()), kInModule);
        // For a backup the file must not exist, which readFile returns as an empty array.
        QCOMPARE(readFile(backupFile()), operation == ModuleBackup::Operation::Restore ? before : QByteArray());
        QVERIFY(m_console->link().isRunning());
        // Compared at once, without polling: the terminal has stayed connected all along, as the
        // line is handed over only after an answer.
        QCOMPARE(m_console->link().connectedTerminals(), QStringList { kAddress });
    }

    // The file is looked for before the operator is asked, so no answer is queued and a single
    // message appears. The run still starts communication that was stopped.
    void restoreWithoutFileStartsCommunicationAndSaysSo()
    {
        startConsole(false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!m_console->link().isRunning());
        press(ModuleBackup::Operation::Restore);
        QCOMPARE(shownTexts(), QStringList { "Atenção|O Local não contém o arquivo de Digitais." });
        QVERIFY(m_console->link().isRunning());
        QCOMPARE(module().fingers(tcpModule()), kInModule);
    }

    void damagedFileIsRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = ModuleDatabaseFile::encode(kInFile);
        QByteArray flipped = good;
        // One bit changes in the data after the header. Length and header stay valid, so only a
        // check of the content can notice it.
        flipped[ModuleDatabaseFile::kHeaderSize + 30] ^= 0x01;
        QByteArray version = good;
        // The version is the byte right after the magic; the rest of the file stays as encoded.
        version[ModuleDatabaseFile::kMagicSize] = 2;
        QTest::newRow("one byte changed") << flipped;
        // The header and the first bytes are still good, which shows that a readable beginning is
        // not loaded on its own.
        QTest::newRow("cut short") << good.left(good.size() - 100);
        QTest::newRow("foreign file") << QByteArray("[CONFIGS]\r\nedIP=10.0.0.1\r\n");
        QTest::newRow("other version") << version;
        // An existing file of zero bytes gets past the check for a missing file and must fail when
        // it is decoded.
        QTest::newRow("empty") << QByteArray();
    }

    void damagedFileIsRefusedWhole()
    {
        QFETCH(QByteArray, bytes);
        startConsole(true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(writeFile(backupFile(), bytes));
        m_operator.answers.enqueue(true);
        press(ModuleBackup::Operation::Restore);
        QCOMPARE(shownTexts().last(), "Atenção|Erro ao efetuar o backup das digitais!");
        QCOMPARE(m_operator.shown.last().icon, MessageIcon::Error);
        // The module keeps its full set: a file is either loaded as a whole or not at all.
        QCOMPARE(module().fingers(tcpModule()), kInModule);
        QVERIFY(m_console->link().isRunning());
    }

    void existingFileKeptWhenTheOperatorSaysNo()
    {
        startConsole(true);
        if (QTest::currentTestFailed())
            return;
        const QByteArray before = ModuleDatabaseFile::encode(kInFile);
        QVERIFY(writeFile(backupFile(), before));
        m_operator.answers.enqueue(false);
        // press() also demands the finished signal here, so a run the operator declines must end
        // like the others and not stay busy.
        press(ModuleBackup::Operation::Backup);
        QCOMPARE(shownTexts(),
            QStringList { "Atenção|O arquivo de Backup das digitas já existe se vc continuar o "
                          "mesmo será substituido.\nDeseja continuar com o Backup?" });
        QCOMPARE(m_operator.shown.first().icon, MessageIcon::Warning);
        // The question comes before the terminal is asked, so after a no the terminal has received
        // no request.
        QVERIFY(!m_terminal->lastReply(11));
        QCOMPARE(readFile(backupFile()), before);
    }

    void existingFileReplacedWhenTheOperatorSaysYes()
    {
        startConsole(true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(writeFile(backupFile(), ModuleDatabaseFile::encode(kInFile)));
        m_operator.answers.enqueue(true);
        press(ModuleBackup::Operation::Backup);
        QCOMPARE(shownTexts().last(), "Atenção|Operação concluída!!");
        // The file held fingers 3 and 4 before; reading back 1, 2 and 7 proves that it was
        // replaced.
        QCOMPARE(ModuleDatabaseFile::decode(readFile(backupFile())).value(), kInModule);
    }

    // On TCP only the terminal of the address in edIP is asked; when none is connected from it
    // nothing is sent, the operator is told why, and the backup ends.
    void backupWithNoTerminalToAsk_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("told");
        QTest::newRow("another terminal's address")
            << true << "127.0.0.2" << "Nenhum terminal conectado com o endereço 127.0.0.2.";
        QTest::newRow("no address") << true << "" << "Informe o Endereço IP do Coletor na aba Comunicação.";
        // In this row no simulated terminal is created. The run starts communication itself and
        // then finds nobody connected.
        QTest::newRow("communication was stopped")
            << false << "127.0.0.1" << "Não Existe nenhum terminal Conectado.";
    }

    void backupWithNoTerminalToAsk()
    {
        QFETCH(bool, running);
        QFETCH(QString, address);
        QFETCH(QString, told);
        startConsole(running);
        if (QTest::currentTestFailed())
            return;
        settings().setText(Key::edIP, address);
        press(ModuleBackup::Operation::Backup);
        QCOMPARE(shownTexts(), QStringList { "Atenção|" + told });
        QVERIFY(m_console->link().isRunning()); // started when it was stopped
        // m_terminal is null in the row where communication was stopped.
        if (m_terminal)
            QVERIFY(!m_terminal->lastReply(11));
        QVERIFY(!QFile::exists(backupFile()));
    }

    // The library gets the line only once the console has let it go, a pause after, and uses it
    // a pause after opening it; communication comes back a while after the library closed.
    void libraryTakesTheLineInOrder()
    {
        startConsole(true);
        if (QTest::currentTestFailed())
            return;
        // Longer than kFast, so that the 10 ms of slack below is small beside each pause.
        const ModuleBackup::Timing timing { 1000, 150, 250 };
        // Declared before the backup that refers to it, so it is destroyed after it.
        RecordingModule recorder(m_console->link());
        // A second backup on the console's own link, with the recorder in place of the simulated
        // module. The two callbacks give it the dispatcher's flag for a finished module step and
        // the means to clear it; the console's own backup stays idle.
        ModuleBackup backup(settings(), m_console->link(), m_operator,
            recorder,
            { [this] { return m_console->dispatcher().moduleStepDone(); },
                [this] { m_console->dispatcher().clearModuleStep(); } });
        backup.setTiming(timing);
        // Carries the terminal's answer to this backup; without the connection it would not be
        // told that the step was reported.
        connect(&m_console->dispatcher(), &Dispatcher::moduleStepReported, &backup,
            &ModuleBackup::moduleStepReported);
        // Stays -1 if the status is never shown, which the check below turns into a failure.
        qint64 statusAt = -1;
        connect(&backup, &ModuleBackup::statusShown, this, [&] { statusAt = recorder.elapsed(); });
        QSignalSpy finished(&backup, &ModuleBackup::finished);
        backup.BitBtn1Click(ModuleBackup::Operation::Backup);
        QVERIFY(finished.wait(kWaitMs));
        const qint64 endedAt = recorder.elapsed();

        QCOMPARE(shownTexts(), QStringList { "Atenção|Operação concluída!!" });
        const auto &calls = recorder.calls;
        // Exactly open, save and close: no retry and no second opening.
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].what, "openTcp 127.0.0.1 2051");
        QCOMPARE(calls[1].what, "save BKD.DB");
        QCOMPARE(calls[2].what, "closeTcp");
        for (const auto &call : calls)
            QVERIFY2(!call.consoleListening, qPrintable(call.what));
        const qint64 slack = 10; // coarse timers may fire a little early
        QVERIFY(statusAt >= 0);
        // The three bounds are lower ones, so a slow machine cannot break them. A pause of 150 ms,
        // for example, is accepted from 140 ms on.
        QVERIFY(calls[0].atMs - statusAt >= timing.pauseMs - slack);
        QVERIFY(calls[1].atMs - calls[0].atMs >= timing.pauseMs - slack);
        QVERIFY(endedAt - calls[2].atMs >= timing.restartMs - slack);
        QVERIFY(m_console->link().isRunning());
    }

    void noFolderChosen()
    {
        startConsole(true);
        if (QTest::currentTestFailed())
            return;
        // The folder is checked before anything is sent, so the terminal keeps its module and
        // receives no request.
        settings().setText(Key::edLocalBackup, QString());
        press(ModuleBackup::Operation::Backup);
        QCOMPARE(shownTexts(), QStringList { "Atenção|Informe o local das digitais." });
        QVERIFY(!m_terminal->lastReply(11));
    }

    // The failure comes after the line was handed over. Unlike the refusals before that point and
    // the damaged file, this one ends with communication stopped, and starting it again is left to
    // the operator.
    void moduleThatCannotBeReachedLeavesCommunicationStopped()
    {
        startConsole(true);
        if (QTest::currentTestFailed())
            return;
        module().setUnreachable(tcpModule());
        press(ModuleBackup::Operation::Backup);
        QCOMPARE(shownTexts().last(), "Atenção|Ocorreram problemas durante a comunicação!");
        QCOMPARE(m_operator.shown.last().icon, MessageIcon::Warning);
        QVERIFY(!QFile::exists(backupFile()));
        QVERIFY(!m_console->link().isRunning());
    }

    void secondPressWhileRunningIsIgnored()
    {
        startConsole(true);
        if (QTest::currentTestFailed())
            return;
        QSignalSpy finished(&m_console->moduleBackup(), &ModuleBackup::finished);
        m_console->moduleBackup().BitBtn1Click(ModuleBackup::Operation::Backup);
        QVERIFY(m_console->moduleBackup().isBusy());
        // Made while the first run is still waiting for the terminal; it must neither queue a run
        // nor send a second request.
        m_console->moduleBackup().BitBtn1Click(ModuleBackup::Operation::Backup);
        QVERIFY(finished.wait(kWaitMs));
        expectQuietFor(100); // a second backup would finish as well
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_terminal->moduleHandOver().requests(), 1);
    }

    // On serial the terminal chosen in "Enviar dados ao Terminal" is asked on its own port, and
    // the module is opened on that port once the console has let it go.
    void serialBackupUsesTheChosenTerminalsPort()
    {
        PseudoTerminal line;
        QVERIFY(line.isValid());
        m_console = std::make_unique<Console>(m_data.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        m_console->moduleBackup().setTiming(kFast);
        // Index 0 is the serial interface; startConsole() uses 1 for Ethernet.
        settings().setIndex(Key::cbInterface, 0);
        settings().setFlag(Key::ckHabTer1, false);
        settings().setFlag(Key::ckHabTer2, true);
        // The index counts from 0 while the ports count from 1, so index 1 means the terminal on
        // serialPort(2). Its number, 3, gives the "03" of the request.
        settings().setIndex(Key::cbTerminal, 1);
        settings().setText(Key::edNumeroTerminal, "3");
        // Terminal 1 is switched off and its port does not exist, so a run that used it by mistake
        // could not succeed.
        settings().serialPort(1).port = QStringLiteral("/dev/nonexistent-port-1");
        settings().serialPort(2).port = line.slavePath();
        settings().setText(Key::edLocalBackup, m_backup.path());
        const QString serialModule = SimulatedFingerprintModule::serialLink(line.slavePath());
        // Filed under the serial link of this port. The backup gets these fingers only if it opens
        // the module on the chosen terminal's path.
        module().setFingers(serialModule, kInFile);

        QSignalSpy finished(&m_console->moduleBackup(), &ModuleBackup::finished);
        // Communication is stopped: the backup starts it first.
        m_console->moduleBackup().BitBtn1Click(ModuleBackup::Operation::Backup);
        // Checked right after the click, without running the event loop: the port is opened inside
        // the click.
        QVERIFY(m_console->link().serialPortOpen(2));
        QByteArray written;
        // Bytes may arrive in pieces and among other messages, so each poll adds to what came
        // before and searches the whole.
        QTRY_VERIFY_WITH_TIMEOUT((written += line.readAvailable()).contains("03;11;\r"), kWaitMs);
        // The test plays the terminal here: this answer lets the backup take the line over.
        line.write("03;11;\r");
        QVERIFY(finished.wait(kWaitMs));

        QCOMPARE(shownTexts(), QStringList { "Atenção|Operação concluída!!" });
        QCOMPARE(ModuleDatabaseFile::decode(readFile(backupFile())).value(), kInFile);
        // Restarted: the port is the console's again.
        QVERIFY(m_console->link().serialPortOpen(2));
        QVERIFY(m_console->link().isRunning());
    }
};

QTEST_MAIN(TestModuleBackup)
#include "tst_modulebackup.moc"
