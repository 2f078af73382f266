#pragma once

#include "LocalInterface.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// Two checks on the addresses the modules report, shown on their rows in the grids:
// - two modules that report the same IP address: on a network only one of them can be
//   reached there, and a settings change sent to that address may reach the other one;
// - a module outside this computer's network (the chosen interface's address and mask): the
//   computer cannot reach it, and a terminal there cannot reach the computer.
//
// A module is known by its hardware address, so one module that answers a broadcast twice
// (two rows, one address, one hardware address) is not two modules. A row without a hardware
// address (a reply cut short) proves nothing: an address is in conflict only when the rows that
// report it carry at least two different hardware addresses, and then every one of them is
// flagged. The Tibbo and SafeSoft grids are checked together: a module of either kind takes the
// address from any other.
namespace AddressChecks
{

// Asked of the grids' tables for the worst problem of a row (an int of AddressProblem).
inline constexpr int kRole = Qt::UserRole + 1;

} // namespace AddressChecks

// From the least to the most serious: a row shows the worst of its problems.
enum class AddressProblem { None, Outside, Duplicate };

// What the checks found for one row.
struct AddressCheck {
    bool duplicate = false;
    bool outside = false;
    QString toolTip; // one line per problem, in Portuguese; empty when there is none

    AddressProblem worst() const;

    friend bool operator==(const AddressCheck &, const AddressCheck &) = default;
};

// One row of either grid, as the checks see it.
struct ReportedAddress {
    QString ip;
    QString mac; // as the module writes it
};

namespace AddressChecks
{

// One result per module, in the same order. Without a network (this computer's address is not
// known) nobody is outside.
std::vector<AddressCheck> check(
    const std::vector<ReportedAddress> &modules, const std::optional<LocalInterface> &network);

// A hardware address as six bytes in upper-case hexadecimal joined by "-", however the module
// wrote it: Tibbo modules write six decimal numbers joined by "." (0.36.119.1.2.3), SafeSoft
// modules six hexadecimal pairs joined by "-" or ":". Any other text is only trimmed and put in
// upper case; an empty one stays empty (unknown).
QString hardwareIdentity(const QString &mac);

// A table's answer for the tool tip and kRole of a row: nothing for other roles or rows.
QVariant roleData(const std::vector<AddressCheck> &checks, int row, int role);

} // namespace AddressChecks
