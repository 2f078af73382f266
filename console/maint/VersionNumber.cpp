/*
 * Parses version text strictly, giving a value only when all three parts are valid and nothing
 * otherwise.
 */
#include "maint/VersionNumber.h"

#include <QStringList>

namespace {

// Four digits keep a part at 9999 or less, so the sum in number() cannot overflow an int.
constexpr int kMaxDigits = 4;

std::optional<int> number(const QString &part)
{
    if (part.isEmpty() || part.size() > kMaxDigits)
        return std::nullopt;
    int value = 0;
    for (const QChar c : part) {
        // Only ASCII digits pass, which also rejects signs and inner blanks.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

std::optional<VersionNumber> VersionNumber::parse(const QString &text)
{
    // Empty parts are kept by split(), so "2..1" gives three parts and then fails in number(),
    // while "2.1" fails on the count.
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto major = number(parts.at(0));
    const auto minor = number(parts.at(1));
    const auto patch = number(parts.at(2));
    if (!major || !minor || !patch)
        return std::nullopt;
    return VersionNumber { *major, *minor, *patch };
}
