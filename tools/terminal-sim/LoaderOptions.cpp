/*
 * Turns the command-line options into a configured FirmwareLoader. The constructor registers the
 * options; after parsing, makeLoader() checks the failure mode, builds the loader, attaches it to
 * the serial line, to a TCP port or to both, and connects its signals to the print callback. An
 * empty result means either that no loader was asked for or that an option was wrong, and only the
 * second case writes to the error text.
 */
#include "LoaderOptions.h"

#include "FirmwareLoader.h"
#include "SimulatedTerminal.h"

#include <QCommandLineParser>
#include <QHostAddress>

LoaderOptions::LoaderOptions(QCommandLineParser &parser)
    : m_serial(QStringLiteral("loader"),
        QStringLiteral("Play the firmware loader on the serial line after the update command."))
    , m_port(QStringLiteral("loader-port"),
          QStringLiteral("Serve the firmware loader on connections to [HOST:]PORT (host "
                         "127.0.0.1 when not given)."),
          QStringLiteral("[HOST:]PORT"))
    , m_failure(QStringLiteral("loader-failure"),
          QStringLiteral("none, never-ready, resend=N:K, silent-at=N or drop-at=N."),
          QStringLiteral("MODE"), QStringLiteral("none"))
    , m_waiting(QStringLiteral("loader-waiting"),
          QStringLiteral("The loader takes HEX lines at once, without the update command and "
                         "the probe (for \"Firmware Direto\")."))
{
    parser.addOptions({ m_serial, m_port, m_failure, m_waiting });
}

std::unique_ptr<FirmwareLoader> LoaderOptions::makeLoader(const QCommandLineParser &parser,
    SimulatedTerminal &terminal, const Print &print, QString *error) const
{
    // The failure and waiting options do not ask for a loader by themselves; given alone they are
    // ignored, and the failure text is not even checked.
    if (!parser.isSet(m_serial) && !parser.isSet(m_port))
        return {};
    const std::optional<LoaderFailure> failure = LoaderFailure::parse(parser.value(m_failure));
    if (!failure) {
        *error = QStringLiteral("unknown --loader-failure \"%1\"").arg(parser.value(m_failure));
        return {};
    }
    auto loader = std::make_unique<FirmwareLoader>(terminal.number());
    loader->setFailure(*failure);
    loader->setWaitingForLines(parser.isSet(m_waiting));
    // The waiting flag takes effect only in reset(). Without this call a loader on the serial line
    // would still expect the update command first.
    loader->reset();
    if (parser.isSet(m_serial))
        terminal.setFirmwareLoader(loader.get());
    if (parser.isSet(m_port)) {
        const QString target = parser.value(m_port);
        // The last colon splits host and port, which leaves the colons of an IPv6 host in the host
        // part. For "5000" the index is -1, so mid(0) is the whole text; for ":5000" it is 0. Both
        // use the default host.
        const qsizetype colon = target.lastIndexOf(u':');
        bool ok = false;
        const uint port = target.mid(colon + 1).toUInt(&ok);
        const QHostAddress host(colon > 0 ? target.left(colon) : QStringLiteral("127.0.0.1"));
        // The port is read as a wider number so that 65536 is refused here instead of wrapping to
        // 0 in the cast. QHostAddress does not look up names, so a host name is null and is
        // refused too.
        if (!ok || port > 65535 || host.isNull()) {
            *error = QStringLiteral("--loader-port needs [HOST:]PORT, got \"%1\"").arg(target);
            return {};
        }
        if (!loader->listenTcp(host, quint16(port))) {
            *error = QStringLiteral("--loader-port %1: %2").arg(target, loader->errorString());
            return {};
        }
    }
    if (!print)
        return loader;
    const QString n = terminal.number();
    FirmwareLoader *l = loader.get();
    // The loader is both sender and context, so these connections end with it; the callback and
    // the number are captured by value and outlive this call.
    QObject::connect(l, &FirmwareLoader::commandTaken, l,
        [print, n] { print(n, QStringLiteral("-- loader: update command taken")); });
    QObject::connect(l, &FirmwareLoader::ready, l,
        [print, n] { print(n, QStringLiteral("-- loader: ready, waiting for lines")); });
    QObject::connect(l, &FirmwareLoader::lineRequestedAgain, l, [print, n](int line) {
        print(n, QStringLiteral("-- loader: line %1 asked for again").arg(line));
    });
    QObject::connect(l, &FirmwareLoader::complete, l, [print, n, l] {
        print(n,
            QStringLiteral("-- loader: end record taken, %1 lines").arg(l->acceptedLines().size()));
    });
    QObject::connect(l, &FirmwareLoader::dropRequested, l,
        [print, n] { print(n, QStringLiteral("-- loader: dropping the connection")); });
    return loader;
}
