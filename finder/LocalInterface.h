#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

// One IPv4 address of one of this computer's network interfaces: where the finder says it is
// ("Endereço IP deste Computador"), which network its modules should be in, and where a
// discovery on that network is broadcast.
struct LocalInterface {
    QString name; // the system's own identifier ("eth0"): what the settings file remembers
    QString label; // what the operator reads ("Ethernet 2" on Windows; the name on Linux)
    QHostAddress address;
    QHostAddress netmask;

    QString addressText() const { return address.toString(); }
    // The network's own broadcast address: what a datagram for every module on it is sent to.
    QHostAddress broadcast() const;
    // The network part of the address, dotted ("192.168.0.0").
    QString networkText() const;
    // Whether a dotted IPv4 address lies in this interface's network; false for anything else.
    bool contains(const QString &ip) const;
    // The entry of the interface list: "eth0 - 192.168.0.5".
    QString text() const;

    friend bool operator==(const LocalInterface &, const LocalInterface &) = default;
};

// Gives the interfaces at program start; the program asks the system, the tests give their own.
using InterfaceLookup = std::function<QList<LocalInterface>()>;

namespace LocalInterfaces
{

// Every IPv4 address of every interface that is up, running and not the loopback one, in the
// system's order. The first is the computer's address when the operator has chosen none: asking
// for the host name and resolving it gives 127.0.1.1 on many Linux systems, and a blocking name
// lookup at start-up could hold the window.
QList<LocalInterface> system();

} // namespace LocalInterfaces
