// The outside fingerprint tool: the exact argument list of every button, checked with a
// stand-in tool that records what it was given, and what happens around its run.
#include "Clock.h"
#include "FreePort.h"
#include "ScriptedOperator.h"
#include "SettingNamed.h"
#include "shell/Console.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Upper limit for the wait on toolEnded in press(). The wait returns as soon as the signal comes,
// so a long limit costs time only when a run fails.
constexpr int kWaitMs = 5000;
using Job = DigitalTool::Job;

// Records its arguments one a line, and the folder it was started in.
const QByteArray kStandIn = "#!/bin/sh\n"
                            "here=$(dirname \"$0\")\n"
                            "printf '%s' \"$PWD\" > \"$here/cwd.txt\"\n"
                            "printf '%s\\n' \"$@\" > \"$here/args.txt\"\n"
                            "exit 0\n";

// One value for each click handler press() can call. Only btnFormatarClick takes the job as an
// argument; the other three are called without one, so for them the settings and the button itself
// decide what runs.
enum class Button { Formatar, Executar, Ativar, Desativar };

} // namespace

// QTest::addColumn and QFETCH carry the values in QVariant, which needs these types declared. The
// macro has to stand at global scope, so it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Job)
Q_DECLARE_METATYPE(Button)

class TestDigitalTool : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so every Console made by init() is given the same data
    // folder. The program folder is the one that is new for each test.
    QTemporaryDir m_data;
    // Replaced by init() before each test and each data row. That is why a missing args.txt proves
    // that the tool did not start in the current row: no record from an earlier run can be left in
    // the folder.
    std::unique_ptr<QTemporaryDir> m_program;
    // The Console works on this very object, as the tests queue answers and read messages here
    // after it is built. Members are destroyed in reverse order, so it must stay declared before
    // m_console.
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)) };
    std::unique_ptr<Console> m_console;

    // Both helpers go through m_console on each call because init() makes a new Console every
    // time. A reference kept from one test is dangling in the next.
    Settings &settings() { return m_console->settings(); }
    DigitalTool &tool() { return m_console->digitalTool(); }
    QString argsFile() const { return m_program->filePath(QStringLiteral("args.txt")); }

    // Puts the script in the program folder under the name DigitalTool itself gives, so the tool
    // is found without any special case for tests. m_program must already be valid.
    void installStandIn()
    {
        QFile file(m_program->filePath(DigitalTool::toolFileName()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(kStandIn), kStandIn.size());
        // Closing writes out the buffered bytes, and Linux can refuse to execute a file that is
        // still open for writing.
        file.close();
        // Without the execute bit the script could not be started as a program.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QStringList recordedArguments() const
    {
        QFile file(argsFile());
        if (!file.open(QIODevice::ReadOnly))
            return { QStringLiteral("<not started>") };
        // The script ends each argument with a line end: /rem and 25 are stored as "/rem\n25\n",
        // which splits into "/rem", "25" and an empty string.
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        lines.removeLast(); // after the last line end
        return lines;
    }

    // Presses the button and, when the tool is expected to run, waits for it to end.
    void press(Button button, Job job, bool runs)
    {
        // The spies must exist before the click, because toolStarted is expected to have been
        // emitted by the time the click handler returns.
        QSignalSpy started(&tool(), &DigitalTool::toolStarted);
        QSignalSpy ended(&tool(), &DigitalTool::toolEnded);
        // The job is passed on for Formatar only. For the other buttons the caller must first
        // choose the matching option in the settings; the job argument has no effect here.
        switch (button) {
        case Button::Formatar:
            tool().btnFormatarClick(job);
            break;
        case Button::Executar:
            tool().btnExecutarDigitalClick();
            break;
        case Button::Ativar:
            tool().btnAtivarRotClick();
            break;
        case Button::Desativar:
            tool().btnDesatRotClick();
            break;
        }
        // A refused press is judged right after the click, with no wait: nothing was started and
        // nothing is running. The caller then checks the message that was shown.
        if (!runs) {
            QCOMPARE(started.size(), 0);
            QVERIFY(!tool().isRunning());
            return;
        }
        // The count is taken before any event loop runs, so a tool started later, from a queued
        // call, would fail here.
        QCOMPARE(started.size(), 1);
        QVERIFY(tool().isRunning());
        // wait() reports only a signal that arrives while it is waiting. The isRunning() check
        // just before shows that the end has not been reported yet.
        QVERIFY(ended.wait(kWaitMs));
        QCOMPARE(ended.first().first().toInt(), 0);
        QVERIFY(!tool().isRunning());
    }

private slots:
    // Qt Test calls this before each test function and before each data row, so no row sees the
    // settings object, messages or recorded files of another one.
    void init()
    {
        QVERIFY(m_data.isValid());
        m_program = std::make_unique<QTemporaryDir>();
        QVERIFY(m_program->isValid());
        // Assigning a fresh object empties the queued answers, the shown messages and the opened
        // addresses. It is done in place, before the new Console receives m_operator.
        m_operator = ScriptedOperator();
        m_console = std::make_unique<Console>(m_data.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        tool().setProgramFolder(m_program->path());
        installStandIn();
    }

    // Drops the Console while the folders, the operator and the clock it was given still exist. It
    // also runs after a row that failed.
    void cleanup() { m_console.reset(); }

    // Each row gives the settings, the button to press and the whole expected command line. The
    // job must be the one the button leads to, since the test also asks for the arguments of that
    // job directly.
    void commandLines_data()
    {
        QTest::addColumn<bool>("ethernet");
        // A list index counted from 0: 0 stands for serial terminal 1 and 1 for terminal 2. The
        // serial ports themselves are numbered from 1.
        QTest::addColumn<int>("serialTerminal");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<Button>("button");
        QTest::addColumn<Job>("job");
        // Name of the removal option to switch on, turned into a key by keyNamed(). An empty text
        // leaves the options untouched.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");

        const QString none;
        QTest::newRow("Backup Total, serial terminal 1 on COM1")
            << false << 0 << "01" << Button::Formatar << Job::BackupTotal << none << none
            << "/n 01 /com 1 COM1 /bkptot";
        QTest::newRow("Backup Parcial, TCP")
            << true << 0 << "01" << Button::Formatar << Job::BackupPartial << none << none
            << "/n 01 /com 0 192.168.0.20 /bkppar";
        QTest::newRow("Restore Total, serial")
            << false << 0 << "04" << Button::Formatar << Job::RestoreTotal << none << none
            << "/n 04 /com 1 COM1 /resttot";
        QTest::newRow("Restore Parcial, TCP")
            << true << 0 << "12" << Button::Formatar << Job::RestorePartial << none << none
            << "/n 12 /com 0 192.168.0.20 /restpar";
        QTest::newRow("Formatar Módulo, TCP")
            << true << 0 << "01" << Button::Formatar << Job::Format << none << none
            << "/n 01 /com 0 192.168.0.20 /fmt";
        // The test sets port 2 to COM2, yet the expected text keeps "/com 1 COM1" for index 1. The
        // "/n 02" comes from the prefix column, not from the index.
        QTest::newRow("terminal 2 chosen still names port 1")
            << false << 1 << "02" << Button::Formatar << Job::BackupTotal << none << none
            << "/n 02 /com 1 COM1 /bkptot";
        QTest::newRow("remove ID 25 on TCP 192.168.0.20")
            << true << 0 << "01" << Button::Executar << Job::RemoveId << "rbRemoverID" << "25"
            << "/n 01 /com 0 192.168.0.20 /rem 25";
        // An empty ID is accepted here because this option does not use it. The same empty field
        // is refused when rbRemoverID is chosen.
        QTest::newRow("remove listed, ID field empty")
            << false << 0 << "01" << Button::Executar << Job::RemoveListed << "rbRemoverTxt"
            << none << "/n 01 /com 1 COM1 /remtxt";
        QTest::newRow("remove absent, an ID typed but not used")
            << true << 0 << "01" << Button::Executar << Job::RemoveAbsent << "rbRemoverDir"
            << "9" << "/n 01 /com 0 192.168.0.20 /remdir";
        QTest::newRow("rotation on") << false << 0 << "01" << Button::Ativar << Job::RotationOn
                                     << none << none << "/n 01 /com 1 COM1 /roton";
        QTest::newRow("rotation off") << true << 0 << "01" << Button::Desativar
                                      << Job::RotationOff << none << none
                                      << "/n 01 /com 0 192.168.0.20 /rotoff";
        // The prefix "ab" cannot be read as a number, and the expected line then carries 01 in its
        // place.
        QTest::newRow("prefix that is not a number")
            << true << 0 << "ab" << Button::Formatar << Job::Format << none << none
            << "/n 01 /com 0 192.168.0.20 /fmt";
    }

    // Checks each command line twice: first as arguments() builds it, then as the started process
    // received it. The second check covers the way the list is handed to the process.
    void commandLines()
    {
        QFETCH(bool, ethernet);
        QFETCH(int, serialTerminal);
        QFETCH(QString, prefix);
        QFETCH(Button, button);
        QFETCH(Job, job);
        QFETCH(QString, choice);
        QFETCH(QString, id);
        QFETCH(QString, expected);

        // Index 1 selects TCP, which gives "/com 0" and the IP address; index 0 selects serial,
        // which gives "/com 1" and a port name.
        settings().setIndex(Key::cbInterface, ethernet ? 1 : 0);
        settings().setIndex(Key::cbTerminal, serialTerminal);
        // The ports and the address are set in every row, whichever interface is used, so a line
        // that took its value from the wrong one would show it.
        settings().serialPort(1).port = QStringLiteral("COM1");
        settings().serialPort(2).port = QStringLiteral("COM2");
        settings().setText(Key::edIP, "192.168.0.20");
        m_console->link().setTerminalPrefix(prefix);
        if (!choice.isEmpty())
            settings().setFlag(keyNamed(choice), true);
        settings().setText(Key::edRemoverID, id);
        // Queued for all rows, although the Executar and rotation buttons do not ask. An answer
        // that is not used goes away when init() replaces the operator.
        m_operator.answers.enqueue(true);

        // arguments() returns an optional. If it is empty, the fallback list joins to an empty
        // text and the comparison fails with the expected line printed, instead of reading a value
        // that is not there.
        QCOMPARE(tool().arguments(job).value_or(QStringList()).join(u' '), expected);
        press(button, job, true);
        QCOMPARE(recordedArguments().join(u' '), expected);
        // Started from the program folder, which is also its working folder.
        QFile cwd(m_program->filePath(QStringLiteral("cwd.txt")));
        QVERIFY(cwd.open(QIODevice::ReadOnly));
        // Both paths are made canonical because a temporary folder may be reached through a
        // symbolic link, and then the shell's path and Qt's path can be spelled differently.
        QCOMPARE(QFileInfo(QString::fromUtf8(cwd.readAll())).canonicalFilePath(),
            QFileInfo(m_program->path()).canonicalFilePath());
    }

    void questions_data()
    {
        QTest::addColumn<Job>("job");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("text");
        // The text is compared whole, so the line break and the padding count too: 14 spaces
        // before the second line here, 29 before the last line of the backup text.
        const QString format = QStringLiteral("Este processo irá apagar as digitais do módulo.\n")
            + QString(14, u' ') + QStringLiteral("Deseja continuar?");
        const QString backup
            = QStringLiteral("O Processo de Backup e Restore de digitais foi modificado.\n"
                             "É aconselhável apagar a pasta digitais e efetuar um backup total.\n")
            + QString(29, u' ') + QStringLiteral("Deseja continuar?");
        // Format has its own question; the four backup and restore jobs share the other one. Both
        // answers are tried for each of the two texts.
        QTest::newRow("format, No") << Job::Format << false << format;
        QTest::newRow("format, Yes") << Job::Format << true << format;
        QTest::newRow("backup total, No") << Job::BackupTotal << false << backup;
        QTest::newRow("backup parcial, No") << Job::BackupPartial << false << backup;
        QTest::newRow("restore total, Yes") << Job::RestoreTotal << true << backup;
        QTest::newRow("restore parcial, No") << Job::RestorePartial << false << backup;
    }

    void questions()
    {
        QFETCH(Job, job);
        QFETCH(bool, yes);
        QFETCH(QString, text);
        // The same value is the operator's answer and the expected outcome: Yes must start the
        // tool, No must leave it unstarted and without an args.txt.
        m_operator.answers.enqueue(yes);
        press(Button::Formatar, job, yes);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown.first().title, "Aviso");
        QCOMPARE(m_operator.shown.first().text, text);
        QCOMPARE(m_operator.shown.first().icon, MessageIcon::Question);
        QCOMPARE(QFile::exists(argsFile()), yes);
    }

    // No answer is queued, and the list of shown messages must still be empty after both runs. The
    // second press is possible because press() returns only once the first run has ended.
    void executarAndRotationDoNotAsk()
    {
        settings().setFlag(Key::rbRemoverDir, true);
        press(Button::Executar, Job::RemoveAbsent, true);
        press(Button::Ativar, Job::RotationOn, true);
        QVERIFY(m_operator.shown.isEmpty());
    }

    // Texts that must be refused as a whole. "25a" and "25 /fmt" begin with a valid number, so
    // reading only the leading digits would let them through.
    void idThatCannotGoOnTheCommandLine_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << QString();
        QTest::newRow("pasted letters") << "25a";
        QTest::newRow("a switch of its own") << "25 /fmt";
        QTest::newRow("blank") << " ";
    }

    void idThatCannotGoOnTheCommandLine()
    {
        QFETCH(QString, id);
        settings().setFlag(Key::rbRemoverID, true);
        settings().setText(Key::edRemoverID, id);
        // The refusal has to come before the start: one message, no toolStarted signal and no
        // recorded arguments.
        press(Button::Executar, Job::RemoveId, false);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown.first().text, "Digite uma ID.");
        QVERIFY(!QFile::exists(argsFile()));
    }

    void addressThatIsNotOne()
    {
        settings().setIndex(Key::cbInterface, 1);
        // The text contains a well-formed address after "-x ", so the field must be judged as a
        // whole and not searched for something that looks like an address.
        settings().setText(Key::edIP, "-x 1.2.3.4");
        press(Button::Ativar, Job::RotationOn, false);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown.first().text, "Informe um endereço IP válido.");
        QVERIFY(!QFile::exists(argsFile()));
    }

    void missingToolIsReportedWithItsFolder()
    {
        // Takes away the script init() has just installed; the folder itself stays, so only the
        // program is missing.
        QVERIFY(QFile::remove(m_program->filePath(DigitalTool::toolFileName())));
        settings().setIndex(Key::cbInterface, 1);
        settings().setText(Key::edIP, "192.168.0.20");
        settings().setText(Key::edPortaTCP, QString::number(freePort()));
        // Communication is started first so that the test can show that a failed start leaves it
        // running.
        m_console->link().btIniciarClick();
        QVERIFY(m_console->link().isRunning());
        press(Button::Desativar, Job::RotationOff, false);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown.first().title, "Erro");
        QCOMPARE(m_operator.shown.first().icon, MessageIcon::Error);
        QVERIFY(m_operator.shown.first().text.contains(DigitalTool::toolFileName()));
        QVERIFY(m_operator.shown.first().text.contains(QDir::toNativeSeparators(m_program->path())));
        // Nothing was handed over, so communication goes on.
        QVERIFY(m_console->link().isRunning());
    }

    void communicationIsStoppedForTheToolAndStaysStopped()
    {
        settings().setIndex(Key::cbInterface, 1);
        settings().setText(Key::edIP, "192.168.0.20");
        settings().setText(Key::edPortaTCP, QString::number(freePort()));
        m_console->link().btIniciarClick();
        QVERIFY(m_console->link().isRunning());
        // Starts as true so that the later check fails if toolStarted never arrives and the lambda
        // is not called.
        bool runningWhenStarted = true;
        // The lambda refers to a local variable, so toolStarted must not be emitted after this
        // function returns. cleanup() destroys the tool, and the connection ends with it.
        connect(&tool(), &DigitalTool::toolStarted, this,
            [&] { runningWhenStarted = m_console->link().isRunning(); });
        // Created after the link was started, so the single change counted below is the stop and
        // not the start.
        QSignalSpy changed(&m_console->link(), &TerminalLink::stateChanged);
        press(Button::Ativar, Job::RotationOn, true);
        QVERIFY(!runningWhenStarted);
        // press() has waited for the tool to end, so this shows that the link is not started again
        // afterwards.
        QVERIFY(!m_console->link().isRunning());
        // The link stopped it: its state, its signal and the start button agree.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_console->link().state().mode, CommunicationState::Mode::Stopped);
        QCOMPARE(settings().text(Key::btIniciar), TerminalLink::kStopped);
        QVERIFY(settings().isEnabled(Key::cbInterface));
    }

    void removalChoices_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("idField");
        QTest::addColumn<bool>("openTxt");
        QTest::addColumn<bool>("execute");
        QTest::newRow("none") << QString() << false << false << false;
        QTest::newRow("only the ID") << "rbRemoverID" << true << false << true;
        QTest::newRow("listed in the text file") << "rbRemoverTxt" << false << true << true;
        QTest::newRow("absent from the folder") << "rbRemoverDir" << false << false << true;
    }

    void removalChoices()
    {
        QFETCH(QString, choice);
        QFETCH(bool, idField);
        QFETCH(bool, openTxt);
        QFETCH(bool, execute);
        // Each choice after another one: the earlier one must not leave a control open.
        for (const SettingKey before : { Key::rbRemoverID, Key::rbRemoverTxt, Key::rbRemoverDir }) {
            // With no choice there is nothing to switch between. The loop is left at once and the
            // state of a fresh console is checked below it.
            if (choice.isEmpty())
                break;
            // The earlier option runs through all three, including the tested one. For
            // rbRemoverTxt the pairs are ID then Txt, Txt then Txt, and Dir then Txt, each ending
            // in the same state.
            settings().setFlag(before, true);
            settings().setFlag(keyNamed(choice), true);
            QCOMPARE(settings().isEnabled(Key::edRemoverID), idField);
            QCOMPARE(settings().isEnabled(Key::btnAbrirTxt), openTxt);
            QCOMPARE(settings().isEnabled(Key::btnExecutarDigital), execute);
        }
        if (choice.isEmpty()) {
            QCOMPARE(settings().isEnabled(Key::edRemoverID), idField);
            QCOMPARE(settings().isEnabled(Key::btnAbrirTxt), openTxt);
            QCOMPARE(settings().isEnabled(Key::btnExecutarDigital), execute);
        }
    }

    void openTheListAndTheFolder()
    {
        // The program folder holds only the script at this point, so the list and the folder found
        // below were made by these two clicks.
        tool().btnAbrirTxtClick();
        tool().btnAbrirPastaClick();
        const QString list = m_program->filePath(QStringLiteral("remove.txt"));
        const QString folder = m_program->filePath(QStringLiteral("Digitais"));
        // The order of the addresses is the order of the clicks. The extra parentheses keep the
        // comma between the braces from splitting the macro's arguments.
        QCOMPARE(m_operator.opened,
            (QList<QUrl> { QUrl::fromLocalFile(list), QUrl::fromLocalFile(folder) }));
        QVERIFY(QFileInfo(list).isFile());
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(m_operator.shown.isEmpty());
    }

    // An installed copy: the tool is beside the program, which cannot be written, so its list,
    // its folder and its working folder are with the data.
    void workFolderHoldsTheToolsFiles()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // Moves the list, the folder and the working folder, but not the tool: toolPath() must
        // still point into the program folder.
        tool().setWorkFolder(work.path());
        QCOMPARE(tool().toolPath(), m_program->filePath(DigitalTool::toolFileName()));

        tool().btnAbrirTxtClick();
        tool().btnAbrirPastaClick();
        const QString list = work.filePath(QStringLiteral("remove.txt"));
        const QString folder = work.filePath(QStringLiteral("Digitais"));
        QCOMPARE(m_operator.opened,
            (QList<QUrl> { QUrl::fromLocalFile(list), QUrl::fromLocalFile(folder) }));
        QVERIFY(QFileInfo(list).isFile());
        QVERIFY(QFileInfo(folder).isDir());
        // The same names must be absent beside the tool, since an installed program folder may not
        // allow writing.
        QVERIFY(!QFileInfo::exists(m_program->filePath(QStringLiteral("remove.txt"))));
        QVERIFY(!QFileInfo::exists(m_program->filePath(QStringLiteral("Digitais"))));

        settings().setIndex(Key::cbInterface, 1);
        settings().setText(Key::edIP, "192.168.0.20");
        m_operator.answers.enqueue(true);
        press(Button::Formatar, Job::Format, true);
        QCOMPARE(recordedArguments().join(u' '), QStringLiteral("/n 01 /com 0 192.168.0.20 /fmt"));
        // The record is still read from the program folder, because the script writes beside
        // itself; its content, the folder the script was started in, must now be the work folder.
        QFile cwd(m_program->filePath(QStringLiteral("cwd.txt")));
        QVERIFY(cwd.open(QIODevice::ReadOnly));
        QCOMPARE(QFileInfo(QString::fromUtf8(cwd.readAll())).canonicalFilePath(),
            QFileInfo(work.path()).canonicalFilePath());
    }
};

QTEST_MAIN(TestDigitalTool)
#include "tst_digitaltool.moc"
