#pragma once

#include "bio/TemplateIndex.h"

#include <QByteArray>
#include <QString>

class Clock;
class FingerprintAccess;
class FingerprintMatcher;
class MatcherSession;
class Operator;
class Settings;
class StatusPanels;
class Table;
class TerminalLink;

// Fingerprints that terminals send while they work online: compared with the store, badge and
// finger (one-to-one) or finger alone (one-to-many), and answered like a badge; or, after
// "Cadastrar Digital Terminal", stored for the access list's current badge.
class FingerprintVerification {
public:
    static constexpr int kTemplateBytes = 384;
    static constexpr int kReleaseFallback = 5; // seconds, when edTempoGiro holds no number
    static inline const QString kNoBadge = QStringLiteral("0000000000000000");
    static inline const QString kOneToOne = QStringLiteral("CONFERE");
    static inline const QString kOneToMany = QStringLiteral("ENCONTRADA");
    // A matched badge without a row in the access list: what the terminal shows.
    static inline const QString kNotListedLine1 = QStringLiteral("Acesso");
    static inline const QString kNotListedLine2 = QStringLiteral("Nao Cadastrado");

    struct Parts {
        Settings &settings;
        TerminalLink &link;
        Table &digitais;
        TemplateIndex &templates;
        FingerprintMatcher &matcher;
        FingerprintAccess &access;
        const Clock &clock;
        StatusPanels &mainStatus; // the main window's status bar
        Operator &op;
    };

    explicit FingerprintVerification(const Parts &parts) : m_parts(parts) {}

    // `terminal` numbers the replies; `channel` is where they go.
    void VerificaDigital(int terminal, int channel, const QByteArray &image, quint16 byteCount);
    // True when the search must stop: a match (answered at once) or a matcher failure.
    bool ComparaDigital(MatcherSession &matcher, const TemplateIndex::Entry &stored,
        const QByteArray &received, int terminal, int channel);
    void AcessoPorDigital(const QString &badge, int terminal, int channel);
    // "Cadastrar Digital Terminal": the next fingerprint data of the addressed terminal, within
    // 30 s, is a finger for the access list's current badge.
    void btnDigitalTerminalClick();
    // The finger asked for, as hexadecimal text, for the badge current when it was asked.
    void GravaDigitalTerminal(int channel, const QString &badge, const QString &hex);
    // The finger asked of this channel's terminal did not come in time.
    void enrolmentLapsed(int channel, const QString &badge);

private:
    enum class Comparison { Different, Match, Failure };

    Comparison compare(MatcherSession &matcher, const TemplateIndex::Entry &stored,
        const QByteArray &received, int terminal, int channel);
    QString selectedModelText() const;
    QString terminalKind() const;
    QString releaseTime() const;
    void reply(const QString &packet, int channel);
    void damagedReply(const QString &terminal, int channel);

    Parts m_parts;
};
