#pragma once

#include "link/ReceiveState.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class Operator;
class TerminalLink;

// The one loop that streams a table's records to a terminal, paced by the acknowledged and
// failed indications of that terminal's channel. It is a small state machine driven by the
// indications' changes and single-shot timers, so the window keeps running while it waits.
//
// Two pacings share it:
// - EachRecord (offline list, bell schedules, SAT list): the first record goes without
//   waiting; before each record the loop waits for either indication, pauses kRowPauseMs,
//   then sends the record when acknowledged and stops with the error when failed. Both
//   indications at once (the channel's silence sets both) send the pending record and then
//   show the error. No end mark follows the last record and its acknowledgement is not
//   awaited.
// - AcknowledgedOnly (time tables): no pause; before each record the loop waits for the
//   acknowledged indication alone, an index without a record is skipped without waiting,
//   and the failed indication is looked at after each index.
//
// Every wait has the link's bound: a channel that waits for an acknowledgement and stays
// silent for 5 s gets both indications, on serial as on TCP, whatever other terminals do.
class RowSender : public QObject {
    Q_OBJECT

public:
    static constexpr int kRowPauseMs = 10;
    static inline const QString kTitle = QStringLiteral("Atenção");
    static inline const QString kSendError = QStringLiteral("Erro Ao Enviar Dados.");

    enum class Pacing { EachRecord, AcknowledgedOnly };
    enum class Outcome { Completed, Failed, Cancelled };

    // What a transfer sends: how many indexes there are (asked again before each one, as the
    // table may change meanwhile) and the record at an index, without its carriage return;
    // nothing when the index has no record to send.
    struct Source {
        std::function<int()> count;
        std::function<std::optional<QString>(int index)> record;
    };

    RowSender(TerminalLink &link, Operator &op, QObject *parent = nullptr);

    // Starts streaming to the terminal at this channel. False (and nothing happens) while
    // another transfer runs.
    bool start(int channel, Pacing pacing, Source source);
    bool isRunning() const { return m_state != State::Idle; }
    // Stops after the record in progress: nothing more is sent and the channel no longer
    // awaits acknowledgements.
    void cancel();

    int sent() const { return m_sent; }
    int total() const { return m_source.count ? m_source.count() : 0; }

signals:
    void runningChanged(bool running);
    // After each record written.
    void progress(int sent, int total);
    void finished(RowSender::Outcome outcome);

private:
    enum class State { Idle, Waiting, Pausing };

    Indications indications() const;
    void setIndications(Indications indications);
    void nextRecord();
    void nextTable();
    void wait();
    void indicationsChanged();
    void waitOver();
    void pauseOver();
    void sendAt(int index);
    void fail();
    void finish(Outcome outcome);
    void setAwaiting(bool on);

    TerminalLink &m_link;
    Operator &m_operator;
    State m_state = State::Idle;
    Pacing m_pacing = Pacing::EachRecord;
    Source m_source;
    int m_channel = 0;
    int m_next = 0;
    int m_sent = 0;
    QTimer m_pause;
};
