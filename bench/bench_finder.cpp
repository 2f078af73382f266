// A discovery against 50 simulated Tibbo modules that all answer at once, on loopback UDP:
// prints how long it took and how many receive waits ran out. With prompt answers that is the
// two waits that end the echo and the SafeSoft phases, plus the round trips; for contrast the
// same modules with their queries lost, the described worst case of 1 + 4n waits (+1).
#include "ExecutaEAguarda.h"
#include "Finder.h"
#include "FinderOperator.h"
#include "FinderSettings.h"
#include "ModuleSimulator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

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

    QTemporaryDir dir;
    FinderSettings settings(dir.filePath(QStringLiteral("Quorvel.INI")));
    settings.setTempoAguardoText(QString::number(waitMs));
    settings.overrideBroadcastAddress(QHostAddress(QStringLiteral("127.255.255.255")));
    settings.overrideTibboPort(kTibboPort);
    settings.overrideSafeSoftPort(kSafeSoftPort);
    QuietOperator op;
    ShellOpener shell([](const QUrl &) { return false; });
    Finder finder(settings, op, shell);

    QEventLoop loop;
    QObject::connect(&finder, &Finder::discoveryFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, &finder, [&finder] { finder.Timer1Timer(); });
    loop.exec();

    Outcome outcome;
    outcome.figures = finder.discovery().figures();
    outcome.rows = finder.coletores().size();
    for (const Coletor &row : finder.coletores().rows())
        outcome.rowsRead += row.netmask.isEmpty() ? 0 : 1;
    outcome.messages = op.messages;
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("discovery of %d simulated Tibbo modules on loopback\n", kModules);
    for (const int waitMs : { 2000, 200 })
        report("all answer at once", waitMs, discover(waitMs, ModuleFailure::None));
    report("queries lost (worst case)", 20, discover(20, ModuleFailure::EchoOnly));
    return 0;
}
