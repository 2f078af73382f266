#include "config/DirectCommands.h"

#include "Clock.h"
#include "config/ModelRules.h"
#include "Packets.h"
#include "link/TerminalLink.h"
#include "settings/Settings.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCommands, "zpt.config.commands", QtWarningMsg)

namespace
{

struct Release {
    const char *code;
    const char *line1;
    const char *line2;
};

// By the position chosen in the release direction list. Only the turnstiles know an entry
// and an exit side; every other terminal (and a console with no model chosen yet) takes the
// door letters and the plain greeting.
constexpr Release kTurnstileRelease[] = {
    { "I", "Acesso", "Liberado" },
    { "E", "Entrada", "Liberada" },
    { "S", "Saida", "Liberada" },
};
constexpr Release kDoorRelease[] = {
    { "P", "Acesso", "Liberado" },
    { "S", "Acesso", "Liberado" },
    { "D", "Acesso", "Liberado" },
};

bool isTurnstile(TerminalModel model)
{
    return model == TerminalModel::CatracaZPT || model == TerminalModel::CatracaZPT2;
}

} // namespace

DirectCommands::DirectCommands(Settings &settings, TerminalLink &link, const ModelRules &rules,
    const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_link(link)
    , m_rules(rules)
    , m_clock(clock)
{
}

QString DirectCommands::packet(const QString &code, const QStringList &fields) const
{
    QString text = m_link.terminalPrefix() + u';' + code + u';';
    for (const QString &field : fields)
        text += field + u';';
    return CompletaPacote(text);
}

QString DirectCommands::timeSetting(SettingKey key, int fallback) const
{
    return secondsField(m_settings.text(key), fallback);
}

void DirectCommands::send(const QString &packet)
{
    if (packet.isEmpty())
        return;
    m_link.sendToAddressed(packet);
}

QString DirectCommands::dataEHoraPacket() const
{
    const QString fields = dateTimeFields(m_clock.now());
    if (fields.isEmpty()) {
        qCWarning(lcCommands) << "no valid date and time: the clock was not sent";
        return {};
    }
    // The fields come ready with their separators.
    return CompletaPacote(m_link.terminalPrefix() + QStringLiteral(";01;") + fields);
}

QString DirectCommands::liberarPacket() const
{
    const auto &table = isTurnstile(m_rules.model()) ? kTurnstileRelease : kDoorRelease;
    // The model change always chooses an entry; a list without one releases as the first
    // entry, the one that asks the least of the terminal.
    const int chosen = m_settings.index(Key::cbSentido);
    const Release &release = table[chosen >= 0 && chosen < 3 ? chosen : 0];
    return packet(QStringLiteral("02"),
        { QLatin1String(release.code), timeSetting(Key::edTempoGiro, kReleaseTimeFallback),
            Centraliza(QLatin1String(release.line1)), Centraliza(QLatin1String(release.line2)) });
}

QString DirectCommands::bloquearPacket() const
{
    return packet(QStringLiteral("03"),
        { timeSetting(Key::edTempoGiro, kReleaseTimeFallback), Centraliza(QStringLiteral("Acesso")),
            Centraliza(QStringLiteral("Bloqueado")) });
}

QString DirectCommands::naoCadastradoPacket() const
{
    return packet(QStringLiteral("04"),
        { timeSetting(Key::edTempoGiro, kReleaseTimeFallback), Centraliza(QStringLiteral("Nao")),
            Centraliza(QStringLiteral("Cadastrado")) });
}

QString DirectCommands::gravarMensagemPacket() const
{
    // The packet has one shape: the lines travel even when the standard message is chosen
    // and the terminal does not show them.
    const bool standard = m_settings.flag(Key::ckMsgPadrao);
    return packet(QStringLiteral("05"),
        { standard ? QStringLiteral("01") : QStringLiteral("00"),
            Centraliza(m_settings.text(Key::edLinha1)),
            Centraliza(m_settings.text(Key::edLinha2)) });
}

QString DirectCommands::releAuxiliarPacket() const
{
    return packet(QStringLiteral("06"), { timeSetting(Key::edTempoRele, kRelayTimeFallback) });
}

QString DirectCommands::enviarMensagemPacket() const
{
    return packet(QStringLiteral("17"),
        { timeSetting(Key::edMsgTempo, kMessageTimeFallback),
            Centraliza(m_settings.text(Key::edMsg1)), Centraliza(m_settings.text(Key::edMsg2)) });
}

QString DirectCommands::resetarContadoresPacket(int which) const
{
    if (which < 1 || which > 3) {
        qCWarning(lcCommands) << "no counter" << which << "to reset";
        return {};
    }
    return packet(QStringLiteral("23"), { QString::number(which) });
}

QString DirectCommands::receberValorPacket() const
{
    return packet(QStringLiteral("24"));
}

QString DirectCommands::verificarVersaoPacket() const
{
    return packet(QStringLiteral("29"));
}

void DirectCommands::dataEHora()
{
    send(dataEHoraPacket());
}

void DirectCommands::liberarTerminal()
{
    send(liberarPacket());
}

void DirectCommands::bloquear()
{
    send(bloquearPacket());
}

void DirectCommands::naoCadastrado()
{
    send(naoCadastradoPacket());
}

void DirectCommands::gravarMensagem()
{
    send(gravarMensagemPacket());
}

void DirectCommands::releAuxiliar()
{
    send(releAuxiliarPacket());
}

void DirectCommands::enviarMensagem()
{
    send(enviarMensagemPacket());
}

void DirectCommands::resetarContadores(int which)
{
    send(resetarContadoresPacket(which));
}

void DirectCommands::receberValor()
{
    send(receberValorPacket());
}

void DirectCommands::verificarVersao()
{
    // A terminal that never answers must not leave the version of another one showing.
    m_settings.setText(Key::lblVerFirmware, kUnknownFirmware);
    send(verificarVersaoPacket());
}
