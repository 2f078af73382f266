/*
 * Words a forwarding state for display, with an empty text unless the server is unreachable.
 */
#include "history/ForwardingState.h"

#include "RecordsText.h"

#include <limits>

QString describe(const ForwardingState &state)
{
    if (state.server != ForwardingState::Server::Unreachable)
        return QString();
    // A plain cast could wrap a larger count.
    const int waiting = static_cast<int>(qMin<qint64>(state.waiting, std::numeric_limits<int>::max()));
    return QStringLiteral("Histórico: servidor indisponível, %1 aguardando").arg(recordsText(waiting));
}
