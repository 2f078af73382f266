// zpt-terminal: plays one or more access-control terminals against a running console, over
// TCP or a serial line, for demos and manual tests. See README.md beside this file.
#include "FailureMode.h"
#include "FirmwareLoader.h"
#include "LoaderOptions.h"
#include "RecordMemory.h"
#include "ReplayOptions.h"
#include "SimulatedTerminal.h"
#include "StdinLines.h"
#include "TerminalFinger.h"
#include "TerminalScript.h"
#include "Win1252.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTime>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

// Also the exit code for a file that cannot be loaded and for a serial device that does not open,
// not just for wrong options.
constexpr int kExitUsage = 1;
// Used only once all the terminals have given up connecting.
constexpr int kExitGaveUp = 2;
constexpr int kMaxTerminals = 256; // as many as the console serves

// Traffic as a person wants to read it: printable text as it is, anything else as <XX>.
QString readable(const QByteArray &bytes)
{
    QString text;
    for (const char c : bytes) {
        // Plain char may be signed, and then a byte such as E9 would be negative and fail the
        // comparison with A0.
        const auto byte = quint8(c);
        // The bytes 80 to 9F are shown in hexadecimal even where Windows-1252 has a character for
        // them. So 06 41 0D reads "<06>A<0D>", and E9 reads "é".
        if ((byte >= 0x20 && byte < 0x7F) || byte >= 0xA0)
            text += Win1252::decode(QByteArrayView(&c, 1));
        else
            text += QStringLiteral("<%1>").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

void print(const QString &number, const QString &what)
{
    // The whole line is built first and written with one call, then flushed, so it appears at once
    // even when the output goes to a pipe or a file.
    const QString line
        = QStringLiteral("%1 [%2] %3\n")
              .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")), number, what);
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Only writes the message, to stderr and so apart from the traffic on stdout. It does not end the
// program; each caller decides whether to return an exit code or go on.
void fail(const QString &message)
{
    std::fputs(qUtf8Printable(QStringLiteral("zpt-terminal: %1\n").arg(message)), stderr);
}

// The order of the members matters: they are destroyed from last to first, so the script goes
// before the terminal it holds a reference to. Moving a Station moves only the pointers, so the
// terminal and the script keep their addresses and the references and connections made to them
// stay good.
struct Station {
    std::unique_ptr<SimulatedTerminal> terminal;
    std::unique_ptr<TerminalScript> script;
    TerminalFinger *finger = nullptr; // owned by the terminal
};

// Needs the script and the finger in place, since it connects to both. The terminal is the context
// of each connection, so they end with it.
void watch(Station &station, bool quiet)
{
    SimulatedTerminal *t = station.terminal.get();
    // Each lambda keeps its own copy of the number, because they run long after this function has
    // returned.
    const QString n = t->number();
    QObject::connect(t, &SimulatedTerminal::transportError, t,
        [n](const QString &why) { fail(QStringLiteral("[%1] %2").arg(n, why)); });
    QObject::connect(station.script.get(), &TerminalScript::stepFailed, t,
        [n](const QString &why) { fail(QStringLiteral("[%1] %2").arg(n, why)); });
    // Errors are connected above this point and so are printed with --quiet as well; everything
    // below is traffic and progress.
    if (quiet)
        return;
    QObject::connect(
        t, &SimulatedTerminal::connected, t, [n] { print(n, QStringLiteral("-- connected")); });
    QObject::connect(t, &SimulatedTerminal::disconnected, t,
        [n] { print(n, QStringLiteral("-- disconnected")); });
    QObject::connect(t, &SimulatedTerminal::lineReceived, t,
        [n](const QByteArray &line) { print(n, QStringLiteral("<< ") + readable(line)); });
    // A control byte arrives outside a line, so it is wrapped in an array of one to go through the
    // same readable().
    QObject::connect(t, &SimulatedTerminal::controlByteReceived, t,
        [n](char byte) { print(n, QStringLiteral("<< ") + readable(QByteArray(1, byte))); });
    QObject::connect(t, &SimulatedTerminal::sent, t,
        [n](const QByteArray &bytes) { print(n, QStringLiteral(">> ") + readable(bytes)); });
    QObject::connect(t, &SimulatedTerminal::rowsAnnounced, t, [n](int code, int count) {
        print(n, QStringLiteral("-- rows announced by %1: %2").arg(code).arg(count));
    });
    QObject::connect(t, &SimulatedTerminal::streamFinished, t,
        [n] { print(n, QStringLiteral("-- units sent and terminator answered")); });
    QObject::connect(t, &SimulatedTerminal::streamFailed, t,
        [n](const QString &why) { print(n, QStringLiteral("-- units stopped: ") + why); });
    QObject::connect(t, &SimulatedTerminal::fingerprintSent, t, [n](const QByteArray &block) {
        print(n, QStringLiteral("-- fingerprint block of %1 bytes sent").arg(block.size()));
    });
    QObject::connect(t, &SimulatedTerminal::parametersStored, t,
        [n](int code, const QStringList &fields) {
            print(n, QStringLiteral("-- parameters stored by %1: %2").arg(code).arg(fields.join(u';')));
        });
    QObject::connect(t, &SimulatedTerminal::parametersRejected, t,
        [n](const QString &why) { print(n, QStringLiteral("-- parameters refused: ") + why); });
    QObject::connect(t, &SimulatedTerminal::fingerprintFailed, t,
        [n](const QString &why) { print(n, QStringLiteral("-- fingerprint not sent: ") + why); });
    QObject::connect(station.finger, &TerminalFinger::enrolmentRequested, t, [n](bool sent) {
        print(n, sent ? QStringLiteral("-- enrolment requested: finger announced")
                      : QStringLiteral("-- enrolment requested: another finger is still waiting"));
    });
}

} // namespace

// Checks the numeric options first, then builds each station completely, and only then opens
// connections, so a mistake on the command line is reported before the console sees a terminal.
// Standard input is attached last, and from there on everything happens in the event loop.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zpt-terminal"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays ZPT access-control terminals against a running console."));
    parser.addHelpOption();
    const QCommandLineOption tcpOption(QStringLiteral("tcp"),
        QStringLiteral("Connect to the console at HOST:PORT (retried every 200 ms)."),
        QStringLiteral("HOST:PORT"));
    const QCommandLineOption serialOption(QStringLiteral("serial"),
        QStringLiteral("Open the serial device PATH at 9600 8N1."), QStringLiteral("PATH"));
    const QCommandLineOption numberOption(QStringLiteral("number"),
        QStringLiteral("Terminal number (of the first one with --count)."), QStringLiteral("NN"),
        QStringLiteral("01"));
    const QCommandLineOption countOption(QStringLiteral("count"),
        QStringLiteral("Number of terminals to play over TCP."), QStringLiteral("N"),
        QStringLiteral("1"));
    const QCommandLineOption scriptOption(QStringLiteral("script"),
        QStringLiteral("Play the lines of FILE once connected."), QStringLiteral("FILE"));
    const QCommandLineOption failureOption(QStringLiteral("failure"),
        QStringLiteral("none, no-ack, nak-on-row=N, silent-after=N or garbage."),
        QStringLiteral("MODE"), QStringLiteral("none"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
        QStringLiteral("Seed of the garbage replies."), QStringLiteral("N"),
        QString::number(SimulatedTerminal::kDefaultGarbageSeed));
    const QCommandLineOption fingerprintSeedOption(QStringLiteral("fingerprint-seed"),
        QStringLiteral("Seed of the fingerprint template the terminals send."),
        QStringLiteral("N"), QString::number(SimulatedTerminal::kDefaultFingerprintSeed));
    const QCommandLineOption goAheadOption(QStringLiteral("go-ahead"),
        QStringLiteral("Wait MS milliseconds for the console's go-ahead after a fingerprint "
                       "announcement."),
        QStringLiteral("MS"), QString::number(SimulatedTerminal::kGoAheadMs));
    const QCommandLineOption giveUpOption(QStringLiteral("give-up"),
        QStringLiteral("Stop trying to connect after MS milliseconds (exit code 2)."),
        QStringLiteral("MS"));
    const QCommandLineOption paramsOption(QStringLiteral("params"),
        QStringLiteral("Start with this parameter block: the command (07 or 47) and its fields, "
                       "each ended by \";\"."),
        QStringLiteral("BLOCK"));
    const QCommandLineOption tableOption(QStringLiteral("table"),
        QStringLiteral("Start with the records of FILE (one per line) in a table: list, "
                       "timetables, bells or sat. May be given once per table."),
        QStringLiteral("NAME=FILE"));
    const QCommandLineOption recordsOption(QStringLiteral("records"),
        QStringLiteral("Start with N stored records for the console to collect."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption recordsFileOption(QStringLiteral("records-file"),
        QStringLiteral("Start with the stored records of FILE (one 32-character record a line)."),
        QStringLiteral("FILE"));
    const QCommandLineOption stdinOption(QStringLiteral("stdin"),
        QStringLiteral("Read lines from standard input even when it is a terminal."));
    const QCommandLineOption eofOption(QStringLiteral("exit-on-eof"),
        QStringLiteral("Exit once standard input ends and its lines have run."));
    const QCommandLineOption quietOption(
        QStringLiteral("quiet"), QStringLiteral("Print only errors."));
    const QCommandLineOption fingerOption(QStringLiteral("finger"),
        QStringLiteral("The finger on the terminals' reader, as the console's simulated reader "
                       "numbers them: each reading is a new capture of it."),
        QStringLiteral("N"));
    const QCommandLineOption damagedOption(QStringLiteral("damaged-finger"),
        QStringLiteral("Answer the console's enrolment request with a damaged block."));
    parser.addOptions({ tcpOption, serialOption, numberOption, countOption, scriptOption,
        failureOption, seedOption, fingerprintSeedOption, goAheadOption, giveUpOption,
        paramsOption, tableOption, recordsOption, recordsFileOption, stdinOption, eofOption,
        quietOption, fingerOption, damagedOption });
    // Both are given the parser before process() runs, because process() ends the program at an
    // option the parser has not been told about.
    const LoaderOptions loaderOptions(parser);
    const ReplayOptions replayOptions(parser);
    parser.process(app);

    const bool useTcp = parser.isSet(tcpOption);
    // The two are equal when both options are given and when neither is, which are the two cases
    // to refuse.
    if (useTcp == parser.isSet(serialOption)) {
        fail(QStringLiteral("give either --tcp HOST:PORT or --serial PATH"));
        return kExitUsage;
    }
    QString host;
    quint16 port = 0;
    if (useTcp) {
        const QString target = parser.value(tcpOption);
        // The last colon separates the port, so a host may contain colons itself: "::1:4000" gives
        // the host "::1" and port 4000. Requiring a position above 0 refuses both a missing colon
        // (-1) and an empty host (":4000").
        const qsizetype colon = target.lastIndexOf(u':');
        bool ok = false;
        const uint value = colon > 0 ? target.mid(colon + 1).toUInt(&ok) : 0;
        // The range is checked on the wider type before the cast below; quint16 would silently
        // turn 65537 into 1.
        if (!ok || value == 0 || value > 65535) {
            fail(QStringLiteral("--tcp needs HOST:PORT, got \"%1\"").arg(target));
            return kExitUsage;
        }
        host = target.left(colon);
        port = quint16(value);
    }
    // Shared by the number checks that follow. Each conversion overwrites it, so it has to be
    // tested before the next one.
    bool ok = false;
    const int first = parser.value(numberOption).toInt(&ok);
    if (!ok || first < 0) {
        fail(QStringLiteral("--number needs a number"));
        return kExitUsage;
    }
    const int count = parser.value(countOption).toInt(&ok);
    // More than one terminal needs TCP, where each station makes its own connection; a serial
    // device is opened by a single station.
    if (!ok || count < 1 || count > kMaxTerminals || (!useTcp && count != 1)) {
        fail(QStringLiteral("--count needs 1 to %1 (and 1 on a serial line)").arg(kMaxTerminals));
        return kExitUsage;
    }
    const std::optional<FailureMode> failure = FailureMode::parse(parser.value(failureOption));
    if (!failure) {
        fail(QStringLiteral("unknown --failure \"%1\"").arg(parser.value(failureOption)));
        return kExitUsage;
    }
    const quint32 seed = parser.value(seedOption).toUInt(&ok);
    if (!ok) {
        fail(QStringLiteral("--seed needs a number"));
        return kExitUsage;
    }
    const quint32 fingerprintSeed = parser.value(fingerprintSeedOption).toUInt(&ok);
    if (!ok) {
        fail(QStringLiteral("--fingerprint-seed needs a number"));
        return kExitUsage;
    }
    // The option has no default, so without it the empty text fails to convert and `ok` is false.
    // That is why the check also asks whether it was given; the 0 left here is then not used.
    const quint32 finger = parser.value(fingerOption).toUInt(&ok);
    if (parser.isSet(fingerOption) && !ok) {
        fail(QStringLiteral("--finger needs a number"));
        return kExitUsage;
    }
    const int goAheadMs = parser.value(goAheadOption).toInt(&ok);
    if (!ok || goAheadMs < 0) {
        fail(QStringLiteral("--go-ahead needs milliseconds"));
        return kExitUsage;
    }
    // Stays -1 when --give-up is absent, which tells that apart from a limit of 0, since 0 is a
    // valid value.
    int giveUpMs = -1;
    if (parser.isSet(giveUpOption)) {
        giveUpMs = parser.value(giveUpOption).toInt(&ok);
        if (!ok || giveUpMs < 0) {
            fail(QStringLiteral("--give-up needs milliseconds"));
            return kExitUsage;
        }
    }
    const int records = parser.value(recordsOption).toInt(&ok);
    if (!ok || records < 0) {
        fail(QStringLiteral("--records needs a number"));
        return kExitUsage;
    }
    const bool quiet = parser.isSet(quietOption);
    // Replay takes over completely and returns before any station exists, but the checks above
    // have already applied to it. On a serial line it gets an empty host and port 0, over TCP an
    // empty device path.
    if (replayOptions.isSet(parser))
        return replayOptions.run(parser, host, port, parser.value(serialOption), giveUpMs);

    std::vector<Station> stations;
    stations.reserve(count);
    // Counted by the lambdas below through a reference, which holds because main() does not return
    // before the event loop has ended.
    int gaveUp = 0;
    for (int i = 0; i < count; ++i) {
        Station station;
        // The width of 2 is a minimum: --number 1 with --count 3 gives 01, 02 and 03, while
        // --number 99 with --count 2 gives 99 and 100.
        station.terminal = std::make_unique<SimulatedTerminal>(
            QStringLiteral("%1").arg(first + i, 2, 10, QLatin1Char('0')));
        station.terminal->setGarbageSeed(seed);
        station.terminal->setFailureMode(*failure);
        // Set before the finger, so that a chosen --finger has the last word; without one the
        // terminal keeps this template. All the stations get the same seed and hence the same
        // template.
        station.terminal->setFingerprintTemplate(
            SimulatedTerminal::makeFingerprintTemplate(fingerprintSeed));
        station.terminal->setGoAheadTimeoutMs(goAheadMs);
        station.finger = new TerminalFinger(*station.terminal);
        if (parser.isSet(fingerOption))
            station.finger->setFinger(finger);
        station.finger->setDamaged(parser.isSet(damagedOption));
        if (parser.isSet(paramsOption)) {
            // The block is parsed again for each station, so a wrong one is already reported at
            // the first and ends the program before any connection.
            QString error;
            if (!station.terminal->parameters().storeText(parser.value(paramsOption), &error)) {
                fail(QStringLiteral("--params: %1").arg(error));
                return kExitUsage;
            }
        }
        // values() returns every use of the option, so several tables can be filled in one run,
        // and each station loads its own copy of the files.
        for (const QString &table : parser.values(tableOption)) {
            QString error;
            if (!station.terminal->tables().loadOption(table, &error)) {
                fail(QStringLiteral("--table: %1").arg(error));
                return kExitUsage;
            }
        }
        station.terminal->records().generate(records);
        if (parser.isSet(recordsFileOption)) {
            QString error;
            if (!station.terminal->records().loadFile(parser.value(recordsFileOption), &error)) {
                fail(QStringLiteral("--records-file: %1").arg(error));
                return kExitUsage;
            }
        }
        // Made before watch(), which connects to its stepFailed signal, and after the terminal is
        // set up.
        station.script = std::make_unique<TerminalScript>(*station.terminal);
        watch(station, quiet);
        // The lambda holds the bare terminal pointer because the Station is moved into the vector
        // below, which would leave a reference to the local one dangling.
        QObject::connect(station.terminal.get(), &SimulatedTerminal::gaveUp, &app,
            [&gaveUp, count, t = station.terminal.get()] {
                fail(QStringLiteral("[%1] %2").arg(t->number(), t->errorString()));
                // One terminal giving up does not stop the others: with --count 3 the program goes
                // on after two have failed and exits with code 2 at the third.
                if (++gaveUp == count)
                    QCoreApplication::exit(kExitGaveUp);
            });
        if (parser.isSet(scriptOption)) {
            QString error;
            // Nothing is sent yet, since the terminal is not connected; the steps wait in the
            // queue until its connected signal.
            if (!station.script->loadFile(parser.value(scriptOption), &error)) {
                fail(error);
                return kExitUsage;
            }
        }
        stations.push_back(std::move(station));
    }

    QString loaderError;
    // The loader works with the first terminal only, which exists because --count is at least 1.
    // With --quiet it gets an empty print function.
    const std::unique_ptr<FirmwareLoader> loader = loaderOptions.makeLoader(
        parser, *stations.front().terminal, quiet ? LoaderOptions::Print() : print, &loaderError);
    // The error text decides whether this failed, not the returned pointer, so a null loader
    // without an error lets the program go on.
    if (!loaderError.isEmpty()) {
        fail(loaderError);
        return kExitUsage;
    }

    // Connecting comes after all the signals are wired and the scripts are loaded, so neither the
    // connected signal nor the first traffic is missed.
    for (Station &station : stations) {
        if (useTcp) {
            // Has no result to check here: a console that does not answer shows up later through
            // transportError or gaveUp. A serial device, in contrast, tells at once whether it
            // opened.
            station.terminal->connectTcp(host, port, giveUpMs);
        } else if (!station.terminal->openSerial(parser.value(serialOption))) {
            fail(QStringLiteral("%1: %2").arg(
                parser.value(serialOption), station.terminal->errorString()));
            return kExitUsage;
        }
    }

    // Declared outside the block so that the reader lives as long as the event loop.
    std::unique_ptr<StdinLines> input;
    // Input from a pipe or a file is read without asking; a keyboard is read only with --stdin.
    if (parser.isSet(stdinOption) || !StdinLines::isInteractive()) {
        input = std::make_unique<StdinLines>();
        const bool exitOnEof = parser.isSet(eofOption);
        // Shared because lambdas copy what they capture: the one that sets the flag and the copies
        // of quitWhenDone that test it must see the same value.
        auto inputEnded = std::make_shared<bool>(false);
        // Runs at the end of input and again whenever a script becomes idle, and quits only when
        // both conditions hold. With two stations, the first to finish finds the other still busy
        // and returns; the second one's idle then ends the program. Lines still waiting for a
        // connection count as work, so the program does not quit before they have run.
        const auto quitWhenDone = [&stations, inputEnded] {
            if (!*inputEnded)
                return;
            for (const Station &station : stations)
                if (!station.script->isIdle())
                    return;
            QCoreApplication::exit(0);
        };
        QObject::connect(
            input.get(), &StdinLines::lineRead, &app, [&stations](const QString &line) {
                // Each line goes to all the stations, where "{N}" lets the same message carry each
                // terminal's own number.
                for (Station &station : stations) {
                    QString error;
                    // Whether a line is right depends only on its text, so a wrong one is refused
                    // by the first station before any has queued it. Leaving the loop then avoids
                    // repeating the same error for each terminal.
                    if (!station.script->addLine(line, &error)) {
                        fail(QStringLiteral("\"%1\": %2").arg(line, error));
                        break;
                    }
                }
            });
        // Without --exit-on-eof the terminals stay connected after the input ends and keep
        // answering the console.
        if (exitOnEof) {
            QObject::connect(
                input.get(), &StdinLines::endOfInput, &app, [inputEnded, quitWhenDone] {
                    *inputEnded = true;
                    // Needed because the scripts may have finished before the input ended, and
                    // then no further idle signal would come to end the program.
                    quitWhenDone();
                });
            for (Station &station : stations)
                QObject::connect(station.script.get(), &TerminalScript::idle, &app, quitWhenDone);
        }
    }

    // Returns the code given to exit(): 0 after the end of input, or 2 when all the terminals gave
    // up. The locals are then destroyed in reverse order, so the input and the loader go before
    // the stations, and the stations before the application.
    return app.exec();
}
