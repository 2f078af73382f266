#include "settings/WindowPlaces.h"

#include "IniFile.h"
#include "settings/Settings.h"

#include <QFile>

namespace {

const QString kSection = QStringLiteral("JANELAS");

// The file's keys are the names of the settings that hold the places.
constexpr SettingKey kPlaces[] = { Key::JanelaTerminais };

} // namespace

namespace WindowPlaces {

void read(const QString &path, Settings &settings)
{
    IniFile ini;
    if (!ini.load(path))
        return;
    for (const SettingKey key : kPlaces) {
        if (ini.hasKey(kSection, key.nameView()))
            settings.setText(key, ini.readString(kSection, key.nameView(), {}));
    }
}

bool write(const QString &path, const Settings &settings, QString *error)
{
    IniFile ini;
    if (QFile::exists(path))
        ini.load(path);
    bool any = false;
    for (const SettingKey key : kPlaces) {
        const QString place = settings.text(key);
        if (place.isEmpty())
            continue;
        ini.writeString(kSection, key.nameView(), place);
        any = true;
    }
    // A console whose windows were never moved leaves no file behind.
    if (!any || ini.save(path))
        return true;
    if (error)
        *error = ini.errorString();
    return false;
}

} // namespace WindowPlaces
