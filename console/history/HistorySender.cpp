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
    // The journal's own code makes the file; until it has, there is nothing to send.
    const bool opened = m_outbox.open(&error);
    const std::optional<qint64> mark = opened ? m_outbox.sentMark(&error) : std::nullopt;
    const std::optional<qint64> waiting = mark ? m_outbox.countAfter(*mark, &error) : std::nullopt;
    if (!waiting) {
        journalFailed(error);
        return;
    }
    const bool due = *waiting > 0 && m_clock.steadyMs() >= m_nextAttemptMs;
    const std::optional<QList<OutboxRow>> rows
        = due ? m_outbox.rowsAfter(*mark, kBatchRows, &error) : QList<OutboxRow>();
    if (!rows) {
        journalFailed(error);
        return;
    }
    if (rows->isEmpty()) {
        m_journalTrouble = false;
        report({ m_serverState, *waiting });
        m_timer->start(kPollMs);
        return;
    }
    if (!m_server.open(&error) || !m_server.insert(*rows, &error)) {
        m_server.close();
        serverFailed(error, *waiting);
        m_timer->start(kPollMs);
        return;
    }
    m_failures = 0;
    m_serverState = ForwardingState::Server::Reachable;
    // Should the mark not move now (the journal busy past its wait), the rows go again on a
    // later round and the server keeps its one copy of each.
    if (!m_outbox.markSent(rows->last().id, &error)) {
        journalFailed(error);
        return;
    }
    m_journalTrouble = false;
    const qint64 left = qMax<qint64>(0, *waiting - rows->size());
    report({ m_serverState, left });
    // A backlog goes batch after batch; the event loop still runs between them, so a stop is
    // heard at the end of the batch under way.
    m_timer->start(left > 0 ? 0 : kPollMs);
}

void HistorySender::journalFailed(const QString &reason)
{
    // Said once until the journal reads again: a file that stays unreadable must not fill the
    // log four times a second.
    if (!m_journalTrouble)
        qCWarning(lcHistorySend).noquote() << "cannot use the journal:" << reason;
    m_journalTrouble = true;
    m_timer->start(kPollMs);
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
