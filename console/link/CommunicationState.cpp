/*
 * Turns a CommunicationState into one line of Portuguese for display, reading only the fields that
 * belong to the current mode. Stopped breaks out of the switch to the last return.
 */
#include "link/CommunicationState.h"

QString describe(const CommunicationState &state)
{
    switch (state.mode) {
    case CommunicationState::Mode::Stopped:
        break;
    case CommunicationState::Mode::Serial:
        return QStringLiteral("Serial: ") + state.serialPorts.join(QStringLiteral(", "));
    case CommunicationState::Mode::Ethernet: {
        QString terminals;
        // Zero and one get wordings of their own, since the plural fits neither.
        if (state.connections == 0)
            terminals = QStringLiteral("nenhum terminal conectado");
        else if (state.connections == 1)
            terminals = QStringLiteral("1 terminal conectado");
        else
            terminals = QStringLiteral("%1 terminais conectados").arg(state.connections);
        return QStringLiteral("Ethernet, porta %1: %2").arg(state.port).arg(terminals);
    }
    }
    return QStringLiteral("Comunicação parada");
}
