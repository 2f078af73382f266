#pragma once

#include "store/ByteBuffer.h"
#include "store/FieldDef.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringView>
#include <QVariant>

#include <cstring>
#include <memory>
#include <vector>

// One table row kept as one block of bytes: behind a small index of where each field ends,
// each value in a compact form of its kind. A text is its Windows-1252 bytes (a table holds
// only texts those bytes can carry, see storableText), an integer or a time of day four bytes,
// a date and time its day number and time of day (and its offset from UTC when it is not
// local time), a block its bytes. An empty field has no bytes at all.
//
// So a row costs one allocation however many fields it has (the rows of a file share a few
// large ones, see Builder::Arena), and a file's texts go into a table and back out as the bytes
// they are, without a string or a variant per cell in between. Values become QVariants only
// when someone reads them. A row never changes: a changed record is a new row.
class PackedRow
{
public:
    PackedRow() = default;

    // values: one per field, each of the type the field's kind holds (see FieldDef) or null;
    // missing values are empty fields.
    static PackedRow pack(const QList<FieldDef> &fields, const QVariantList &values);

    int fieldCount() const { return m_data ? head() & kCountMask : 0; }
    // The bytes of one field; empty for an empty field and for a field the row does not have.
    // Inline: a file of many rows is written through it, field by field.
    QByteArrayView raw(int field) const
    {
        const int count = fieldCount();
        if (field < 0 || field >= count)
            return {};
        const char *ends = m_data + sizeof(quint16);
        if (head() & kWideEnds) {
            const qint32 start = field == 0 ? 0 : word(ends + (field - 1) * sizeof(qint32));
            const qint32 end = word(ends + field * sizeof(qint32));
            return QByteArrayView(ends + count * sizeof(qint32) + start, end - start);
        }
        const quint16 start = field == 0 ? 0 : half(ends + (field - 1) * sizeof(quint16));
        const quint16 end = half(ends + field * sizeof(quint16));
        return QByteArrayView(ends + count * sizeof(quint16) + start, end - start);
    }
    bool isNull(int field) const { return raw(field).empty(); }
    QVariant value(FieldKind kind, int field) const { return valueOf(kind, raw(field)); }
    QVariantList values(const QList<FieldDef> &fields) const;

    // The bytes a value of the kind is kept as, appended to out; nothing for a null value.
    static void appendValue(QByteArray &out, FieldKind kind, const QVariant &value);
    static QVariant valueOf(FieldKind kind, QByteArrayView bytes);
    // -1, 0 or 1 in the order FieldValue::compare gives the values themselves.
    static int compare(FieldKind kind, QByteArrayView a, QByteArrayView b);
    // A 32-bit word of a row's bytes, wherever it lies (rows are not aligned).
    static qint32 word(const char *bytes)
    {
        qint32 value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    static quint16 half(const char *bytes)
    {
        quint16 value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // The most fields a row can have.
    static constexpr int kMaxFields = 0x7fff;

    // Puts a row together field by field, in any order, reusing its own memory from one row to
    // the next: what a reader of many rows needs.
    class Builder
    {
    public:
        explicit Builder(int fieldCount);
        // The field's bytes, replacing any given before for it in this row.
        void setRaw(int field, QByteArrayView bytes);
        void setValue(int field, FieldKind kind, const QVariant &value);
        // A text field's value, as setValue would write it from a variant holding the text.
        void setText(int field, QStringView text);
        // Memory for many rows made one after the other (a file's): they share blocks, which
        // go when their last row does.
        class Arena
        {
        public:
            char *allocate(qsizetype size, std::shared_ptr<const char[]> *block);

        private:
            static constexpr qsizetype kBlockSize = 256 * 1024;
            std::shared_ptr<char[]> m_block;
            qsizetype m_used = kBlockSize;
        };

        // The row so far, in memory of its own; the builder starts an empty one.
        PackedRow take();
        // The same in the arena's memory.
        PackedRow take(Arena &arena);

    private:
        struct Span {
            qsizetype start = 0;
            qsizetype size = 0;
        };
        ByteBuffer m_scratch;
        // One value's bytes on their way in, its memory kept from one to the next.
        QByteArray m_value;

        qsizetype valueBytes() const;
        qsizetype packedSize() const;
        void packInto(char *out);
        std::vector<Span> m_spans;
    };

private:
    PackedRow(std::shared_ptr<const char[]> block, const char *data)
        : m_block(std::move(block))
        , m_data(data)
    {
    }

    // The first 16 bits of a row: its field count, and whether its end offsets take 32 bits
    // rather than 16 (only a row of more than 64 KB of values needs them).
    static constexpr quint16 kCountMask = 0x7fff;
    static constexpr quint16 kWideEnds = 0x8000;
    quint16 head() const { return half(m_data); }

    // Keeps the memory of m_data alive.
    std::shared_ptr<const char[]> m_block;
    // The head, one end offset per field (from the start of the values), then the values;
    // null for a row of no fields. A history row's offsets take 14 bytes instead of 28.
    const char *m_data = nullptr;
};
