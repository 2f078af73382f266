#include "access/TerminalReplies.h"

#include "access/MessageFields.h"
#include "Packets.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "Win1252.h"

namespace {

QByteArray packetOf(std::initializer_list<QStringView> fields)
{
    qsizetype size = 1;
    for (const QStringView field : fields)
        size += field.size() + 1;
    QByteArray bytes;
    bytes.reserve(size);
    for (const QStringView field : fields) {
        Win1252::appendEncoded(bytes, field);
        bytes += ';';
    }
    bytes += '\r';
    return bytes;
}

} // namespace

void TerminalReplies::reply(const QString &packet, int channel)
{
    m_link.EscrevePorta(CompletaPacote(packet), channel);
}

void TerminalReplies::reply(std::initializer_list<QStringView> fields, int channel)
{
    m_link.EscrevePorta(packetOf(fields), channel);
}

void TerminalReplies::replyToSelected(std::initializer_list<QStringView> fields)
{
    m_link.EscrevePorta(packetOf(fields), m_link.addressedChannel());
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
