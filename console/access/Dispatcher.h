#pragma once

#include "access/PendingAccess.h"
#include "link/LinkReceiver.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <optional>

class AccessList;
class Clock;
class DirectCommands;
class DispatchRoutes;
class Operator;
class Settings;
class Table;
class TerminalLink;
class TicketText;
class TrafficLog;
struct ReceiveState;
struct TerminalMessage;

// Every message a terminal sends comes here with its channel: access requests are decided
// and answered at once from the access list, status reports are shown, ticket requests
// answered, and the replies that open bulk transfers switch the channel's reception.
class Dispatcher : public QObject, public LinkReceiver {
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
        Table &horarios;
        TicketText &ticket;
        DirectCommands &commands;
        Operator &op;
        TrafficLog &log;
        const Clock &clock;
        LinkReceiver &units; // bulk records and fingerprint data
        DispatchRoutes &routes;
    };

    explicit Dispatcher(const Parts &parts, QObject *parent = nullptr);

    void ProcessaMensagem(const QString &message, int channel) override;

    PendingAccess &pending(int channel) { return m_pending.at(static_cast<size_t>(channel) % kChannels); }

    // Set when a terminal reports a fingerprint-module step as done.
    bool moduleStepDone() const { return m_moduleStepDone; }
    void clearModuleStep() { m_moduleStepDone = false; }

    // Units and fingerprint data go on to their owners.
    void RecebeColeta(int channel, const QByteArray &unit) override;
    void RecebeLista(int channel, const QByteArray &unit) override;
    void RecebeSinaleiros(int channel, const QByteArray &unit) override;
    void RecebeHorarios(int channel, const QByteArray &unit) override;
    void RecebeListaSAT(int channel, const QByteArray &unit) override;
    void VerificaDigital(int terminal, int channel, const QByteArray &image,
        quint16 byteCount) override;
    void GravaDigitalTerminal(const QString &hex) override;
    void collectionEnded() override;

signals:
    void moduleStepReported();

private:
    struct Request; // one access request being decided

    QString terminalKind() const;
    void accessRequest(const TerminalMessage &message, int channel);
    void grantOrHold(const Request &request);
    void requireFingerprint(const Request &request);
    void passageCompleted(const TerminalMessage &message, int channel);
    void fingerprintFollows(const TerminalMessage &message, int channel);
    void exitRequest(const TerminalMessage &message, int channel);
    void exitButton();
    void doorStatus(const TerminalMessage &message);
    void ticketRequest();
    void printerStatus(const TerminalMessage &message);
    ReceiveState &receiveState(int channel);

    void reply(const QString &packet, int channel);
    void replyToSelected(const QString &packet);
    // A field that must be a number is not: the message's handling ends here.
    void conversionError(const QString &text);
    std::optional<int> terminalNumber(const QString &text);
    QString releaseTimeForAccess() const;
    int releaseSeconds() const;
    QString relayTime() const;

    Parts m_parts;
    std::array<PendingAccess, kChannels> m_pending;
    bool m_moduleStepDone = false;
};
