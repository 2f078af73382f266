#pragma once

#include <QCommandLineOption>
#include <QString>

class QCommandLineParser;

// zpt-terminal's options for replaying a traffic capture: --replay FILE, --replay-speed X,
// --replay-channel N, --replay-exact and --replay-settle MS.
class ReplayOptions
{
public:
    static constexpr int kDefaultGiveUpMs = 5000;

    // Adds the options to the parser.
    explicit ReplayOptions(QCommandLineParser &parser);

    bool isSet(const QCommandLineParser &parser) const;
    // Replays against the console at host:port (or on the serial line when host is empty),
    // prints the report and returns the exit code: 0 no difference, 1 differences, 2 a bad
    // option, file or connection.
    int run(const QCommandLineParser &parser, const QString &host, quint16 port,
        const QString &serialPath, int giveUpMs) const;

private:
    QCommandLineOption m_file;
    QCommandLineOption m_speed;
    QCommandLineOption m_channel;
    QCommandLineOption m_exact;
    QCommandLineOption m_settle;
};
