#include "store/PackedRow.h"

#include "Win1252.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace
{

constexpr qsizetype kWord = sizeof(qint32);

void appendWord(QByteArray &out, qint32 word)
{
    out.append(reinterpret_cast<const char *>(&word), sizeof word);
}

template<typename T> int order(T x, T y)
{
    return (x > y) - (x < y);
}

// Day number and time of day: a date and time in local time, the form nearly every one has.
constexpr qsizetype kLocalDateTime = 2 * kWord;
// The same and its offset from UTC in seconds: one that is not in local time (a time the
// local clocks skipped, read from a file as written).
constexpr qsizetype kOffsetDateTime = 3 * kWord;
constexpr qsizetype kTypicalFieldBytes = 16;

QDateTime dateTimeOf(QByteArrayView bytes)
{
    const QDate date = QDate::fromJulianDay(PackedRow::word(bytes.data()));
    const QTime time = QTime::fromMSecsSinceStartOfDay(PackedRow::word(bytes.data() + kWord));
    if (bytes.size() == kOffsetDateTime)
        return QDateTime(date, time, Qt::OffsetFromUTC, PackedRow::word(bytes.data() + 2 * kWord));
    return QDateTime(date, time);
}

} // namespace

PackedRow PackedRow::pack(const QList<FieldDef> &fields, const QVariantList &values)
{
    Builder builder(int(fields.size()));
    for (qsizetype i = 0; i < fields.size() && i < values.size(); ++i)
        builder.setValue(int(i), fields.at(i).kind, values.at(i));
    return builder.take();
}

QVariantList PackedRow::values(const QList<FieldDef> &fields) const
{
    QVariantList values;
    values.reserve(fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i)
        values.append(value(fields.at(i).kind, int(i)));
    return values;
}

void PackedRow::appendValue(QByteArray &out, FieldKind kind, const QVariant &value)
{
    if (value.isNull())
        return;
    switch (kind) {
    case FieldKind::Text:
        Win1252::appendEncoded(out, value.toString());
        return;
    case FieldKind::Integer:
        appendWord(out, value.toInt());
        return;
    case FieldKind::Time: {
        const QTime time = value.toTime();
        if (time.isValid())
            appendWord(out, time.msecsSinceStartOfDay());
        return;
    }
    case FieldKind::DateTime: {
        const QDateTime dateTime = value.toDateTime();
        if (!dateTime.isValid())
            return;
        appendWord(out, qint32(dateTime.date().toJulianDay()));
        appendWord(out, dateTime.time().msecsSinceStartOfDay());
        if (dateTime.timeSpec() != Qt::LocalTime)
            appendWord(out, dateTime.offsetFromUtc());
        return;
    }
    case FieldKind::Blob:
        out += value.toByteArray();
        return;
    }
}

QVariant PackedRow::valueOf(FieldKind kind, QByteArrayView bytes)
{
    if (bytes.empty())
        return {};
    switch (kind) {
    case FieldKind::Text:
        return Win1252::decode(bytes);
    case FieldKind::Integer:
        return bytes.size() == kWord ? QVariant(word(bytes.data())) : QVariant();
    case FieldKind::Time:
        return bytes.size() == kWord ? QVariant(QTime::fromMSecsSinceStartOfDay(word(bytes.data())))
                                     : QVariant();
    case FieldKind::DateTime:
        return bytes.size() == kLocalDateTime || bytes.size() == kOffsetDateTime
            ? QVariant(dateTimeOf(bytes))
            : QVariant();
    case FieldKind::Blob:
        return bytes.toByteArray();
    }
    return {};
}

int PackedRow::compare(FieldKind kind, QByteArrayView a, QByteArrayView b)
{
    if (a.empty() || b.empty())
        return int(b.empty()) - int(a.empty());
    switch (kind) {
    case FieldKind::Text: {
        // Ordinal on the characters, as for strings: bytes 0x80-0x9F stand for characters
        // above the rest of the table, so compare what the bytes stand for.
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (a[i] != b[i])
                return order(Win1252::decodeByte(a[i]), Win1252::decodeByte(b[i]));
        }
        return order(a.size(), b.size());
    }
    case FieldKind::Integer:
    case FieldKind::Time:
        return order(word(a.data()), word(b.data()));
    case FieldKind::DateTime:
        if (a.size() == kLocalDateTime && b.size() == kLocalDateTime) {
            const int days = order(word(a.data()), word(b.data()));
            return days != 0 ? days : order(word(a.data() + kWord), word(b.data() + kWord));
        }
        return order(dateTimeOf(a), dateTimeOf(b));
    case FieldKind::Blob: {
        const int c = a.compare(b);
        return order(c, 0);
    }
    }
    return 0;
}

PackedRow::Builder::Builder(int fieldCount)
    : m_spans(std::size_t(std::clamp(fieldCount, 0, kMaxFields)))
{
    // Room for a typical row up front: a builder often makes a single row, and growing the
    // buffer from nothing would cost a few reallocations for it.
    m_scratch.reserve(kTypicalFieldBytes * qsizetype(m_spans.size()));
}

void PackedRow::Builder::setRaw(int field, QByteArrayView bytes)
{
    Span &span = m_spans.at(std::size_t(field));
    span.start = m_scratch.size();
    span.size = bytes.size();
    m_scratch.append(bytes);
}

void PackedRow::Builder::setValue(int field, FieldKind kind, const QVariant &value)
{
    m_value.resize(0);
    appendValue(m_value, kind, value);
    setRaw(field, m_value);
}

void PackedRow::Builder::setText(int field, QStringView text)
{
    m_value.resize(0);
    Win1252::appendEncoded(m_value, text);
    setRaw(field, m_value);
}

qsizetype PackedRow::Builder::valueBytes() const
{
    qsizetype total = 0;
    for (const Span &span : m_spans)
        total += span.size;
    return total;
}

qsizetype PackedRow::Builder::packedSize() const
{
    const qsizetype values = valueBytes();
    const qsizetype end = values > 0xffff ? qsizetype(sizeof(qint32)) : qsizetype(sizeof(quint16));
    return qsizetype(sizeof(quint16)) + end * qsizetype(m_spans.size()) + values;
}

void PackedRow::Builder::packInto(char *out)
{
    const bool wide = valueBytes() > 0xffff;
    const auto put = [&out](auto value) {
        std::memcpy(out, &value, sizeof value);
        out += sizeof value;
    };
    put(quint16(quint16(m_spans.size()) | (wide ? kWideEnds : 0)));
    qint32 end = 0;
    for (const Span &span : m_spans) {
        end += qint32(span.size);
        if (wide)
            put(end);
        else
            put(quint16(end));
    }
    for (Span &span : m_spans) {
        if (span.size > 0)
            std::memcpy(out, m_scratch.view().data() + span.start, std::size_t(span.size));
        out += span.size;
        span = {};
    }
    // Keeps its memory for the next row.
    m_scratch.clear();
}

PackedRow PackedRow::Builder::take()
{
    const qsizetype size = packedSize();
    // One allocation for the bytes and the count that shares them.
    std::shared_ptr<char[]> block = std::make_shared_for_overwrite<char[]>(std::size_t(size));
    packInto(block.get());
    const char *data = block.get();
    return PackedRow(std::move(block), data);
}

PackedRow PackedRow::Builder::take(Arena &arena)
{
    std::shared_ptr<const char[]> block;
    char *data = arena.allocate(packedSize(), &block);
    packInto(data);
    return PackedRow(std::move(block), data);
}

char *PackedRow::Builder::Arena::allocate(qsizetype size, std::shared_ptr<const char[]> *block)
{
    // A row of more than a quarter block gets memory of its own, so that blocks stay well used.
    if (size > kBlockSize / 4) {
        std::shared_ptr<char[]> own(new char[std::size_t(size)]);
        char *data = own.get();
        *block = std::move(own);
        return data;
    }
    if (m_used + size > kBlockSize) {
        m_block.reset(new char[std::size_t(kBlockSize)]);
        m_used = 0;
    }
    // Rows read their words with memcpy, so they need no alignment.
    char *data = m_block.get() + m_used;
    m_used += size;
    *block = m_block;
    return data;
}
