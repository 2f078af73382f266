#pragma once

#include "settings/SettingsTable.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <iterator>
#include <optional>

// One enumerator per setting of the table, in its order: stored settings, then the transient
// ones, then the elements.
enum class SettingId : std::uint16_t {
#define ZPT_SETTING_ID(name, ...) name,
    ZPT_STORED_SETTINGS(ZPT_SETTING_ID) ZPT_TRANSIENT_SETTINGS(ZPT_SETTING_ID)
        ZPT_ELEMENTS(ZPT_SETTING_ID)
#undef ZPT_SETTING_ID
};

namespace SettingNames {

struct Name {
    const char16_t *text;
    qsizetype size;
};

#define ZPT_SETTING_NAME(name, ...) Name { u"" #name, qsizetype(std::size(u"" #name)) - 1 },
inline constexpr Name kAll[] = { ZPT_STORED_SETTINGS(ZPT_SETTING_NAME)
        ZPT_TRANSIENT_SETTINGS(ZPT_SETTING_NAME) ZPT_ELEMENTS(ZPT_SETTING_NAME) };
#undef ZPT_SETTING_NAME

} // namespace SettingNames

// A setting of the console, reached by its key and never by a string: a misspelt key does not
// compile. A key is the setting's position in the table, so finding the setting is indexing a
// vector, and it carries the system's control name for the widgets, the settings file and the
// log.
class SettingKey {
public:
    static constexpr int kCount = int(std::size(SettingNames::kAll));

    constexpr explicit SettingKey(SettingId id) : m_id(id) {}

    constexpr int index() const { return int(m_id); }
    constexpr QStringView nameView() const
    {
        const SettingNames::Name &name = SettingNames::kAll[index()];
        return QStringView(name.text, name.size);
    }
    // Shares the table's text: no copy, so naming a widget or a file key costs nothing.
    QString name() const
    {
        const QStringView view = nameView();
        return QString::fromRawData(reinterpret_cast<const QChar *>(view.utf16()), view.size());
    }

    // Only for what arrives as text, such as the names in a test's table or a widget's object
    // name. Code that knows the setting uses its key.
    static std::optional<SettingKey> named(QStringView name);

    friend constexpr bool operator==(SettingKey, SettingKey) = default;

private:
    SettingId m_id;
};

namespace Key {

#define ZPT_SETTING_KEY(name, ...) inline constexpr SettingKey name { SettingId::name };
ZPT_STORED_SETTINGS(ZPT_SETTING_KEY)
ZPT_TRANSIENT_SETTINGS(ZPT_SETTING_KEY)
ZPT_ELEMENTS(ZPT_SETTING_KEY)
#undef ZPT_SETTING_KEY

// Every key, in the table's order.
#define ZPT_SETTING_KEY(name, ...) name,
inline constexpr SettingKey kAll[] = { ZPT_STORED_SETTINGS(ZPT_SETTING_KEY)
        ZPT_TRANSIENT_SETTINGS(ZPT_SETTING_KEY) ZPT_ELEMENTS(ZPT_SETTING_KEY) };
#undef ZPT_SETTING_KEY

// The settings that come in one per serial terminal (1 or 2; anything else is terminal 1).
constexpr SettingKey ckHabTer(int terminal)
{
    return terminal == 2 ? ckHabTer2 : ckHabTer1;
}
constexpr SettingKey edEquipamentoOf(int terminal)
{
    return terminal == 2 ? edEquipamento2 : edEquipamento;
}

} // namespace Key
