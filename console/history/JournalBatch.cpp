/*
 * Packs rows into one byte block and reads them back in the same order, so append() and
 * Reader::next() must change together. Each text is a 32-bit length followed by its bytes, and the
 * terminal is a bare 32-bit number between the time and the other texts. The rows read are views
 * into the block, so they hold only until the batch is next changed or destroyed.
 */
#include "history/JournalBatch.h"

#include "history/JournalSchema.h"

#include <cstring>

namespace {

// Beyond this a cleared batch gives its memory back (some ten thousand rows).
constexpr qsizetype kKeptBytes = 1024 * 1024;

template<typename T>
void put(char *&out, T value)
{
    // Copied bytewise because a number that follows a text of any length may lie unaligned.
    std::memcpy(out, &value, sizeof value);
    out += sizeof value;
}

template<typename T>
T get(const char *&in)
{
    T value;
    std::memcpy(&value, in, sizeof value);
    in += sizeof value;
    return value;
}

} // namespace

void JournalBatch::append(const HistoryRow &row)
{
    const std::array<const QString *, 5> texts { &row.badge, &row.outcome, &row.direction, &row.terminalKind,
        &row.employee };
    // An upper bound, with the UTF-8 space at its worst case; the final resize cuts it to what was
    // written. With a valid time, badge "12", outcome "ok" and three empty texts, a row ends up as
    // 4 + 23 + 4 + 5 * 4 + 4 = 55 bytes.
    qsizetype room = qsizetype(sizeof(qint32)) + JournalSchema::kTimeLength + qsizetype(sizeof(qint32));
    for (const QString *text : texts)
        room += qsizetype(sizeof(qint32)) + m_utf8.requiredSpace(text->size());
    const qsizetype start = m_bytes.size();
    m_bytes.resize(start + room);
    char *out = m_bytes.data() + start;

    char time[JournalSchema::kTimeLength];
    const qint32 timeLength = JournalSchema::writeTimeText(row.at, time);
    put(out, timeLength);
    std::memcpy(out, time, std::size_t(timeLength));
    out += timeLength;
    put(out, qint32(row.terminal));
    for (const QString *text : texts) {
        // The length is known only after encoding, so its place is skipped and filled in
        // afterwards.
        char *length = out;
        out += sizeof(qint32);
        char *end = m_utf8.appendToBuffer(out, *text);
        put(length, qint32(end - out));
        out = end;
    }
    m_bytes.resize(out - m_bytes.constData());
    ++m_rows;
}

void JournalBatch::prepend(const JournalBatch &earlier)
{
    m_bytes.prepend(earlier.m_bytes);
    m_rows += earlier.m_rows;
}

void JournalBatch::clear()
{
    // resize(0) keeps the allocation, while assigning a new array lets go of it.
    if (m_bytes.capacity() > kKeptBytes)
        m_bytes = QByteArray();
    else
        m_bytes.resize(0);
    m_rows = 0;
}

bool JournalBatch::Reader::next(Row *row)
{
    // The end is tested only between rows; within a row the lengths are followed just as append()
    // wrote them.
    if (m_at >= m_end)
        return false;
    const auto text = [this] {
        const qint32 length = get<qint32>(m_at);
        const std::string_view view(m_at, std::size_t(length));
        m_at += length;
        return view;
    };
    row->time = text();
    row->terminal = get<qint32>(m_at);
    for (std::string_view &t : row->texts)
        t = text();
    return true;
}
