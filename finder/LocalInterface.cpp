/*
 * Does the IPv4 arithmetic for one local address and lists the system's usable ones; system()
 * fills the entries that the other methods read.
 */
#include "LocalInterface.h"

#include "AddressText.h"

#include <QNetworkInterface>

QHostAddress LocalInterface::broadcast() const
{
    return QHostAddress(address.toIPv4Address() | ~netmask.toIPv4Address());
}

QString LocalInterface::networkText() const
{
    return QHostAddress(address.toIPv4Address() & netmask.toIPv4Address()).toString();
}

bool LocalInterface::contains(const QString &ip) const
{
    const std::optional<QString> dotted = AddressText::canonical(ip);
    if (!dotted)
        return false;
    const quint32 mask = netmask.toIPv4Address();
    return (QHostAddress(*dotted).toIPv4Address() & mask) == (address.toIPv4Address() & mask);
}

QString LocalInterface::text() const
{
    return (label.isEmpty() ? name : label) + QStringLiteral(" - ") + addressText();
}

namespace LocalInterfaces
{

QList<LocalInterface> system()
{
    QList<LocalInterface> found;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : interfaces) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            // An interface with two IPv4 addresses gives two entries of the same name, so a name
            // alone does not identify one.
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                found.append({ nic.name(), nic.humanReadableName(), entry.ip(), entry.netmask() });
        }
    }
    return found;
}

} // namespace LocalInterfaces
