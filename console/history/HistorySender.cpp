#include "history/HistorySender.h"

#include "Clock.h"
#include "history/RetryDelay.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHistorySend, "zpt.history.send", QtWarningMsg)

namespace {

// Each sender has connections of its own, on its own thread: the names tell them apart.
QString connectionName(const char *kind, const void *sender)
{
    return QStringLiteral("zpt-historico-%1-%2")
        .arg(QLatin1String(kind))
        .arg(reinterpret_cast<quintptr>(sender), 0, 16);
}

} // namespace

HistorySender::HistorySender(const QString &journalPath, const HistoryServerAddress &server,
    const QString &console, const Clock &clock)
    : m_clock(clock)
    , m_address(server)
    , m_outbox(journalPath, connectionName("diario", this))
    , m_server(server, console, connectionName("servidor", this))
{
}

HistorySender::~HistorySender() = default;

void HistorySender::start()
{
    m_timer = m_clock.createTimer();
    m_timer->onTimeout([this] { round(); });
    round();
}

void HistorySender::round()
{
    QString error;
    if (!m_outbox.open(&error)) {
        // The journal's own code makes the file; until it has, there is nothing to send.
        if (!m_journalMissingLogged)
            qCWarning(lcHistorySend).noquote() << "journal not readable yet:" << error;
        m_journalMissingLogged = true;
        m_timer->start(kPollMs);
        return;
    }
    const std::optional<qint64> mark = m_outbox.sentMark(&error);
    const std::optional<qint64> waiting = mark ? m_outbox.countAfter(*mark, &error) : std::nullopt;
    if (!waiting) {
        qCWarning(lcHistorySend).noquote() << "cannot read the journal:" << error;
        m_timer->start(kPollMs);
        return;
    }
    if (*waiting == 0 || m_clock.steadyMs() < m_nextAttemptMs) {
        report({ m_serverState, *waiting });
        m_timer->start(kPollMs);
        return;
    }
    int sent = 0;
    if (!sendBatch(*mark, &sent, &error)) {
        serverFailed(error, *waiting);
        m_timer->start(kPollMs);
        return;
    }
    m_failures = 0;
    m_serverState = ForwardingState::Server::Reachable;
    const qint64 left = qMax<qint64>(0, *waiting - sent);
    report({ m_serverState, left });
    // A backlog goes batch after batch; the event loop still runs between them, so a stop is
    // heard at the end of the batch under way.
    m_timer->start(left > 0 ? 0 : kPollMs);
}

bool HistorySender::sendBatch(qint64 mark, int *sent, QString *error)
{
    if (!m_server.open(error))
        return false;
    const std::optional<QList<OutboxRow>> rows = m_outbox.rowsAfter(mark, kBatchRows, error);
    if (!rows) {
        qCWarning(lcHistorySend).noquote() << "cannot read the journal:" << *error;
        return true; // not the server's fault: tried again on the next round
    }
    if (rows->isEmpty())
        return true;
    if (!m_server.insert(*rows, error)) {
        m_server.close();
        return false;
    }
    // Should the mark not move now (the journal busy past its wait), the rows are sent again
    // and the server keeps its one copy of each.
    QString markError;
    if (!m_outbox.markSent(rows->last().id, &markError))
        qCWarning(lcHistorySend).noquote() << "cannot mark rows as sent:" << markError;
    else
        *sent = int(rows->size());
    return true;
}

void HistorySender::serverFailed(const QString &reason, qint64 waiting)
{
    ++m_failures;
    m_nextAttemptMs = m_clock.steadyMs() + retryDelayMs(m_failures);
    if (m_serverState != ForwardingState::Server::Unreachable) {
        qCWarning(lcHistorySend).noquote()
            << "server" << m_address.display() << "unreachable, rows wait in the journal:" << reason;
    } else {
        qCDebug(lcHistorySend).noquote() << "retry" << m_failures << "failed:" << reason;
    }
    m_serverState = ForwardingState::Server::Unreachable;
    report({ m_serverState, waiting });
}

void HistorySender::report(const ForwardingState &state)
{
    if (state == m_reported)
        return;
    const qint64 now = m_clock.steadyMs();
    // A change of the server's state is told at once; a count going up or down, a few times a
    // second at most (the next round tells the rest).
    if (state.server == m_reported.server && now - m_reportedAtMs < kReportMs)
        return;
    m_reported = state;
    m_reportedAtMs = now;
    emit stateChanged(state);
}
