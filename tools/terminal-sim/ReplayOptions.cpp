/*
 * Registers the replay options with the parser and turns their values into one run of Replay. The
 * numeric values are checked before the capture is loaded, and the capture is loaded before
 * anything is opened. The settings go into the Replay before it starts. The event loop then runs
 * until the replay's finished signal ends it with the exit code that run returns.
 */
#include "ReplayOptions.h"

#include "Replay.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace
{

// Hands back kFailed (2), so a caller can print the reason and leave run in one statement.
int failed(const QString &why)
{
    std::fputs(qUtf8Printable(QStringLiteral("zpt-terminal: %1\n").arg(why)), stderr);
    return Replay::kFailed;
}

} // namespace

ReplayOptions::ReplayOptions(QCommandLineParser &parser)
    : m_file(QStringLiteral("replay"),
        QStringLiteral("Play the terminal's side of the traffic capture FILE (saved by the "
                       "console's traffic log) and report where the console answers otherwise."),
        QStringLiteral("FILE"))
    , m_speed(QStringLiteral("replay-speed"),
          QStringLiteral("Play the capture X times faster (default 1)."), QStringLiteral("X"),
          QStringLiteral("1"))
    , m_channel(QStringLiteral("replay-channel"),
          QStringLiteral("Play channel N of the capture (default: the first with traffic)."),
          QStringLiteral("N"))
    , m_exact(QStringLiteral("replay-exact"),
          QStringLiteral("Compare the console's clock in its date-and-time and ticket packets "
                         "too."))
    , m_settle(QStringLiteral("replay-settle"),
          QStringLiteral("Wait MS milliseconds after the capture's end for the last replies."),
          QStringLiteral("MS"), QString::number(Replay::kDefaultSettleMs))
{
    parser.addOptions({ m_file, m_speed, m_channel, m_exact, m_settle });
}

bool ReplayOptions::isSet(const QCommandLineParser &parser) const
{
    return parser.isSet(m_file);
}

int ReplayOptions::run(const QCommandLineParser &parser, const QString &host, quint16 port,
    const QString &serialPath, int giveUpMs) const
{
    bool ok = false;
    const double speed = parser.value(m_speed).toDouble(&ok);
    if (!ok || !(speed > 0) || speed > 1e6)
        return failed(QStringLiteral("--replay-speed needs a number above 0"));
    // Left empty without the option, which makes load take the first channel with traffic.
    std::optional<int> channel;
    if (parser.isSet(m_channel)) {
        channel = parser.value(m_channel).toInt(&ok);
        if (!ok || *channel < 0)
            return failed(QStringLiteral("--replay-channel needs a channel number"));
    }
    const int settleMs = parser.value(m_settle).toInt(&ok);
    if (!ok || settleMs < 0)
        return failed(QStringLiteral("--replay-settle needs milliseconds"));

    Replay replay;
    QString error;
    const QString path = parser.value(m_file);
    if (!replay.load(TrafficCapture::load(path), channel, &error))
        return failed(QStringLiteral("%1: %2").arg(path, error));
    replay.setSpeed(speed);
    replay.setSettleMs(settleMs);
    replay.setExactClock(parser.isSet(m_exact));
    QObject::connect(
        &replay, &Replay::finished, QCoreApplication::instance(), &QCoreApplication::exit);
    // An empty host selects the serial line, where giveUpMs plays no part. Over TCP a negative
    // giveUpMs stands for the default of 5000 ms.
    if (host.isEmpty()) {
        if (!replay.startSerial(serialPath, &error))
            return failed(error);
    } else {
        replay.startTcp(host, port, giveUpMs < 0 ? kDefaultGiveUpMs : giveUpMs);
    }
    const int code = QCoreApplication::exec();
    // Only a failed run reports on stderr; a run with differences is a result and goes to stdout.
    std::FILE *out = code == Replay::kFailed ? stderr : stdout;
    std::fputs(qUtf8Printable(replay.report()), out);
    std::fflush(out);
    return code;
}
