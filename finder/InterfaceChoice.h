#pragma once

#include "LocalInterface.h"

#include <QList>

#include <optional>

class FinderSettings;

// The interface the finder works on: its address is "Endereço IP deste Computador", its network
// is where the modules should be, and once the operator has chosen it, its network's broadcast
// address is where the discoveries go (a broadcast to 255.255.255.255 leaves a computer with
// several networks by one interface only, the system's choice).
//
// Until the operator chooses, the finder works as it always has: on the first address of the
// first interface, broadcasting to `EnderecoBroadcast`. The choice is remembered in the
// settings file; when the remembered interface is not there at start (a USB adapter not plugged
// in), the finder works as if none had been chosen, and the remembered choice stays in the file
// for the day it comes back.
class InterfaceChoice
{
public:
    explicit InterfaceChoice(FinderSettings &settings);

    // At program start: the computer's interfaces, and the remembered choice among them (the
    // same name and address; else the first address of the same name).
    void load(QList<LocalInterface> interfaces);

    const QList<LocalInterface> &interfaces() const { return m_interfaces; }
    // Position of the interface in use in interfaces(); -1 when the computer has none.
    int current() const { return m_current; }
    std::optional<LocalInterface> currentInterface() const;
    // Whether the operator's choice is in use (rather than the first interface).
    bool isChosen() const { return m_chosen; }

    // The operator's choice: in use at once and written to the settings file. False, and
    // nothing changes, for a position that is not in the list.
    bool choose(int index);

private:
    void use(int index, bool chosen);

    FinderSettings &m_settings;
    QList<LocalInterface> m_interfaces;
    int m_current = -1;
    bool m_chosen = false;
};
