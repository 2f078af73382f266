// zpt-module-sim: plays Tibbo and SafeSoft Ethernet modules on this computer's loopback
// network for the finder Quorvel. See README.md beside this file.
#include "ModuleSimulator.h"
#include "SimulatedModuleConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTime>

#include <cstdio>

namespace
{

// Returned for every failure main reports itself, including sockets that cannot be bound.
constexpr int kExitUsage = 1;

// Printable text as it is, anything else as <XX>.
QString readable(const QByteArray &bytes)
{
    QString text;
    for (const char c : bytes) {
        // Unsigned, since a signed char above 0x7F would be negative and print as more than two
        // hexadecimal digits. CR LF comes out as <0D><0A>.
        const auto byte = quint8(c);
        if (byte >= 0x20 && byte < 0x7F)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("<%1>").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

void print(const QString &what)
{
    const QString line
        = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + u' ' + what + u'\n';
    std::fputs(line.toUtf8().constData(), stdout);
    // Flushed line by line, so traffic shows at once when the output goes to a pipe or a file.
    std::fflush(stdout);
}

int fail(const QString &message)
{
    std::fputs(qUtf8Printable(QStringLiteral("zpt-module-sim: %1\n").arg(message)), stderr);
    return kExitUsage;
}

std::optional<quint16> port(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // Tested before narrowing to 16 bits, where 65536 would become 0. Port 0 is refused because
    // binding to it lets the system pick a port.
    if (!ok || value == 0 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

} // namespace

// Checks the option values before the simulator binds a socket, so a bad one ends the program with
// nothing listening. Then it starts the modules, hooks up the printing and enters the event loop.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zpt-module-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays Tibbo and SafeSoft Ethernet modules on loopback UDP."));
    parser.addHelpOption();
    const QCommandLineOption configOption(QStringLiteral("config"),
        QStringLiteral("Modules from an INI file, one section per module."),
        QStringLiteral("FILE"));
    const QCommandLineOption tibboOption(QStringLiteral("tibbo"),
        QStringLiteral("Play N generated Tibbo modules."), QStringLiteral("N"),
        QStringLiteral("0"));
    const QCommandLineOption safeSoftOption(QStringLiteral("safesoft"),
        QStringLiteral("Play N generated SafeSoft modules."), QStringLiteral("N"),
        QStringLiteral("0"));
    const QCommandLineOption firstIpOption(QStringLiteral("first-ip"),
        QStringLiteral("Address of the first generated module."), QStringLiteral("A.B.C.D"),
        QStringLiteral("127.0.0.10"));
    const QCommandLineOption failureOption(QStringLiteral("failure"),
        QStringLiteral("Failure mode of the generated modules: none, silent, refuse-login, "
                       "garbage, echo-only, noisy."),
        QStringLiteral("MODE"), QStringLiteral("none"));
    const QCommandLineOption tibboPortOption(QStringLiteral("tibbo-port"),
        QStringLiteral("UDP port of the Tibbo modules."), QStringLiteral("PORT"),
        QString::number(ModuleSimulator::kTibboPort));
    const QCommandLineOption safeSoftPortOption(QStringLiteral("safesoft-port"),
        QStringLiteral("UDP port of the SafeSoft modules."), QStringLiteral("PORT"),
        QString::number(ModuleSimulator::kSafeSoftPort));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
        QStringLiteral("Seed of the garbage answers."), QStringLiteral("N"),
        QString::number(ModuleSimulator::kDefaultSeed));
    const QCommandLineOption quietOption(
        QStringLiteral("quiet"), QStringLiteral("Print only errors."));
    parser.addOptions({ configOption, tibboOption, safeSoftOption, firstIpOption, failureOption,
        tibboPortOption, safeSoftPortOption, seedOption, quietOption });
    // Ends the program itself for --help and for unknown options, so the code below sees neither.
    parser.process(app);

    QList<SimulatedModuleConfig> modules;
    // The file and the counts add up: modules from the file come first, generated ones after them.
    if (parser.isSet(configOption)) {
        const ModuleConfigResult read = readModuleConfig(parser.value(configOption));
        if (!read.error.isEmpty())
            return fail(read.error);
        modules = read.modules;
    }
    bool ok = false;
    const int tibbo = parser.value(tibboOption).toInt(&ok);
    if (!ok || tibbo < 0)
        return fail(QStringLiteral("--tibbo needs a count"));
    const int safeSoft = parser.value(safeSoftOption).toInt(&ok);
    if (!ok || safeSoft < 0)
        return fail(QStringLiteral("--safesoft needs a count"));
    const auto failure = parseModuleFailure(parser.value(failureOption));
    if (!failure)
        return fail(QStringLiteral("unknown --failure \"%1\"").arg(parser.value(failureOption)));
    // Runs even with both counts at 0, giving an empty list, so a malformed --first-ip is refused
    // with --config alone too.
    const auto generated = generateModules(tibbo, safeSoft, parser.value(firstIpOption));
    if (!generated)
        return fail(QStringLiteral("--first-ip needs a dotted address with room for %1 modules")
                        .arg(tibbo + safeSoft));
    // Taken by value so the failure mode can be set; modules from the file keep the one from their
    // own section.
    for (SimulatedModuleConfig module : *generated) {
        module.failure = *failure;
        modules.append(module);
    }
    if (modules.isEmpty())
        return fail(
            QStringLiteral("no module to play: give --config FILE, --tibbo N or --safesoft N"));
    const auto tibboPort = port(parser.value(tibboPortOption));
    const auto safeSoftPort = port(parser.value(safeSoftPortOption));
    if (!tibboPort || !safeSoftPort)
        return fail(QStringLiteral("ports go from 1 to 65535"));
    const quint32 seed = parser.value(seedOption).toUInt(&ok);
    if (!ok)
        return fail(QStringLiteral("--seed needs a number"));

    // Declared after the application object, so it is destroyed before it. The seed is set before
    // start(), so the first garbage reply already comes from it.
    ModuleSimulator simulator(*tibboPort, *safeSoftPort);
    simulator.setSeed(seed);
    if (!simulator.start(modules))
        return fail(simulator.errorString());

    const bool quiet = parser.isSet(quietOption);
    // Index -1 marks a datagram heard by a broadcast socket, which has no module to look up.
    const auto label = [&simulator](int module) {
        return module < 0 ? QStringLiteral("broadcast") : simulator.module(module).label;
    };
    // With --quiet nothing is connected, so the signals go unheard; errors still reach standard
    // error through fail().
    if (!quiet) {
        for (int i = 0; i < simulator.moduleCount(); ++i) {
            const SimulatedModuleConfig &m = simulator.module(i);
            const bool isTibbo = m.kind == SimulatedModuleConfig::Kind::Tibbo;
            // Each arg() call fills the lowest markers left: three strings take %1 to %3, the
            // port, being a number, needs its own call and takes %4, and the last three take %5 to
            // %7.
            print(QStringLiteral("[%1] %2 at %3:%4, mac %5, %6, failure %7")
                      .arg(m.label, isTibbo ? QStringLiteral("Tibbo") : QStringLiteral("SafeSoft"),
                          m.ip)
                      .arg(isTibbo ? *tibboPort : *safeSoftPort)
                      .arg(m.mac, isTibbo ? m.owner + QStringLiteral(" - ") + m.device : m.name,
                          failureName(m.failure)));
        }
        // Connected after start() yet before exec(): socket reads are driven by the event loop, so
        // no datagram is missed.
        QObject::connect(&simulator, &ModuleSimulator::datagramReceived, &simulator,
            [label](int module, const QString &from, const QString &to, const QByteArray &data) {
                // One call with all four strings replaces the markers in a single pass, so a %1
                // inside the data is printed as it came.
                print(QStringLiteral("[%1] << %2 (to %3) %4")
                          .arg(label(module), from, to, readable(data)));
            });
        QObject::connect(&simulator, &ModuleSimulator::datagramSent, &simulator,
            [label](int module, const QString &to, const QByteArray &data) {
                print(QStringLiteral("[%1] >> %2 %3").arg(label(module), to, readable(data)));
            });
        QObject::connect(&simulator, &ModuleSimulator::settingChanged, &simulator,
            [label](int module, const QString &what) {
                print(QStringLiteral("[%1] -- %2").arg(label(module), what));
            });
        print(QStringLiteral("listening; Ctrl+C ends"));
    }
    // Nothing here asks the loop to quit, so the program runs until it is ended from outside, as
    // by Ctrl+C.
    return app.exec();
}
