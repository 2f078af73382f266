#pragma once

class Console;
class QGroupBox;
class QWidget;
class SettingsBinder;

// The fingerprint module frames of "Manutenção / Coleta": backup and restore through the
// module ("Modo I"), the outside tool's jobs ("Modo II") with its "Apagar Digitais" choices.
QGroupBox *buildModuleBackupFrame(SettingsBinder &binder);
QGroupBox *buildFingerprintToolFrame(SettingsBinder &binder);

// Ties the frames' buttons and the rotation frame's to the console, and hides the main window
// while the outside tool runs.
void connectFingerprintFrames(QWidget *window, Console &console);
