#pragma once

class QWidget;
class SettingsBinder;

// Page "Comunicação": the interface, the model, start/stop and the terminals.
QWidget *buildCommunicationPage(SettingsBinder &binder);
