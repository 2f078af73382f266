#pragma once

#include "RawTerminal.h"
#include "link/TerminalLink.h"

#include <QTest>

#include <memory>

// The terminal's end of a pair whose other end is the console's link listening on loopback TCP:
// a terminal played by hand, connected from `from` (a loopback address) when one is given, and
// returned once the link counts it among its connections, so that what the test sends next
// reaches a channel of its own. Null when either does not happen within the wait.
inline std::unique_ptr<RawTerminal> connectedTerminal(TerminalLink &link, const QString &from = QString(),
    int waitMs = 5000)
{
    auto terminal = std::make_unique<RawTerminal>();
    const int before = link.state().connections;
    if (!terminal->connectTo(link.listeningPort(), from, waitMs)
        || !QTest::qWaitFor([&] { return link.state().connections == before + 1; }, waitMs))
        return nullptr;
    return terminal;
}
