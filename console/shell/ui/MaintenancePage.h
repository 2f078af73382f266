#pragma once

class QWidget;
class SettingsBinder;

// Page "Manutenção / Coleta": firmware, fingerprints, record collection and versions.
QWidget *buildMaintenancePage(SettingsBinder &binder);
