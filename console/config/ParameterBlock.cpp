#include "config/ParameterBlock.h"

#include "Packets.h"
#include "config/ModelRules.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "settings/Settings.h"

#include <algorithm>
#include <vector>

namespace {

const QString kAtencao = QStringLiteral("Atenção");
const QString kTitle = QStringLiteral("Parâmetros");

// Picks both the tail of the packet and its command code, so the two always change together.
bool isSecondGeneration(TerminalModel model)
{
    return model == TerminalModel::CatracaZPT2 || model == TerminalModel::TerminalZPT2;
}

// Used only when reading: it adds the reply entries that start at character 70.
bool hasSearch(TerminalModel model)
{
    return model == TerminalModel::CatracaZPT || model == TerminalModel::TerminalZPT
        || model == TerminalModel::TotemZPT;
}

// The place of a letter is the list index it stands for, in both directions: index 2 is S for a
// turnstile and D for a door. Reordering a string changes what is sent and how replies are read.
constexpr char16_t kTurnstileLetters[] = u"IESC";
constexpr char16_t kDoorLetters[] = u"PSD";

// The views are built from the terminated strings, so their sizes are 4 and 3 without the
// terminator; the range check in mode relies on that.
std::u16string_view modeLetters(ReaderCodeForm form)
{
    return form == ReaderCodeForm::Door ? std::u16string_view(kDoorLetters)
                                        : std::u16string_view(kTurnstileLetters);
}

// Accepts ASCII digits only, whereas QChar::isDigit would also let through the decimal digits of
// other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// An empty text is not a number here, so callers may convert the text without a separate check for
// emptiness.
bool allDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
}

QString invalidIntegerText(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

// A radio group of three choices behind its check box: the release of the arm and the
// passage counter both travel as 0 (off), 1, 2 or 3.
struct DirectionChoice {
    SettingKey box;
    SettingKey choices[3];
};
constexpr DirectionChoice kArmRelease { Key::ckLiberaGiro,
    { Key::rbAntiH, Key::rbHorario, Key::rbAmbos } };
constexpr DirectionChoice kCounter { Key::ckContador,
    { Key::rbContAntiH, Key::rbContH, Key::rbContAmbos } };

// Builds the packet's fields in order; the first field without a code refuses the packet.
class FieldWriter {
public:
    FieldWriter(const Settings &settings, ReaderCodeForm form)
        : m_settings(settings)
        , m_form(form)
    {
    }

    // Must be looked at before fields() is used: a refused field adds nothing, so after a refusal
    // the list is shorter than the layout.
    const std::optional<ParameterBlock::Refusal> &refusal() const { return m_refusal; }
    const QStringList &fields() const { return m_fields; }

    void add(const QString &field) { m_fields << field; }
    void flag(SettingKey key)
    {
        add(m_settings.flag(key) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // "first" for the list's entry 0, "other" for any other entry.
    void firstOr(SettingKey key, const char *first, const char *other)
    {
        add(QLatin1String(m_settings.index(key) == 0 ? first : other));
    }

    // The reader's mode letter in the model's code form; `box` names the reader.
    void mode(SettingKey list, SettingKey box)
    {
        const int chosen = m_settings.index(list);
        const std::u16string_view letters = modeLetters(m_form);
        if (chosen < 0 || chosen >= int(letters.size()))
            return refuse(box);
        add(QString(QChar(letters[std::size_t(chosen)])));
    }

    // The position of the chosen entry.
    void position(SettingKey list, const QString &caption)
    {
        const int chosen = m_settings.index(list);
        if (chosen < 0)
            return refuse(caption);
        add(QString::number(chosen));
    }

    void direction(const DirectionChoice &choice)
    {
        if (!m_settings.flag(choice.box))
            return add(QStringLiteral("0"));
        for (int i = 0; i < 3; ++i) {
            if (m_settings.flag(choice.choices[i]))
                return add(QString::number(i + 1));
        }
        refuse(choice.box);
    }

    void seconds(SettingKey key, int fallback, SecondsReading reading = SecondsReading::Whole)
    {
        add(secondsField(m_settings.text(key), fallback, reading));
    }

    void password()
    {
        const QString typed = m_settings.text(Key::edSenha);
        if (typed.isEmpty())
            return add(ParameterBlock::kInitialPassword);
        if (typed.size() != ParameterBlock::kPasswordLength)
            return fail({ kAtencao, QStringLiteral("A senha deve conter 6 dígitos."),
                MessageIcon::Warning });
        add(typed);
    }

    void searchTime()
    {
        const QString typed = m_settings.text(Key::edTempoRevista);
        if (!allDigits(typed))
            return fail({ QStringLiteral("Erro"), invalidIntegerText(typed), MessageIcon::Error });
        add(twoDigits(std::min(typed.toInt(), 99)));
    }

private:
    void refuse(SettingKey key) { refuse(m_settings.spec(key).caption); }
    void refuse(const QString &caption)
    {
        QString shown = caption.trimmed();
        if (shown.endsWith(u':'))
            shown.chop(1);
        fail({ kAtencao,
            QStringLiteral("Escolha um valor para \"%1\". Os parâmetros não foram enviados.")
                .arg(shown),
            MessageIcon::Warning });
    }
    void fail(const ParameterBlock::Refusal &refusal)
    {
        if (!m_refusal)
            m_refusal = refusal;
    }

    const Settings &m_settings;
    ReaderCodeForm m_form;
    QStringList m_fields;
    std::optional<ParameterBlock::Refusal> m_refusal;
};

// How a position of the reply becomes the value of a setting.
enum class Reading {
    Flag, // "1" checks, anything else clears
    Mode, // a mode letter of the model's code form; an unknown letter chooses no entry
    Copy, // the characters as text
    Position, // a digit: the list position
    FirstIf, // the list's entry 0 when the character is `match`, else entry 1
    Pattern, // a digit: 0 is "3 de 9" (entry 1), any other "2 de 5" (entry 0)
    Direction, // a digit: 0 clears the box, 1 to 3 check it with that choice (other digits: 3)
    Number, // digits: the integer
};

struct ReplyField {
    int position; // 1 = first character
    int width;
    Reading reading;
    SettingKey setting;
    // Read only for FirstIf.
    char16_t match = 0;
    // Must be set for each Direction entry, since apply follows the pointer without a test; other
    // readings leave it null.
    const DirectionChoice *choice = nullptr;
};

// Every model's reply begins with these, in the order they are applied.
const ReplyField kCommonFields[] = {
    { 1, 1, Reading::Flag, Key::ckTeclado },
    { 5, 1, Reading::Flag, Key::ckBarras },
    { 9, 1, Reading::Flag, Key::ckProx },
    { 13, 1, Reading::Flag, Key::ckBio },
    { 3, 1, Reading::Mode, Key::cbTeclado },
    { 7, 1, Reading::Mode, Key::cbBarras },
    { 11, 1, Reading::Mode, Key::cbProx },
    { 15, 1, Reading::Mode, Key::cbBio },
    { 17, 1, Reading::FirstIf, Key::cbSentidoEntrada, u'D' },
    { 19, 1, Reading::Pattern, Key::cbPadrao },
    { 21, 2, Reading::Copy, Key::EdDigitos },
    { 24, 6, Reading::Copy, Key::edSenha },
    { 31, 1, Reading::Position, Key::cbEstado },
    { 33, 2, Reading::Copy, Key::edTempoAcesso },
    { 36, 1, Reading::Position, Key::cbMemCheia },
    { 38, 1, Reading::Flag, Key::ckSencPrinc },
    { 40, 1, Reading::Flag, Key::ckSencSec },
    { 42, 1, Reading::FirstIf, Key::cbTipoFecha, u'E' },
    { 44, 2, Reading::Copy, Key::edtTempoFecha },
    { 47, 1, Reading::Flag, Key::ckCofreColetor },
    { 49, 1, Reading::FirstIf, Key::cbIdentifica, u'0' },
    { 51, 1, Reading::Flag, Key::ckCofreBurro },
    { 53, 2, Reading::Copy, Key::edTimeOut },
    { 56, 1, Reading::Direction, kArmRelease.box, 0, &kArmRelease },
    { 58, 1, Reading::Flag, Key::ckProx2 },
    { 60, 1, Reading::Mode, Key::cbProx2 },
    { 62, 1, Reading::Flag, Key::ckSensorCofre },
    { 64, 1, Reading::Direction, kCounter.box, 0, &kCounter },
    { 66, 1, Reading::Flag, Key::ckBarras2 },
    { 68, 1, Reading::Mode, Key::cbBarras2 },
};

// The characters of a reply with only the common fields.
constexpr int kCommonReplyLength = 68;

// Then, on the models with a search frame.
const ReplyField kSearchFields[] = {
    { 70, 2, Reading::Number, Key::edRevGrau },
    { 73, 1, Reading::Position, Key::cbRevTipo },
    { 75, 2, Reading::Copy, Key::edTempoRevista },
    { 78, 1, Reading::Flag, Key::ckBioTerminal },
};

// Or, on the second-generation turnstile.
const ReplyField kSecondGenerationFields[] = {
    { 70, 1, Reading::Flag, Key::ckBio2ZPT2 },
    { 72, 1, Reading::Mode, Key::cbBio2ZPT2 },
    { 74, 1, Reading::Position, Key::cbOpZPT2 },
    { 76, 1, Reading::Position, Key::cbPictoEsqZPT2 },
    { 78, 1, Reading::Position, Key::cbPictoDirZPT2 },
    { 84, 1, Reading::Flag, Key::ckConsListaZPT2 },
    { 86, 1, Reading::Flag, Key::ckConsHorarioZPT2 },
    { 88, 1, Reading::Flag, Key::ckConsSinaleiroZPT2 },
};

// Lists the readings whose text must be checked first. toInt gives 0 for a text that is no number,
// so without the check a stray character would quietly choose entry 0.
bool needsDigits(Reading reading)
{
    return reading == Reading::Position || reading == Reading::Pattern
        || reading == Reading::Direction || reading == Reading::Number;
}

void apply(Settings &settings, const ReplyField &field, const QString &text, ReaderCodeForm form)
{
    const SettingKey key = field.setting;
    switch (field.reading) {
    case Reading::Flag:
        settings.setFlag(key, text == u"1");
        break;
    case Reading::Mode: {
        const std::u16string_view letters = modeLetters(form);
        const auto at = letters.find(text.at(0).unicode());
        settings.setIndex(key, at == std::u16string_view::npos ? -1 : int(at));
        break;
    }
    case Reading::Copy:
        settings.setText(key, text);
        break;
    case Reading::Position:
        settings.setIndex(key, text.toInt());
        break;
    case Reading::Number:
        settings.setInteger(key, text.toInt());
        break;
    case Reading::FirstIf:
        settings.setIndex(key, text.at(0) == QChar(field.match) ? 0 : 1);
        break;
    case Reading::Pattern:
        settings.setIndex(key, text == u"0" ? 1 : 0);
        break;
    case Reading::Direction: {
        const int digit = text.toInt();
        settings.setFlag(key, digit != 0);
        const int choice = digit == 0 ? 0 : std::clamp(digit, 1, 3) - 1;
        settings.setFlag(field.choice->choices[choice], true);
        break;
    }
    }
}

} // namespace

ParameterBlock::ParameterBlock(Settings &settings, TerminalLink &link, const ModelRules &rules,
    Operator &op, TrafficLog &log, const Clock &clock)
    : m_settings(settings)
    , m_link(link)
    , m_rules(rules)
    , m_operator(op)
    , m_log(log)
    , m_replyWait(clock.createTimer())
{
    m_replyWait->onTimeout([this] { replyLapsed(); });
}

ParameterBlock::Packet ParameterBlock::parametrosPacket() const
{
    const TerminalModel model = m_rules.model();
    FieldWriter out(m_settings, readerCodeFormFor(model));
    out.flag(Key::ckTeclado);
    out.mode(Key::cbTeclado, Key::ckTeclado);
    out.flag(Key::ckBarras);
    out.mode(Key::cbBarras, Key::ckBarras);
    out.flag(Key::ckProx);
    out.mode(Key::cbProx, Key::ckProx);
    out.flag(Key::ckBio);
    out.mode(Key::cbBio, Key::ckBio);
    out.firstOr(Key::cbSentidoEntrada, "D", "E");
    out.firstOr(Key::cbPadrao, "1", "0");
    out.seconds(Key::EdDigitos, kDigitsFallback);
    out.password();
    out.position(Key::cbEstado, m_settings.spec(Key::cbEstado).caption);
    out.seconds(Key::edTempoAcesso, kTurnTimeFallback, SecondsReading::Rounded);
    out.position(Key::cbMemCheia, QStringLiteral("Memória Cheia"));
    out.flag(Key::ckSencPrinc);
    out.flag(Key::ckSencSec);
    out.firstOr(Key::cbTipoFecha, "E", "M");
    out.seconds(Key::edtTempoFecha, kDoorWarningFallback, SecondsReading::Rounded);
    out.flag(Key::ckCofreColetor);
    out.firstOr(Key::cbIdentifica, "0", "1");
    out.flag(Key::ckCofreBurro);
    out.seconds(Key::edTimeOut, kSoftwareWaitFallback);
    out.direction(kArmRelease);
    out.flag(Key::ckProx2);
    out.mode(Key::cbProx2, Key::ckProx2);
    out.flag(Key::ckSensorCofre);
    out.direction(kCounter);
    out.flag(Key::ckBarras2);
    out.mode(Key::cbBarras2, Key::ckBarras2);
    if (isSecondGeneration(model)) {
        out.flag(Key::ckBio2ZPT2);
        out.mode(Key::cbBio2ZPT2, Key::ckBio2ZPT2);
        const int operation = m_settings.index(Key::cbOpZPT2);
        out.add(operation == 0 || operation == 1 ? QString::number(operation) : QStringLiteral("2"));
        out.add(QStringLiteral("0")); // two fields the terminal keeps for later use
        out.add(QStringLiteral("0"));
        out.firstOr(Key::cbPictoDirZPT2, "0", "1");
        out.firstOr(Key::cbPictoEsqZPT2, "0", "1");
        out.flag(Key::ckConsListaZPT2);
        out.flag(Key::ckConsHorarioZPT2);
        out.flag(Key::ckConsSinaleiroZPT2);
    } else {
        out.add(twoDigits(m_settings.integer(Key::edRevGrau)));
        out.firstOr(Key::cbRevTipo, "0", "1");
        out.searchTime();
    }
    if (out.refusal())
        return { {}, out.refusal() };
    const QString code = isSecondGeneration(model) ? QStringLiteral("47") : QStringLiteral("07");
    return { CompletaPacote(m_link.terminalPrefix() + u';' + code + u';'
                 + out.fields().join(u';') + u';'),
        std::nullopt };
}

QString ParameterBlock::receberParametrosPacket() const
{
    return CompletaPacote(m_link.terminalPrefix() + QStringLiteral(";28;"));
}

std::optional<QString> ParameterBlock::sendToAddressed(const QString &packet)
{
    const std::optional<int> channel = m_link.operatorChannel();
    if (!channel || !m_link.EscrevePorta(packet, *channel))
        return std::nullopt;
    return m_link.whereIs(*channel);
}

void ParameterBlock::enviarParametros()
{
    const Packet packet = parametrosPacket();
    if (packet.refusal) {
        m_operator.inform(packet.refusal->title, packet.refusal->text, packet.refusal->icon);
        return;
    }
    // The terminal does not answer this packet: the message says only that it went.
    if (const std::optional<QString> where = sendToAddressed(packet.text))
        m_operator.notify(kTitle, QStringLiteral("Parâmetros enviados ao terminal %1.").arg(*where));
}

void ParameterBlock::receberParametros()
{
    const std::optional<QString> where = sendToAddressed(receberParametrosPacket());
    if (!where)
        return;
    m_askedOf = *where;
    m_replyWait->start(kReplyWaitMs);
}

void ParameterBlock::replyLapsed()
{
    m_log.appendSent(QStringLiteral("Erro: o terminal %1 não respondeu ao pedido de parâmetros").arg(m_askedOf));
    m_operator.notify(kTitle,
        QStringLiteral("O terminal %1 não respondeu ao pedido de parâmetros em %2 s.")
            .arg(m_askedOf)
            .arg(kReplyWaitMs / 1000),
        MessageIcon::Warning);
}

void ParameterBlock::RecebeParametros(const QStringList &fields)
{
    // The reply is laid out by position: its separators are characters like any other.
    const std::optional<QString> error = decode(fields.isEmpty() ? QString() : fields.join(u';') + u';');
    // A reply nobody asked for fills the controls just the same, without a word.
    if (!m_replyWait->isActive())
        return;
    m_replyWait->stop();
    if (error) {
        m_operator.notify(kTitle,
            QStringLiteral("Os parâmetros recebidos do terminal %1 não puderam ser lidos até o "
                           "fim: %2.\nO que foi lido antes ficou na tela.")
                .arg(m_askedOf, *error),
            MessageIcon::Warning);
        return;
    }
    m_operator.notify(kTitle, QStringLiteral("Parâmetros recebidos do terminal %1.").arg(m_askedOf));
}

std::optional<QString> ParameterBlock::decode(const QString &reply)
{
    const TerminalModel model = m_rules.model();
    const ReaderCodeForm form = readerCodeFormFor(model);
    std::vector<ReplyField> layout(std::begin(kCommonFields), std::end(kCommonFields));
    if (hasSearch(model))
        layout.insert(layout.end(), std::begin(kSearchFields), std::end(kSearchFields));
    // A Terminal ZPT II that gives back its whole block gets it read whole: its 47 packet
    // carries these fields, and a block read and sent back must be the block it holds.
    else if (model == TerminalModel::CatracaZPT2
        || (model == TerminalModel::TerminalZPT2 && reply.size() > kCommonReplyLength))
        layout.insert(layout.end(), std::begin(kSecondGenerationFields),
            std::end(kSecondGenerationFields));
    int needed = 0;
    for (const ReplyField &field : layout)
        needed = std::max(needed, field.position + field.width - 1);

    for (const ReplyField &field : layout) {
        std::optional<QString> error;
        const QString text = reply.mid(field.position - 1, field.width);
        if (field.position + field.width - 1 > reply.size()) {
            error = QStringLiteral("parâmetros recebidos incompletos (%1 caracteres, esperados %2)")
                        .arg(reply.size())
                        .arg(needed);
        } else if (needsDigits(field.reading) && !allDigits(text)) {
            error = invalidIntegerText(text);
        }
        if (error) {
            m_log.appendSent(QStringLiteral("Erro: ") + *error);
            return error;
        }
        apply(m_settings, field, text, form);
    }
    return std::nullopt;
}
