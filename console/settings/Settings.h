#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include "settings/SerialSettings.h"

#include <functional>
#include <limits>
#include <vector>

// What a named entry of the settings registry holds. Elements (frames, pages, labels,
// buttons) carry no value: only their enabled and visible state, which the model rules
// change like any other setting.
enum class SettingKind { Text, Index, Integer, Flag, Element };

struct SettingSpec {
    QString name;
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
// a parameter reply. Widgets bind to entries by name; core code reads values at the moment
// it needs them.
class Settings : public QObject {
    Q_OBJECT

public:
    enum class Reactions { Run, Skip };

    explicit Settings(QObject *parent = nullptr);

    void declare(const SettingSpec &spec);
    // Check boxes of one group exclude each other: setting one clears the others.
    void declareExclusiveGroup(const QStringList &names);
    bool contains(const QString &name) const;
    const SettingSpec &spec(const QString &name) const;
    QStringList names() const { return m_order; }

    QVariant value(const QString &name) const;
    QString text(const QString &name) const;
    int index(const QString &name) const;
    int integer(const QString &name) const;
    bool flag(const QString &name) const;
    // The text shown by an index setting: its chosen entry, or empty when none is chosen.
    QString chosenEntry(const QString &name) const;

    void setText(const QString &name, const QString &text);
    void setIndex(const QString &name, int index);
    // A value outside the setting's range is brought to its nearer end.
    void setInteger(const QString &name, int value);
    void setFlag(const QString &name, bool checked, Reactions reactions = Reactions::Run);
    // Sets any kind from a variant of the right type (used when restoring values).
    void setValue(const QString &name, const QVariant &value);

    // Counts the changes of any value: what is worked out from settings can be kept while it
    // stays the same (a look-up by name on every access request costs more than the decision).
    quint64 generation() const { return m_generation; }

    QStringList entries(const QString &name) const;
    // Replaces a list's entries; the choice becomes "none" until one is chosen again.
    void setEntries(const QString &name, const QStringList &entries);

    bool isEnabled(const QString &name) const;
    void setEnabled(const QString &name, bool enabled);
    bool isVisible(const QString &name) const;
    void setVisible(const QString &name, bool visible);

    // A reaction runs after the named setting changed value, in the order added, unless
    // the change asked to skip reactions.
    void onChange(const QString &name, std::function<void()> reaction);

    // The stored line settings of ComPort1 (terminal 1) and ComPort2 (terminal 2).
    SerialSettings &serialPort(int terminal);
    const SerialSettings &serialPort(int terminal) const;

signals:
    void valueChanged(const QString &name);
    void entriesChanged(const QString &name);
    void enabledChanged(const QString &name, bool enabled);
    void visibleChanged(const QString &name, bool visible);

private:
    struct Entry {
        SettingSpec spec;
        QVariant value;
        bool enabled = true;
        bool visible = true;
        QStringList group; // exclusive group members, this one included
        std::vector<std::function<void()>> reactions;
    };

    Entry &entry(const QString &name);
    const Entry &entry(const QString &name) const;
    void assign(Entry &e, const QVariant &value, Reactions reactions);

    QHash<QString, Entry> m_entries;
    QStringList m_order;
    quint64 m_generation = 0;
    SerialSettings m_comPort1 { QStringLiteral("COM1") };
    SerialSettings m_comPort2 { QStringLiteral("COM2") };
};
