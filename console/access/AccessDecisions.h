#pragma once

#include "access/PendingAccess.h"

#include <QObject>

#include <array>

class AccessList;
class Clock;
class Settings;
class TerminalLink;
class TerminalReplies;
struct TerminalMessage;

// The access exchanges of a terminal, decided at once from the access list: a badge at a
// reader, the passage that follows, fingerprint data announced, an exit request, the exit
// button. What links the messages of one exchange is the channel's pending access.
class AccessDecisions : public QObject {
    Q_OBJECT

public:
    static constexpr int kChannels = 256;
    static constexpr int kTotemRelayPauseMs = 100;
    static constexpr int kReleaseFallback = 5; // seconds, when edTempoGiro holds no number
    static constexpr int kRelayFallback = 1; // seconds, when edTempoRele holds no number

    struct Parts {
        Settings &settings;
        TerminalLink &link;
        AccessList &accessList;
        const Clock &clock;
    };

    AccessDecisions(const Parts &parts, TerminalReplies &replies, QObject *parent = nullptr);

    void accessRequest(const TerminalMessage &message, int channel);
    void passageCompleted(const TerminalMessage &message, int channel);
    void fingerprintFollows(const TerminalMessage &message, int channel);
    void exitRequest(const TerminalMessage &message, int channel);
    void exitButton();

    PendingAccess &pending(int channel) { return m_pending.at(static_cast<size_t>(channel) % kChannels); }

private:
    struct Request; // one access request being decided
    // The settings every request reads, worked out again only after one of them changed.
    struct RequestSettings {
        quint64 generation = ~quint64(0);
        QString terminalKind;
        QString releaseTime;
        bool cofreBurro = false;
        bool cofreColetor = false;
        bool sensorPrincipal = false;
        bool sensorSecundario = false;
    };

    const RequestSettings &requestSettings();
    QString terminalKind();
    void grantOrHold(const Request &request);
    void requireFingerprint(const Request &request);
    int releaseSeconds() const;
    QString relayTime() const;

    Parts m_parts;
    TerminalReplies &m_replies;
    std::array<PendingAccess, kChannels> m_pending;
    RequestSettings m_requestSettings;
};
