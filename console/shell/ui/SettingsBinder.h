#pragma once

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

// Creates the controls of the main window and ties each to its setting by name, both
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

    QCheckBox *check(const QString &name);
    QRadioButton *radio(const QString &name);
    // A push button whose caption is a text setting (the start button says whether
    // communication runs).
    QPushButton *button(const QString &name);
    QComboBox *combo(const QString &name);
    QLineEdit *edit(const QString &name);
    // A number box over the integer setting's range.
    QSpinBox *spin(const QString &name);
    // A label showing a text setting (an output of the console).
    QLabel *output(const QString &name);
    // A frame whose caption, enabled and visible state come from an element setting.
    QGroupBox *frame(const QString &name);
    // A caption label that the rules enable or hide.
    QLabel *caption(const QString &name);
    // Mirrors an element's enabled and visible state on any widget.
    void element(QWidget *widget, const QString &name);
    // A page of the tab widget that the model rules show or hide.
    void page(QTabWidget *tabs, QWidget *page, const QString &name);

private:
    void mirrorState(QWidget *widget, const QString &name);

    Settings &m_settings;
    Mnemonics m_mnemonics;
};
