#include "settings/SettingKey.h"

std::optional<SettingKey> SettingKey::named(QStringView name)
{
    // A settings file holds a few dozen keys and is read once: a walk of the table is enough.
    for (const SettingKey key : Key::kAll) {
        if (key.nameView() == name)
            return key;
    }
    return std::nullopt;
}
