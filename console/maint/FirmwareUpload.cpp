#include "maint/FirmwareUpload.h"

#include "link/TrafficLog.h"
#include "maint/FirmwareFile.h"
#include "maint/UpdateChannel.h"

FirmwareUpload::FirmwareUpload(UpdateChannel &channel, TrafficLog &log, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_log(log)
{
    m_watchdog.setTimerType(Qt::PreciseTimer); // never before the bound
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(kAnswerTimeoutMs);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { finish(Outcome::NoAnswer); });
    connect(&m_channel, &UpdateChannel::received, this, &FirmwareUpload::received);
    connect(&m_channel, &UpdateChannel::lost, this, [this] {
        if (isRunning())
            finish(Outcome::LineLost);
    });
}

void FirmwareUpload::start(const QList<QByteArray> &lines)
{
    m_lines = lines;
    m_index = 0;
    m_resends = 0;
    m_cancelRequested = false;
    if (m_lines.isEmpty()) {
        finish(Outcome::Sent);
        return;
    }
    sendLine();
}

void FirmwareUpload::sendLine()
{
    // The whole answer to a line must come within the bound; restarting the one timer per
    // line (and not per byte) keeps a large file's upload close to the line's round trip.
    m_await = Await::First;
    m_watchdog.start();
    if (!m_channel.write(m_lines.at(m_index) + kLineEnd))
        finish(Outcome::LineLost);
}

void FirmwareUpload::received(const QByteArray &bytes)
{
    // An answer may arrive together with the start of the next one: each byte goes to the
    // line in progress at the moment it is read.
    for (const char byte : bytes) {
        if (!isRunning())
            return;
        answerByte(byte);
    }
}

void FirmwareUpload::answerByte(char byte)
{
    switch (m_await) {
    case Await::Nothing:
        return;
    case Await::First:
        if (byte == kPause) {
            m_await = Await::Second;
        } else {
            lineAnswered(false);
        }
        return;
    case Await::Second:
        if (byte == kAccepted) {
            m_await = Await::Third; // one more byte comes, and means nothing
        } else {
            lineAnswered(byte == kResume);
        }
        return;
    case Await::Third:
        lineAnswered(false);
        return;
    }
}

void FirmwareUpload::lineAnswered(bool again)
{
    const QByteArray &line = m_lines.at(m_index);
    m_log.appendSent(QString::fromLatin1(line));
    emit progress(m_index);
    // The end record closes the upload whatever the answer to it.
    if (FirmwareFile::isEndRecord(line) || m_index + 1 >= m_lines.size()) {
        finish(Outcome::Sent);
        return;
    }
    if (m_cancelRequested) {
        finish(Outcome::Cancelled);
        return;
    }
    if (again) {
        if (++m_resends > kMaxResends) {
            finish(Outcome::TooManyResends);
            return;
        }
    } else {
        m_resends = 0;
        ++m_index;
    }
    sendLine();
}

void FirmwareUpload::finish(Outcome outcome)
{
    m_watchdog.stop();
    m_await = Await::Nothing;
    emit finished(outcome);
}
