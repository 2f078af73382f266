#include "access/MessageWidths.h"

#include "link/TerminalCode.h"

namespace
{

// The field of this message that holds a direction letter; -1 for none.
int directionField(int code)
{
    switch (TerminalCode(code)) {
    case TerminalCode::AccessRequest:
        return 2;
    case TerminalCode::FingerprintFollows:
        return 0;
    default:
        return -1;
    }
}

bool readAsOneText(int code)
{
    return TerminalCode(code) == TerminalCode::StoredRecords
        || TerminalCode(code) == TerminalCode::ParameterBlock;
}

QString tooWide(const QString &what, qsizetype length, int width)
{
    return QStringLiteral("%1 tem %2 caracteres (no máximo %3)").arg(what).arg(length).arg(width);
}

} // namespace

namespace MessageWidths
{

std::optional<QString> refusal(const TerminalMessage &message)
{
    if (message.terminal.size() > kFieldWidth)
        return tooWide(
            QStringLiteral("o número do terminal"), message.terminal.size(), kFieldWidth);
    if (readAsOneText(message.code))
        return std::nullopt;
    const int direction = directionField(message.code);
    for (qsizetype i = 0; i < message.fields.size(); ++i) {
        const int width = i == direction ? kDirectionWidth : kFieldWidth;
        if (message.fields.at(i).size() > width)
            return tooWide(
                QStringLiteral("o campo %1").arg(i + 1), message.fields.at(i).size(), width);
    }
    return std::nullopt;
}

} // namespace MessageWidths
