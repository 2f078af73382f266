#include "FinderSettings.h"

#include "AddressText.h"
#include "IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcFinderSettings, "quorvel.settings", QtWarningMsg)

namespace
{

constexpr char16_t kTempoSection[] = u"TfrmTempo";
constexpr char16_t kTempoKey[] = u"EditTempo_Text";
constexpr char16_t kFinderSection[] = u"Quorvel";
constexpr char16_t kPasswordKey[] = u"SenhaModulo";
constexpr char16_t kBroadcastKey[] = u"EnderecoBroadcast";
constexpr char16_t kTibboPortKey[] = u"PortaTibbo";
constexpr char16_t kSafeSoftPortKey[] = u"PortaSafeSoft";
constexpr char16_t kInterfaceKey[] = u"InterfaceRede";
constexpr char16_t kInterfaceAddressKey[] = u"EnderecoInterface";
constexpr char16_t kWindowSection[] = u"FormPrincipal";
constexpr char16_t kLeftKey[] = u"Left";
constexpr char16_t kTopKey[] = u"Top";
constexpr char16_t kWidthKey[] = u"Width";
constexpr char16_t kHeightKey[] = u"Height";
constexpr char16_t kMaximizedKey[] = u"Maximizado";
constexpr int kPasswordLength = 6;

// With no length given, fromUtf16 reads up to the terminating zero, which the literals here have.
QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

QString FinderSettings::defaultIniPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(folder).filePath(QStringLiteral("Quorvel.INI"));
}

FinderSettings::FinderSettings(QString iniPath)
    : m_iniPath(std::move(iniPath))
{
    reload();
}

void FinderSettings::reload()
{
    IniFile ini;
    if (!ini.load(m_iniPath) && QFileInfo::exists(m_iniPath))
        qCWarning(lcFinderSettings) << "cannot read" << ini.errorString();

    m_tempoAguardoText
        = ini.readString(kTempoSection, kTempoKey, QString::number(kTempoAguardoDefault));

    const QString password = ini.readString(kFinderSection, kPasswordKey, s(kSenhaModuloDefault));
    if (isPassword(password)) {
        m_senhaModulo = password;
    } else {
        qCWarning(lcFinderSettings) << "SenhaModulo is not six digits; using the default";
        m_senhaModulo = s(kSenhaModuloDefault);
    }

    const QString broadcast = ini.readString(kFinderSection, kBroadcastKey, s(kBroadcastDefault));
    if (const auto address = parseIPv4(broadcast)) {
        m_broadcast = *address;
    } else {
        qCWarning(lcFinderSettings) << "EnderecoBroadcast" << broadcast << "is not an address";
        m_broadcast = QHostAddress(s(kBroadcastDefault));
    }

    const auto port = [&](const char16_t *key, quint16 def) {
        const QString text = ini.readString(kFinderSection, key, QString::number(def));
        if (const auto value = parsePort(text))
            return *value;
        qCWarning(lcFinderSettings) << s(key) << text << "is not a port";
        return def;
    };
    m_tibboPort = port(kTibboPortKey, kTibboPortDefault);
    m_safeSoftPort = port(kSafeSoftPortKey, kSafeSoftPortDefault);

    const auto number = [&](const char16_t *key) {
        return IniFile::parseInteger(ini.readString(kWindowSection, key, QString()), false);
    };
    const auto left = number(kLeftKey);
    const auto top = number(kTopKey);
    const auto width = number(kWidthKey);
    const auto height = number(kHeightKey);
    if (left && top && width && height && *width > 0 && *height > 0)
        m_windowPlace = WindowPlace { QRect(*left, *top, *width, *height),
            ini.readBool(kWindowSection, kMaximizedKey, false) };
    else
        m_windowPlace.reset();

    const QString interfaceName = ini.readString(kFinderSection, kInterfaceKey, QString());
    if (interfaceName.isEmpty())
        m_interface.reset();
    else
        m_interface = RememberedInterface { interfaceName,
            ini.readString(kFinderSection, kInterfaceAddressKey, QString()) };
}

bool FinderSettings::setTempoAguardoText(const QString &text)
{
    // The member is set before the write, so the new wait holds even if saving fails, until a
    // reload() reads the file's value again.
    m_tempoAguardoText = text;
    return write({ { kTempoSection, kTempoKey, text } });
}

bool FinderSettings::rememberInterface(const QString &name, const QString &address)
{
    m_interface = RememberedInterface { name, address };
    return write({ { kFinderSection, kInterfaceKey, name },
        { kFinderSection, kInterfaceAddressKey, address } });
}

bool FinderSettings::rememberWindowPlace(const WindowPlace &place)
{
    m_windowPlace = place;
    const QRect &g = place.geometry;
    return write({ { kWindowSection, kLeftKey, QString::number(g.x()) },
        { kWindowSection, kTopKey, QString::number(g.y()) },
        { kWindowSection, kWidthKey, QString::number(g.width()) },
        { kWindowSection, kHeightKey, QString::number(g.height()) },
        { kWindowSection, kMaximizedKey,
            place.maximized ? QStringLiteral("1") : QStringLiteral("0") } });
}

bool FinderSettings::write(
    const std::initializer_list<std::tuple<const char16_t *, const char16_t *, QString>> &values)
{
    IniFile ini;
    // A missing file is normal at the first run; anything else in it must survive the write.
    if (!ini.load(m_iniPath) && QFileInfo::exists(m_iniPath)) {
        qCWarning(lcFinderSettings) << "cannot read" << ini.errorString();
        // Saving now would lose whatever load() could not read.
        return false;
    }
    for (const auto &[section, key, value] : values)
        ini.writeString(section, key, value);
    QDir().mkpath(QFileInfo(m_iniPath).absolutePath());
    if (!ini.save(m_iniPath)) {
        qCWarning(lcFinderSettings) << "cannot write" << ini.errorString();
        return false;
    }
    return true;
}

int FinderSettings::tempoAguardoFrom(const QString &text)
{
    const std::optional<int> value = IniFile::parseInteger(text.trimmed(), false);
    // Zero is accepted as a wait; "-1" and "abc" both give the default.
    if (!value || *value < 0)
        return kTempoAguardoDefault;
    return *value;
}

QString FinderSettings::SenhaModulo() const
{
    return m_senhaModulo;
}

QHostAddress FinderSettings::broadcastAddress() const
{
    return m_broadcastOverride.value_or(m_interfaceBroadcast.value_or(m_broadcast));
}

quint16 FinderSettings::tibboPort() const
{
    return m_tibboPortOverride.value_or(m_tibboPort);
}

quint16 FinderSettings::safeSoftPort() const
{
    return m_safeSoftPortOverride.value_or(m_safeSoftPort);
}

std::optional<QHostAddress> FinderSettings::parseIPv4(const QString &text)
{
    const std::optional<QString> dotted = AddressText::canonical(text.trimmed());
    if (!dotted)
        return std::nullopt;
    return QHostAddress(*dotted);
}

std::optional<quint16> FinderSettings::parsePort(const QString &text)
{
    const std::optional<int> value = IniFile::parseInteger(text.trimmed(), false);
    // Checked before the cast, since 65536 would wrap to 0 in a quint16.
    if (!value || *value < 1 || *value > 65535)
        return std::nullopt;
    return static_cast<quint16>(*value);
}

bool FinderSettings::isPassword(const QString &text)
{
    if (text.size() != kPasswordLength)
        return false;
    for (const QChar c : text) {
        // Compared with the ASCII digits, as QChar::isDigit() would also accept those of other
        // scripts. There is no trimming, so a blank makes the text fail.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}
