#pragma once

#include <QMetaType>
#include <QString>

// How the sending of the access history to the shared server goes, as the console's status
// bar tells it.
struct ForwardingState {
    enum class Server {
        // Nothing is sent: no server is configured, or nothing has been tried yet.
        Idle,
        Reachable,
        // The last attempt to connect or to send failed; the rows wait in the local journal.
        Unreachable,
    };
    Server server = Server::Idle;
    // Rows of the local journal the server does not have yet.
    qint64 waiting = 0;

    bool operator==(const ForwardingState &) const = default;
};
Q_DECLARE_METATYPE(ForwardingState)

// The state in the operator's words: "Histórico: servidor indisponível, 312 registros
// aguardando" while the server cannot be reached, and nothing while all is well.
QString describe(const ForwardingState &state);
