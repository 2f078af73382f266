#include "settings/SettingsCatalog.h"

#include "settings/Settings.h"
#include "settings/SettingsTable.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The setting holds the position in this list, not the text, so reordering the entries would
// change the meaning of a kept number. These lists are built at program start; code that runs
// during another file's static initialisation must not rely on them.
const QStringList kReaderModes { QStringLiteral("I - Irrelevante"), QStringLiteral("E- Entrada"),
    QStringLiteral("S - Saida") };
// The extra mode is appended at the end so that positions 0 to 2 mean the same in both lists.
// Position 3 exists only for the barcode readers; given to cbProx, setIndex() would turn it into
// -1. It must stay below kReaderModes, which it copies during initialisation.
const QStringList kBarcodeModes = kReaderModes + QStringList { QStringLiteral("C - Controlado") };

SettingSpec text(
    const QString &missing, const QString &initial, int maxLength = 0, const QString &caption = {})
{
    return { SettingKind::Text, initial, missing, {}, caption, true, maxLength };
}

SettingSpec index(int missing, int initial, const QStringList &entries, const QString &caption = {})
{
    return { SettingKind::Index, initial, missing, entries, caption, true, 0 };
}

SettingSpec integer(int missing, int initial, int minimum, int maximum)
{
    SettingSpec spec { SettingKind::Integer, initial, missing, {}, {}, true, 0 };
    spec.minimum = minimum;
    spec.maximum = maximum;
    return spec;
}

SettingSpec flag(bool missing, bool initial, const QString &caption)
{
    return { SettingKind::Flag, initial, missing, {}, caption, true, 0 };
}

// Free text that travels inside a packet field.
SettingSpec sentInField(SettingSpec spec)
{
    // Only marks the spec. The characters are removed in setText(), where "A;B" becomes "AB"; the
    // initial value is not filtered and must be free of them.
    spec.fieldText = true;
    return spec;
}

// Settings that start from their initial value at every run.
SettingSpec transient(SettingSpec spec)
{
    spec.stored = false;
    // Replaces whatever the inner helper got as its value for a missing key, which is why many
    // calls pass an empty one there. For edPortaTCP the empty text is overwritten with "2050", so
    // both defaults agree.
    spec.missing = spec.initial;
    return spec;
}

SettingSpec element(const QString &caption = {})
{
    return { SettingKind::Element, {}, {}, {}, caption, false, 0 };
}

} // namespace

namespace SettingsCatalog {

const QStringList &terminalModels()
{
    // A function-local static is built on first use, so this list can be read at any time, even
    // before the lists at the top of the file are ready. The position, 0 to 5, is what
    // cbTipoTeminal holds: a new model belongs at the end, or kept numbers would select a
    // different one.
    static const QStringList models { QStringLiteral("Catraca ZPT"),
        QStringLiteral("Terminal ZPT"), QStringLiteral("Catraca ZPT II"),
        QStringLiteral("Totem ZPT"), QStringLiteral("Terminal Vexa"),
        QStringLiteral("Terminal ZPT II") };
    return models;
}

void declareAll(Settings &settings)
{
#define ZPT_DECLARE(name, ...) settings.declare(Key::name, __VA_ARGS__);
#define ZPT_DECLARE_TRANSIENT(name, ...) settings.declare(Key::name, transient(__VA_ARGS__));
    ZPT_STORED_SETTINGS(ZPT_DECLARE)
    ZPT_TRANSIENT_SETTINGS(ZPT_DECLARE_TRANSIENT)
    ZPT_ELEMENTS(ZPT_DECLARE)
#undef ZPT_DECLARE_TRANSIENT
#undef ZPT_DECLARE
    settings.declareExclusiveGroup({ Key::rbAntiH, Key::rbHorario, Key::rbAmbos });
    settings.declareExclusiveGroup({ Key::rbContAntiH, Key::rbContH, Key::rbContAmbos });
    settings.declareExclusiveGroup({ Key::rbRemoverID, Key::rbRemoverTxt, Key::rbRemoverDir });
    // The frame of the fingerprint rotation is a hidden service function.
    settings.setVisible(Key::gbRotate, false);
}

const QList<SettingKey> &configReadOrder()
{
#define ZPT_KEY(name, ...) Key::name,
    static const QList<SettingKey> order { ZPT_STORED_SETTINGS(ZPT_KEY) };
#undef ZPT_KEY
    return order;
}

const QList<SettingKey> &configNewFileOrder()
{
    static const QList<SettingKey> order = [] {
        QList<SettingKey> keys = configReadOrder();
        auto moveAfter = [&keys](SettingKey key, SettingKey anchor) {
            keys.removeOne(key);
            keys.insert(keys.indexOf(anchor) + 1, key);
        };
        moveAfter(Key::cbTipoFecha, Key::cbSentidoEntrada);
        moveAfter(Key::ckSencPrinc, Key::ckBio);
        moveAfter(Key::ckSencSec, Key::ckSencPrinc);
        moveAfter(Key::ckCofreColetor, Key::ckSencSec);
        keys.removeOne(Key::ckBarras2);
        keys.insert(keys.indexOf(Key::cbBarras2), Key::ckBarras2);
        return keys;
    }();
    return order;
}

} // namespace SettingsCatalog
