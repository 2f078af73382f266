#include "settings/SettingsFile.h"

#include "IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"

namespace {

const QString kSection = QStringLiteral("CONFIGS");
const QString kComPort1 = QStringLiteral("ComPort1");
const QString kComPort2 = QStringLiteral("ComPort2");

void readKey(const IniFile &ini, SettingKey key, Settings &settings)
{
    const SettingSpec &spec = settings.spec(key);
    switch (spec.kind) {
    case SettingKind::Text:
        settings.setText(key, ini.readString(kSection, key.nameView(), spec.missing.toString()));
        break;
    case SettingKind::Integer: {
        const int value = ini.readInteger(kSection, key.nameView(), spec.missing.toInt());
        // A number the setting cannot hold is as unreadable as one that is not a number.
        const bool inRange = value >= spec.minimum && value <= spec.maximum;
        settings.setInteger(key, inRange ? value : spec.missing.toInt());
        break;
    }
    case SettingKind::Flag:
        settings.setFlag(key, ini.readBool(kSection, key.nameView(), spec.missing.toBool()));
        break;
    case SettingKind::Index: {
        int index = ini.readIndex(kSection, key.nameView(), spec.missing.toInt());
        if (index < -1 || index >= settings.entries(key).size())
            index = spec.missing.toInt();
        settings.setIndex(key, index);
        break;
    }
    case SettingKind::Element:
        break;
    }
}

void writeKey(IniFile &ini, SettingKey key, const Settings &settings)
{
    switch (settings.spec(key).kind) {
    case SettingKind::Text:
        ini.writeString(kSection, key.nameView(), settings.text(key));
        break;
    case SettingKind::Integer:
    case SettingKind::Index:
        ini.writeInteger(kSection, key.nameView(), settings.integer(key));
        break;
    case SettingKind::Flag:
        ini.writeBool(kSection, key.nameView(), settings.flag(key));
        break;
    case SettingKind::Element:
        break;
    }
}

} // namespace

namespace SettingsFile {

void read(const QString &path, Settings &settings)
{
    IniFile ini;
    ini.load(path);
    for (const SettingKey key : SettingsCatalog::configReadOrder())
        readKey(ini, key, settings);
    settings.serialPort(1).read(ini, kComPort1);
    settings.serialPort(2).read(ini, kComPort2);
}

QString readUpdateServer(const QString &path)
{
    IniFile ini;
    ini.load(path);
    // Trimming makes a value of blanks count as no server.
    return ini.readString(u"Atualizacao", u"Servidor", QString()).trimmed();
}

HistorySettings readHistory(const QString &path)
{
    IniFile ini;
    ini.load(path);
    bool number = false;
    const int days = ini.readString(u"Historico", u"Dias", QString()).trimmed().toInt(&number);
    return { number && days > 0 ? days : 0, ini.readString(u"Historico", u"Banco", QString()).trimmed() };
}

bool write(const QString &path, const Settings &settings, QString *error)
{
    IniFile ini;
    ini.load(path); // keeps what else the file holds; a missing file starts empty
    for (const SettingKey key : SettingsCatalog::configNewFileOrder())
        writeKey(ini, key, settings);
    settings.serialPort(1).write(ini, kComPort1);
    settings.serialPort(2).write(ini, kComPort2);
    if (ini.save(path))
        return true;
    if (error)
        *error = ini.errorString();
    return false;
}

} // namespace SettingsFile
