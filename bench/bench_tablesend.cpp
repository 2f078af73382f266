// Timing harness for the offline tables' send loop (not a test): 1,000 rows of the offline
// list to the terminal simulator over loopback TCP, against the pacing limit of
// 1,000 x (10 ms pause + the acknowledgement's round trip). The round trip is measured on
// the same run: from each record written to its acknowledgement arriving.
#include "Clock.h"
#include "SilentOperator.h"
#include "SimulatedTerminal.h"
#include "link/Reassembler.h"
#include "shell/Console.h"
#include "tables/TableTransfers.h"

#include <QCoreApplication>

#include <algorithm>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

const int kRows = qEnvironmentVariableIntValue("ROWS") > 0 ? qEnvironmentVariableIntValue("ROWS") : 1000;
// Twice the pacing of the rows asked for, and at least a minute.
const int kLimitMs = std::max(60000, 2 * kRows * 12);

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs the event loop, without spinning, until done() holds or the limit has passed.
bool runUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(20);
    QTimer::singleShot(kLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    SilentOperator op;
    SystemClock clock;
    Console console(dir.path(), op, clock);
    if (!console.start())
        return 1;
    const quint16 port = freePort();
    console.settings().setIndex(Key::cbInterface, 1);
    console.settings().setText(Key::edPortaTCP, QString::number(port));
    console.settings().setText(Key::edIP, QStringLiteral("127.0.0.1"));
    console.link().btIniciarClick();

    SimulatedTerminal terminal(QStringLiteral("01"));
    bool clockSet = false;
    QObject::connect(&terminal, &SimulatedTerminal::dateTimeSet, [&] { clockSet = true; });
    terminal.connectTcp(QStringLiteral("127.0.0.1"), port, kLimitMs);
    if (!runUntil([&] { return clockSet; })) {
        std::fprintf(stderr, "the simulator did not connect\n");
        return 1;
    }

    // What this machine's timers alone give for the same number of 10 ms pauses: the floor
    // under any loop paced by them.
    QElapsedTimer bare;
    int pauses = 0;
    QTimer pause;
    pause.setSingleShot(true);
    pause.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pause, &QTimer::timeout, [&] {
        if (++pauses < kRows)
            pause.start(RowSender::kRowPauseMs);
    });
    bare.start();
    pause.start(RowSender::kRowPauseMs);
    runUntil([&] { return pauses >= kRows; });
    const double bareMs = bare.nsecsElapsed() / 1e6;

    TableTransfers &transfers = console.tableTransfers();
    transfers.offlineList().generate(QString::number(kRows));
    RowSender &sender = transfers.sender();
    TerminalLink &link = console.link();

    QElapsedTimer run;
    QElapsedTimer sinceWrite;
    qint64 roundTripNs = 0;
    int roundTrips = 0;
    bool awaitingAck = false;
    bool done = false;
    RowSender::Outcome outcome = RowSender::Outcome::Cancelled;
    QObject::connect(&sender, &RowSender::runningChanged, [&](bool running) {
        if (running)
            run.start();
    });
    QObject::connect(&sender, &RowSender::progress, [&](int sent, int) {
        if (sent == 0)
            return;
        sinceWrite.start();
        awaitingAck = true;
    });
    QObject::connect(&link, &TerminalLink::indicationsChanged, [&] {
        if (awaitingAck && link.indications(0).acknowledged) {
            roundTripNs += sinceWrite.nsecsElapsed();
            ++roundTrips;
            awaitingAck = false;
        }
    });
    qint64 elapsedNs = 0;
    QObject::connect(&sender, &RowSender::finished, [&](RowSender::Outcome o) {
        elapsedNs = run.nsecsElapsed();
        outcome = o;
        done = true;
    });

    transfers.btnEnviarListaClick();
    if (!runUntil([&] { return done; }) || outcome != RowSender::Outcome::Completed) {
        std::fprintf(stderr, "the transfer did not complete\n");
        return 1;
    }
    // The last record's acknowledgement is not waited for: rows - 1 round trips count.
    const double meanRoundTripMs = roundTrips ? roundTripNs / 1e6 / roundTrips : 0.0;
    const double limitMs = kRows * (RowSender::kRowPauseMs + meanRoundTripMs);
    const double measuredMs = elapsedNs / 1e6;
    std::printf("rows sent:            %d (terminal stored %lld)\n", sender.sent(),
        static_cast<long long>(terminal.tables().records(TableMemory::Kind::List).size()));
    std::printf("mean round trip:      %.3f ms over %d acknowledgements\n", meanRoundTripMs, roundTrips);
    std::printf("pacing limit:         %.1f ms\n", limitMs);
    std::printf("measured:             %.1f ms\n", measuredMs);
    std::printf("measured / limit:     %.4f (goal <= 1.05)\n", measuredMs / limitMs);
    std::printf("timers alone:         %.1f ms for %d pauses (%.4f of %d ms)\n", bareMs, kRows,
        bareMs / (kRows * RowSender::kRowPauseMs), kRows * RowSender::kRowPauseMs);
    return measuredMs / limitMs <= 1.05 ? 0 : 2;
}
