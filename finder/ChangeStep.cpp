#include "ChangeStep.h"

#include "FinderTexts.h"

#include <optional>
#include <utility>

ChangeStep changeStepOf(const OutgoingDatagram &datagram)
{
    const QByteArray &content = datagram.content;
    const auto setting
        = [&](const char *command, ChangeStep::Kind kind) -> std::optional<ChangeStep> {
        if (!content.startsWith(command))
            return std::nullopt;
        return ChangeStep { kind, QString::fromLatin1(content.mid(qstrlen(command))) };
    };
    for (const auto &[command, kind] :
        { std::pair { FinderTexts::kSetMask, ChangeStep::Kind::Mask },
            std::pair { FinderTexts::kSetGateway, ChangeStep::Kind::Gateway },
            std::pair { FinderTexts::kSetDestination, ChangeStep::Kind::Destination },
            std::pair { FinderTexts::kSetDhcp, ChangeStep::Kind::Dhcp } }) {
        if (auto step = setting(command, kind))
            return *step;
    }
    if (content.startsWith(FinderTexts::kLogin))
        return { ChangeStep::Kind::Login, QString() };
    if (content == FinderTexts::kClose)
        return { ChangeStep::Kind::Close, QString() };
    // The address assignment: "A<mac>/<password>/<new address>".
    return { ChangeStep::Kind::Address,
        QString::fromLatin1(content.mid(content.lastIndexOf('/') + 1)) };
}
