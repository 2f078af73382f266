// Timing harness for the terminal link (not a test): 256 terminals connecting at once,
// reassembly throughput, and event-loop stalls under message traffic from 256 terminals.
#include "Clock.h"
#include "SilentOperator.h"
#include "link/LinkReceiver.h"
#include "link/Reassembler.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Connections opened by both link phases. The printed texts spell out 256 themselves, so a change
// here has to be made there too.
constexpr int kTerminals = 256;

// Only ProcessaMensagem does anything, and that is one increment, so the figures show the cost of
// the link and the reassembler rather than of handling the content.
class CountingReceiver final : public LinkReceiver {
public:
    qint64 messages = 0;
    void ProcessaMensagem(const QString &, int) override { ++messages; }
    void RecebeColeta(int, const QByteArray &) override {}
    void RecebeLista(int, const QByteArray &) override {}
    void RecebeSinaleiros(int, const QByteArray &) override {}
    void RecebeHorarios(int, const QByteArray &) override {}
    void RecebeListaSAT(int, const QByteArray &) override {}
    void VerificaDigital(int, int, const QByteArray &, quint16) override {}
    void GravaDigitalTerminal(int, const QString &, const QString &) override {}
    void collectionEnded(int) override {}
};

// Members are built in declaration order and destroyed in reverse. The link comes last because its
// constructor takes all the others, and so it also goes first.
struct Console {
    Settings settings;
    SilentOperator op;
    TrafficLog log;
    SystemClock clock;
    CountingReceiver receiver;
    // The comma expression runs declareAll before the link's constructor sees the settings; its
    // value is the settings object itself.
    TerminalLink link { (SettingsCatalog::declareAll(settings), settings), op, log, clock, receiver };

    Console()
    {
        settings.setIndex(Key::cbInterface, 1);
        // Port 0 lets the system pick a free port, so callers must ask listeningPort() for the
        // real one. Both settings have to be in place before btIniciarClick().
        settings.setText(Key::edPortaTCP, QStringLiteral("0"));
        link.btIniciarClick();
    }
};

// Polls without sleeping: processEvents returns as soon as nothing is pending. It doesn't report
// whether the condition or the limit ended the wait, so callers check their own results.
void runUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void connectStorm()
{
    Console console;
    std::vector<std::unique_ptr<QTcpSocket>> terminals;
    // Sized once and never resized, since the handlers below write to these elements by index
    // through references.
    std::vector<QByteArray> received(kTerminals);
    std::vector<qint64> doneAt(kTerminals, -1);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kTerminals; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket *raw = socket.get();
        QObject::connect(raw, &QTcpSocket::readyRead, raw, [raw, i, &received, &doneAt, &clock] {
            received[i].append(raw->readAll());
            // TCP may split the reply, so the test looks at all the bytes gathered so far. The
            // check for -1 keeps the first completion time when more data follows.
            if (doneAt[i] < 0 && received[i].startsWith('$') && received[i].endsWith("\r"))
                doneAt[i] = clock.elapsed();
        });
        // Returns before the connection is made, so all 256 attempts are under way together when
        // runUntil turns the event loop.
        raw->connectToHost(QHostAddress::LocalHost, console.link.listeningPort());
        terminals.push_back(std::move(socket));
    }
    runUntil([&] { return std::all_of(doneAt.begin(), doneAt.end(), [](qint64 t) { return t >= 0; }); }, 10000);
    // Terminals without an answer stay at -1 and don't affect the maximum; it is -1 only if none
    // was served.
    const qint64 last = *std::max_element(doneAt.begin(), doneAt.end());
    const long served = std::count_if(doneAt.begin(), doneAt.end(), [](qint64 t) { return t >= 0; });
    std::printf("256 terminals connecting at once: %ld got \"$\" and the clock; the last after %lld ms\n",
        served, static_cast<long long>(last));
}

void reassemblyThroughput()
{
    CountingReceiver receiver;
    TrafficLog log;
    SystemClock clock;
    Reassembler reassembler(receiver, log, clock);
    QByteArray stream;
    const QByteArray message = "01;09;1;0000000000012345;E;14;12;24;10;31;05\r";
    // Appends whole messages of 45 bytes, so the stream ends on a complete one: 745,655 messages,
    // to compare with the printed count.
    while (stream.size() < 32 * 1024 * 1024)
        stream.append(message);
    // Not a multiple of the message length: the first chunk holds 32 messages (1,440 bytes) and 20
    // bytes of the next, so the reassembler has to carry partial messages over.
    constexpr int kChunk = 1460; // one TCP segment
    QElapsedTimer timer;
    timer.start();
    for (qsizetype at = 0; at < stream.size(); at += kChunk)
        reassembler.tcpReceived(0, stream.mid(at, kChunk));
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("reassembly in process: %.1f MB/s, %.0f messages/s (%lld messages)\n",
        stream.size() / seconds / 1e6, receiver.messages / seconds,
        static_cast<long long>(receiver.messages));
}

void stallsUnderTraffic()
{
    Console console;
    std::vector<std::unique_ptr<QTcpSocket>> terminals;
    for (int i = 0; i < kTerminals; ++i) {
        terminals.push_back(std::make_unique<QTcpSocket>());
        terminals.back()->connectToHost(QHostAddress::LocalHost, console.link.listeningPort());
    }
    runUntil([&] { return console.link.state().connections == kTerminals; }, 10000);

    // Each terminal sends 100 messages a second, in bursts of one every 10 ms.
    QTimer sender;
    sender.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sender, &QTimer::timeout, [&terminals] {
        for (auto &terminal : terminals)
            terminal->write("01;21;\r");
    });
    // 256 writes per tick come to 25,600 messages a second, or about 128,000 in the 5 s. They run
    // in the same event loop as the link, so their cost shows in the gaps too.
    sender.start(10);

    std::vector<qint64> gaps;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    // A blocked loop delays the tick, so a stall appears as one long gap. The normal 1 ms interval
    // is included in each value.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        gaps.push_back(now - last);
        last = now;
    });
    probe.start(1);
    const qint64 before = console.receiver.messages;
    // The condition never holds, so this simply runs the loop for the full 5 s.
    runUntil([] { return false; }, 5000);
    probe.stop();
    sender.stop();
    // Sorted for the percentile and the maximum below: with 5,000 gaps, p99 is the element at
    // index 4,950.
    std::sort(gaps.begin(), gaps.end());
    const qint64 handled = console.receiver.messages - before;
    std::printf("256 terminals x 100 messages/s for 5 s: %lld messages handled (%.0f/s); "
                "event-loop gaps: p99 %lld ms, max %lld ms\n",
        static_cast<long long>(handled), handled / 5.0,
        static_cast<long long>(gaps[gaps.size() * 99 / 100]), static_cast<long long>(gaps.back()));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    connectStorm();
    reassemblyThroughput();
    stallsUnderTraffic();
    return 0;
}
