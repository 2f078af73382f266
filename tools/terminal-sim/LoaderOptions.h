#pragma once

#include <QCommandLineOption>
#include <QString>

#include <functional>
#include <memory>

class FirmwareLoader;
class QCommandLineParser;
class SimulatedTerminal;

// zpt-terminal's options for the firmware loader: --loader (on the serial line, after the
// update command), --loader-port [HOST:]PORT (on connections the console opens to the
// terminal), --loader-failure MODE and --loader-waiting.
class LoaderOptions
{
public:
    // Prints an event of a terminal: its number and the text.
    using Print = std::function<void(const QString &number, const QString &text)>;

    // Adds the options to the parser.
    explicit LoaderOptions(QCommandLineParser &parser);

    // The loader the options ask for, playing the terminal's number; nothing when none is
    // asked for, or when an option is wrong (then `error` says why). Events are printed
    // when `print` is given.
    std::unique_ptr<FirmwareLoader> makeLoader(const QCommandLineParser &parser,
        SimulatedTerminal &terminal, const Print &print, QString *error) const;

private:
    QCommandLineOption m_serial;
    QCommandLineOption m_port;
    QCommandLineOption m_failure;
    QCommandLineOption m_waiting;
};
