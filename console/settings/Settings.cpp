#include "settings/Settings.h"

#include "settings/FieldBreakers.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSettings, "zpt.settings", QtWarningMsg)

Settings::Settings(QObject *parent) : QObject(parent), m_entries(SettingKey::kCount) {}

void Settings::declare(SettingKey key, const SettingSpec &spec)
{
    Entry &e = m_entries[std::size_t(key.index())];
    Q_ASSERT_X(!e.declared, "Settings::declare", qPrintable(key.name()));
    e.declared = true;
    e.spec = spec;
    e.value = spec.initial;
    ++m_generation;
}

void Settings::declareExclusiveGroup(std::initializer_list<SettingKey> keys)
{
    for (const SettingKey key : keys)
        entry(key).group.assign(keys);
}

bool Settings::contains(SettingKey key) const
{
    return m_entries[std::size_t(key.index())].declared;
}

const SettingSpec &Settings::spec(SettingKey key) const
{
    return entry(key).spec;
}

Settings::Entry &Settings::entry(SettingKey key)
{
    Entry &e = m_entries[std::size_t(key.index())];
    // An undeclared setting is a programming error: the catalogue declares every key.
    Q_ASSERT_X(e.declared, "Settings", qPrintable(key.name()));
    return e;
}

const Settings::Entry &Settings::entry(SettingKey key) const
{
    const Entry &e = m_entries[std::size_t(key.index())];
    Q_ASSERT_X(e.declared, "Settings", qPrintable(key.name()));
    return e;
}

QVariant Settings::value(SettingKey key) const
{
    return entry(key).value;
}

QString Settings::text(SettingKey key) const
{
    return entry(key).value.toString();
}

int Settings::index(SettingKey key) const
{
    return entry(key).value.toInt();
}

int Settings::integer(SettingKey key) const
{
    return entry(key).value.toInt();
}

bool Settings::flag(SettingKey key) const
{
    return entry(key).value.toBool();
}

QString Settings::chosenEntry(SettingKey key) const
{
    const Entry &e = entry(key);
    const int i = e.value.toInt();
    return i >= 0 && i < e.spec.entries.size() ? e.spec.entries.at(i) : QString();
}

void Settings::setText(SettingKey key, const QString &text)
{
    Entry &e = entry(key);
    const QString kept = e.spec.fieldText ? FieldText::withoutFieldBreakers(text) : text;
    const int max = e.spec.maxLength;
    assign(key, e, max > 0 ? kept.left(max) : kept, Reactions::Run);
}

void Settings::setIndex(SettingKey key, int index)
{
    Entry &e = entry(key);
    // A list cannot show a position it does not have: like the list control, anything
    // outside the entries means "no entry chosen".
    if (index < -1 || index >= e.spec.entries.size())
        index = -1;
    assign(key, e, index, Reactions::Run);
}

void Settings::setInteger(SettingKey key, int value)
{
    Entry &e = entry(key);
    assign(key, e, std::clamp(value, e.spec.minimum, e.spec.maximum), Reactions::Run);
}

void Settings::setFlag(SettingKey key, bool checked, Reactions reactions)
{
    Entry &e = entry(key);
    assign(key, e, checked, reactions);
    if (checked) {
        for (const SettingKey other : e.group) {
            if (other != key)
                setFlag(other, false, reactions);
        }
    }
}

void Settings::setValue(SettingKey key, const QVariant &value)
{
    switch (entry(key).spec.kind) {
    case SettingKind::Text:
        setText(key, value.toString());
        break;
    case SettingKind::Index:
        setIndex(key, value.toInt());
        break;
    case SettingKind::Integer:
        setInteger(key, value.toInt());
        break;
    case SettingKind::Flag:
        setFlag(key, value.toBool());
        break;
    case SettingKind::Element:
        break;
    }
}

void Settings::assign(SettingKey key, Entry &e, const QVariant &value, Reactions reactions)
{
    if (e.value == value && e.value.typeId() == value.typeId())
        return;
    e.value = value;
    ++m_generation;
    qCDebug(lcSettings) << key.nameView() << "=" << value;
    emit valueChanged(key);
    if (reactions == Reactions::Skip)
        return;
    // Copy: a reaction may add reactions (never to itself) while we iterate.
    const auto reactionsToRun = e.reactions;
    for (const auto &reaction : reactionsToRun)
        reaction();
}

QStringList Settings::entries(SettingKey key) const
{
    return entry(key).spec.entries;
}

void Settings::setEntries(SettingKey key, const QStringList &entries)
{
    Entry &e = entry(key);
    e.spec.entries = entries;
    e.value = -1;
    ++m_generation;
    emit entriesChanged(key);
    emit valueChanged(key);
}

bool Settings::isEnabled(SettingKey key) const
{
    return entry(key).enabled;
}

void Settings::setEnabled(SettingKey key, bool enabled)
{
    Entry &e = entry(key);
    if (e.enabled == enabled)
        return;
    e.enabled = enabled;
    emit enabledChanged(key, enabled);
}

bool Settings::isVisible(SettingKey key) const
{
    return entry(key).visible;
}

void Settings::setVisible(SettingKey key, bool visible)
{
    Entry &e = entry(key);
    if (e.visible == visible)
        return;
    e.visible = visible;
    emit visibleChanged(key, visible);
}

void Settings::onChange(SettingKey key, std::function<void()> reaction)
{
    entry(key).reactions.push_back(std::move(reaction));
}

SerialSettings &Settings::serialPort(int terminal)
{
    // Any number other than 2 selects the first port.
    return terminal == 2 ? m_comPort2 : m_comPort1;
}

const SerialSettings &Settings::serialPort(int terminal) const
{
    return terminal == 2 ? m_comPort2 : m_comPort1;
}
