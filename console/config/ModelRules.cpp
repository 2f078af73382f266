#include "config/ModelRules.h"

#include "settings/Settings.h"

#include <array>

namespace {

// Shown (S) or hidden (H) per model, in the columns none, then list positions 0 to 5.
struct VisibilityRow {
    const char *pattern;
    std::initializer_list<SettingKey> elements;
};

const VisibilityRow kVisibility[] = {
    { "HHSHSSS", { Key::gbStatusPorta } },
    { "HSHSHHH", { Key::gbContadorDisplay, Key::gbContador, Key::gbResetarContadores } },
    { "HHSHSSS", { Key::gbFechadura } },
    { "HSHSHHH", { Key::gbLiberacaoBraco } },
    { "HHSHSHS", { Key::ckTotem } },
    { "HHHSHHS", { Key::gbZPT2 } },
    { "HHHSHHS", { Key::tsListaOffline, Key::tsHorarios, Key::tsSinaleiros } },
    { "HHHHHHH", { Key::tsSAT } },
    { "HSSHSSH", { Key::gbColetaZPT } },
    { "HHHSHHS", { Key::gbColetaZPT2 } },
    { "HSSHSHH", { Key::gbRevista } },
    { "HHHHSHH", { Key::gbExpedirTicket } },
    { "HSHSHHH", { Key::lbSentidoEntrada, Key::cbSentidoEntrada } },
    { "HSSSSHS", { Key::ckBarras, Key::ckBarras2 } },
    { "SSSSSHS", { Key::cbBarras, Key::cbBarras2 } },
    { "HSSSSHS", { Key::lbDigitos, Key::EdDigitos, Key::lbPadrao, Key::cbPadrao } },
};

constexpr SettingKey kModeLists[] { Key::cbSentido, Key::cbTeclado, Key::cbBarras, Key::cbProx,
    Key::cbBio, Key::cbProx2, Key::cbBarras2, Key::cbBio2ZPT2 };

constexpr SettingKey kBarcodeFormat[] { Key::lbDigitos, Key::EdDigitos, Key::lbPadrao,
    Key::cbPadrao };

// Each reader's enable box and the mode list it unlocks.
constexpr std::array<std::pair<SettingKey, SettingKey>, 7> kReaderLists { {
    { Key::ckTeclado, Key::cbTeclado },
    { Key::ckBarras, Key::cbBarras },
    { Key::ckBarras2, Key::cbBarras2 },
    { Key::ckProx, Key::cbProx },
    { Key::ckProx2, Key::cbProx2 },
    { Key::ckBio, Key::cbBio },
    { Key::ckBio2ZPT2, Key::cbBio2ZPT2 },
} };

// Options usable only while their box is checked (or, for the minute-change lines, only while
// it is not): they follow the box from the start, not only from its first change.
struct Followers {
    SettingKey box;
    std::initializer_list<SettingKey> followers;
    bool enabledWhenChecked;
};

const Followers kFollowers[] = {
    { Key::ckLiberaGiro, { Key::rbAntiH, Key::rbHorario, Key::rbAmbos }, true },
    { Key::ckContador, { Key::rbContAntiH, Key::rbContH, Key::rbContAmbos }, true },
    { Key::ckMsgPadrao, { Key::edLinha1, Key::edLinha2 }, false },
};

} // namespace

// The callbacks registered here hold a pointer to this object, so it must stay alive and in place
// as long as they can run.
ModelRules::ModelRules(Settings &settings) : m_settings(settings)
{
    attachInterlocks();
    // The bar-code format starts consistent with its boxes too.
    enableBarcodeFormat();
}

TerminalModel ModelRules::model() const
{
    return terminalModelAt(m_settings.index(Key::cbTipoTeminal));
}

// Also true with no model chosen. On CatracaZPT2 the handlers may still change enabled states, but
// they leave competing boxes checked.
bool ModelRules::exclusionsApply() const
{
    return model() != TerminalModel::CatracaZPT2;
}

void ModelRules::clear(SettingKey box)
{
    m_settings.setFlag(box, false);
}

void ModelRules::enableFromBox(SettingKey target, SettingKey box)
{
    m_settings.setEnabled(target, m_settings.flag(box));
}

void ModelRules::enableBarcodeFormat()
{
    const bool any = m_settings.flag(Key::ckBarras) || m_settings.flag(Key::ckBarras2);
    for (const SettingKey key : kBarcodeFormat)
        m_settings.setEnabled(key, any);
}

void ModelRules::attachInterlocks()
{
    // The pair is taken apart by hand: clang 14 cannot capture a structured binding.
    for (const auto &reader : kReaderLists) {
        const SettingKey box = reader.first;
        const SettingKey list = reader.second;
        m_settings.onChange(box, [this, box, list] { enableFromBox(list, box); });
    }
    m_settings.onChange(Key::ckBarras, [this] { enableBarcodeFormat(); });
    m_settings.onChange(Key::ckBarras2, [this] { enableBarcodeFormat(); });
    m_settings.onChange(Key::ckBarras, [this] { barrasChecked(); });
    m_settings.onChange(Key::ckProx, [this] { proxChecked(); });
    m_settings.onChange(Key::ckBarras2, [this] { barras2Checked(); });
    m_settings.onChange(Key::ckProx2, [this] { prox2Changed(); });
    m_settings.onChange(Key::ckCofreBurro, [this] { cofreBurroChecked(); });
    m_settings.onChange(Key::ckCofreColetor, [this] { cofreColetorChanged(); });

    auto identification = [this] {
        const bool any = m_settings.flag(Key::ckBio) || m_settings.flag(Key::ckBio2ZPT2);
        m_settings.setEnabled(Key::lbIdentifica, any);
        m_settings.setEnabled(Key::cbIdentifica, any);
    };
    m_settings.onChange(Key::ckBio, identification);
    m_settings.onChange(Key::ckBio2ZPT2, identification);

    for (const Followers &rule : kFollowers) {
        auto follow = [this, rule] {
            const bool enabled = m_settings.flag(rule.box) == rule.enabledWhenChecked;
            for (const SettingKey follower : rule.followers)
                m_settings.setEnabled(follower, enabled);
        };
        m_settings.onChange(rule.box, follow);
        follow();
    }
}

void ModelRules::barrasChecked()
{
    if (m_settings.flag(Key::ckBarras) && exclusionsApply()) {
        clear(Key::ckCofreColetor);
        clear(Key::ckProx2);
    }
}

void ModelRules::proxChecked()
{
    if (m_settings.flag(Key::ckProx) && exclusionsApply())
        clear(Key::ckBarras2);
}

void ModelRules::barras2Checked()
{
    if (m_settings.flag(Key::ckBarras2) && exclusionsApply())
        clear(Key::ckProx);
}

void ModelRules::prox2Changed()
{
    const bool checked = m_settings.flag(Key::ckProx2);
    m_settings.setEnabled(Key::ckTotem, checked);
    if (!exclusionsApply())
        return;
    if (checked) {
        clear(Key::ckCofreColetor);
        clear(Key::ckBarras);
        clear(Key::ckCofreBurro);
    } else {
        clear(Key::ckTotem);
    }
}

void ModelRules::cofreBurroChecked()
{
    if (m_settings.flag(Key::ckCofreBurro) && exclusionsApply()) {
        clear(Key::ckCofreColetor);
        clear(Key::ckProx2);
    }
}

void ModelRules::cofreColetorChanged()
{
    if (!m_settings.flag(Key::ckCofreColetor)) {
        m_settings.setEnabled(Key::ckSensorCofre, false);
        clear(Key::ckSensorCofre);
        return;
    }
    if (exclusionsApply()) {
        // The collector urn takes the place of bar code 1: its box is cleared quietly, so
        // its own rules (which would re-enable the bar-code format) do not run.
        m_settings.setFlag(Key::ckBarras, false, Settings::Reactions::Skip);
        m_settings.setEnabled(Key::cbBarras, false);
        clear(Key::ckProx2);
        m_settings.setEnabled(Key::cbProx2, false);
        m_settings.setEnabled(Key::ckTotem, false);
        clear(Key::ckTotem);
        clear(Key::ckCofreBurro);
        for (const SettingKey key : kBarcodeFormat)
            m_settings.setEnabled(key, false);
    }
    m_settings.setEnabled(Key::ckSensorCofre, true);
}

void ModelRules::applyReaderInterlocks()
{
    for (const auto &[box, list] : kReaderLists)
        enableFromBox(list, box);
    m_settings.setEnabled(Key::lbIdentifica, m_settings.flag(Key::ckBio));
    m_settings.setEnabled(Key::cbIdentifica, m_settings.flag(Key::ckBio));
    m_settings.setEnabled(Key::ckTotem, m_settings.flag(Key::ckProx2));
}

void ModelRules::modelChanged()
{
    const TerminalModel current = model();
    applyVisibility(current);
    clear(Key::ckBarras);
    clear(Key::ckBarras2);
    m_codeForm = readerCodeFormFor(current);
    rebuildModeLists(current);
}

void ModelRules::applyVisibility(TerminalModel model)
{
    const int column = static_cast<int>(model) + 1;
    for (const VisibilityRow &row : kVisibility) {
        const bool shown = row.pattern[column] == 'S';
        for (const SettingKey key : row.elements)
            m_settings.setVisible(key, shown);
    }
}

void ModelRules::rebuildModeLists(TerminalModel model)
{
    QStringList readerEntries;
    QStringList barcodeExtra;
    switch (model) {
    case TerminalModel::CatracaZPT:
    case TerminalModel::CatracaZPT2:
        readerEntries = { QStringLiteral("I - Irrelevante"), QStringLiteral("E - Entrada"),
            QStringLiteral("S - Saída") };
        barcodeExtra = { QStringLiteral("C - Controlado") };
        break;
    case TerminalModel::TerminalZPT:
    case TerminalModel::TotemZPT:
    case TerminalModel::TerminalZPT2:
        readerEntries = { QStringLiteral("P - Principal"), QStringLiteral("S - Secundária"),
            QStringLiteral("D - Todas") };
        break;
    case TerminalModel::None:
    case TerminalModel::TerminalVexa:
        return; // the lists keep their entries and choices
    }
    for (const SettingKey list : kModeLists) {
        const bool barcode = list == Key::cbBarras || list == Key::cbBarras2;
        m_settings.setEntries(list, barcode ? readerEntries + barcodeExtra : readerEntries);
        m_settings.setIndex(list, 0);
    }
}
