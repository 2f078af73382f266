#include "tables/RowSender.h"

#include "Packets.h"
#include "link/Reassembler.h"
#include "link/TerminalLink.h"
#include "operator/Operator.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTables, "zpt.tables", QtWarningMsg)

RowSender::RowSender(TerminalLink &link, Operator &op, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_operator(op)
{
    m_pause.setSingleShot(true);
    // The pause is most of a record's time on the line: a coarse timer would stretch a long
    // transfer by its slack.
    m_pause.setTimerType(Qt::PreciseTimer);
    connect(&m_pause, &QTimer::timeout, this, &RowSender::pauseOver);
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &RowSender::boundRanOut);
    connect(&indications(), &Reassembler::indicationsChanged, this, &RowSender::indicationsChanged);
    connect(&link, &TerminalLink::channelRemoved, this, [this](int channel) {
        if (!isRunning() || !m_link.isEthernet())
            return;
        if (channel < m_channel) {
            --m_channel;
        } else if (channel == m_channel) {
            qCWarning(lcTables) << "the terminal left during a transfer on channel" << channel;
            fail();
        }
    });
    connect(&link, &TerminalLink::channelReset, this, [this](int channel) {
        // The serial port closed or another terminal took the place: nobody acknowledges.
        if (isRunning() && channel == m_channel && !m_link.isEthernet())
            fail();
    });
}

Reassembler &RowSender::indications() const
{
    return m_link.reassembly();
}

bool RowSender::start(int channel, Pacing pacing, Source source)
{
    if (isRunning())
        return false;
    m_channel = channel;
    m_pacing = pacing;
    m_source = std::move(source);
    m_next = 0;
    m_sent = 0;
    Reassembler &flags = indications();
    // The first record goes without waiting.
    flags.setIndications(true, flags.failed());
    setAwaiting(true);
    m_state = State::Waiting;
    emit runningChanged(true);
    emit progress(0, total());
    if (m_pacing == Pacing::EachRecord)
        nextRecord();
    else
        nextTable();
    return true;
}

void RowSender::cancel()
{
    if (isRunning())
        finish(Outcome::Cancelled);
}

void RowSender::setAwaiting(bool on)
{
    m_link.receiveState(m_channel).awaitingAck = on;
}

void RowSender::nextRecord()
{
    if (m_next >= m_source.count() || indications().failed()) {
        finish(Outcome::Completed);
        return;
    }
    wait();
}

void RowSender::nextTable()
{
    // Indexes without a record are passed over without waiting; the failed indication is
    // looked at after each one all the same.
    while (m_next < m_source.count()) {
        if (m_source.record(m_next)) {
            wait();
            return;
        }
        ++m_next;
        if (indications().failed()) {
            fail();
            return;
        }
    }
    finish(Outcome::Completed);
}

void RowSender::wait()
{
    m_state = State::Waiting;
    m_bound.start(m_link.isEthernet() ? 2 * m_ackWaitMs : m_ackWaitMs);
    indicationsChanged();
}

void RowSender::indicationsChanged()
{
    if (m_state != State::Waiting)
        return;
    const Reassembler &flags = indications();
    const bool due = m_pacing == Pacing::EachRecord ? flags.acknowledged() || flags.failed()
                                                    : flags.acknowledged();
    if (!due)
        return;
    m_bound.stop();
    waitOver();
}

void RowSender::waitOver()
{
    if (m_pacing == Pacing::AcknowledgedOnly) {
        pauseOver();
        return;
    }
    m_state = State::Pausing;
    m_pause.start(kRowPauseMs);
}

void RowSender::pauseOver()
{
    Reassembler &flags = indications();
    if (flags.acknowledged()) {
        flags.setIndications(false, flags.failed());
        sendAt(m_next);
        ++m_next;
    }
    if (flags.failed()) {
        fail();
        return;
    }
    if (m_pacing == Pacing::EachRecord)
        nextRecord();
    else
        nextTable();
}

void RowSender::sendAt(int index)
{
    // The index is past the end when rows were deleted meanwhile: nothing to send then.
    const std::optional<QString> record = index < m_source.count() ? m_source.record(index)
                                                                   : std::nullopt;
    if (!record)
        return;
    m_link.EscrevePorta(CompletaPacote(*record), m_channel);
    ++m_sent;
    emit progress(m_sent, total());
}

void RowSender::boundRanOut()
{
    if (m_state != State::Waiting)
        return;
    qCWarning(lcTables) << "no acknowledgement for" << m_ackWaitMs << "ms on channel" << m_channel;
    fail();
}

void RowSender::fail()
{
    // The loop ends before the message: it is shown without waiting, and a terminal's next
    // bytes must find the channel out of the awaiting state.
    finish(Outcome::Failed);
    m_operator.notify(kTitle, kSendError, MessageIcon::Information);
}

void RowSender::finish(Outcome outcome)
{
    m_pause.stop();
    m_bound.stop();
    m_state = State::Idle;
    setAwaiting(false);
    emit finished(outcome);
    emit runningChanged(false);
}
