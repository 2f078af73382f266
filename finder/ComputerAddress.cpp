/*
 * Walks the network interfaces in the order Qt lists them and stops at the first IPv4 entry of a
 * usable one; it keeps no state between calls.
 */
#include "ComputerAddress.h"

#include <QNetworkInterface>

namespace ComputerAddress
{

std::optional<QString> lookup()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : interfaces) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // An interface without an IPv4 entry is passed over.
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
        }
    }
    return std::nullopt;
}

} // namespace ComputerAddress
