#include "link/LogRing.h"

namespace
{

// A string may reserve more than it holds; a line kept for the whole run should not.
constexpr qsizetype kSlackChars = 16;

QString cutNote(qsizetype length)
{
    return QStringLiteral(" \u2026 (%1 bytes)").arg(length);
}

// A traffic line as fitted() would leave it before cutting: a carriage return still at the
// end (a packet that ended in two) goes as a note's does.
qsizetype uncutLength(const TrafficEntry &entry)
{
    return entry.lineLength() - (entry.wire.endsWith('\r') ? 1 : 0);
}

} // namespace

QString LogRing::fitted(const QString &line)
{
    QStringView text(line);
    if (text.endsWith(u'\r'))
        text.chop(1);
    if (text.size() > kMaxLineLength) {
        const QString note = cutNote(text.size());
        QString cut;
        cut.reserve(kMaxLineLength + note.size());
        return cut.append(text.first(kMaxLineLength)).append(note);
    }
    if (text.size() == line.size() && line.capacity() <= line.size() + kSlackChars)
        return line;
    return text.toString();
}

qsizetype LogRing::footprint(const QString &line)
{
    return qMax(line.capacity(), line.size()) * qsizetype(sizeof(QChar)) + kLineOverheadBytes;
}

QString LogRing::shown(const TrafficEntry &entry)
{
    if (!entry.isTraffic)
        return entry.text;
    const qsizetype length = uncutLength(entry);
    if (length <= kMaxLineLength)
        return entry.line(length);
    return entry.line(kMaxLineLength).append(cutNote(length));
}

qsizetype LogRing::lineLengthAt(qsizetype index) const
{
    const TrafficEntry &entry = m_lines[size_t(index)];
    if (!entry.isTraffic)
        return entry.text.size();
    const qsizetype length = uncutLength(entry);
    return length <= kMaxLineLength ? length : kMaxLineLength + cutNote(length).size();
}

qsizetype LogRing::footprint(const TrafficEntry &entry)
{
    if (!entry.isTraffic)
        return footprint(entry.text);
    return entry.text.size() * qsizetype(sizeof(QChar)) + qMax(entry.wire.capacity(), entry.wire.size())
        + kLineOverheadBytes;
}

void LogRing::push(TrafficEntry entry)
{
    m_bytes += footprint(entry);
    m_lines.push_back(std::move(entry));
    // The newest line stays even when it alone is over the bound: dropping what was just
    // appended would hide the very line that explains the traffic.
    qsizetype excess = 0;
    qsizetype bytes = m_bytes;
    while (size() - excess > 1 && (size() - excess > kMaxLines || bytes > kMaxBytes))
        bytes -= footprint(entryAt(excess++));
    dropOldest(excess);
}

qsizetype LogRing::excessFor(qsizetype lines, qsizetype bytes) const
{
    qsizetype excess = 0;
    qsizetype kept = m_bytes;
    while (excess < size() && (size() - excess + lines > kMaxLines || kept + bytes > kMaxBytes))
        kept -= footprint(entryAt(excess++));
    return excess;
}

void LogRing::dropOldest(qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        m_bytes -= footprint(m_lines.front());
        m_lines.pop_front();
    }
}

void LogRing::takeAll(LogRing &other)
{
    for (TrafficEntry &entry : other.m_lines)
        push(std::move(entry));
    other.m_lines.clear();
    other.m_bytes = 0;
}

void LogRing::clear()
{
    m_lines.clear();
    m_bytes = 0;
}
