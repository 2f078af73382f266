#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>

// Bytes appended a few at a time, millions of times for a big table file: QByteArray's and
// std::string's appends are not inline (a view even goes through a general insert), so this
// one copies by hand and keeps its memory when emptied.
class ByteBuffer
{
public:
    void reserve(qsizetype size) { grow(size); }
    void append(QByteArrayView bytes)
    {
        const qsizetype size = bytes.size();
        if (m_used + size > m_bytes.size())
            grow(std::max(2 * m_bytes.size(), m_used + size));
        if (size > 0)
            std::memcpy(m_bytes.data() + m_used, bytes.data(), std::size_t(size));
        m_used += size;
    }
    // Room for up to `most` bytes at the end, written straight through the pointer returned;
    // endTail() then says where they end. For many short pieces of unknown length (an
    // escaped text), where a copy call for each would cost more than the bytes.
    char *tail(qsizetype most)
    {
        if (m_used + most > m_bytes.size())
            grow(std::max(2 * m_bytes.size(), m_used + most));
        return m_bytes.data() + m_used;
    }
    void endTail(const char *end) { m_used = end - m_bytes.constData(); }
    void clear() { m_used = 0; }
    qsizetype size() const { return m_used; }
    QByteArrayView view() const { return QByteArrayView(m_bytes).first(m_used); }

private:
    void grow(qsizetype size)
    {
        if (size > m_bytes.size())
            m_bytes.resize(size);
    }
    QByteArray m_bytes;
    qsizetype m_used = 0;
};
