#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

#include "settings/SerialSettings.h"
#include "settings/SettingKey.h"

#include <functional>
#include <initializer_list>
#include <limits>
#include <vector>

// What a named entry of the settings registry holds. Elements (frames, pages, labels,
// buttons) carry no value: only their enabled and visible state, which the model rules
// change like any other setting.
enum class SettingKind { Text, Index, Integer, Flag, Element };

struct SettingSpec {
    SettingKind kind = SettingKind::Element;
    QVariant initial; // value at the first run (no settings file)
    QVariant missing; // value when the settings file lacks the key or cannot read it
    QStringList entries; // list entries of an index setting
    QString caption;
    bool stored = false; // kept in the settings file
    int maxLength = 0; // text only; 0 = no limit
    // Text sent inside a packet field: the characters that would end the field are dropped.
    bool fieldText = false;
    // Integer only: the range the setting can hold.
    int minimum = std::numeric_limits<int>::min();
    int maximum = std::numeric_limits<int>::max();
};

// The live settings of the console: the operator's inputs of the main window, modelled as
// one registry so that the model rules react the same way to a click, a settings load and
// a parameter reply. Entries are reached by their keys (Key::ckTeclado); widgets bind to them
// and carry their names; core code reads values at the moment it needs them.
class Settings : public QObject {
    Q_OBJECT

public:
    enum class Reactions { Run, Skip };

    explicit Settings(QObject *parent = nullptr);

    void declare(SettingKey key, const SettingSpec &spec);
    // Check boxes of one group exclude each other: setting one clears the others.
    void declareExclusiveGroup(std::initializer_list<SettingKey> keys);
    // Whether the catalogue declared the setting yet.
    bool contains(SettingKey key) const;
    const SettingSpec &spec(SettingKey key) const;

    QVariant value(SettingKey key) const;
    QString text(SettingKey key) const;
    int index(SettingKey key) const;
    int integer(SettingKey key) const;
    bool flag(SettingKey key) const;
    // The text shown by an index setting: its chosen entry, or empty when none is chosen.
    QString chosenEntry(SettingKey key) const;

    void setText(SettingKey key, const QString &text);
    void setIndex(SettingKey key, int index);
    // A value outside the setting's range is brought to its nearer end.
    void setInteger(SettingKey key, int value);
    void setFlag(SettingKey key, bool checked, Reactions reactions = Reactions::Run);
    // Sets any kind from a variant of the right type (used when restoring values).
    void setValue(SettingKey key, const QVariant &value);

    // Counts the changes of any value: what is worked out from settings can be kept while it
    // stays the same (reading and converting several settings on every access request costs
    // more than the decision).
    quint64 generation() const { return m_generation; }

    QStringList entries(SettingKey key) const;
    // Replaces a list's entries; the choice becomes "none" until one is chosen again.
    void setEntries(SettingKey key, const QStringList &entries);

    bool isEnabled(SettingKey key) const;
    void setEnabled(SettingKey key, bool enabled);
    bool isVisible(SettingKey key) const;
    void setVisible(SettingKey key, bool visible);

    // A reaction runs after the setting changed value, in the order added, unless
    // the change asked to skip reactions.
    void onChange(SettingKey key, std::function<void()> reaction);

    // The stored line settings of ComPort1 (terminal 1) and ComPort2 (terminal 2).
    SerialSettings &serialPort(int terminal);
    const SerialSettings &serialPort(int terminal) const;

signals:
    void valueChanged(SettingKey key);
    void entriesChanged(SettingKey key);
    void enabledChanged(SettingKey key, bool enabled);
    void visibleChanged(SettingKey key, bool visible);

private:
    struct Entry {
        bool declared = false;
        SettingSpec spec;
        QVariant value;
        bool enabled = true;
        bool visible = true;
        std::vector<SettingKey> group; // exclusive group members, this one included
        std::vector<std::function<void()>> reactions;
    };

    Entry &entry(SettingKey key);
    const Entry &entry(SettingKey key) const;
    void assign(SettingKey key, Entry &e, const QVariant &value, Reactions reactions);

    // One entry per key, at the key's index.
    std::vector<Entry> m_entries;
    quint64 m_generation = 0;
    SerialSettings m_comPort1 { QStringLiteral("COM1") };
    SerialSettings m_comPort2 { QStringLiteral("COM2") };
};
