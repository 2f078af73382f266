#pragma once

#include <QString>

class Settings;

// Janelas.ini: where the operator left the console's own windows, so they come back there.
// Kept apart from Config.ini, whose keys are the main window's controls.
namespace WindowPlaces {

inline constexpr auto kFileName = "Janelas.ini";

// Takes every place the file holds; a missing or unreadable file leaves the settings alone.
void read(const QString &path, Settings &settings);
// False, with the reason in `error`, when the file cannot be written.
bool write(const QString &path, const Settings &settings, QString *error = nullptr);

} // namespace WindowPlaces
