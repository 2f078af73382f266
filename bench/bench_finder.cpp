// The finder's discovery on loopback UDP, timed.
//
// Without arguments: a discovery against 50 simulated Tibbo modules that all answer at once
// (simulator in the same process); prints how long it took and how many receive waits ran out.
// With prompt answers that is the two waits that end the echo and the SafeSoft phases, plus the
// round trips; for contrast the same modules with their queries lost, the described worst case
// of 1 + 4n waits (+1).
//
// --flood: floods of the flood helper (zpt-module-flood, one process playing thousands of
// modules, each from its own 127.x address) in a network namespace of the benchmark's own, so
// it needs root: 1,000 and 3,000 modules at once, 10,000 at 2,000 a second. Prints the modules
// listed, the time, the waits, the insertions into the tables and the longest gap between two
// turns of the event loop (wall clock, and this thread's CPU time). --window shows the main
// window meanwhile (QT_QPA_PLATFORM=offscreen runs it without a screen).
#include "ExecutaEAguarda.h"
#include "Finder.h"
#include "FinderOperator.h"
#include "FinderSettings.h"
#include "LoopWatch.h"
#include "ModuleFlood.h"
#include "ModuleSimulator.h"
#include "PrivateNetwork.h"
#include "ui/TFormPrincipal.h"

#include <QApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace
{

constexpr quint16 kTibboPort = 47151;
constexpr quint16 kSafeSoftPort = 47152;
constexpr int kModules = 50;

class QuietOperator final : public FinderOperator
{
public:
    int messages = 0;
    void inform(const QString &, const QString &) override { ++messages; }
    void setBusy(bool) override { }
};

// A finder core on the benchmark's ports, broadcasting on loopback, its INI file in a
// temporary folder.
struct Rig {
    QTemporaryDir dir;
    FinderSettings settings { dir.filePath(QStringLiteral("Quorvel.INI")) };
    QuietOperator op;
    ShellOpener shell { [](const QUrl &) { return false; } };
    Finder finder { settings, op, shell };

    explicit Rig(int waitMs)
    {
        settings.setTempoAguardoText(QString::number(waitMs));
        settings.overrideBroadcastAddress(QHostAddress(QStringLiteral("127.255.255.255")));
        settings.overrideTibboPort(kTibboPort);
        settings.overrideSafeSoftPort(kSafeSoftPort);
    }

    // One discovery, started the way `start` says, to its end.
    void discover(void (Finder::*start)())
    {
        QEventLoop loop;
        QObject::connect(&finder, &Finder::discoveryFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(0, &finder, [this, start] { (finder.*start)(); });
        loop.exec();
    }

    // Until the window has shown itself and the discovery its activation starts is over.
    void settle()
    {
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        if (!finder.isBusy())
            return;
        QObject::connect(&finder, &Finder::busyChanged, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

struct Outcome {
    Discovery::Figures figures;
    int rows = 0;
    int rowsRead = 0;
    int messages = 0;
};

Outcome discover(int waitMs, ModuleFailure failure)
{
    ModuleSimulator sim(kTibboPort, kSafeSoftPort);
    QList<SimulatedModuleConfig> modules
        = *generateModules(kModules, 0, QStringLiteral("127.0.1.1"));
    for (SimulatedModuleConfig &m : modules)
        m.failure = failure;
    if (!sim.start(modules)) {
        std::fprintf(stderr, "bench_finder: %s\n", qPrintable(sim.errorString()));
        std::exit(1);
    }

    Rig rig(waitMs);
    rig.discover(&Finder::Timer1Timer);

    Outcome outcome;
    outcome.figures = rig.finder.discovery().figures();
    outcome.rows = rig.finder.coletores().size();
    for (const Coletor &row : rig.finder.coletores().rows())
        outcome.rowsRead += row.netmask.isEmpty() ? 0 : 1;
    outcome.messages = rig.op.messages;
    return outcome;
}

void report(const char *what, int waitMs, const Outcome &o)
{
    const qint64 waiting = qint64(o.figures.expiredWaits) * waitMs;
    std::printf("%-34s wait %5d ms: %7lld ms, %3d waits ran out (%6lld ms), rest %5lld ms; "
                "%2d rows, %2d read; %3d sent, %3d received\n",
        what, waitMs, static_cast<long long>(o.figures.elapsedMs), o.figures.expiredWaits,
        static_cast<long long>(waiting), static_cast<long long>(o.figures.elapsedMs - waiting),
        o.rows, o.rowsRead, o.figures.sent, o.figures.received);
}

void flood(const char *what, const ModuleFlood::Plan &plan, int waitMs, bool window)
{
    Rig rig(waitMs);
    std::unique_ptr<TFormPrincipal> shown;
    if (window) {
        shown = std::make_unique<TFormPrincipal>(rig.finder);
        shown->show();
        rig.settle();
    }
    ModuleFlood helper(kTibboPort, kSafeSoftPort);
    if (!helper.start(plan)) {
        std::fprintf(stderr, "bench_finder: %s\n", qPrintable(helper.errorString()));
        std::exit(1);
    }
    int insertions = 0;
    for (QAbstractItemModel *table : { static_cast<QAbstractItemModel *>(&rig.finder.coletores()),
             static_cast<QAbstractItemModel *>(&rig.finder.modulos()) })
        QObject::connect(table, &QAbstractItemModel::rowsInserted, [&insertions] { ++insertions; });
    LoopWatch watch;
    rig.discover(&Finder::ToolButton2Click);
    const Discovery::Figures f = rig.finder.discovery().figures();
    std::printf("%-24s%s wait %3d ms: %5d of %5d listed in %6lld ms, %d waits; %5d insertions; "
                "longest gap %3lld ms (%3lld ms CPU); receive buffer %d\n",
        what, window ? " (window)" : "", waitMs,
        rig.finder.coletores().size() + rig.finder.modulos().size(), plan.tibbo + plan.safeSoft,
        static_cast<long long>(f.elapsedMs), f.expiredWaits, insertions,
        static_cast<long long>(watch.longestWallMs()), static_cast<long long>(watch.longestCpuMs()),
        f.receiveBufferBytes);
}

} // namespace

int main(int argc, char *argv[])
{
    bool floods = false;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        floods = floods || qstrcmp(argv[i], "--flood") == 0;
        window = window || qstrcmp(argv[i], "--window") == 0;
    }
    if (floods) {
        // Before anything opens a socket: the namespace belongs to the thread that enters it.
        const QString why = enterPrivateNetwork();
        if (!why.isEmpty()) {
            std::fprintf(
                stderr, "bench_finder: --flood needs a network namespace: %s\n", qPrintable(why));
            return 1;
        }
        QApplication app(argc, argv);
        flood("1,000 at once", { 1000 }, 300, window);
        flood("3,000 at once", { 3000 }, 300, window);
        flood("1,000 SafeSoft at once", { 0, 1000 }, 300, window);
        flood("10,000 at 2,000 a second", { 10000, 0, 2000 }, 500, window);
        return 0;
    }

    QCoreApplication app(argc, argv);
    std::printf("discovery of %d simulated Tibbo modules on loopback\n", kModules);
    for (const int waitMs : { 2000, 200 })
        report("all answer at once", waitMs, discover(waitMs, ModuleFailure::None));
    report("queries lost (worst case)", 20, discover(20, ModuleFailure::EchoOnly));
    return 0;
}
