#pragma once

#include "ConfigurationSender.h"
#include "ModuleTables.h"
#include "SettingsChange.h"

#include <QString>

#include <vector>

// How a settings change ended, judged once the discovery after it is over, from first to last:
//   the sequence stopped on a socket error (where it was sending, the port, the error);
//   the module answered a datagram with "D" and nothing else (what it refused);
//   nothing at all came back to any datagram;
//   no row of the discovery has the module's hardware address;
//   its row shows other values than the ones sent (each of them; with DHCP turned on, the
//     address, mask and gateway are the DHCP server's and are not compared);
//   otherwise the change is done.
struct ChangeResult {
    bool ok = false;
    QString text; // the message that ends the change
};

ChangeResult judgeChange(
    const Coletor &module, const ConfigurationSender &sender, const std::vector<Coletor> &found);
