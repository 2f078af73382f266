#pragma once

#include "FreePort.h"
#include "RawTerminal.h"
#include "link/TerminalLink.h"
#include "settings/Settings.h"

#include <QTest>

#include <memory>

// The console's end of a pair: its link listening for terminals over Ethernet on a free
// loopback port. The port, or 0 when the link did not start.
inline quint16 listenForTerminals(Settings &settings, TerminalLink &link)
{
    const quint16 port = freePort();
    settings.setIndex(Key::cbInterface, 1);
    settings.setText(Key::edPortaTCP, QString::number(port));
    link.btIniciarClick();
    return link.isRunning() ? port : 0;
}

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
