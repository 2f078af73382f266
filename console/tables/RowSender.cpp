#include "tables/RowSender.h"

#include "Packets.h"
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
    connect(&link, &TerminalLink::indicationsChanged, this, &RowSender::indicationsChanged);
    connect(&link, &TerminalLink::channelRemoved, this, [this](int channel) {
        if (!isRunning() || !m_link.isEthernet())
            return;
        if (channel < m_channel) {
            --m_channel;
        } else if (channel == m_channel) {
            qCWarning(lcTables) << "the terminal left during a transfer on channel" << channel;
            // Its place now belongs to the next terminal, whose state is not ours to end.
            m_channel = -1;
            fail();
        }
    });
    connect(&link, &TerminalLink::channelReset, this, [this](int channel) {
        // The serial port closed or another terminal took the place: nobody acknowledges.
        if (isRunning() && channel == m_channel && !m_link.isEthernet())
            fail();
    });
}

Indications RowSender::indications() const
{
    return m_link.indications(m_channel);
}

void RowSender::setIndications(Indications indications)
{
    m_link.setIndications(m_channel, indications);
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
    // The first record goes without waiting.
    setIndications({ true, indications().failed });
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
    m_link.awaitAcknowledgements(m_channel, on);
}

void RowSender::nextRecord()
{
    if (m_next >= m_source.count() || indications().failed) {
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
        if (indications().failed) {
            fail();
            return;
        }
    }
    finish(Outcome::Completed);
}

void RowSender::wait()
{
    m_state = State::Waiting;
    indicationsChanged();
}

void RowSender::indicationsChanged()
{
    if (m_state != State::Waiting)
        return;
    const Indications flags = indications();
    const bool due = m_pacing == Pacing::EachRecord ? flags.acknowledged || flags.failed
                                                    : flags.acknowledged;
    if (!due)
        return;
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
    if (indications().acknowledged) {
        setIndications({ false, indications().failed });
        sendAt(m_next);
        ++m_next;
    }
    if (indications().failed) {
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
    m_state = State::Idle;
    setAwaiting(false);
    emit finished(outcome);
    emit runningChanged(false);
}
