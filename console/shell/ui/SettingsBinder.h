#pragma once

#include "settings/SettingKey.h"
#include "shell/ui/Mnemonics.h"

#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class Settings;

// Creates the controls of the main window and ties each to its setting by key, both
// ways: the operator's changes go into the settings (running their rules), and every
// change of value, entries, enabled or visible state shows in the control. Each control
// is named after its setting, so it can be found again with findChild. Button captions show
// with the window's keyboard mnemonics.
class SettingsBinder : public QObject {
    Q_OBJECT

public:
    explicit SettingsBinder(Settings &settings, QObject *parent = nullptr);

    Settings &settings() { return m_settings; }
    Mnemonics &mnemonics() { return m_mnemonics; }

    QCheckBox *check(SettingKey key);
    QRadioButton *radio(SettingKey key);
    // A push button whose caption is a text setting (the start button says whether
    // communication runs).
    QPushButton *button(SettingKey key);
    QComboBox *combo(SettingKey key);
    QLineEdit *edit(SettingKey key);
    // A number box over the integer setting's range.
    QSpinBox *spin(SettingKey key);
    // A label showing a text setting (an output of the console).
    QLabel *output(SettingKey key);
    // A frame whose caption, enabled and visible state come from an element setting.
    QGroupBox *frame(SettingKey key);
    // A caption label that the rules enable or hide.
    QLabel *caption(SettingKey key);
    // Mirrors an element's enabled and visible state on any widget.
    void element(QWidget *widget, SettingKey key);
    // A page of the tab widget that the model rules show or hide.
    void page(QTabWidget *tabs, QWidget *page, SettingKey key);

private:
    void mirrorState(QWidget *widget, SettingKey key);

    Settings &m_settings;
    Mnemonics m_mnemonics;
};
