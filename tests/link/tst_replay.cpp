// Capture and replay end to end: a console serves a simulated terminal over loopback TCP, its
// traffic log is saved with "Salvar...", and zpt-terminal --replay plays the terminal's side
// of that file against a fresh console. The same answers give no difference (exit 0), even
// though the fresh console's clock reads another day; a reply edited in the file is reported
// with its line (exit 1); a damaged file is refused with its line (exit 2).
#include "Clock.h"
#include "FreePort.h"
#include "Replay.h"
#include "ScriptedOperator.h"
#include "SimulatedTerminal.h"
#include "TrafficCapture.h"
#include "link/LogPaneModel.h"
#include "link/TrafficLog.h"
#include "link/TrafficSaver.h"
#include "shell/Console.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

constexpr int kWaitMs = 15000;
// The capture is played this much faster than it was recorded.
constexpr char kSpeed[] = "4";

// The computer's time moved by a fixed amount: the consoles of one test read different days.
class ShiftedClock final : public Clock
{
public:
    explicit ShiftedClock(qint64 shiftMs)
        : m_shiftMs(shiftMs)
    {
    }
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(m_shiftMs); }

private:
    qint64 m_shiftMs;
};

// A console without windows listening on a loopback port, with its traffic log kept in the
// two panes' models as the window keeps it.
struct ListeningConsole {
    QTemporaryDir folder;
    ScriptedOperator op;
    ShiftedClock clock;
    Console console;
    LogPaneModel received;
    LogPaneModel sent;
    quint16 port = freePort();

    explicit ListeningConsole(qint64 shiftMs)
        : clock(shiftMs)
        , console(folder.path(), op, clock)
    {
        QObject::connect(&console.trafficLog(), &TrafficLog::receivedEntry, &console,
            [this](const TrafficEntry &e) { received.append(e); });
        QObject::connect(&console.trafficLog(), &TrafficLog::sentEntry, &console,
            [this](const TrafficEntry &e) { sent.append(e); });
    }

    bool listen()
    {
        if (!console.start())
            return false;
        console.settings().setIndex(Key::cbInterface, 1);
        console.settings().setText(Key::edPortaTCP, QString::number(port));
        console.link().btIniciarClick();
        return console.link().isRunning();
    }
};

struct Run {
    int exitCode = -1;
    QString out;
};

Run runReplay(quint16 port, const QString &file)
{
    QProcess program;
    program.start(QStringLiteral(ZPT_TERMINAL_PROGRAM),
        { QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port),
            QStringLiteral("--replay"), file, QStringLiteral("--replay-speed"),
            QLatin1String(kSpeed), QStringLiteral("--give-up"), QString::number(kWaitMs) });
    // The console runs in this process: its events must keep flowing while the program plays.
    QSignalSpy done(&program, &QProcess::finished);
    if (!done.wait(2 * kWaitMs)) {
        program.kill();
        program.waitForFinished(kWaitMs);
        return {};
    }
    return { program.exitCode(),
        QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError()) };
}

// The file's line that holds the console's first packet with this code, or 0.
int lineOfSent(const QString &file, const QByteArray &code)
{
    for (const CaptureRecord &r : TrafficCapture::load(file).records) {
        if (r.direction == CaptureDirection::Sent && r.data.mid(2, 4) == ";" + code + ";")
            return r.line;
    }
    return 0;
}

} // namespace

class TestReplay : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_capture;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_capture = m_dir.filePath(QStringLiteral("trafego.txt"));

        // A session at the site: the terminal connects, takes the clock, asks for two
        // passages for badges the console does not know.
        ListeningConsole site(0);
        QVERIFY(site.listen());
        SimulatedTerminal terminal(QStringLiteral("01"));
        QSignalSpy clockSet(&terminal, &SimulatedTerminal::dateTimeSet);
        QSignalSpy lines(&terminal, &SimulatedTerminal::lineReceived);
        terminal.connectTcp(QStringLiteral("127.0.0.1"), site.port, kWaitMs);
        QVERIFY(clockSet.wait(kWaitMs));
        const int before = lines.size();
        terminal.sendLine(QStringLiteral("01;09;1;0000000000099999;E;16;12;26;10;31;05"));
        QTRY_VERIFY_WITH_TIMEOUT(lines.size() > before, kWaitMs);
        terminal.sendLine(QStringLiteral("01;09;1;0000000000054321;E;16;12;26;10;31;06"));
        QTRY_VERIFY_WITH_TIMEOUT(lines.size() > before + 1, kWaitMs);
        terminal.close();

        site.op.files.enqueue(m_capture);
        QVERIFY(TrafficSaver::save(site.received, site.sent, site.op, m_dir.path()));
        QVERIFY2(site.op.shown.isEmpty(), qPrintable(site.op.shown.value(0).text));
        const TrafficCapture::Reading read = TrafficCapture::load(m_capture);
        QVERIFY(read.errors.isEmpty());
        QVERIFY2(lineOfSent(m_capture, "01") > 0, "the clock went to the terminal");
        QFile saved(m_capture);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        QVERIFY2(lineOfSent(m_capture, "04") > 0, text.constData());
    }

    void replayOfTheSameSessionFindsNoDifference()
    {
        // Another day on the fresh console's clock: its date-and-time packet differs by design.
        ListeningConsole fresh(3 * 24 * 3600 * 1000LL + 3 * 3600 * 1000LL);
        QVERIFY(fresh.listen());
        const Run run = runReplay(fresh.port, m_capture);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("no difference")), qPrintable(run.out));
    }

    void exactComparisonSeesTheOtherClock()
    {
        ListeningConsole fresh(3 * 24 * 3600 * 1000LL + 3 * 3600 * 1000LL);
        QVERIFY(fresh.listen());
        Replay replay;
        QString error;
        QVERIFY2(
            replay.load(TrafficCapture::load(m_capture), std::nullopt, &error), qPrintable(error));
        replay.setSpeed(4);
        replay.setExactClock(true);
        QSignalSpy finished(&replay, &Replay::finished);
        replay.startTcp(QStringLiteral("127.0.0.1"), fresh.port, kWaitMs);
        QVERIFY(finished.wait(2 * kWaitMs));
        QCOMPARE(replay.exitCode(), int(Replay::kDifferent));
        QCOMPARE(replay.differences().size(), 1);
        QCOMPARE(replay.differences().first().line, lineOfSent(m_capture, "01"));
    }

    void editedReplyIsReportedWithItsLine()
    {
        // The recorded answer to the unknown badge, edited: as if the site's console had
        // answered otherwise.
        QFile file(m_capture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        int edited = 0;
        for (int i = 0; i < lines.size() && !edited; ++i) {
            QList<QByteArray> fields = lines[i].split('\t');
            if (fields.size() == 5 && fields[3] == "tx" && fields[4].startsWith("01;")
                && !fields[4].startsWith("01;01;")) {
                fields[4].insert(6, "X");
                lines[i] = fields.join('\t');
                edited = i + 1;
            }
        }
        QVERIFY(edited > 0);
        const QString changed = m_dir.filePath(QStringLiteral("editado.txt"));
        QFile out(changed);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(lines.join('\n'));
        out.close();

        ListeningConsole fresh(0);
        QVERIFY(fresh.listen());
        const Run run = runReplay(fresh.port, changed);
        QVERIFY2(run.exitCode == 1, qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("line %1: expected ").arg(edited)),
            qPrintable(run.out));
        QVERIFY2(run.out.endsWith(QStringLiteral("\n1 difference\n")), qPrintable(run.out));
    }

    void damagedFileIsRefusedWithItsLine()
    {
        const QString damaged = m_dir.filePath(QStringLiteral("estragado.txt"));
        QFile out(damaged);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("# capture\n2026-12-16 10:31:05.123\t+0\ttcp 0\trx\t01;19;\\x0D\n"
                  "2026-12-16 10:31:05.123\t+0\ttcp 0\trx\t01;19;\\x0\n");
        out.close();
        // Nobody listens on this port: the file is refused before any connection.
        const Run run = runReplay(freePort(), damaged);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.out.contains(QStringLiteral("line 3:")), qPrintable(run.out));
    }
};

QTEST_GUILESS_MAIN(TestReplay)
#include "tst_replay.moc"
