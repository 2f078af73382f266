#pragma once

#include "ModuleModel.h"
#include "ModuleTables.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// What the configuration window (`TFormConfigura`) holds: the DHCP choice and four address
// fields as dotted texts. An empty address text is a field left blank, which the window shows
// for a value the discovery could not read; a blank field changes nothing at the module.
struct ConfigurationForm {
    QString dhcp; // "Ativado" or "Desativado"
    QString ip; // IPEdit
    QString mascara; // IPEditMascara
    QString gateway; // IPEditGateway
    QString ipComp; // IPEditIPComp

    friend bool operator==(const ConfigurationForm &, const ConfigurationForm &) = default;
};

// One module being configured: the row as it was when the operator picked it, what the window
// offers for it, and how the window starts.
struct ConfigurationRequest {
    Coletor row;
    ModuleModel model = ModuleModel::None;
    ConfigurationForm initial;
};

// The window filled from a row: the DHCP choice is "Ativado" only for a row that says so, the
// destination is the row's for a "ZPT" model and 0.0.0.0 otherwise. A row value that is not a
// dotted address (a query that got no answer) leaves its field blank.
ConfigurationForm formFor(const Coletor &row, ModuleModel model);

struct OutgoingDatagram {
    QString to; // dotted IPv4
    QByteArray content;

    friend bool operator==(const OutgoingDatagram &, const OutgoingDatagram &) = default;
};

// The datagrams that carry the window's values to the module, in the order they leave:
//   the address assignment (broadcast, only when the address changed), the login, "SNM",
//   "SGI", "SDI" ("ZPT" models only), "SDH" (each only when changed; a row whose mode was
//   not reported always gets "SDH"), and "E"
// all but the first to the new address when it changed, else to the row's. Values are
// compared with the row as texts, also those of disabled fields. Nothing when a field holds
// something other than blank or a dotted address.
std::optional<std::vector<OutgoingDatagram>> planSettingsChange(const ConfigurationRequest &request,
    const ConfigurationForm &form, const QString &senhaModulo, const QString &broadcast);
