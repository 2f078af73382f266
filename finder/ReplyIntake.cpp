#include "ReplyIntake.h"

#include "AddressChecks.h"
#include "ModuleReplies.h"

std::optional<Coletor> ReplyIntake::echoReply(const QString &sender, const QString &text)
{
    std::optional<Coletor> row = leRespostaEco(sender, text);
    if (!row) {
        ++m_counts.malformed;
        return std::nullopt;
    }
    if (!admit(sender, row->MACaddress))
        return std::nullopt;
    return row;
}

std::optional<Modulo> ReplyIntake::announceReply(const QString &sender, const QString &text)
{
    Modulo row = leRespostaSafeSoft(sender, text);
    if (row.Equipamento.isEmpty() && row.mac.isEmpty()) {
        ++m_counts.malformed;
        return std::nullopt;
    }
    if (!admit(sender, row.mac))
        return std::nullopt;
    return row;
}

void ReplyIntake::clear()
{
    m_seen.clear();
    m_perSender.clear();
    m_counts = {};
}

bool ReplyIntake::admit(const QString &sender, const QString &mac)
{
    const QString module = sender + u'/' + AddressChecks::hardwareIdentity(mac);
    if (m_seen.contains(module)) {
        ++m_counts.repeated;
        return false;
    }
    // Nothing is kept of a sender that is not listed: what the intake holds stays within the
    // limits however many senders a flood brings.
    const auto atSender = m_perSender.constFind(sender);
    const int fromSender = atSender == m_perSender.cend() ? 0 : *atSender;
    if (listed() >= m_limits.modules || fromSender >= m_limits.perSender) {
        ++m_counts.overLimit;
        return false;
    }
    m_perSender.insert(sender, fromSender + 1);
    m_seen.insert(module);
    return true;
}
