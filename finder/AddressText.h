#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

// Dotted IPv4 text as the finder shows, compares and sends it: four decimal numbers from 0 to
// 255 joined by ".". Every address that came from the network or from a text field passes
// through here before it reaches a socket or a browser.
namespace AddressText
{

// Four numbers 0-255 of one to three digits each, nothing around them. Leading zeros are
// accepted ("010" is 10), since modules are not bound to write addresses the way we do.
bool isDottedIPv4(const QString &text);

// The same address without leading zeros ("192.168.000.010" -> "192.168.0.10"); nothing when
// the text is not a dotted IPv4 address.
std::optional<QString> canonical(const QString &text);

// A datagram's sender as dotted text, also when the socket reports it as an IPv4-mapped IPv6
// address; empty when it is not an IPv4 address at all.
QString senderText(const QHostAddress &address);

// `MesmaRede`: the module is in this computer's network when the first three numbers of both
// addresses are equal as texts. Anything that is not a dotted IPv4 address, on either side, is
// not in the network: such a text must never reach the browser.
bool MesmaRede(const QString &address, const QString &ipComputador);

} // namespace AddressText
