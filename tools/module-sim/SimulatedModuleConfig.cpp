/*
 * Builds the list of modules to play, either from the sections of an INI file or from two counts
 * and a first address. Both ways fill the same structure, so a caller can join the two lists.
 * Reading stops at the first fault and gives an error text with an empty list, while generating
 * gives nothing at all when the request cannot be met. One name table serves both directions of
 * the failure spelling.
 */
#include "SimulatedModuleConfig.h"

#include "DottedIPv4.h"

#include "IniFile.h"

#include <QHostAddress>
#include <QSet>

namespace
{

struct FailureName {
    ModuleFailure failure;
    const char16_t *name;
};

// Searched by name and by value, so a new failure kind needs a row here: without one its name is
// refused and it prints as an empty string.
constexpr FailureName kFailureNames[] = {
    { ModuleFailure::None, u"none" },
    { ModuleFailure::Silent, u"silent" },
    { ModuleFailure::RefuseLogin, u"refuse-login" },
    { ModuleFailure::Garbage, u"garbage" },
    { ModuleFailure::EchoOnly, u"echo-only" },
    { ModuleFailure::Noisy, u"noisy" },
};

} // namespace

// Compares exactly, so "Silent" is refused, although the kind and dhcp values of the file are
// lowercased first.
std::optional<ModuleFailure> parseModuleFailure(QStringView text)
{
    for (const FailureName &entry : kFailureNames) {
        if (text == QStringView(entry.name))
            return entry.failure;
    }
    return std::nullopt;
}

QString failureName(ModuleFailure failure)
{
    for (const FailureName &entry : kFailureNames) {
        if (entry.failure == failure)
            return QString::fromUtf16(entry.name);
    }
    return {};
}

ModuleConfigResult readModuleConfig(const QString &path)
{
    ModuleConfigResult result;
    IniFile ini;
    if (!ini.load(path)) {
        result.error = ini.errorString();
        return result;
    }
    QSet<QString> taken;
    for (const QString &section : ini.sections()) {
        const auto value = [&](const char16_t *key, const QString &def = {}) {
            return ini.readString(section, QStringView(key), def);
        };
        // Drops the modules read so far, so an error comes with an empty list, and names the
        // section at fault.
        const auto fail = [&](const QString &why) {
            result.modules.clear();
            result.error = QStringLiteral("[%1] %2").arg(section, why);
            return result;
        };

        SimulatedModuleConfig module;
        module.label = section;
        const QString kind = value(u"kind").toLower();
        if (kind == u"tibbo")
            module.kind = SimulatedModuleConfig::Kind::Tibbo;
        else if (kind == u"safesoft")
            module.kind = SimulatedModuleConfig::Kind::SafeSoft;
        else
            return fail(QStringLiteral("kind must be tibbo or safesoft"));

        module.mac = value(u"mac");
        module.ip = value(u"ip");
        if (!isDottedIPv4(module.ip))
            return fail(QStringLiteral("ip must be a dotted IPv4 address"));
        // The kind is part of the key, so a Tibbo and a SafeSoft module may share an address. The
        // address goes in as parsed and printed again, not as typed.
        const QString key = kind + u' ' + QHostAddress(module.ip).toString();
        if (taken.contains(key))
            return fail(
                QStringLiteral("another %1 module has the address %2").arg(kind, module.ip));
        taken.insert(key);

        const auto failure = parseModuleFailure(value(u"failure", QStringLiteral("none")));
        if (!failure)
            return fail(QStringLiteral("unknown failure"));
        module.failure = *failure;

        if (module.kind == SimulatedModuleConfig::Kind::Tibbo) {
            module.mask = value(u"mask");
            module.gateway = value(u"gateway");
            module.destination = value(u"destination");
            // These three may be left empty; any other text must be dotted IPv4.
            for (const QString *address : { &module.mask, &module.gateway, &module.destination }) {
                if (!address->isEmpty() && !isDottedIPv4(*address))
                    return fail(QStringLiteral("%1 is not a dotted IPv4 address").arg(*address));
            }
            const QString dhcp = value(u"dhcp", QStringLiteral("off")).toLower();
            if (dhcp == u"on")
                module.dhcp = SimulatedModuleConfig::Dhcp::On;
            else if (dhcp == u"off")
                module.dhcp = SimulatedModuleConfig::Dhcp::Off;
            else if (dhcp == u"unreported")
                module.dhcp = SimulatedModuleConfig::Dhcp::Unreported;
            else
                return fail(QStringLiteral("dhcp must be on, off or unreported"));
            // Passing the current member as the default keeps the structure's own value when the
            // key is left out.
            module.password = value(u"password", module.password);
            module.owner = value(u"owner");
            module.device = value(u"device");
            module.port = value(u"port", module.port);
            // The slash separates the fields of the echo reply, so one inside these values would
            // shift the fields after it. The device is the last field and has none after it.
            if (module.mac.contains(u'/') || module.owner.contains(u'/')
                || module.port.contains(u'/'))
                return fail(QStringLiteral("mac, owner and port cannot hold \"/\""));
        } else {
            module.name = value(u"name");
            const QString form = value(u"form", QStringLiteral("1"));
            // Compared as text, so the conversion below cannot fail and a spelling such as "01" is
            // refused.
            if (form != u"1" && form != u"2")
                return fail(QStringLiteral("form must be 1 or 2"));
            module.form = form.toInt();
            const QString separator = value(u"separator", QStringLiteral(";"));
            if (separator.size() != 1)
                return fail(QStringLiteral("separator must be one character"));
            module.separator = separator.at(0);
        }
        result.modules.append(module);
    }
    // A file that loads but has no section is an error too, so an empty error text means at least
    // one module.
    if (result.modules.isEmpty())
        result.error = QStringLiteral("no module in %1").arg(path);
    return result;
}

std::optional<QList<SimulatedModuleConfig>> generateModules(
    int tibbo, int safeSoft, const QString &firstIp)
{
    if (!isDottedIPv4(firstIp) || tibbo < 0 || safeSoft < 0)
        return std::nullopt;
    const quint32 first = QHostAddress(firstIp).toIPv4Address();
    const int total = tibbo + safeSoft;
    if (total > 0 && (first & 0xFF) + quint32(total - 1) > 254)
        return std::nullopt;
    QList<SimulatedModuleConfig> modules;
    for (int i = 0; i < total; ++i) {
        const int n = i < tibbo ? i + 1 : i - tibbo + 1;
        SimulatedModuleConfig module;
        module.ip = QHostAddress(first + quint32(i)).toString();
        if (i < tibbo) {
            module.kind = SimulatedModuleConfig::Kind::Tibbo;
            module.label = QStringLiteral("tibbo%1").arg(n);
            module.mac = QStringLiteral("0.36.119.0.%1.%2").arg(n / 256).arg(n % 256);
            module.mask = QStringLiteral("255.255.255.0");
            module.gateway = QStringLiteral("127.0.0.1");
            module.destination = QStringLiteral("127.0.0.1");
            module.owner = QStringLiteral("Portaria %1").arg(n);
            module.device = QStringLiteral("ZPT Coletor %1").arg(n);
        } else {
            module.kind = SimulatedModuleConfig::Kind::SafeSoft;
            module.label = QStringLiteral("safesoft%1").arg(n);
            // Two hexadecimal digits for each byte of the number, so module 10 ends in 00-0A.
            module.mac = QStringLiteral("00-11-22-33-%1-%2")
                             .arg(n / 256, 2, 16, QLatin1Char('0'))
                             .arg(n % 256, 2, 16, QLatin1Char('0'))
                             .toUpper();
            module.name = QStringLiteral("Porta%1").arg(n);
            module.form = n % 2 == 1 ? 1 : 2;
        }
        modules.append(module);
    }
    return modules;
}
