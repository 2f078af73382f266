/*
 * Keeps every setting in a hash by name, with its declaration, current value, enabled and visible
 * state and reactions. The typed setters first bring a value into its permitted form and then go
 * through assign(), which drops non-changes, raises the generation, emits valueChanged and runs
 * the reactions. Settings must be declared before they are used, since all access by name goes
 * through entry(). Enabled and visible states have their own signals and do not touch the
 * generation.
 */
#include "settings/Settings.h"

#include "settings/FieldBreakers.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSettings, "zpt.settings", QtWarningMsg)

Settings::Settings(QObject *parent) : QObject(parent) {}

// The initial value is taken as it stands, without the length, range or field text rules of the
// setters, so a spec must already obey them.
void Settings::declare(const SettingSpec &spec)
{
    Q_ASSERT_X(!m_entries.contains(spec.name), "Settings::declare", qPrintable(spec.name));
    Entry e;
    e.spec = spec;
    e.value = spec.initial;
    ++m_generation;
    m_entries.insert(spec.name, e);
    // The hash has no fixed order; this list keeps the order of declaration for names().
    m_order.append(spec.name);
}

// Each member stores the whole list, itself included, so all names must be declared beforehand.
// Current values are not checked or changed.
void Settings::declareExclusiveGroup(const QStringList &names)
{
    for (const QString &name : names)
        entry(name).group = names;
}

bool Settings::contains(const QString &name) const
{
    return m_entries.contains(name);
}

const SettingSpec &Settings::spec(const QString &name) const
{
    return entry(name).spec;
}

// The reference points into the hash and holds only until the next declare(), which may move the
// entries.
Settings::Entry &Settings::entry(const QString &name)
{
    auto it = m_entries.find(name);
    // An unknown name is a programming error: every setting is declared by the catalogue.
    Q_ASSERT_X(it != m_entries.end(), "Settings", qPrintable(name));
    return *it;
}

const Settings::Entry &Settings::entry(const QString &name) const
{
    auto it = m_entries.constFind(name);
    Q_ASSERT_X(it != m_entries.cend(), "Settings", qPrintable(name));
    return *it;
}

QVariant Settings::value(const QString &name) const
{
    return entry(name).value;
}

QString Settings::text(const QString &name) const
{
    return entry(name).value.toString();
}

int Settings::index(const QString &name) const
{
    return entry(name).value.toInt();
}

int Settings::integer(const QString &name) const
{
    return entry(name).value.toInt();
}

bool Settings::flag(const QString &name) const
{
    return entry(name).value.toBool();
}

QString Settings::chosenEntry(const QString &name) const
{
    const Entry &e = entry(name);
    const int i = e.value.toInt();
    // An index of -1, meaning no choice, gives an empty text.
    return i >= 0 && i < e.spec.entries.size() ? e.spec.entries.at(i) : QString();
}

void Settings::setText(const QString &name, const QString &text)
{
    Entry &e = entry(name);
    // Field breakers are dropped before the cut, so they do not use up the length: with a limit of
    // 6, "12;34567" becomes "1234567" and then "123456".
    const QString kept = e.spec.fieldText ? FieldText::withoutFieldBreakers(text) : text;
    const int max = e.spec.maxLength;
    assign(e, max > 0 ? kept.left(max) : kept, Reactions::Run);
}

void Settings::setIndex(const QString &name, int index)
{
    Entry &e = entry(name);
    // A list cannot show a position it does not have: like the list control, anything
    // outside the entries means "no entry chosen".
    if (index < -1 || index >= e.spec.entries.size())
        index = -1;
    assign(e, index, Reactions::Run);
}

void Settings::setInteger(const QString &name, int value)
{
    Entry &e = entry(name);
    // std::clamp needs a minimum that is not above the maximum, which the spec has to ensure.
    assign(e, std::clamp(value, e.spec.minimum, e.spec.maximum), Reactions::Run);
}

void Settings::setFlag(const QString &name, bool checked, Reactions reactions)
{
    Entry &e = entry(name);
    // The flag is set before the others are cleared, so its reactions can still see another member
    // of the group set.
    assign(e, checked, reactions);
    // Only checking clears the others. The nested calls pass false and therefore stop here, and
    // unchecking the last flag leaves the group with none set.
    if (checked) {
        for (const QString &other : std::as_const(e.group)) {
            if (other != name)
                setFlag(other, false, reactions);
        }
    }
}

void Settings::setValue(const QString &name, const QVariant &value)
{
    // Goes through the typed setters so that restored values obey the same limits and group rules.
    // An element has no value, so the call does nothing for it.
    switch (entry(name).spec.kind) {
    case SettingKind::Text:
        setText(name, value.toString());
        break;
    case SettingKind::Index:
        setIndex(name, value.toInt());
        break;
    case SettingKind::Integer:
        setInteger(name, value.toInt());
        break;
    case SettingKind::Flag:
        setFlag(name, value.toBool());
        break;
    case SettingKind::Element:
        break;
    }
}

void Settings::assign(Entry &e, const QVariant &value, Reactions reactions)
{
    // The type is compared too, because QVariant can find values of different types equal, such as
    // an int and a double.
    if (e.value == value && e.value.typeId() == value.typeId())
        return;
    // Value and generation are updated before the signal, so slots and reactions already read the
    // new state.
    e.value = value;
    ++m_generation;
    const QString name = e.spec.name;
    qCDebug(lcSettings) << name << "=" << value;
    emit valueChanged(name);
    if (reactions == Reactions::Skip)
        return;
    // Copy: a reaction may add reactions (never to itself) while we iterate.
    const auto reactionsToRun = e.reactions;
    for (const auto &reaction : reactionsToRun)
        reaction();
}

QStringList Settings::entries(const QString &name) const
{
    return entry(name).spec.entries;
}

void Settings::setEntries(const QString &name, const QStringList &entries)
{
    Entry &e = entry(name);
    e.spec.entries = entries;
    // An old position means nothing in a new list. The value is written directly, so valueChanged
    // goes out even if nothing was chosen before, and no reactions run.
    e.value = -1;
    ++m_generation;
    emit entriesChanged(name);
    emit valueChanged(name);
}

bool Settings::isEnabled(const QString &name) const
{
    return entry(name).enabled;
}

void Settings::setEnabled(const QString &name, bool enabled)
{
    Entry &e = entry(name);
    if (e.enabled == enabled)
        return;
    e.enabled = enabled;
    emit enabledChanged(name, enabled);
}

bool Settings::isVisible(const QString &name) const
{
    return entry(name).visible;
}

void Settings::setVisible(const QString &name, bool visible)
{
    Entry &e = entry(name);
    if (e.visible == visible)
        return;
    e.visible = visible;
    emit visibleChanged(name, visible);
}

// Reactions accumulate; there is no way here to remove one, so whatever the function captures must
// live as long as it can be called.
void Settings::onChange(const QString &name, std::function<void()> reaction)
{
    entry(name).reactions.push_back(std::move(reaction));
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
