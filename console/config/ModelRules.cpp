/*
 * Keeps the terminal options consistent with the chosen model and with one another. The
 * constructor registers callbacks on Settings; from then on a changed box enables or disables the
 * options that depend on it and clears the boxes it cannot be combined with, which may set off the
 * callbacks of those boxes in turn. modelChanged() applies a newly chosen model: visibility,
 * bar-code boxes, reader code form and mode lists. The flags themselves live in Settings, so each
 * rule reads them afresh.
 */
#include "config/ModelRules.h"

#include "settings/Settings.h"

#include <array>

namespace {

// Shown (S) or hidden (H) per model, in the columns none, then list positions 0 to 5.
struct VisibilityRow {
    // Needs one letter for each of the seven columns: applyVisibility() indexes it without a
    // bounds check.
    const char *pattern;
    std::initializer_list<const char *> elements;
};

const VisibilityRow kVisibility[] = {
    { "HHSHSSS", { "gbStatusPorta" } },
    { "HSHSHHH", { "gbContadorDisplay", "gbContador", "gbResetarContadores" } },
    { "HHSHSSS", { "gbFechadura" } },
    { "HSHSHHH", { "gbLiberacaoBraco" } },
    { "HHSHSHS", { "ckTotem" } },
    { "HHHSHHS", { "gbZPT2" } },
    { "HHHSHHS", { "tsListaOffline", "tsHorarios", "tsSinaleiros" } },
    { "HHHHHHH", { "tsSAT" } },
    { "HSSHSSH", { "gbColetaZPT" } },
    { "HHHSHHS", { "gbColetaZPT2" } },
    { "HSSHSHH", { "gbRevista" } },
    { "HHHHSHH", { "gbExpedirTicket" } },
    { "HSHSHHH", { "lbSentidoEntrada", "cbSentidoEntrada" } },
    { "HSSSSHS", { "ckBarras", "ckBarras2" } },
    { "SSSSSHS", { "cbBarras", "cbBarras2" } },
    { "HSSSSHS", { "lbDigitos", "EdDigitos", "lbPadrao", "cbPadrao" } },
};

// The lists that rebuildModeLists() refills and sets back to their first entry.
const QStringList kModeLists { QStringLiteral("cbSentido"), QStringLiteral("cbTeclado"),
    QStringLiteral("cbBarras"), QStringLiteral("cbProx"), QStringLiteral("cbBio"),
    QStringLiteral("cbProx2"), QStringLiteral("cbBarras2"), QStringLiteral("cbBio2ZPT2") };

// Shared by both bar-code readers, so these stay enabled while either box is checked.
const QStringList kBarcodeFormat { QStringLiteral("lbDigitos"), QStringLiteral("EdDigitos"),
    QStringLiteral("lbPadrao"), QStringLiteral("cbPadrao") };

// Each reader's enable box and the mode list it unlocks.
const std::array<std::pair<const char *, const char *>, 7> kReaderLists { {
    { "ckTeclado", "cbTeclado" },
    { "ckBarras", "cbBarras" },
    { "ckBarras2", "cbBarras2" },
    { "ckProx", "cbProx" },
    { "ckProx2", "cbProx2" },
    { "ckBio", "cbBio" },
    { "ckBio2ZPT2", "cbBio2ZPT2" },
} };

// Options usable only while their box is checked (or, for the minute-change lines, only while
// it is not): they follow the box from the start, not only from its first change.
struct Followers {
    const char *box;
    std::initializer_list<const char *> followers;
    bool enabledWhenChecked;
};

const Followers kFollowers[] = {
    { "ckLiberaGiro", { "rbAntiH", "rbHorario", "rbAmbos" }, true },
    { "ckContador", { "rbContAntiH", "rbContH", "rbContAmbos" }, true },
    { "ckMsgPadrao", { "edLinha1", "edLinha2" }, false },
};

const QString kCkBarras = QStringLiteral("ckBarras");
const QString kCkBarras2 = QStringLiteral("ckBarras2");
const QString kCkProx = QStringLiteral("ckProx");
const QString kCkProx2 = QStringLiteral("ckProx2");
const QString kCkBio = QStringLiteral("ckBio");
const QString kCkBio2 = QStringLiteral("ckBio2ZPT2");
const QString kCkCofreColetor = QStringLiteral("ckCofreColetor");
const QString kCkCofreBurro = QStringLiteral("ckCofreBurro");
const QString kCkTotem = QStringLiteral("ckTotem");
const QString kCkSensorCofre = QStringLiteral("ckSensorCofre");

} // namespace

// The callbacks registered here hold a pointer to this object, so it must stay alive and in place
// as long as they can run.
ModelRules::ModelRules(Settings &settings) : m_settings(settings)
{
    attachInterlocks();
    // The bar-code format starts consistent with its boxes too.
    enableBarcodeFormat();
}

// Worked out from the list at every call, so callbacks follow a new choice at once, whereas
// m_codeForm changes only in modelChanged().
TerminalModel ModelRules::model() const
{
    return terminalModelAt(m_settings.index(QStringLiteral("cbTipoTeminal")));
}

// Also true with no model chosen. On CatracaZPT2 the handlers may still change enabled states, but
// they leave competing boxes checked.
bool ModelRules::exclusionsApply() const
{
    return model() != TerminalModel::CatracaZPT2;
}

// The reactions are not skipped, so the rules of the cleared box can run as well.
void ModelRules::clear(const QString &box)
{
    m_settings.setFlag(box, false);
}

void ModelRules::enableFromBox(const QString &target, const QString &box)
{
    m_settings.setEnabled(target, m_settings.flag(box));
}

void ModelRules::enableBarcodeFormat()
{
    const bool any = m_settings.flag(kCkBarras) || m_settings.flag(kCkBarras2);
    for (const QString &name : kBarcodeFormat)
        m_settings.setEnabled(name, any);
}

// Mutual exclusions do not chase each other in circles: a handler clears a competing box only
// while its own box is checked, so the handler of the box just cleared finds its flag false. The
// unchecked branches clear only ckTotem and ckSensorCofre, which have no callback here. Keep this
// when adding a rule.
void ModelRules::attachInterlocks()
{
    for (const auto &[box, list] : kReaderLists) {
        const QString boxName = QLatin1String(box);
        const QString listName = QLatin1String(list);
        m_settings.onChange(boxName, [this, boxName, listName] {
            enableFromBox(listName, boxName);
        });
    }
    m_settings.onChange(kCkBarras, [this] { enableBarcodeFormat(); });
    m_settings.onChange(kCkBarras2, [this] { enableBarcodeFormat(); });
    m_settings.onChange(kCkBarras, [this] { barrasChecked(); });
    m_settings.onChange(kCkProx, [this] { proxChecked(); });
    m_settings.onChange(kCkBarras2, [this] { barras2Checked(); });
    m_settings.onChange(kCkProx2, [this] { prox2Changed(); });
    m_settings.onChange(kCkCofreBurro, [this] { cofreBurroChecked(); });
    m_settings.onChange(kCkCofreColetor, [this] { cofreColetorChanged(); });

    // Either box is enough, so unchecking one leaves the identification choice enabled while the
    // other is still checked.
    auto identification = [this] {
        const bool any = m_settings.flag(kCkBio) || m_settings.flag(kCkBio2);
        m_settings.setEnabled(QStringLiteral("lbIdentifica"), any);
        m_settings.setEnabled(QStringLiteral("cbIdentifica"), any);
    };
    m_settings.onChange(kCkBio, identification);
    m_settings.onChange(kCkBio2, identification);

    for (const Followers &rule : kFollowers) {
        const QString box = QLatin1String(rule.box);
        // For ckMsgPadrao, enabledWhenChecked is false: an unchecked box gives false == false and
        // enables both lines, a checked one gives true == false and disables them. The copied rule
        // still refers to the name arrays behind kFollowers, which last as long as the program.
        auto follow = [this, box, rule] {
            const bool enabled = m_settings.flag(box) == rule.enabledWhenChecked;
            for (const char *follower : rule.followers)
                m_settings.setEnabled(QLatin1String(follower), enabled);
        };
        m_settings.onChange(box, follow);
        follow();
    }
}

// Clearing can cascade: with ckProx2 checked, checking ckBarras clears it, and prox2Changed() then
// disables and clears ckTotem.
void ModelRules::barrasChecked()
{
    if (m_settings.flag(kCkBarras) && exclusionsApply()) {
        clear(kCkCofreColetor);
        clear(kCkProx2);
    }
}

// Together with barras2Checked() this makes the last choice win: checking ckProx clears ckBarras2,
// and checking ckBarras2 clears ckProx.
void ModelRules::proxChecked()
{
    if (m_settings.flag(kCkProx) && exclusionsApply())
        clear(kCkBarras2);
}

void ModelRules::barras2Checked()
{
    if (m_settings.flag(kCkBarras2) && exclusionsApply())
        clear(kCkProx);
}

// Handles both directions because ckTotem depends on ckProx2. Its enabled state follows on every
// model, but on CatracaZPT2 the method returns before any box is cleared.
void ModelRules::prox2Changed()
{
    const bool checked = m_settings.flag(kCkProx2);
    m_settings.setEnabled(kCkTotem, checked);
    if (!exclusionsApply())
        return;
    if (checked) {
        clear(kCkCofreColetor);
        clear(kCkBarras);
        clear(kCkCofreBurro);
    } else {
        clear(kCkTotem);
    }
}

// ckBarras is left alone, so it can stay checked beside ckCofreBurro, though not beside
// ckCofreColetor.
void ModelRules::cofreBurroChecked()
{
    if (m_settings.flag(kCkCofreBurro) && exclusionsApply()) {
        clear(kCkCofreColetor);
        clear(kCkProx2);
    }
}

void ModelRules::cofreColetorChanged()
{
    // Unchecking only withdraws ckSensorCofre; the boxes cleared when ckCofreColetor was checked
    // are not restored.
    if (!m_settings.flag(kCkCofreColetor)) {
        m_settings.setEnabled(kCkSensorCofre, false);
        clear(kCkSensorCofre);
        return;
    }
    if (exclusionsApply()) {
        // The collector urn takes the place of bar code 1: its box is cleared quietly, so
        // its own rules (which would re-enable the bar-code format) do not run.
        m_settings.setFlag(kCkBarras, false, Settings::Reactions::Skip);
        // With the reactions of ckBarras skipped, its callback does not disable this list, so it
        // is done here.
        m_settings.setEnabled(QStringLiteral("cbBarras"), false);
        clear(kCkProx2);
        m_settings.setEnabled(QStringLiteral("cbProx2"), false);
        m_settings.setEnabled(kCkTotem, false);
        clear(kCkTotem);
        clear(kCkCofreBurro);
        for (const QString &name : kBarcodeFormat)
            m_settings.setEnabled(name, false);
    }
    // Reached on every model: the exclusions decide only whether the competing boxes give way.
    m_settings.setEnabled(kCkSensorCofre, true);
}

// Recomputes enabled states from the flags as they stand and, unlike the change handlers, clears
// no box.
void ModelRules::applyReaderInterlocks()
{
    for (const auto &[box, list] : kReaderLists)
        enableFromBox(QLatin1String(list), QLatin1String(box));
    m_settings.setEnabled(QStringLiteral("lbIdentifica"), m_settings.flag(kCkBio));
    m_settings.setEnabled(QStringLiteral("cbIdentifica"), m_settings.flag(kCkBio));
    m_settings.setEnabled(kCkTotem, m_settings.flag(kCkProx2));
}

// Expects cbTipoTeminal to hold the new choice already, since model() reads it from there. The
// bar-code boxes are cleared with their reactions, so the options tied to them can follow.
void ModelRules::modelChanged()
{
    const TerminalModel current = model();
    applyVisibility(current);
    clear(kCkBarras);
    clear(kCkBarras2);
    m_codeForm = readerCodeFormFor(current);
    rebuildModeLists(current);
}

void ModelRules::applyVisibility(TerminalModel model)
{
    // The + 1 leaves column 0 for no model. The model at list position 2 reads column 3, where
    // "HSHSHHH" has S, so the counter groups are shown.
    const int column = static_cast<int>(model) + 1;
    for (const VisibilityRow &row : kVisibility) {
        const bool shown = row.pattern[column] == 'S';
        for (const char *name : row.elements)
            m_settings.setVisible(QLatin1String(name), shown);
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
        // Only the two bar-code lists get this fourth entry; for the door models barcodeExtra
        // stays empty.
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
    for (const QString &list : kModeLists) {
        const bool barcode
            = list == QLatin1String("cbBarras") || list == QLatin1String("cbBarras2");
        m_settings.setEntries(list, barcode ? readerEntries + barcodeExtra : readerEntries);
        // An old position would change its meaning with the new entries: 1 is "E - Entrada" on a
        // turnstile but "S - Secundária" on a door terminal. So every list starts again at its
        // first entry.
        m_settings.setIndex(list, 0);
    }
}
