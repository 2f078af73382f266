/*
 * Keeps the stored records and hands them to the console, driven by the terminal's signals. A
 * command either gets one complete answer or starts a stream, in which sendNext() puts out one
 * unit and then waits for controlReceived() to see the acknowledgement before the next. m_stream
 * says which control byte is expected, and others are ignored. m_streaming holds indexes into
 * m_records, so records may be appended during a stream, but clearing them must also set the
 * stream to Idle.
 */
#include "RecordMemory.h"

#include "SimulatedTerminal.h"

#include <QFile>

namespace
{

constexpr int kStoredRecords = 13;
constexpr int kFormatMemory = 44;
constexpr int kAllRecords = 45;
constexpr int kNewRecords = 46;

} // namespace

RecordMemory::RecordMemory(SimulatedTerminal &terminal)
    : QObject(&terminal)
    , m_terminal(terminal)
{
    connect(&terminal, &SimulatedTerminal::replyReceived, this,
        [this](int code) { commandReceived(code); });
    connect(
        &terminal, &SimulatedTerminal::controlByteReceived, this, &RecordMemory::controlReceived);
    // A stream does not survive the connection: an acknowledgement on the next one must not carry
    // on the old transfer.
    connect(&terminal, &SimulatedTerminal::disconnected, this, [this] { m_stream = Stream::Idle; });
}

void RecordMemory::generate(int count)
{
    for (int i = 0; i < count; ++i) {
        // The badge count continues over several calls, and formatting the memory does not set it
        // back.
        const int badge = ++m_badges;
        const int second = badge - 1;
        // The hour runs from 08 to 23 and then starts at 08 again, with the date unchanged. Badge
        // 3662 is second 3661, which gives "090101".
        const QByteArray time = QByteArray::number(8 + second / 3600 % 16).rightJustified(2, '0')
            + QByteArray::number(second / 60 % 60).rightJustified(2, '0')
            + QByteArray::number(second % 60).rightJustified(2, '0');
        // 16 badge digits, 6 for the date, 6 for the time and two codes of 2 make the 32
        // characters of a unit.
        m_records.append({ QByteArray::number(badge).rightJustified(16, '0') + "141224" + time
            + (badge % 2 == 1 ? "E1" : "S1") + "01" });
    }
}

bool RecordMemory::loadFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // Lines are gathered here first, so a wrong line further down leaves m_records as it was.
    QList<Stored> read;
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        // Trimming takes off the line end before the length is checked, and also any blanks around
        // the record.
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.size() != kUnitLength) {
            *error = QStringLiteral("%1:%2: a record has %3 characters, not %4")
                         .arg(path)
                         .arg(number)
                         .arg(line.size())
                         .arg(kUnitLength);
            return false;
        }
        read.append({ line });
    }
    m_records += read;
    return true;
}

QList<QByteArray> RecordMemory::units() const
{
    QList<QByteArray> all;
    for (const Stored &record : m_records)
        all.append(record.unit);
    return all;
}

int RecordMemory::uncollected() const
{
    return int(std::count_if(m_records.cbegin(), m_records.cend(),
        [](const Stored &record) { return !record.collected; }));
}

QByteArray RecordMemory::firstGenerationRecord(const QByteArray &unit)
{
    // Badge, date and time fill the first 28 characters. Of the codes "E101", positions 28 and 30
    // are kept, giving "E0" and 30 characters in all.
    return unit.left(28) + unit.mid(28, 1) + unit.mid(30, 1);
}

void RecordMemory::commandReceived(int code)
{
    switch (code) {
    case kStoredRecords: {
        QByteArray records;
        // Sends all records whatever their collected flag, and does not set it: this form has no
        // acknowledgement per record.
        for (const Stored &record : std::as_const(m_records))
            records += firstGenerationRecord(record.unit);
        m_terminal.sendRaw(m_terminal.number().toLatin1() + ";13;" + records + '\r');
        break;
    }
    case kFormatMemory:
        m_records.clear();
        m_stream = Stream::Idle;
        m_terminal.sendMessage(kFormatMemory);
        emit formatted();
        break;
    case kAllRecords:
    case kNewRecords:
        startStream(code, code == kNewRecords);
        break;
    default:
        break;
    }
}

void RecordMemory::startStream(int code, bool onlyNew)
{
    m_streaming.clear();
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (!onlyNew || !m_records.at(i).collected)
            m_streaming.append(i);
    }
    m_next = 0;
    // Seeding again for each stream makes the garbage the same every time a collection is
    // repeated.
    m_garbage.seed(SimulatedTerminal::kDefaultGarbageSeed);
    m_terminal.sendMessage(code);
    sendNext();
}

void RecordMemory::sendNext()
{
    const FailureMode mode = m_terminal.failureMode();
    // Tested before the end of the list, so silent-after=3 with exactly 3 records also holds back
    // the end mark, and silent-after=0 sends no unit at all. With fewer records than N the stream
    // ends normally.
    if (mode.kind == FailureMode::Kind::SilentAfter && m_next >= mode.row) {
        m_stream = Stream::Idle;
        emit collectionStopped(int(m_next));
        return;
    }
    // With nothing to send, this is reached straight after the command's echo, and the end mark
    // follows at once.
    if (m_next >= m_streaming.size()) {
        m_stream = Stream::AwaitingTerminator;
        m_terminal.sendRaw(QByteArray(1, SimulatedTerminal::kTerminator));
        return;
    }
    m_stream = Stream::AwaitingAck;
    // Works on a copy, so garbage bytes never reach the stored record.
    QByteArray unit = m_records.at(m_streaming.at(m_next)).unit;
    if (mode.kind == FailureMode::Kind::GarbageReply) {
        for (char &byte : unit)
            byte = char(m_garbage.bounded(256));
    }
    m_terminal.sendRaw(unit);
}

void RecordMemory::controlReceived(char byte)
{
    if (byte == SimulatedTerminal::kAck && m_stream == Stream::AwaitingAck) {
        // Marked only on the acknowledgement, so a unit that was sent when the stream broke off is
        // still offered by the next command 46.
        m_records[m_streaming.at(m_next)].collected = true;
        ++m_next;
        sendNext();
    } else if (byte == SimulatedTerminal::kTerminator && m_stream == Stream::AwaitingTerminator) {
        m_stream = Stream::Idle;
        emit collectionFinished(int(m_next));
    }
}
