#pragma once

#include "Clock.h"
#include "operator/Operator.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ModelRules;
class Settings;
class TerminalLink;
class TrafficLog;

// The terminal's block of working parameters: "Enviar Parametros" sends the controls of the
// configuration page in one packet (command 07, or 47 for the second-generation models) and
// "Receber Parametros" asks the terminal for its block, whose reply (code 28) is read back
// into the same controls.
//
// The terminal reads the packet by position, so every field must sit where it expects it: a
// field that has no code (no entry chosen, a mode letter the model does not know, a release
// or counter without its direction) or a password that is not six characters long would move
// all the fields after it. Such a packet is not sent; the operator is told which field to
// fix. The reply is applied field by field through the settings, so the model interlocks run
// at each change exactly as when the operator clicks.
class ParameterBlock {
public:
    // What an empty password field sends: the password a terminal leaves the factory with.
    static inline const QString kInitialPassword = QStringLiteral("480917");
    static constexpr int kPasswordLength = 6;
    // Fallbacks for a number field that holds no number.
    static constexpr int kDigitsFallback = 10;
    static constexpr int kTurnTimeFallback = 10;
    static constexpr int kDoorWarningFallback = 5;
    static constexpr int kSoftwareWaitFallback = 2;

    // Why a packet was not built, as the operator is told.
    struct Refusal {
        QString title;
        QString text;
        MessageIcon icon = MessageIcon::Warning;
    };
    // Either the whole packet, carriage return included, or the reason there is none.
    struct Packet {
        QString text;
        std::optional<Refusal> refusal;
    };

    // How long "Receber Parametros" waits for the terminal's reply before it says none came.
    static constexpr int kReplyWaitMs = 5000;

    ParameterBlock(Settings &settings, TerminalLink &link, const ModelRules &rules, Operator &op,
        TrafficLog &log, const Clock &clock);

    // "Enviar Parametros": the packet goes, and one message says to which terminal.
    void enviarParametros();
    // "Receber Parametros": the request goes; the reply, or its absence after kReplyWaitMs,
    // ends with one message naming the terminal.
    void receberParametros();
    bool awaitingReply() const { return m_replyWait->isActive(); }
    // The terminal's code-28 reply: the fields after the code, as the dispatcher read them.
    void RecebeParametros(const QStringList &fields);

    Packet parametrosPacket() const;
    QString receberParametrosPacket() const;
    // Reads the text that follows the code field of a code-28 reply into the settings.
    // A reply too short for the model, or a non-digit where a digit belongs, stops the reading
    // there with one line in the traffic log; what was read before stays applied. Returns
    // that line, or nothing when the whole reply was read.
    std::optional<QString> decode(const QString &reply);

private:
    // Sends to the terminal the operator's commands address; where it is, or nothing when
    // the packet went nowhere (the operator has been told).
    std::optional<QString> sendToAddressed(const QString &packet);
    void replyLapsed();

    Settings &m_settings;
    TerminalLink &m_link;
    const ModelRules &m_rules;
    Operator &m_operator;
    TrafficLog &m_log;
    std::unique_ptr<ClockTimer> m_replyWait;
    QString m_askedOf;
};
