/*
 * Groups the reported rows by IP address, flags the groups that hold different hardware addresses,
 * then flags the rows outside the chosen network. Both comparisons rest on a common form:
 * canonical() for the IP address and hardwareIdentity() for the hardware address, so spelling
 * alone makes no difference. A row can carry both problems, with one tool tip line for each, and
 * roleData() hands the result to the grids.
 */
#include "AddressChecks.h"

#include "AddressText.h"
#include "FinderTexts.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace
{

constexpr int kHardwareBytes = 6;

// Only ASCII digits count, and the letters only in base 16, in either case.
bool isDigitIn(QChar c, int base)
{
    if (c >= u'0' && c <= u'9')
        return true;
    const QChar lower = c.toLower();
    return base == 16 && lower >= u'a' && lower <= u'f';
}

// Six parts, each a number in `base` of one to `digits` digits that fits in a byte.
std::optional<QString> sixBytes(const QStringList &parts, int base, int digits)
{
    if (parts.size() != kHardwareBytes)
        return std::nullopt;
    QStringList bytes;
    for (const QString &part : parts) {
        // Checked before the conversion because toUInt() would also accept a sign or spaces. The
        // length limit keeps the number small, so it cannot overflow.
        if (part.isEmpty() || part.size() > digits
            || !std::all_of(
                part.begin(), part.end(), [base](QChar c) { return isDigitIn(c, base); }))
            return std::nullopt;
        const uint value = part.toUInt(nullptr, base);
        // Only decimal parts can get here with too much, such as 256 or 999; two hexadecimal
        // digits end at 255.
        if (value > 255)
            return std::nullopt;
        // Two digits with a leading zero: 36 becomes 24 and 1 becomes 01, so 0.36.119.1.2.3 gives
        // 00-24-77-01-02-03.
        bytes.append(QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper());
    }
    return bytes.join(u'-');
}

QString duplicateText(const QStringList &others)
{
    const QString prefix = QString::fromUtf16(
        others.size() == 1 ? FinderTexts::kOutroMesmoIP : FinderTexts::kOutrosMesmoIP);
    return prefix + QStringLiteral(" (MAC-Address ") + others.join(QStringLiteral(", ")) + u')';
}

QString outsideText(const LocalInterface &network)
{
    return QString::fromUtf16(FinderTexts::kForaDaRede) + QStringLiteral(" (rede ")
        + network.networkText() + QStringLiteral("/máscara ") + network.netmask.toString() + u')';
}

} // namespace

AddressProblem AddressCheck::worst() const
{
    // The duplicate is asked first because it outranks the other when a row has both.
    if (duplicate)
        return AddressProblem::Duplicate;
    return outside ? AddressProblem::Outside : AddressProblem::None;
}

namespace AddressChecks
{

std::vector<AddressCheck> check(
    const std::vector<ReportedAddress> &modules, const std::optional<LocalInterface> &network)
{
    std::vector<AddressCheck> checks(modules.size());

    QHash<QString, std::vector<size_t>> byAddress;
    for (size_t i = 0; i < modules.size(); ++i)
        byAddress[AddressText::canonical(modules[i].ip).value_or(modules[i].ip)].push_back(i);

    for (const std::vector<size_t> &rows : std::as_const(byAddress)) {
        if (rows.size() < 2)
            continue;
        // The different modules at this address, in the order they answered, each with its
        // hardware address as it wrote it the first time.
        std::vector<std::pair<QString, QString>> distinct;
        for (const size_t row : rows) {
            const QString identity = hardwareIdentity(modules[row].mac);
            const bool known = std::any_of(distinct.begin(), distinct.end(),
                [&](const auto &seen) { return seen.first == identity; });
            if (!identity.isEmpty() && !known)
                distinct.emplace_back(identity, modules[row].mac.trimmed());
        }
        // Rows of one module, or rows without a hardware address, end here without a flag.
        if (distinct.size() < 2)
            continue;
        for (const size_t row : rows) {
            const QString identity = hardwareIdentity(modules[row].mac);
            QStringList others;
            // A row leaves out its own module. With modules A and B and a row without a hardware
            // address, A names B, B names A and the third names both. As there are at least two,
            // the list is never empty.
            for (const auto &[otherIdentity, written] : distinct) {
                if (otherIdentity != identity)
                    others.append(written);
            }
            checks[row].duplicate = true;
            checks[row].toolTip = duplicateText(others);
        }
    }

    if (network) {
        for (size_t i = 0; i < modules.size(); ++i) {
            // A sender that is not an IPv4 address has no place in any network to speak of.
            if (!AddressText::isDottedIPv4(modules[i].ip) || network->contains(modules[i].ip))
                continue;
            AddressCheck &check = checks[i];
            check.outside = true;
            // The duplicate's text, if there is one, is already here and keeps the first line.
            if (!check.toolTip.isEmpty())
                check.toolTip += u'\n';
            check.toolTip += outsideText(*network);
        }
    }
    return checks;
}

QString hardwareIdentity(const QString &mac)
{
    const QString text = mac.trimmed();
    // The separators keep the two forms apart: a text with colons or hyphens does not split into
    // six at the points, so it goes on to the hexadecimal try.
    if (auto tibbo = sixBytes(text.split(u'.'), 10, 3))
        return *tibbo;
    const QChar separator = text.contains(u':') ? u':' : u'-';
    if (auto safeSoft = sixBytes(text.split(separator), 16, 2))
        return *safeSoft;
    return text.toUpper();
}

QVariant roleData(const std::vector<AddressCheck> &checks, int row, int role)
{
    if (row < 0 || size_t(row) >= checks.size())
        return {};
    const AddressCheck &check = checks[size_t(row)];
    if (role == Qt::ToolTipRole && !check.toolTip.isEmpty())
        return check.toolTip;
    // Answered for a row without problems too, as 0, while an empty tool tip gives an invalid
    // QVariant.
    if (role == kRole)
        return int(check.worst());
    return {};
}

} // namespace AddressChecks
