#include "access/TerminalReplies.h"

#include "access/MessageFields.h"
#include "Packets.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"

void TerminalReplies::reply(const QString &packet, int channel)
{
    m_link.EscrevePorta(CompletaPacote(packet), channel);
}

void TerminalReplies::replyToSelected(const QString &packet)
{
    m_link.EscrevePorta(CompletaPacote(packet), m_link.addressedChannel());
}

QString TerminalReplies::prefix() const
{
    return m_link.terminalPrefix();
}

void TerminalReplies::conversionError(const QString &text)
{
    // A terminal that sends nonsense must not bury the operator under message boxes: the
    // error goes to the traffic log, next to the message that caused it.
    m_log.appendSent(QStringLiteral("Erro: '%1' is not a valid integer value").arg(text));
}

std::optional<int> TerminalReplies::terminalNumber(const QString &text)
{
    const auto number = decimalField(text);
    if (!number)
        conversionError(text);
    return number;
}
