#pragma once

class QWidget;
class SettingsBinder;

// Page "Configurações": the terminal's parameter block and the model's options.
QWidget *buildConfigurationPage(SettingsBinder &binder);
