#pragma once

#include "link/TrafficEntry.h"

#include <QString>

#include <deque>

// The lines of one pane of the traffic log, oldest first, within a bound of lines and one of
// bytes: a terminal that floods the link, or sends megabytes without a carriage return, must
// not grow the console's memory without end. Appending costs the same however full the ring
// is; the oldest lines give way.
class LogRing
{
public:
    static constexpr qsizetype kMaxLines = 20000;
    static constexpr qsizetype kMaxBytes = 8 * 1024 * 1024;
    // Nobody reads further into one line in a log; the rest is replaced by its length.
    static constexpr qsizetype kMaxLineLength = 4096;
    // What a line costs besides its characters and bytes: its slot in the ring (the entry with
    // its time, channel and direction), the headers and the allocator's bookkeeping.
    static constexpr qsizetype kLineOverheadBytes = 128;

    // A note as a pane keeps it: without the carriage return that ends a packet, and cut
    // after kMaxLineLength characters with a note of how long it was.
    static QString fitted(const QString &line);
    // The line of an entry as a pane shows it, traffic cut as fitted() cuts a note.
    static QString shown(const TrafficEntry &entry);
    // The memory a stored note holds, as counted against kMaxBytes.
    static qsizetype footprint(const QString &line);
    // The same for any entry. A traffic line's prefix is shared with its neighbours' and is
    // counted by its length alone.
    static qsizetype footprint(const TrafficEntry &entry);

    // Appends an entry (a note given by fitted()) and drops the oldest lines beyond the
    // bounds. Traffic keeps its bytes whole, for a capture file, and they count against the
    // bound.
    void push(TrafficEntry entry);
    // How many of the oldest lines must go so that `lines` more lines of `bytes` fit.
    qsizetype excessFor(qsizetype lines, qsizetype bytes) const;
    void dropOldest(qsizetype count);
    // Moves every line of `other` to the end of this ring, leaving `other` empty.
    void takeAll(LogRing &other);
    void clear();

    qsizetype size() const { return qsizetype(m_lines.size()); }
    bool isEmpty() const { return m_lines.empty(); }
    qsizetype bytes() const { return m_bytes; }
    QString at(qsizetype index) const { return shown(m_lines[size_t(index)]); }
    qsizetype lineLengthAt(qsizetype index) const;
    const TrafficEntry &entryAt(qsizetype index) const { return m_lines[size_t(index)]; }

private:
    std::deque<TrafficEntry> m_lines;
    qsizetype m_bytes = 0;
};

// A cut line is kMaxLineLength characters and a note of its length, well under 32 more.
static_assert(LogRing::kMaxBytes >= 2 * (LogRing::kMaxLineLength + 32) * qsizetype(sizeof(QChar))
            + LogRing::kLineOverheadBytes,
    "a pane must hold at least two of its longest lines");
