#pragma once

#include "config/TerminalModel.h"
#include "settings/SettingKey.h"

class Settings;

// The terminal model decides which frames and pages are shown and what the reader mode
// lists offer; the interlocks keep the option boxes of the configuration page consistent.
// All of it reacts to the settings, so a click, a settings load and a parameter reply
// take the same path.
class ModelRules {
public:
    explicit ModelRules(Settings &settings);

    // The operator picked a model (also run once when the main window is shown).
    void modelChanged();
    // Start-up: each reader's mode list follows its box once, before the model is known.
    void applyReaderInterlocks();

    TerminalModel model() const;
    // The form set by the last model change; turnstile letters until a model is chosen.
    ReaderCodeForm codeForm() const { return m_codeForm; }

private:
    void attachInterlocks();
    void applyVisibility(TerminalModel model);
    void rebuildModeLists(TerminalModel model);
    // Rules marked "(a)" do not apply to the second-generation turnstile, which has the
    // hardware for all of these options at once.
    bool exclusionsApply() const;
    void clear(SettingKey box);
    void enableFromBox(SettingKey target, SettingKey box);
    void enableBarcodeFormat();

    void barrasChecked();
    void proxChecked();
    void barras2Checked();
    void prox2Changed();
    void cofreBurroChecked();
    void cofreColetorChanged();

    Settings &m_settings;
    ReaderCodeForm m_codeForm = ReaderCodeForm::Turnstile;
};
