#pragma once

#include <QString>
#include <QStringList>

// Whether communication runs, and on what.
struct CommunicationState {
    enum class Mode { Stopped, Serial, Ethernet };
    Mode mode = Mode::Stopped;
    // Serial: the ports open, terminal 1's first.
    QStringList serialPorts;
    // Ethernet: the port listened on and the terminals connected.
    quint16 port = 0;
    int connections = 0;

    bool operator==(const CommunicationState &) const = default;
};

// The state in the operator's words, as the status bar shows it: "Comunicação parada",
// "Serial: /dev/ttyS0, /dev/ttyS1", "Ethernet, porta 2050: 3 terminais conectados".
QString describe(const CommunicationState &state);
