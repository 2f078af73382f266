#pragma once

#include "SettingsChange.h"

#include <QString>

// What one datagram of a settings change tells the module, read back from the datagram itself:
// the plan is the one account of what goes out, and the progress texts and the check of the
// result both follow it.
struct ChangeStep {
    enum class Kind { Address, Login, Mask, Gateway, Destination, Dhcp, Close };

    Kind kind = Kind::Close;
    // The address set, or "1"/"0" for DHCP; empty for the login (it carries the password) and
    // the close.
    QString value;
};

ChangeStep changeStepOf(const OutgoingDatagram &datagram);
