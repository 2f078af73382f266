// Timing harness for online access decisions (not a test): request-to-grant latency next to
// a bare echo over the same loopback, and 256 terminals asking together.
//
//   bench_access            the console without its window
//   bench_access --window   with the real main window (offscreen) on its first page, its
//                           grids and traffic log attached, as an operator runs it
#include "Clock.h"
#include "SilentOperator.h"
#include "shell/Console.h"
#include "shell/ui/TFormPrincipal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kLatencyRounds = 20000;
constexpr int kTerminals = 256;
constexpr int kThroughputSeconds = 5;
bool g_window = false;
// Site stores this badge in the access list and request() sends it, so both sides must keep using
// the same value.
const QByteArray kBadge = "0000000000012345";

// Tests the condition before each pass of the event loop and returns nothing, so a caller cannot
// tell a met condition from an expired limit.
void runUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Padding widens but never cuts: terminal 5 becomes "05" and 256 stays "256". The closing carriage
// return ends the line.
QByteArray request(int terminal)
{
    return QByteArray::number(terminal).rightJustified(2, '0') + ";09;1;" + kBadge + ";E;14;12;24;10;31;05\r";
}

struct Percentiles {
    double p50;
    double p99;
};

// Sorts its own copy, so the caller's samples keep their order. With 20,000 samples it takes
// indexes 10,000 and 19,800, then turns nanoseconds into microseconds. The list must not be empty.
Percentiles percentiles(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return { ns[ns.size() / 2] / 1000.0, ns[ns.size() * 99 / 100] / 1000.0 };
}

// Sends a line and waits for one line back; returns the round trip in nanoseconds.
qint64 roundTrip(QTcpSocket &client, const QByteArray &line, QByteArray &pending)
{
    QElapsedTimer timer;
    timer.start();
    client.write(line);
    // The answering side lives in this same thread, so events must be processed here or no reply
    // would ever come.
    while (!pending.contains('\r')) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        pending.append(client.readAll());
    }
    // Bytes after the first carriage return stay in the caller's buffer for the next call.
    pending.remove(0, pending.indexOf('\r') + 1);
    return timer.nsecsElapsed();
}

// Member order matters: the console is built from the folder, operator and clock above it, and the
// window, declared last, is destroyed before the console it refers to.
struct Site {
    QTemporaryDir dir;
    SilentOperator op;
    SystemClock clock;
    Console console { dir.path(), op, clock };
    std::unique_ptr<TFormPrincipal> window;

    explicit Site(int model)
    {
        console.start();
        if (g_window) {
            window = std::make_unique<TFormPrincipal>(console);
            window->show();
        }
        Settings &s = console.settings();
        s.setIndex(Key::cbTipoTeminal, model);
        s.setIndex(Key::cbInterface, 1);
        // Port 0 lets the system pick a free one, so clients must ask port() for the real number.
        s.setText(Key::edPortaTCP, QStringLiteral("0"));
        Table &lista = console.tables().lista();
        lista.insert();
        lista.setValue("Cracha", QString::fromLatin1(kBadge));
        lista.setValue("Nome", QStringLiteral("BENCH"));
        lista.post();
        // Comes last, once the model, interface, port and badge are in place.
        console.link().btIniciarClick();
    }

    quint16 port() { return console.link().listeningPort(); }
};

void latency()
{
    // The bare echo: the same loopback, the same client loop, no decision.
    QTcpServer echo;
    echo.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&echo, &QTcpServer::newConnection, [&echo] {
        QTcpSocket *peer = echo.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->write(peer->readAll()); });
    });
    QTcpSocket echoClient;
    echoClient.connectToHost(QHostAddress::LocalHost, echo.serverPort());
    echoClient.waitForConnected(2000);

    Site site(0);
    QTcpSocket terminal;
    terminal.connectToHost(QHostAddress::LocalHost, site.port());
    QByteArray greeting;
    // Takes the console's first line out of the way, so that it is not timed as the answer to the
    // first request.
    runUntil([&] {
        greeting.append(terminal.readAll());
        return greeting.contains('\r');
    }, 5000);

    // Alternate the two, so that both see the same machine at the same moments.
    std::vector<qint64> bare;
    std::vector<qint64> grant;
    QByteArray echoPending;
    QByteArray grantPending;
    for (int i = 0; i < kLatencyRounds; ++i) {
        bare.push_back(roundTrip(echoClient, request(1), echoPending));
        grant.push_back(roundTrip(terminal, request(1), grantPending));
    }
    const Percentiles b = percentiles(bare);
    const Percentiles g = percentiles(grant);
    std::printf("request to grant: p50 %.0f us, p99 %.0f us; bare echo: p50 %.0f us, p99 %.0f us "
                "(p99 ratio %.2f)\n",
        g.p50, g.p99, b.p50, b.p99, g.p99 / b.p99);
}

void throughput()
{
    Site site(1); // a door without sensors: every decision also writes a history row
    std::vector<std::unique_ptr<QTcpSocket>> terminals;
    std::vector<QByteArray> buffers(kTerminals);
    std::vector<bool> greeted(kTerminals, false);
    qint64 answered = 0;
    qint64 misrouted = 0;
    bool running = true;
    for (int i = 0; i < kTerminals; ++i) {
        terminals.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *socket = terminals.back().get();
        const int number = i + 1;
        // The counters and vectors are shared by reference, while socket, index and number are
        // copied because they change with each turn of the loop.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket, i, number] {
            QByteArray &buffer = buffers[i];
            buffer.append(socket->readAll());
            qsizetype end;
            // One read may bring part of a line or several lines; complete ones are handled here
            // and the rest waits in the buffer.
            while ((end = buffer.indexOf('\r')) >= 0) {
                const QByteArray line = buffer.left(end);
                buffer.remove(0, end + 1);
                // Lines up to and including the first with ";01;" are not counted. From then on
                // each line received triggers the next request, so a terminal paces itself by its
                // replies.
                if (!greeted[i]) {
                    greeted[i] = line.contains(";01;"); // the clock: now ask
                } else {
                    ++answered;
                    // Terminal 7 expects "07;02;" and terminal 256 expects "256;02;"; anything
                    // else after the greeting counts as misrouted.
                    if (!line.startsWith(QByteArray::number(number).rightJustified(2, '0') + ";02;"))
                        ++misrouted;
                }
                if (greeted[i] && running)
                    socket->write(request(number));
            }
        });
        socket->connectToHost(QHostAddress::LocalHost, site.port());
    }
    runUntil([&] { return std::all_of(greeted.begin(), greeted.end(), [](bool g) { return g; }); }, 10000);
    // Terminals greeted early have been asking during the wait, so their answers so far are
    // subtracted from the rate.
    const qint64 before = answered;
    QElapsedTimer timer;
    timer.start();
    // A condition that is never true makes this run for the full time.
    runUntil([] { return false; }, kThroughputSeconds * 1000);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const qint64 decisions = answered - before;
    running = false;
    // Requests already sent get time to be answered. Those late replies are still checked for
    // misrouting but stay out of the rate, which was fixed above.
    runUntil([] { return false; }, 200);
    std::printf("256 terminals asking together: %.0f decisions/s over %.1f s, %lld misrouted, "
                "%d history rows\n",
        decisions / seconds, seconds, static_cast<long long>(misrouted),
        site.console.tables().historico().recordCount());
}

} // namespace

int main(int argc, char *argv[])
{
    g_window = argc > 1 && qstrcmp(argv[1], "--window") == 0;
    // Must be set before the application object exists, since Qt picks its platform then. A
    // platform chosen in the environment is kept.
    if (g_window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need a QApplication; without the window the core application's event loop is enough.
    const std::unique_ptr<QCoreApplication> app = g_window
        ? std::make_unique<QApplication>(argc, argv)
        : std::make_unique<QCoreApplication>(argc, argv);
    std::printf("%s\n", g_window ? "with the main window" : "without a window");
    latency();
    throughput();
    return 0;
}
