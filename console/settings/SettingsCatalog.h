#pragma once

#include "settings/SettingKey.h"

#include <QList>
#include <QStringList>

class Settings;

// Every setting, output and rule-controlled element of the console's main window, as the
// table (SettingsTable.h) declares them.
namespace SettingsCatalog {

void declareAll(Settings &settings);

// The keys of the CONFIGS section in the order they are read (and written back to a file
// that already holds them).
const QList<SettingKey> &configReadOrder();
// The order in which a new settings file receives the keys.
const QList<SettingKey> &configNewFileOrder();

// The six terminal models, in list order.
const QStringList &terminalModels();

} // namespace SettingsCatalog
