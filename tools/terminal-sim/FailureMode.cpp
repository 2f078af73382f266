/*
 * Turns the spelling of a failure mode, with its row number where it has one, into a value and
 * back, and gives nothing for text it does not know.
 */
#include "FailureMode.h"

#include <algorithm>

namespace
{

// A row number as typed on the command line: plain decimal digits only.
std::optional<int> rowNumber(QStringView text)
{
    // toInt() alone would let a sign through, as in "+3".
    if (text.isEmpty()
        || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    // Digits alone can still overflow an int, which clears ok.
    const int n = text.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

std::optional<FailureMode> FailureMode::parse(QStringView text)
{
    if (text == u"none")
        return None();
    if (text == u"no-ack")
        return NoAck();
    if (text == u"garbage")
        return GarbageReply();
    if (text.startsWith(u"nak-on-row=")) {
        // 11 is the length of the prefix. Rows count from 1 here, so 0 is refused.
        const auto n = rowNumber(text.mid(11));
        return n && *n >= 1 ? std::optional(NakOnRow(*n)) : std::nullopt;
    }
    if (text.startsWith(u"silent-after=")) {
        // The prefix has 13 characters; unlike above, 0 is accepted.
        const auto n = rowNumber(text.mid(13));
        return n ? std::optional(SilentAfter(*n)) : std::nullopt;
    }
    return std::nullopt;
}

QString FailureMode::toString() const
{
    switch (kind) {
    case Kind::None:
        return QStringLiteral("none");
    case Kind::NoAck:
        return QStringLiteral("no-ack");
    case Kind::NakOnRow:
        return QStringLiteral("nak-on-row=%1").arg(row);
    case Kind::SilentAfter:
        return QStringLiteral("silent-after=%1").arg(row);
    case Kind::GarbageReply:
        return QStringLiteral("garbage");
    }
    return {};
}
