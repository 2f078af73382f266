#pragma once

#include "history/ForwardingState.h"
#include "history/HistoryServerAddress.h"

#include <QObject>
#include <QString>

#include <memory>

class Clock;
class QThread;

// Sends the access history to a server that several consoles share, from the local journal,
// which is always written first and keeps every row until the server has it. The sending runs
// on a thread of its own (HistorySender); this object starts and stops it and holds its state
// for the window. The clock's steady time and timers are used on that thread: a clock whose
// time a test moves by hand cannot drive it.
class HistoryForwarder : public QObject {
    Q_OBJECT

public:
    // How long stop() waits for the sending thread: longer than one connection attempt, the
    // longest thing that thread does without looking at its event loop.
    static constexpr int kStopWaitMs = 7000;

    explicit HistoryForwarder(const Clock &clock, QObject *parent = nullptr);
    ~HistoryForwarder() override;

    // Sends the rows of the journal at `journalPath` to `server`, under the name `console`.
    void start(const QString &journalPath, const HistoryServerAddress &server,
        const QString &console);
    // Ends the sending within kStopWaitMs; rows not sent yet stay in the journal for the next
    // start.
    void stop();
    bool isRunning() const { return m_thread != nullptr; }

    const ForwardingState &state() const { return m_state; }

signals:
    void stateChanged(const ForwardingState &state);

private:
    void setState(const ForwardingState &state);

    const Clock &m_clock;
    std::unique_ptr<QThread> m_thread;
    // Which start a report comes from: one queued before a stop must not undo it.
    quint64 m_run = 0;
    ForwardingState m_state;
};
