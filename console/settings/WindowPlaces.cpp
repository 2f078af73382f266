#include "settings/WindowPlaces.h"

#include "IniFile.h"
#include "settings/Settings.h"

#include <QFile>

namespace {

const QString kSection = QStringLiteral("JANELAS");

const QString *const kPlaces[] = { &WindowPlaces::kTerminalsWindow };

} // namespace

namespace WindowPlaces {

void read(const QString &path, Settings &settings)
{
    IniFile ini;
    if (!ini.load(path))
        return;
    for (const QString *name : kPlaces) {
        if (ini.hasKey(kSection, *name))
            settings.setText(*name, ini.readString(kSection, *name, {}));
    }
}

bool write(const QString &path, const Settings &settings, QString *error)
{
    IniFile ini;
    if (QFile::exists(path))
        ini.load(path);
    bool any = false;
    for (const QString *name : kPlaces) {
        const QString place = settings.text(*name);
        if (place.isEmpty())
            continue;
        ini.writeString(kSection, *name, place);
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
