#pragma once

#include "settings/SettingKey.h"

#include <QObject>
#include <QString>

class Clock;
class ModelRules;
class Settings;
class TerminalLink;

// The buttons that make the addressed terminal act at once: set its clock, release or block
// the passage, show a message, pulse the relay, store the minute-change message, reset or
// read the counters, ask for the firmware version. Each sends one packet built from the
// settings at the moment of the click; nothing is queued or confirmed. The two answers (24
// and 29) come back through the dispatcher.
//
// The packet builders are pure (settings, clock, model and prefix) and return the whole
// packet, carriage return included, exactly as its button sends it.
class DirectCommands : public QObject
{
    Q_OBJECT

public:
    // Fallbacks for a time field that holds no number.
    static constexpr int kReleaseTimeFallback = 5;
    static constexpr int kRelayTimeFallback = 5;
    static constexpr int kMessageTimeFallback = 3;
    static inline const QString kUnknownFirmware = QStringLiteral("2.2.XX");

    DirectCommands(Settings &settings, TerminalLink &link, const ModelRules &rules,
        const Clock &clock, QObject *parent = nullptr);

    void dataEHora(); // "Data e Hora"
    void liberarTerminal(); // "Liberar Terminal"
    void bloquear(); // "Bloquear"
    void naoCadastrado(); // "Não Cadastrado"
    void gravarMensagem(); // "Gravar Mensagem"
    void releAuxiliar(); // "Relé Auxiliar"
    void enviarMensagem(); // "Enviar" of "Exibir Mensagem"
    // "Anti-Horario" (1), "Horário" (2), "Ambos" (3); any other value sends nothing.
    void resetarContadores(int which);
    void receberValor(); // "Receber Valor"
    // "Verificar": the version field goes back to "2.2.XX" until the terminal answers.
    void verificarVersao();

    // Empty when the clock gives no valid date and time.
    QString dataEHoraPacket() const;
    QString liberarPacket() const;
    QString bloquearPacket() const;
    QString naoCadastradoPacket() const;
    QString gravarMensagemPacket() const;
    QString releAuxiliarPacket() const;
    QString enviarMensagemPacket() const;
    // Empty for a counter choice other than 1, 2 or 3.
    QString resetarContadoresPacket(int which) const;
    QString receberValorPacket() const;
    QString verificarVersaoPacket() const;

private:
    // The prefix, ";", the code, ";", each field followed by ";", and the carriage return.
    QString packet(const QString &code, const QStringList &fields = {}) const;
    QString timeSetting(SettingKey key, int fallback) const;
    void send(const QString &packet);

    Settings &m_settings;
    TerminalLink &m_link;
    const ModelRules &m_rules;
    const Clock &m_clock;
};
