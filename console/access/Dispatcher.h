#pragma once

#include "access/AccessDecisions.h"
#include "access/TerminalReplies.h"

#include <QObject>
#include <QStringList>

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
struct TerminalMessage;

// Every message a terminal sends comes here with its channel and goes where its code says:
// access exchanges to the access decisions, status reports to the page that shows them,
// ticket requests answered, the replies that open bulk transfers switch the channel's
// reception, and the rest routed on to the tables, the collection and the parameter block.
class Dispatcher : public QObject {
    Q_OBJECT

public:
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
        DispatchRoutes &routes;
    };

    explicit Dispatcher(const Parts &parts, QObject *parent = nullptr);

    void ProcessaMensagem(const QString &message, int channel);

    AccessDecisions &access() { return m_access; }

    // Set when a terminal reports a fingerprint-module step as done.
    bool moduleStepDone() const { return m_moduleStepDone; }
    void clearModuleStep() { m_moduleStepDone = false; }

signals:
    void moduleStepReported();

private:
    void doorStatus(const TerminalMessage &message);
    void ticketRequest();
    void printerStatus(const TerminalMessage &message);

    Parts m_parts;
    TerminalReplies m_replies;
    AccessDecisions m_access;
    bool m_moduleStepDone = false;
};
