/*
 * Holds the list of local addresses and the position in use. load() matches the remembered choice
 * at start and choose() takes a new one; both end in use(), which sets the position and the chosen
 * flag together and passes the matching broadcast address to FinderSettings.
 */
#include "InterfaceChoice.h"

#include "FinderSettings.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInterfaceChoice, "quorvel.interface", QtWarningMsg)

InterfaceChoice::InterfaceChoice(FinderSettings &settings)
    : m_settings(settings)
{
}

void InterfaceChoice::load(QList<LocalInterface> interfaces)
{
    m_interfaces = std::move(interfaces);
    const auto remembered = m_settings.rememberedInterface();
    int found = -1;
    if (remembered) {
        for (int i = 0; i < m_interfaces.size() && found < 0; ++i) {
            const LocalInterface &nic = m_interfaces[i];
            if (nic.name == remembered->name && nic.addressText() == remembered->address)
                found = i;
        }
        // The interface may have been given another address since (DHCP).
        for (int i = 0; i < m_interfaces.size() && found < 0; ++i) {
            if (m_interfaces[i].name == remembered->name)
                found = i;
        }
        if (found < 0)
            qCInfo(lcInterfaceChoice)
                << "the chosen interface" << remembered->name << "is not there; using the first";
    }
    if (found >= 0)
        use(found, true);
    else
        use(m_interfaces.isEmpty() ? -1 : 0, false);
}

std::optional<LocalInterface> InterfaceChoice::currentInterface() const
{
    if (m_current < 0)
        return std::nullopt;
    return m_interfaces[m_current];
}

bool InterfaceChoice::choose(int index)
{
    if (index < 0 || index >= m_interfaces.size())
        return false;
    use(index, true);
    const LocalInterface &nic = m_interfaces[index];
    // The choice holds for this run even when the file cannot keep it.
    if (!m_settings.rememberInterface(nic.name, nic.addressText()))
        qCWarning(lcInterfaceChoice) << "the chosen interface cannot be remembered";
    return true;
}

void InterfaceChoice::use(int index, bool chosen)
{
    m_current = index;
    m_chosen = chosen && index >= 0;
    // Nothing is passed for an unchosen interface, so broadcastAddress() falls back to the file's
    // value unless overridden; m_chosen is false for -1, which keeps that index from being used.
    m_settings.setInterfaceBroadcast(
        m_chosen ? std::optional(m_interfaces[index].broadcast()) : std::nullopt);
}
