#pragma once

#include "history/ForwardingState.h"
#include "history/HistoryServerAddress.h"
#include "history/JournalOutbox.h"
#include "history/ServerTable.h"

#include <QObject>
#include <QString>

#include <memory>

class Clock;
class ClockTimer;

// Sends the local journal's rows that the server lacks, in id order and in batches, and moves
// the journal's mark after each batch the server has committed. It runs on a thread of its own
// (HistoryForwarder), with its own connections to both databases, so that a slow or absent
// server never holds up the console. When the server cannot be reached the rows wait in the
// journal, and the next attempt comes after a delay that grows to a bound (RetryDelay.h).
class HistorySender : public QObject {
    Q_OBJECT

public:
    // Rows in one transaction on the server.
    static constexpr int kBatchRows = 500;
    // How often the journal is looked at for new rows, and so how soon a row leaves, and how
    // often the count of waiting rows is brought up to date.
    static constexpr int kPollMs = 250;
    // The state is reported at most this often while it only counts rows.
    static constexpr int kReportMs = 250;

    HistorySender(const QString &journalPath, const HistoryServerAddress &server,
        const QString &console, const Clock &clock);
    ~HistorySender() override;

    // The first round; called on the sender's thread.
    void start();

signals:
    void stateChanged(const ForwardingState &state);

private:
    void round();
    void journalFailed(const QString &reason);
    void serverFailed(const QString &reason, qint64 waiting);
    void report(const ForwardingState &state);

    const Clock &m_clock;
    HistoryServerAddress m_address;
    JournalOutbox m_outbox;
    ServerTable m_server;
    std::unique_ptr<ClockTimer> m_timer;
    int m_failures = 0;
    qint64 m_nextAttemptMs = 0;
    bool m_journalTrouble = false;
    ForwardingState::Server m_serverState = ForwardingState::Server::Idle;
    ForwardingState m_reported;
    qint64 m_reportedAtMs = 0;
};
